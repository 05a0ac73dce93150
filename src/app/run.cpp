/*
 * Parses the command line, builds the configuration and then either opens the window or serves the
 * interface over loopback. Bad usage is refused with status 2 before the configuration is built.
 * The caller's adjustment comes next, so both modes see the adjusted values. Setup differs by
 * mode: the window receives it as a hook, while serving runs it here first and keeps the database
 * for the server.
 */
#include "app/run.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "app/config.h"
#include "app/setup.h"
#include "platform/window.h"
#include "server/loopback.h"

namespace quillstack {
namespace {

// The save directory sits in the loopback options, but window mode reads it from there too.
struct CommandLine {
  bool serve = false;
  LoopbackOptions loopback;
  std::filesystem::path probe_script;
  bool automation = false;
};

std::filesystem::path default_save_dir() {
  if (const char* dir = std::getenv("XDG_DOWNLOAD_DIR"); dir && *dir) return dir;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : ".") / "Downloads";
}

// A value option given last, such as a bare "--port", fails its i + 1 test and ends in the final
// else as a usage error.
bool parse_command_line(int argc, char** argv, CommandLine& out) {
  out.loopback.save_dir = default_save_dir();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--serve") {
      out.serve = true;
    } else if (arg == "--port" && i + 1 < argc) {
      try {
        out.loopback.port = std::stoi(argv[++i]);
      } catch (const std::exception&) {
        return false;
      }
      // stoi throws on text and on int overflow; this catches numbers that fit an int but not a
      // port, such as 70000. Zero is accepted.
      if (out.loopback.port < 0 || out.loopback.port > 65535) return false;
    } else if (arg == "--save-dir" && i + 1 < argc) {
      out.loopback.save_dir = argv[++i];
    } else if (arg == "--automation") {
      out.automation = true;
    } else if (arg == "--probe" && i + 1 < argc) {
      out.probe_script = argv[++i];
    } else {
      return false;
    }
  }
  return !(out.automation && out.serve);
}

std::filesystem::path data_dir_or_none() {
  try {
    return resolve_data_dir();
  } catch (const std::exception&) {
    return {};  // the setup hook reports the missing data directory
  }
}

}  // namespace

int run(int argc, char** argv, const std::function<void(AppConfig&)>& adjust_config) {
  CommandLine cli;
  if (!parse_command_line(argc, argv, cli)) {
    std::cerr << "usage: quillstack [--serve [--port N] [--save-dir DIR]] [--probe FILE] "
                 "[--automation [--save-dir DIR]]"
              << std::endl;
    return 2;
  }
  if (cli.automation && !started_by_web_driver()) {
    std::cerr << "--automation is only for a start by WebKitWebDriver" << std::endl;
    return 2;
  }
  AppConfig config = build_config_on_startup_thread();
  // An empty std::function would throw if called, so the hook is optional.
  if (adjust_config) adjust_config(config);
  if (!cli.serve) {
    if (!window_display_available()) {
      std::cerr << "No display is available for a window; run `quillstack --serve` to use the "
                   "interface in a browser."
                << std::endl;
      return 1;
    }
    WindowOptions options;
    // Resolves the directory again when the hook is called, so a failure is thrown there and not
    // here.
    options.setup = [] { return run_setup_hook(resolve_data_dir()); };
    options.data_dir = data_dir_or_none();
    // Appending to an empty path would give a relative "webview" under the working directory.
    if (!options.data_dir.empty()) options.web_data_dir = options.data_dir / "webview";
    options.probe_script = cli.probe_script;
    options.arguments.assign(argv, argv + argc);
    options.automation = cli.automation;
    options.save_dir = cli.loopback.save_dir;
    return run_window(config, options);
  }
  // Declared outside the try because the server uses the database by reference until it returns.
  std::unique_ptr<Database> db;
  try {
    db = run_setup_hook(resolve_data_dir());
  } catch (const std::exception& e) {
    std::cerr << setup_failure_text(e.what()) << std::endl;
    return 1;
  }
  return serve_loopback(*db, config, cli.loopback);
}

}  // namespace quillstack
