/*
 * Carries an earlier installation's database into the current data directory when no current one
 * exists. The source is opened read-only and copied with SQLite's online backup into a temporary
 * file beside the target, then checked, and only then given its final name through a hard link.
 * Because of that order the final path does not name a half-written or unchecked copy. Finding no
 * earlier database is a plain return, whereas a failed copy or check throws SetupError and
 * OpenHandles closes whatever was open.
 */
#include "db/relocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <system_error>
#include <thread>

#include "db/database.h"

namespace quillstack {
namespace fs = std::filesystem;

namespace {

std::string os_error_text(int err) {
  return std::system_category().message(err) + " (os error " + std::to_string(err) + ")";
}

// Closes the handles that are open when a step fails.
struct OpenHandles {
  sqlite3* previous = nullptr;
  sqlite3* copy = nullptr;
  sqlite3_backup* backup = nullptr;
  // The backup goes first because it uses both connections. sqlite3_open_v2 can hand out a handle
  // even when it fails, so the closes cover that case too.
  ~OpenHandles() {
    if (backup) sqlite3_backup_finish(backup);
    if (copy) sqlite3_close_v2(copy);
    if (previous) sqlite3_close_v2(previous);
  }
};

std::string message_of(sqlite3* db, int rc) { return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

}  // namespace

void migrate_legacy_database(const fs::path& data_dir, const fs::path& db_path,
                             std::chrono::milliseconds copy_limit) {
  struct stat info {};
  // lstat does not follow links, so even a dangling symbolic link here counts as a current
  // database.
  if (::lstat(db_path.c_str(), &info) == 0) return;

  const fs::path parent = data_dir.parent_path();
  // The path "data" has an empty parent and "/" is its own parent, so neither has a sibling
  // directory to search.
  if (parent.empty() || parent == data_dir) {
    throw SetupError("Failed to locate the application data root");
  }
  const fs::path previous_path = parent / kPreviousAppIdentifier / kDatabaseFileName;
  if (::stat(previous_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;

  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) {
    throw SetupError("Failed to create app data dir for migration: " + ec.message() +
                     " (os error " + std::to_string(ec.value()) + ")");
  }
  restrict_directory(data_dir);

  OpenHandles h;
  int rc = sqlite3_open_v2(previous_path.c_str(), &h.previous,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    throw SetupError("Failed to open legacy QuillStack database at " + previous_path.string() +
                     ": " + message_of(h.previous, rc));
  }
  rc = sqlite3_busy_timeout(h.previous, 10000);
  if (rc != SQLITE_OK) {
    throw SetupError("Failed to configure legacy database migration: " +
                     message_of(h.previous, rc));
  }
  const fs::path temp_path =
      data_dir / (std::string(kDatabaseFileName) + ".migrating-" + std::to_string(::getpid()));
  rc = sqlite3_open_v2(temp_path.c_str(), &h.copy, read_write_open_flags(), nullptr);
  if (rc != SQLITE_OK) {
    throw SetupError("Failed to create migrated QuillStack database: " + message_of(h.copy, rc));
  }
  h.backup = sqlite3_backup_init(h.copy, "main", h.previous, "main");
  if (!h.backup) {
    throw SetupError("Failed to initialize legacy database migration: " + message_of(h.copy, 0));
  }

  // A source that stays busy is retried every 25 ms, but not for ever.
  const auto deadline = std::chrono::steady_clock::now() + copy_limit;
  for (;;) {
    // The source's own busy wait counts against the same bound.
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Zero or less would switch the busy handler off, hence the lower bound: 30000 ms left gives
    // 10000, 4200 gives 4200 and -5 gives 1.
    sqlite3_busy_timeout(h.previous,
                         static_cast<int>(std::clamp<int64_t>(remaining.count(), 1, 10000)));
    rc = sqlite3_backup_step(h.backup, 100);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
      throw SetupError("Failed to copy legacy QuillStack database: " + message_of(h.copy, rc));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // The deadline also ends a copy that is still advancing. rc is then SQLITE_OK, whose text is
      // "not an error", so busy is reported instead.
      const int code = rc == SQLITE_OK ? SQLITE_BUSY : rc;
      throw SetupError("Failed to copy legacy QuillStack database: " +
                       std::string(sqlite3_errstr(code)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  rc = sqlite3_backup_finish(h.backup);
  // Finish frees the object even when it returns an error, so the pointer is cleared before the
  // check throws and the destructor runs.
  h.backup = nullptr;
  if (rc != SQLITE_OK) {
    throw SetupError("Failed to copy legacy QuillStack database: " + message_of(h.copy, rc));
  }

  {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(h.copy, "PRAGMA integrity_check", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
      const std::string text = message_of(h.copy, rc);
      sqlite3_finalize(st);
      throw SetupError("Failed to validate migrated QuillStack database: " + text);
    }
    const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const std::string verdict = first ? first : "";
    sqlite3_finalize(st);
    if (verdict != "ok") {
      throw SetupError("Migrated QuillStack database failed integrity validation: " + verdict);
    }
  }
  // Closing the last connection lets SQLite fold in and remove side files named after the
  // temporary path, which the link would not carry along.
  sqlite3_close_v2(h.copy);
  h.copy = nullptr;

  restrict_permissions(temp_path);
  // Unlike rename, link fails when the target name exists, so a database created in the meantime
  // is not replaced.
  if (::link(temp_path.c_str(), db_path.c_str()) != 0) {
    throw SetupError("Failed to finalize migrated QuillStack database: " + os_error_text(errno));
  }
  restrict_permissions(db_path);
  if (::unlink(temp_path.c_str()) != 0) {
    std::cerr << "QuillStack left a temporary migration copy in place: " << os_error_text(errno)
              << std::endl;
  }
}

}  // namespace quillstack
