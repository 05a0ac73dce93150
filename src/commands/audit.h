#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "json/value.h"
#include "json/writer.h"
#include "util/result.h"

namespace quillstack {

struct AuditLog {
  std::string id;
  std::optional<std::string> corporation_id;
  std::string timestamp;
  std::string action;
  std::string entity;
  std::string details;
  std::string hash;
};

OrderedJson to_json(const AuditLog& entry);

// Writes one audit row on the caller's connection (inside the caller's transaction, if any).
// Throws DbError when the insert fails.
void create_audit_entry_for_corp(Connection& conn, const std::optional<std::string>& corporation_id,
                                 std::string_view action, std::string_view entity,
                                 std::string_view details);

// A stored audit timestamp as text: integer milliseconds become RFC 3339, text stays as it is,
// anything else (or an unrepresentable date) is the current time.
std::string parse_timestamp_ref(const Statement& row, int index);

// The seven columns of an audit row, in the order of AuditLog.
inline constexpr const char* kAuditColumns =
    "id, corporation_id, timestamp, action, entity, details, hash";
AuditLog audit_log_from_row(const Statement& row);

// The audit list as JSON text (an array of AuditLog objects), written straight from the rows
// without records in between.
Result<std::string> list_audit_logs(Database& db, const std::optional<std::string>& corporation_id,
                                    std::optional<uint32_t> limit);
Result<int32_t> clear_audit_logs(Database& db);

}  // namespace quillstack
