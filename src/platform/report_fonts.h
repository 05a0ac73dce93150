#pragma once
// The system font files the page may read to print reports in every script: a fixed list of
// file names, looked up in Debian's fixed font folders. No other path is ever opened.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillstack {

struct ReportFont {
  std::string bytes;
  std::string content_type;  // "font/ttf" or "font/collection"
};

struct ReportFontFile {
  std::filesystem::path path;
  std::string content_type;  // "font/ttf" or "font/collection"
};

// The request path "/fonts/{file}" for a listed file: its bytes; anything else: nullopt.
bool is_report_font_path(std::string_view request_path);
std::optional<ReportFont> read_report_font(std::string_view request_path);
// The same, as the installed file, for a caller that reads it piece by piece.
std::optional<ReportFontFile> find_report_font(std::string_view request_path);

}  // namespace quillstack
