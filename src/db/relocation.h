#pragma once
#include <chrono>
#include <filesystem>

namespace quillstack {

// The identifier under which the previous installation kept its data directory.
inline constexpr const char* kPreviousAppIdentifier = "app.quillstack.minutebook";

// How long the copy keeps retrying a source that stays busy or locked.
inline constexpr std::chrono::milliseconds kRelocationCopyLimit{30000};

// Copies the previous installation's database into `data_dir` when no current database
// exists. Throws SetupError with the failing step's text.
void migrate_legacy_database(const std::filesystem::path& data_dir,
                             const std::filesystem::path& db_path,
                             std::chrono::milliseconds copy_limit = kRelocationCopyLimit);

}  // namespace quillstack
