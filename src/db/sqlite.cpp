/*
 * Wraps the SQLite C interface in owning types that turn its result codes into DbError. A
 * Connection owns the handle and a cache of prepared statements. A Statement borrows one from that
 * cache, or prepares its own when none is free, and returns or finalizes it on destruction.
 * Statements refer to their Connection and point into its cache, so they must be gone before it is
 * closed, moved or destroyed. Transaction brackets work on a Connection and cannot be nested,
 * since SQLite refuses a BEGIN inside a transaction.
 */
#include "db/sqlite.h"

#include <limits>

#include "util/text.h"

namespace quillstack {

const char* storage_class_name(int sqlite_type) {
  switch (sqlite_type) {
    case SQLITE_NULL:
      return "Null";
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    default:
      return "Blob";
  }
}

Connection::Connection(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite may supply a handle even when opening fails. Its message is copied before the close
    // that frees it.
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw DbError(text);
  }
  // Keeps result codes to their primary values, so a unique violation is 19 rather than 2067 and
  // step() can compare with plain SQLITE_ERROR.
  sqlite3_extended_result_codes(db, 0);
  db_ = db;
}

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept
    : db_(other.db_), statements_(std::move(other.statements_)) {
  other.db_ = nullptr;
  // A moved-from map has no guaranteed content. Clearing it keeps the other object's destructor
  // from finalizing statements that now belong here.
  other.statements_.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = other.db_;
    statements_ = std::move(other.statements_);
    other.db_ = nullptr;
    other.statements_.clear();
  }
  return *this;
}

void Connection::finalize_statements() {
  for (auto& [sql, cached] : statements_) sqlite3_finalize(cached.stmt);
  statements_.clear();
}

// Answers null when the connection is closed, the text does not compile, the cache is full or the
// entry is in use; Statement then prepares its own. Nothing is evicted, so the first 128 texts
// keep their places until close. The returned pointer survives later insertions, because
// unordered_map does not move its elements.
Connection::CachedStatement* Connection::cached_statement(std::string_view sql) {
  if (!db_) return nullptr;
  auto it = statements_.find(std::string(sql));
  if (it == statements_.end()) {
    if (statements_.size() >= kMaxCachedStatements) return nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt, nullptr) != SQLITE_OK) {
      // Left to Statement, which prepares it once more and words the failure.
      sqlite3_finalize(stmt);
      return nullptr;
    }
    it = statements_.emplace(std::string(sql), CachedStatement{stmt, false}).first;
  }
  // Two live statements with the same text, such as a query nested in its own row loop, must not
  // share a cursor, so the second gets none from here.
  return it->second.in_use ? nullptr : &it->second;
}

void Connection::close() {
  // Kept statements must go before the handle, since close_v2 would otherwise leave the connection
  // lingering until they were finalized.
  finalize_statements();
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

// Statements before the failing one keep their effect unless a surrounding transaction is rolled
// back.
void Connection::execute_batch(const std::string& sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw DbError(text);
  }
}

bool Connection::in_autocommit() const {
  // With no connection there is nothing to roll back, so the answer is true and Transaction's
  // destructor does nothing.
  return db_ == nullptr || sqlite3_get_autocommit(db_) != 0;
}

std::string Connection::last_error() const { return db_ ? sqlite3_errmsg(db_) : "no connection"; }

Statement::Statement(Connection& conn, std::string_view sql, bool reuse) : conn_(conn) {
  if (reuse && (cached_ = conn.cached_statement(sql))) {
    cached_->in_use = true;
    stmt_ = cached_->stmt;
    return;
  }
  const int rc =
      sqlite3_prepare_v2(conn.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = conn.last_error();
    // The offset is -1 when the error belongs to no particular token. Otherwise the text reads
    // like "no such column: x in SELECT x FROM t at offset 7".
    const int offset = sqlite3_error_offset(conn.handle());
    if (offset >= 0) {
      text += " in " + std::string(sql) + " at offset " + std::to_string(offset);
    }
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw DbError(text);
  }
}

Statement::~Statement() {
  if (cached_) {
    // The reset releases the locks of an unfinished read. Clearing the bindings drops old values
    // and the borrowed pointers of bind_in_place, and only then is the entry offered to the next
    // user.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    cached_->in_use = false;
    return;
  }
  sqlite3_finalize(stmt_);
}

namespace {
void check_bind(Connection& conn, int rc) {
  if (rc != SQLITE_OK) throw DbError(conn.last_error());
}
}  // namespace

