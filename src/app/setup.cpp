#include "app/setup.h"

#include <cstdlib>

#include "db/relocation.h"

namespace quillstack {
namespace fs = std::filesystem;

fs::path resolve_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / kAppIdentifier;
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "share" / kAppIdentifier;
  throw SetupError("Failed to get app data dir: no home directory is set");
}

std::unique_ptr<Database> run_setup_hook(const fs::path& data_dir) {
  migrate_legacy_database(data_dir, data_dir / kDatabaseFileName);
  return Database::open(data_dir);
}

std::string setup_failure_text(const std::string& hook_text) {
  return "Failed to setup app: error encountered during setup hook: " + hook_text;
}

}  // namespace quillstack
