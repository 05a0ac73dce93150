#pragma once
// The application configuration as the build generates it into the executable (from config/
// and the built interface). Plain constant data; src/app/config.h turns it into the value
// that the shell is given at start-up.
#include <cstddef>
#include <span>
#include <string_view>

namespace quillstack {

// One file of the built interface, stored Brotli-compressed.
struct EmbeddedFile {
  std::string_view path;          // "/index.html", "/assets/..."
  std::string_view content_type;  // by the file's extension
  std::string_view brotli;        // the compressed bytes
  size_t size;                    // the size once decompressed
  // For an HTML file: the source expressions ('sha256-...') of its inline scripts.
  std::span<const std::string_view> script_digests;
};

struct PolicyDirectiveData {
  std::string_view name;
  std::string_view sources;  // "@bridge" stands for the bridge's sources
};

// One shell operation that a page may call, resolved from the capabilities.
struct ShellGrantData {
  std::string_view operation;
  std::string_view capability;
  std::span<const std::string_view> windows;  // window label patterns
  bool local_only;
};

struct ConfigData {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view description;
  std::string_view package_name;
  std::span<const std::string_view> authors;

  std::string_view window_label;
  std::string_view window_page;
  std::string_view window_title;
  double window_width;
  double window_height;
  double window_min_width;
  double window_min_height;
  bool window_resizable;
  bool window_maximized;
  bool window_fullscreen;
  bool window_create_at_startup;
  std::string_view window_icon_png;

  std::string_view scheme;
  std::span<const std::string_view> bridge_sources;
  std::span<const std::string_view> dev_sources;
  std::span<const PolicyDirectiveData> policy;
  std::span<const std::string_view> shell_scripts;         // run at the start of every page
  std::span<const std::string_view> shell_script_digests;  // their source expressions
  std::span<const ShellGrantData> allow_list;

  std::span<const std::string_view> update_endpoints;
  std::string_view update_public_key;

  std::span<const EmbeddedFile> files;
};

extern const ConfigData kGeneratedConfig;

}  // namespace quillstack
