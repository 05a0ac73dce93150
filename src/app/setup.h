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

}  // namespace quillstack
