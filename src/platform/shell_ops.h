#pragma once
// The shell's own operations that the page may call beside the application's commands:
// the version query, the updater, relaunch, the save dialog and writing the chosen file.
// Every call is checked against the configuration's allow-list first.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/config.h"
#include "platform/save_dialog.h"
#include "router/router.h"

namespace quillstack {

// The state of one window's page: the save dialog, and the one path the page may write, which
// is the path the save dialog answered last (any dialog of this window, save_file's included).
class ShellSession {
 public:
  explicit ShellSession(SaveDialog dialog) : dialog_(std::move(dialog)) {}

  SaveDialogChoice show_save_dialog(const SaveDialogRequest& request);
  // The dialog as the router's commands see it: through this session, so it moves the grant.
  SaveDialog command_dialog();
  bool may_write(const std::filesystem::path& path) const;
  // Whether the granted file was made by the dialog itself (see SaveDialogChoice).
  bool granted_new_file() const;

 private:
  SaveDialog dialog_;
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> granted_;
  bool granted_new_file_ = false;
};

struct ShellServices {
  std::function<void()> relaunch;  // empty where this shell cannot relaunch
};

struct ShellCall {
  std::string_view operation;
  std::string_view body;  // JSON text of the arguments ("" counts as {})
  std::string_view window_label;
  bool local_page = false;  // the call comes from the application's own embedded page
  // Hands the page one event (JSON text) while the call runs; empty where the page listens to
  // none. Only the update download sends events, its progress.
  std::function<void(const std::string&)> emit;
};

// The refusal of an operation the allow-list does not grant to this caller.
std::string shell_refusal_text(std::string_view operation);

// Answers one call: the JSON result, or a failure text.
Answer call_shell_operation(const AppConfig& config, ShellSession& session,
                            const ShellServices& services, const ShellCall& call);

// Standard Base64 (padding optional); nullopt for anything else.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace quillstack
