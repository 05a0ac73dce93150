#include "platform/report_fonts.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace quillstack {
namespace {

constexpr std::string_view kPrefix = "/fonts/";

// fonts-noto-core and fonts-noto-cjk.
constexpr std::array<std::string_view, 7> kFiles = {
    "NotoSans-Regular.ttf",           "NotoSans-Bold.ttf",
    "NotoSansArabic-Regular.ttf",     "NotoSansArabic-Bold.ttf",
    "NotoSansDevanagari-Regular.ttf", "NotoSansDevanagari-Bold.ttf",
    "NotoSansCJK-Regular.ttc",
};

constexpr std::array<std::string_view, 2> kFolders = {
    "/usr/share/fonts/truetype/noto",
    "/usr/share/fonts/opentype/noto",
};

std::optional<std::string_view> listed_file(std::string_view request_path) {
  if (request_path.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  const std::string_view name = request_path.substr(kPrefix.size());
  for (const std::string_view file : kFiles) {
    if (file == name) return file;
  }
  return std::nullopt;
}

}  // namespace

bool is_report_font_path(std::string_view request_path) {
  return request_path.substr(0, kPrefix.size()) == kPrefix;
}

std::optional<ReportFontFile> find_report_font(std::string_view request_path) {
  const auto file = listed_file(request_path);
  if (!file) return std::nullopt;
  const bool collection = file->size() > 4 && file->substr(file->size() - 4) == ".ttc";
  for (const std::string_view folder : kFolders) {
    std::filesystem::path path = std::filesystem::path(folder) / std::string(*file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    return ReportFontFile{std::move(path), collection ? "font/collection" : "font/ttf"};
  }
  return std::nullopt;
}

std::optional<ReportFont> read_report_font(std::string_view request_path) {
  auto font = find_report_font(request_path);
  if (!font) return std::nullopt;
  std::ifstream in(font->path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  // Read in one piece: a stream copy of the 19 MB collection takes most of a second.
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return std::nullopt;
  return ReportFont{std::move(bytes), std::move(font->content_type)};
}

}  // namespace quillstack
