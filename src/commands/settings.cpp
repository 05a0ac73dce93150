#include "commands/settings.h"

#include <optional>

#include "json/scanner.h"
#include "json/writer.h"

namespace quillstack {
namespace {

// Line and column (1-based line, column of the last byte read) of a position in `text`.
std::string position_of(const std::string& text, size_t byte) {
  size_t line = 1, column = 0;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + " column " + std::to_string(column);
}

std::optional<Json> parse_stored(const std::string& text, std::string* error) {
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    if (error) {
      const bool only_space = text.find_first_not_of(" \t\r\n") == std::string::npos;
      *error = only_space ? "EOF while parsing a value at " + position_of(text, text.size())
                          : "expected value at " + position_of(text, e.byte == 0 ? 1 : e.byte);
    }
    return std::nullopt;
  }
}

}  // namespace

OrderedJson to_json(const Setting& s) {
  OrderedJson j;
  j["key"] = s.key;
  j["value"] = to_json(s.value);
  return j;
}

std::string setting_text(const Json& value) { return dump_compact(value); }

Result<Json> get_setting(Database& db, const std::string& key) {
  return guarded([&]() -> Json {
    auto conn = db.conn();
    auto text = query_optional<std::string>(
        *conn, "SELECT value_json FROM settings WHERE key = ?1",
        [](const Statement& row) { return row.text(0); }, key);
    if (!text) return nullptr;
    std::string error;
    auto value = parse_stored(*text, &error);
    if (!value) throw CommandError(error);
    return *value;
  });
}

Result<std::string> get_setting_text(Database& db, const std::string& key) {
  return guarded([&]() -> std::string {
    auto conn = db.conn();
    Statement st(*conn, "SELECT value_json FROM settings WHERE key = ?1");
    st.bind(1, key);
    if (!st.step()) return "null";
    const std::string_view text = st.text_view(0);
    // Text that this program stored is answered as it stands; only text in another form
    // (written by another program) goes through the exact reader and writer.
    if (auto stored = quick_canonical_text(text)) return std::move(*stored);
    std::string error;
    auto value = parse_stored(std::string(text), &error);
    if (!value) throw CommandError(error);
    return dump_compact(*value);
  });
}

Result<Unit> set_setting(Database& db, const std::string& key, const Json& value) {
  return set_setting_text(db, key, setting_text(value));
}

Result<Unit> set_setting_text(Database& db, const std::string& key, std::string_view text) {
  return write_transaction(db, [&](Connection& conn) {
    Statement st(conn, "INSERT OR REPLACE INTO settings (key, value_json) VALUES (?1, ?2)");
    // The value may be tens of megabytes: bound in place, not copied.
    st.bind(1, key).bind_in_place(2, text);
    st.execute();
    return Unit{};
  });
}

Result<Unit> delete_setting(Database& db, const std::string& key) {
  return write_transaction(db, [&](Connection& conn) {
    execute(conn, "DELETE FROM settings WHERE key = ?1", key);
    return Unit{};
  });
}

Result<std::vector<Setting>> get_all_settings(Database& db) {
  return guarded([&] {
    auto conn = db.conn();
    Statement st(*conn, "SELECT key, value_json FROM settings");
    std::vector<Setting> out;
    // A failure while stepping is answered as a failure, never as a shorter list.
    while (st.step()) {
      if (st.column_type(0) != SQLITE_TEXT || st.column_type(1) != SQLITE_TEXT) continue;
      auto value = parse_stored(st.text(1), nullptr);
      if (!value) continue;
      out.push_back(Setting{st.text(0), std::move(*value)});
    }
    return out;
  });
}

}  // namespace quillstack
