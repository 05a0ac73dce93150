#pragma once
// The desktop window: one GTK window with a web view on the embedded page, whose bridge hands
// the page's calls to the command router and to the shell's allowed operations.
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/config.h"
#include "db/database.h"

namespace quillstack {

struct WindowOptions {
  // The setup hook, run once the window exists; throws with the failing step's text.
  std::function<std::unique_ptr<Database>()> setup;
  // The data folder the setup hook opens, named when the start fails; empty when none could be
  // resolved.
  std::filesystem::path data_dir;
  // Where the web view keeps its data (local storage); empty: nowhere persistent.
  std::filesystem::path web_data_dir;
  // A testing aid: an async function body run in the page once it has loaded; its result is
  // printed as one line "PROBE <json>" on standard output.
  std::filesystem::path probe_script;
  // The command line, for a relaunch.
  std::vector<std::string> arguments;
  // Driven by WebKitWebDriver (only when it started the process): the driver's session gets
  // this window, the save dialog writes into `save_dir` and alert and confirm answer at once.
  bool automation = false;
  std::filesystem::path save_dir;
};

// Whether WebKitWebDriver started this process; without it the window refuses automation.
bool started_by_web_driver();

// Whether a display can be opened for the window (this also initialises the toolkit).
bool window_display_available();

// Runs the window until it is closed; answers the process's exit status.
int run_window(const AppConfig& config, const WindowOptions& options);

}  // namespace quillstack
