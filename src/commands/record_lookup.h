#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "db/sqlite.h"
#include "util/result.h"

namespace quillstack {

// The label and corporation of a record, read before its delete to word the audit entry.
struct RecordLabel {
  std::string label;
  std::string corporation_id;
};

// Runs `sql` (selecting the label, then the corporation id, by `?1` = id). Any failure of
// the lookup, a missing row or an unreadable one, is the record's not-found sentence
// followed by the id.
inline RecordLabel find_label_for_delete(Connection& conn, std::string_view sql,
                                         const std::string& id, std::string_view not_found) {
  std::optional<RecordLabel> found;
  try {
    found = query_optional<RecordLabel>(
        conn, sql,
        [](const Statement& row) {
          return RecordLabel{row.text(0), row.text(1)};
        },
        id);
  } catch (const DbError&) {
    found.reset();
  }
  if (!found) throw CommandError(std::string(not_found) + id);
  return std::move(*found);
}

}  // namespace quillstack
