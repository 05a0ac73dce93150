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

void write_json(JsonWriter& w, const AuditLog& e) {
  w.begin_object();
  w.key("id", true);
  w.string(e.id);
  w.key("corporationId");
  e.corporation_id ? w.string(*e.corporation_id) : w.null();
  w.key("timestamp");
  w.string(e.timestamp);
  w.key("action");
  w.string(e.action);
  w.key("entity");
  w.string(e.entity);
  w.key("details");
  w.string(e.details);
  w.key("hash");
  w.string(e.hash);
  w.end_object();
}

void create_audit_entry_for_corp(Connection& conn, const std::optional<std::string>& corporation_id,
                                 std::string_view action, std::string_view entity,
                                 std::string_view details) {
  const std::string id = new_uuid_v4();
  const std::string timestamp = now_rfc3339();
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
      return utf8_lossy(row.raw_bytes(index));
    default:
      return now_rfc3339();
  }
}

AuditLog audit_log_from_row(const Statement& row) {
  return AuditLog{row.text(0), row.opt_text(1), parse_timestamp_ref(row, 2),
                  row.text(3), row.text(4),     row.text(5),
                  row.text(6)};
}

Result<std::vector<AuditLog>> list_audit_logs(Database& db,
                                              const std::optional<std::string>& corporation_id,
                                              std::optional<uint32_t> limit) {
  return guarded([&] {
    auto conn = db.conn();
    const int64_t count = !limit ? 50 : std::clamp<int64_t>(*limit, 1, 500);
    const std::string select = std::string("SELECT ") + kAuditColumns + " FROM audit_logs ";
    if (corporation_id) {
      return query_all<AuditLog>(*conn,
                                 select +
                                     "WHERE corporation_id = ?1 OR corporation_id IS NULL ORDER BY "
                                     "timestamp DESC LIMIT ?2",
                                 audit_log_from_row, *corporation_id, count);
    }
    return query_all<AuditLog>(*conn, select + "ORDER BY timestamp DESC LIMIT ?1",
                               audit_log_from_row, count);
  });
}

Result<int32_t> clear_audit_logs(Database& db) {
  return guarded([&] {
    auto conn = db.conn();
    return static_cast<int32_t>(execute(*conn, "DELETE FROM audit_logs"));
  });
}

}  // namespace quillstack
