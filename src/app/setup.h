#pragma once
#include <filesystem>
#include <memory>

#include "db/database.h"

namespace quillstack {

// The identifier that names this installation's data directory.
inline constexpr const char* kAppIdentifier = "app.quillstack.desktop";

// $XDG_DATA_HOME (else $HOME/.local/share) followed by the application identifier.
// Throws SetupError "Failed to get app data dir: ..." when neither is set.
std::filesystem::path resolve_data_dir();

// The setup hook: relocate a previous installation's database when there is no current one,
// then open the database. Throws SetupError with the failing step's text.
std::unique_ptr<Database> run_setup_hook(const std::filesystem::path& data_dir);

// The fatal line for a failed setup hook.
std::string setup_failure_text(const std::string& hook_text);

// The heading of the failed start's message, above its fatal line: the program could not
// start, with the data folder it tried (none when no folder could be resolved). In the
// language of the user's locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) among the interface's
// nine, English otherwise.
std::string start_failure_heading(const std::filesystem::path& data_dir);

}  // namespace quillstack
