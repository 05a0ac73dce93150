#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillstack {

// A failure of the database layer. Its text is the one the user sees, unchanged.
class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& text) : std::runtime_error(text) {}
};

// The text of a database error, exactly as the layer reports it.
inline std::string database_error_text(const DbError& e) { return e.what(); }

const char* storage_class_name(int sqlite_type);

class Connection {
 public:
  Connection() = default;
  Connection(const std::string& path, int flags);
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() const { return db_; }
  bool is_open() const { return db_ != nullptr; }
  void close();

  // Runs a script of statements one after the other; the first failure throws.
  void execute_batch(const std::string& sql);
  bool in_autocommit() const;
  std::string last_error() const;

  // Prepared statements kept for reuse, one per SQL text: preparing is most of the cost of
  // a small command. Statement takes one here and gives it back reset when it is done.
  struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool in_use = false;
  };
  CachedStatement* cached_statement(std::string_view sql);

 private:
  // Beyond this many texts a statement is prepared for its one use, as before.
  static constexpr size_t kMaxCachedStatements = 128;

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, CachedStatement> statements_;
  void finalize_statements();
};

struct SqlNull {};

class Statement {
 public:
  // `reuse`: take the connection's kept statement for this text when it is free.
  Statement(Connection& conn, std::string_view sql, bool reuse = true);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int32_t value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, uint32_t value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, bool value) {
    return bind(index, static_cast<int64_t>(value ? 1 : 0));
  }
  Statement& bind(int index, double value);
  Statement& bind(int index, SqlNull);
  // Binds text without copying it: it must outlive the statement's last step.
  Statement& bind_in_place(int index, std::string_view text);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, SqlNull{});
  }

  template <class... Args>
  Statement& bind_all(const Args&... args) {
    int index = 1;
    (bind(index++, args), ...);
    return *this;
  }

  // Advances to the next row; false when the statement is done.
  bool step();
  // Runs to completion and answers the number of rows changed.
  int64_t execute();
  // Makes a finished statement ready to run again; the bound values stay until bound anew.
  void reset();

  // Readers of the current row; a stored value of another class throws the conversion text.
  int column_type(int index) const;
  std::string text(int index) const;
  // The same checks as text(), without a copy: valid until the next step.
  std::string_view text_view(int index) const;
  std::optional<std::string_view> opt_text_view(int index) const;
  // A TEXT value's bytes as stored, not checked as UTF-8 (for a writer that checks them as it
  // copies them); another class throws as text() does.
  std::string_view stored_text_view(int index) const;
  std::optional<std::string> opt_text(int index) const;
  int64_t i64(int index) const;
  std::optional<int64_t> opt_i64(int index) const;
  int32_t i32(int index) const;
  std::optional<int32_t> opt_i32(int index) const;
  double f64(int index) const;
  std::optional<double> opt_f64(int index) const;
  bool boolean(int index) const;
  std::optional<bool> opt_boolean(int index) const;
  // Text of a TEXT or BLOB value, with no type check (bytes as stored).
  std::string raw_bytes(int index) const;

  [[noreturn]] void throw_invalid_type(int index) const;

 private:
  Connection& conn_;
  sqlite3_stmt* stmt_ = nullptr;
  Connection::CachedStatement* cached_ = nullptr;  // where stmt_ goes back, when it is kept
};

// Runs one statement with positional parameters; answers the number of rows changed.
template <class... Args>
int64_t execute(Connection& conn, std::string_view sql, const Args&... args) {
  Statement st(conn, sql);
  st.bind_all(args...);
  return st.execute();
}

// Runs a query and calls `read(statement)` for every row, collecting the results.
template <class T, class Reader, class... Args>
std::vector<T> query_all(Connection& conn, std::string_view sql, Reader read, const Args&... args) {
  Statement st(conn, sql);
  st.bind_all(args...);
  std::vector<T> out;
  while (st.step()) out.push_back(read(st));
  return out;
}

// Runs a query that must give one row; none throws "Query returned no rows".
template <class T, class Reader, class... Args>
T query_one(Connection& conn, std::string_view sql, Reader read, const Args&... args) {
  Statement st(conn, sql);
  st.bind_all(args...);
  if (!st.step()) throw DbError("Query returned no rows");
  return read(st);
}

// Like query_one, but no row answers nullopt.
template <class T, class Reader, class... Args>
std::optional<T> query_optional(Connection& conn, std::string_view sql, Reader read,
                                const Args&... args) {
  Statement st(conn, sql);
  st.bind_all(args...);
  if (!st.step()) return std::nullopt;
  return read(st);
}

// A writing transaction, holding the write lock from its start; it rolls back when it leaves
// scope uncommitted.
class Transaction {
 public:
  explicit Transaction(Connection& conn);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Connection& conn_;
  bool finished_ = false;
};

}  // namespace quillstack
