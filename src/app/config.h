#pragma once
// The application configuration: built once at start-up from the generated data and handed to
// the shell (window, page policy, allow-list of shell operations, update settings, files).
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/config_data.h"

namespace quillstack {

struct WindowConfig {
  std::string label;
  std::string page;
  std::string title;
  double width = 0, height = 0, min_width = 0, min_height = 0;
  bool resizable = true, maximized = false, fullscreen = false, create_at_startup = true;
  std::string icon_png;  // the window's 32 by 32 icon
};

struct PolicyDirective {
  std::string name;
  std::string sources;  // "@bridge" where the connect sources go
};

struct ShellGrant {
  std::string operation;
  std::vector<std::string> windows;  // label patterns, "*" matching any run of characters
  bool local_only = true;
};

struct AppConfig {
  std::string product_name, version, identifier, description, package_name;
  std::vector<std::string> authors;
  WindowConfig window;
  std::string scheme;
  std::vector<std::string> bridge_sources, dev_sources;
  std::vector<PolicyDirective> policy;
  std::vector<std::string> shell_scripts, shell_script_digests;
  std::vector<ShellGrant> allow_list;
  std::vector<std::string> update_endpoints;
  std::string update_public_key;
  // A file of trust anchors for the update server in place of the system's. Always empty in
  // the shipped program; only a test build of the program sets it, for its own server.
  std::string update_ca_file;
  // Where dpkg lists the files of each package; a test build of the program may move it.
  std::string package_database = "/var/lib/dpkg/info";
  std::span<const EmbeddedFile> files;  // the generated table itself, never copied
};

// The configuration from the generated data.
AppConfig build_app_config(const ConfigData& data = kGeneratedConfig);

// Builds the configuration on a start-up thread with an 8 MiB stack and waits for it. Ends the
// process when the thread cannot be made, or with status 101 when building fails.
AppConfig build_config_on_startup_thread();

// The page's Content-Security-Policy: the configured directives with `connect_sources` in
// connect-src, and, when there are any, the shell's and the page's script digests.
std::string content_security_policy(const AppConfig& config,
                                    const std::vector<std::string>& connect_sources,
                                    std::span<const std::string_view> page_digests);

// The file of the table at `path` ("/" means the window's page), or nullptr.
const EmbeddedFile* find_embedded_file(const AppConfig& config, std::string_view path);

// The file's bytes, Brotli-decompressed. Throws std::runtime_error when they are damaged.
std::string embedded_file_bytes(const EmbeddedFile& file);

// Whether the allow-list grants `operation` to a call from window `window_label`, from the
// application's own page (`local_page`) or not.
bool shell_operation_granted(const AppConfig& config, std::string_view operation,
                             std::string_view window_label, bool local_page);

}  // namespace quillstack