Statement& Statement::bind(int index, std::string_view text) {
  check_bind(conn_, sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                        SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind_in_place(int index, std::string_view text) {
  check_bind(conn_, sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC,
                                        SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind(int index, int64_t value) {
  check_bind(conn_, sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  check_bind(conn_, sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, SqlNull) {
  check_bind(conn_, sqlite3_bind_null(stmt_, index));
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Copied at once, because preparing the fresh statement below overwrites the connection's error.
  // If that one compiles, this text is thrown after all.
  const std::string text = conn_.last_error();
  if (cached_ && rc == SQLITE_ERROR) {
    // A kept statement whose tables changed under it fails here rather than when prepared;
    // preparing it afresh gives the failure the text a new statement would have had.
    const std::string sql = sqlite3_sql(stmt_);
    Statement fresh(conn_, sql, false);
  }
  throw DbError(text);
}

int64_t Statement::execute() {
  while (step()) {
  }
  // SQLite reports the latest INSERT, UPDATE or DELETE, so after another kind of statement this is
  // still an earlier count. Rows removed by a cascade are not included.
  return sqlite3_changes64(conn_.handle());
}

// The result is ignored because it only repeats an error that step() has already thrown.
void Statement::reset() { sqlite3_reset(stmt_); }

// Columns count from 0, whereas bind parameters count from 1.
int Statement::column_type(int index) const { return sqlite3_column_type(stmt_, index); }

void Statement::throw_invalid_type(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  throw DbError(std::string("Invalid column type ") + storage_class_name(column_type(index)) +
                " at index: " + std::to_string(index) + ", name: " + (name ? name : ""));
}

std::string Statement::raw_bytes(int index) const {
  // The blob is fetched before its size, since fetching may convert the value. NULL and an empty
  // blob both give a null pointer and so an empty string.
  const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
  const int size = sqlite3_column_bytes(stmt_, index);
  return data ? std::string(data, static_cast<size_t>(size)) : std::string();
}

std::string Statement::text(int index) const { return std::string(text_view(index)); }

std::optional<std::string_view> Statement::opt_text_view(int index) const {
  // Only NULL becomes nullopt, here and in the other optional readers; a value of the wrong class
  // still throws.
  if (column_type(index) == SQLITE_NULL) return std::nullopt;
  return text_view(index);
}

std::string_view Statement::stored_text_view(int index) const {
  // Checked before the text is fetched, as sqlite3_column_text would quietly turn a number into
  // text.
  if (column_type(index) != SQLITE_TEXT) throw_invalid_type(index);
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  return {data, static_cast<size_t>(sqlite3_column_bytes(stmt_, index))};
}

std::string_view Statement::text_view(int index) const {
  const std::string_view out = stored_text_view(index);
  // Text written by another program may not be UTF-8; passing it on would have the JSON
  // writer replace bytes silently, so the read fails instead.
  if (const auto offset = first_invalid_utf8(out)) {
    throw DbError("Conversion error from type Text at index: " + std::to_string(index) +
                  ", invalid UTF-8 sequence at byte " + std::to_string(*offset));
  }
  return out;
}

std::optional<std::string> Statement::opt_text(int index) const {
  if (column_type(index) == SQLITE_NULL) return std::nullopt;
  return text(index);
}

int64_t Statement::i64(int index) const {
  if (column_type(index) != SQLITE_INTEGER) throw_invalid_type(index);
  return sqlite3_column_int64(stmt_, index);
}

std::optional<int64_t> Statement::opt_i64(int index) const {
  if (column_type(index) == SQLITE_NULL) return std::nullopt;
  return i64(index);
}

int32_t Statement::i32(int index) const {
  const int64_t value = i64(index);
  // 2147483647 passes and 2147483648 throws instead of wrapping to a negative number.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    throw DbError("Integer " + std::to_string(value) + " out of range at index " +
                  std::to_string(index));
  }
  return static_cast<int32_t>(value);
}

std::optional<int32_t> Statement::opt_i32(int index) const {
  if (column_type(index) == SQLITE_NULL) return std::nullopt;
  return i32(index);
}

double Statement::f64(int index) const {
  const int type = column_type(index);
  // A column without REAL affinity can store a whole number as INTEGER, so 50 is read as 50.0.
  if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_, index));
  if (type != SQLITE_FLOAT) throw_invalid_type(index);
  return sqlite3_column_double(stmt_, index);
}

std::optional<double> Statement::opt_f64(int index) const {
  if (column_type(index) == SQLITE_NULL) return std::nullopt;
  return f64(index);
}

bool Statement::boolean(int index) const { return i64(index) != 0; }

std::optional<bool> Statement::opt_boolean(int index) const {
  if (column_type(index) == SQLITE_NULL) return std::nullopt;
  return boolean(index);
}

// The write lock is taken at the start, where the busy time-out waits for another process's
// writer. Taken later, after a read, the upgrade would fail at once with "database is locked".
Transaction::Transaction(Connection& conn) : conn_(conn) { conn_.execute_batch("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  // SQLite rolls back by itself after some errors, and a second ROLLBACK would fail. The result is
  // ignored because a destructor must not throw.
  if (!finished_ && !conn_.in_autocommit()) {
    sqlite3_exec(conn_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

void Transaction::commit() {
  // Set before the attempt because the handler below does its own rollback. A COMMIT that fails as
  // busy leaves the transaction open, and without that rollback the write lock would stay held.
  finished_ = true;
  try {
    conn_.execute_batch("COMMIT");
  } catch (const DbError&) {
    if (!conn_.in_autocommit()) sqlite3_exec(conn_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace quillstack
