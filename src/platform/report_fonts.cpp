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

std::optional<ReportFont> read_report_font(std::string_view request_path) {
  const auto file = listed_file(request_path);
  if (!file) return std::nullopt;
  for (const std::string_view folder : kFolders) {
    const std::filesystem::path path = std::filesystem::path(folder) / std::string(*file);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) continue;
    // Read in one piece: a stream copy of the 19 MB collection takes most of a second.
    const std::streamoff size = in.tellg();
    if (size < 0) continue;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) continue;
    const bool collection = file->size() > 4 && file->substr(file->size() - 4) == ".ttc";
    return ReportFont{std::move(bytes), collection ? "font/collection" : "font/ttf"};
  }
  return std::nullopt;
}

}  // namespace quillstack
