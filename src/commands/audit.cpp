/*
 * Writes, lists and clears audit rows. Writing uses the caller's connection, so an entry can share
 * a transaction with the change it describes, while clearing runs in its own. Listing streams
 * columns straight into JSON instead of building AuditLog records, so its keys and their order
 * must be kept equal to those of to_json by hand.
 */
#include "commands/audit.h"

#include <algorithm>

#include "util/clock.h"
#include "util/crypto.h"
#include "util/text.h"

namespace quillstack {

OrderedJson to_json(const AuditLog& e) {
  OrderedJson j;
  j["id"] = e.id;
  j["corporationId"] = e.corporation_id ? OrderedJson(*e.corporation_id) : OrderedJson(nullptr);
  j["timestamp"] = e.timestamp;
  j["action"] = e.action;
  j["entity"] = e.entity;
  j["details"] = e.details;
  j["hash"] = e.hash;
  return j;
}

void create_audit_entry_for_corp(Connection& conn, const std::optional<std::string>& corporation_id,
                                 std::string_view action, std::string_view entity,
                                 std::string_view details) {
  const std::string id = new_uuid_v4();
  const std::string timestamp = now_rfc3339();
  // The hash covers timestamp, action, entity and details, joined in this order with nothing
  // between them; another order would give the same entry a different hash.
  std::string hash_input = timestamp;
  hash_input.append(action).append(entity).append(details);
  execute(conn,
          "INSERT INTO audit_logs (id, corporation_id, timestamp, action, entity, details, hash) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
          id, corporation_id, timestamp, action, entity, details, sha256_hex(hash_input));
}

std::string parse_timestamp_ref(const Statement& row, int index) {
  switch (row.column_type(index)) {
    case SQLITE_INTEGER:
      if (auto text = rfc3339_from_millis(row.i64(index))) return *text;
      return now_rfc3339();
    case SQLITE_TEXT:
      // Invalid UTF-8 in a timestamp is replaced rather than thrown, unlike in the other text
      // columns.
      return utf8_lossy(row.raw_bytes(index));
    default:
      return now_rfc3339();
  }
}

AuditLog audit_log_from_row(const Statement& row) {
  // Braced initialisers run left to right, so the leftmost bad column is the one reported.
  return AuditLog{row.text(0), row.opt_text(1), parse_timestamp_ref(row, 2),
                  row.text(3), row.text(4),     row.text(5),
                  row.text(6)};
}

namespace {

// The audit list's query, newest first: of one corporation (with the entries of none), or all.
struct AuditListQuery {
  std::string sql;
  int64_t count;
};

// A missing limit means 50 rows; a given one is held between 1 and 500, so 0 becomes 1 and 9000
// becomes 500.
AuditListQuery audit_list_query(const std::optional<std::string>& corporation_id,
                                std::optional<uint32_t> limit) {
  const std::string select = std::string("SELECT ") + kAuditColumns + " FROM audit_logs ";
  // The limit is ?2 with a corporation and ?1 without; bind_audit_list must make the same choice.
  return {corporation_id ? select +
                               "WHERE corporation_id = ?1 OR corporation_id IS NULL ORDER BY "
                               "timestamp DESC LIMIT ?2"
                         : select + "ORDER BY timestamp DESC LIMIT ?1",
          !limit ? 50 : std::clamp<int64_t>(*limit, 1, 500)};
}

void bind_audit_list(Statement& st, const std::optional<std::string>& corporation_id,
                     int64_t count) {
  corporation_id ? st.bind_all(*corporation_id, count) : st.bind_all(count);
}

}  // namespace

Result<std::string> list_audit_logs(Database& db, const std::optional<std::string>& corporation_id,
                                    std::optional<uint32_t> limit) {
  return guarded([&] {
    auto conn = db.conn();
    const auto [sql, count] = audit_list_query(corporation_id, limit);
    Statement st(*conn, sql);
    bind_audit_list(st, corporation_id, count);
    JsonWriter w;
    // The default 50 rows reserve 64 + 384 * 50 = 19264 bytes; the clamp on the limit keeps this
    // at 192064 or less.
    w.reserve(64 + 384 * static_cast<size_t>(count));
    w.begin_array();
    // Columns are read in the record's order, so a bad row fails with the same text.
    // Each column is checked as UTF-8 while it is written; a column that fails is read once
    // more the checking way, which throws its conversion text. The constant keys go in as
    // they are.
    auto text = [&](int index) {
      if (!w.string_if_valid(st.stored_text_view(index))) st.text_view(index);
    };
    for (bool first = true; st.step(); first = false) {
      // The literal carries its own brace and comma, so the first row alone goes without the
      // leading comma.
      w.literal_key(first ? "{\"id\":" : ",{\"id\":");
      text(0);
      w.literal_key(",\"corporationId\":");
      if (st.column_type(1) == SQLITE_NULL) {
        w.null();
      } else {
        text(1);
      }
      w.literal_key(",\"timestamp\":");
      // Valid text is written directly; a number, null or broken text goes through
      // parse_timestamp_ref.
      if (st.column_type(2) != SQLITE_TEXT || !w.string_if_valid(st.stored_text_view(2))) {
        w.checked_string(parse_timestamp_ref(st, 2));
      }
      w.literal_key(",\"action\":");
      text(3);
      w.literal_key(",\"entity\":");
      text(4);
      w.literal_key(",\"details\":");
      text(5);
      w.literal_key(",\"hash\":");
      text(6);
      w.end_object();
    }
    w.end_array();
    return w.take();
  });
}

Result<int32_t> clear_audit_logs(Database& db) {
  // Returns the number of rows deleted, and writes no entry about the clearing.
  return write_transaction(db, [&](Connection& conn) {
    return static_cast<int32_t>(execute(conn, "DELETE FROM audit_logs"));
  });
}

}  // namespace quillstack
