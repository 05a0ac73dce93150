/*
 * Opens and prepares the process's SQLite connection, then lends it out under a lock. Opening
 * narrows the directory's permissions before the database file is created in it, applies the
 * connection settings, and creates the tables last; a failing step surfaces as SetupError.
 * Afterwards callers reach the connection through a Guard, whose destructor cleans up an
 * unfinished transaction before the next caller gets in.
 */
#include "db/database.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "db/schema.h"

namespace quillstack {
namespace fs = std::filesystem;

namespace {

void set_mode(const fs::path& path, mode_t mode) {
  if (::chmod(path.c_str(), mode) != 0) {
    throw SetupError("Failed to restrict permissions for " + path.string() + ": " +
                     std::system_category().message(errno) + " (os error " + std::to_string(errno) +
                     ")");
  }
}

// Apart from the journal mode, which the database file remembers, these settings last only as long
// as the connection, so they are applied at each opening. The negative cache size counts KiB, not
// pages.
constexpr const char* kConnectionSettings =
    "PRAGMA journal_mode = WAL;\n"
    "PRAGMA synchronous = NORMAL;\n"
    "PRAGMA foreign_keys = ON;\n"
    "PRAGMA busy_timeout = 10000;\n"
    "PRAGMA cache_size = -64000;\n";

}  // namespace

void restrict_permissions(const fs::path& path) { set_mode(path, 0600); }
void restrict_directory(const fs::path& dir) { set_mode(dir, 0700); }

// NOMUTEX turns off SQLite's own locking of the connection, so Database's mutex must serialise its
// use.
int read_write_open_flags() {
  return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
}

std::unique_ptr<Database> Database::open(const fs::path& data_dir) {
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec || !fs::is_directory(data_dir)) {
    // The path can turn out not to be a directory without an error code being set, so one is
    // supplied for the message.
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    throw SetupError("Failed to create app data dir: " + ec.message() + " (os error " +
                     std::to_string(ec.value()) + ")");
  }
  restrict_directory(data_dir);
  const fs::path db_path = data_dir / kDatabaseFileName;

  Connection conn;
  try {
    conn = Connection(db_path.string(), read_write_open_flags());
  } catch (const DbError& e) {
    throw SetupError(std::string("Failed to open database: ") + e.what());
  }
  restrict_permissions(db_path);
  try {
    conn.execute_batch(kConnectionSettings);
  } catch (const DbError& e) {
    throw SetupError(std::string("Failed to set pragmas: ") + e.what());
  }
  // The companion files may not exist, and changing the mode of a missing file would fail
  // start-up.
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path companion = db_path.string() + suffix;
    if (fs::exists(fs::symlink_status(companion))) restrict_permissions(companion);
  }
  try {
    create_tables(conn);
  } catch (const DbError& e) {
    throw SetupError(std::string("Failed to create tables: ") + e.what());
  }
  return std::make_unique<Database>(std::move(conn));
}

Database::Guard Database::conn() {
  std::unique_lock lock(mutex_);
  // Read under the lock, because a Guard's destructor sets the flag while still holding it.
  if (poisoned_) throw DbError("Database mutex poisoned");
  return Guard(*this, std::move(lock));
}

Database::Guard::~Guard() {
  // A moved-from Guard no longer owns the lock and must not touch the connection.
  if (!lock_.owns_lock()) return;
  Connection& conn = db_->conn_;
  if (!conn.in_autocommit()) {
    // The result is ignored because the autocommit state tells whether the rollback worked. The
    // lock is released only after this body ends.
    sqlite3_exec(conn.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    if (!conn.in_autocommit()) db_->poisoned_ = true;
  }
}

}  // namespace quillstack
