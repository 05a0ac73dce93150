#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "db/sqlite.h"
#include "util/result.h"

namespace quillstack {

// A start-up step failed; its text ends start-up.
class SetupError : public std::runtime_error {
 public:
  explicit SetupError(const std::string& text) : std::runtime_error(text) {}
};

inline constexpr const char* kDatabaseFileName = "quillstack.db";

// Sets the permission bits of `path` to 0600.
void restrict_permissions(const std::filesystem::path& path);
// Sets the permission bits of a directory to 0700.
void restrict_directory(const std::filesystem::path& dir);

// The one SQLite connection of the process behind one lock.
class Database {
 public:
  // Holds the lock for one command. Releasing it with a transaction still open rolls the
  // transaction back; if even that fails the database is poisoned for good.
  class Guard {
   public:
    Guard(Database& db, std::unique_lock<std::mutex> lock) : db_(&db), lock_(std::move(lock)) {}
    ~Guard();
    Guard(Guard&&) = default;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Connection& operator*() const { return db_->conn_; }
    Connection* operator->() const { return &db_->conn_; }

   private:
    Database* db_;
    std::unique_lock<std::mutex> lock_;
  };

  // Creates the directory (0700), opens `quillstack.db` (0600), applies the connection
  // settings and the schema. Throws SetupError with the failing step's text.
  static std::unique_ptr<Database> open(const std::filesystem::path& data_dir);

  // Takes the lock; a poisoned database answers "Database mutex poisoned".
  Guard conn();

  explicit Database(Connection conn) : conn_(std::move(conn)) {}

 private:
  std::mutex mutex_;
  Connection conn_;
  bool poisoned_ = false;
};

// Runs one writing command: takes the lock, then runs `body(conn)` inside one transaction that
// holds the database's write lock from its start and commits only when the body returns. Any
// failure (a refused statement, the audit entry, the commit itself) rolls every statement back,
// so a command that answers a failure has changed nothing.
template <class Body>
auto write_transaction(Database& db, Body&& body)
    -> Result<std::invoke_result_t<Body&, Connection&>> {
  return guarded([&] {
    auto conn = db.conn();
    Transaction tx(*conn);
    auto result = body(*conn);
    tx.commit();
    return result;
  });
}

// Open flags shared by the main connection and the relocation copy.
int read_write_open_flags();

}  // namespace quillstack
