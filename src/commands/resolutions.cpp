/*
 * Stores, lists, changes and deletes the resolutions of a corporation in the resolutions table.
 * Each write runs inside write_transaction together with its audit entry, so the change and its
 * trace belong to one transaction. Rows come back through one column list and one row reader,
 * which must agree on the order of columns. Values are written as given, with no test of date or
 * status.
 */
#include "commands/resolutions.h"

#include "commands/audit.h"
#include "commands/record_lookup.h"
#include "util/clock.h"
#include "util/crypto.h"

namespace quillstack {
namespace {

// Applied after the newest-first sort, so in a corporation with 1001 resolutions the one with the
// lowest date is left out without notice.
constexpr uint32_t kListLimit = 1000;

constexpr const char* kColumns =
    "SELECT id, corporation_id, date, title, description, status, created_at, updated_at ";

// Reads by position: the indexes follow kColumns, and the braces fill Resolution in the order of
// its fields. All eight are strings, so a swapped column would still compile and put text in the
// wrong field.
Resolution resolution_from_row(const Statement& row) {
  return Resolution{row.text(0), row.text(1), row.text(2), row.text(3),
                    row.text(4), row.text(5), row.text(6), row.text(7)};
}

}  // namespace

const RecordSpec<CreateResolutionInput>& record_spec(std::type_identity<CreateResolutionInput>) {
  using In = CreateResolutionInput;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const RecordSpec<In> spec{
      "CreateResolutionInput",
      5,
      {field("corporationId", &In::corporation_id), field("date", &In::date),
       field("title", &In::title), field("description", &In::description),
       field("status", &In::status)}};
  return spec;
}

const RecordSpec<UpdateResolutionInput>& record_spec(std::type_identity<UpdateResolutionInput>) {
  using In = UpdateResolutionInput;
  static const RecordSpec<In> spec{
      "UpdateResolutionInput",
      0,
      {field("date", &In::date), field("title", &In::title), field("description", &In::description),
       field("status", &In::status)}};
  return spec;
}

OrderedJson to_json(const Resolution& r) {
  OrderedJson j;
  j["id"] = r.id;
  j["corporationId"] = r.corporation_id;
  j["date"] = r.date;
  j["title"] = r.title;
  j["description"] = r.description;
  j["status"] = r.status;
  j["createdAt"] = r.created_at;
  j["updatedAt"] = r.updated_at;
  return j;
}

// The date column is text and sorts by characters: 2024-10-01 comes before 2024-09-30 in this
// descending list, but a date written in another form lands wherever its characters put it.
Result<std::vector<Resolution>> list_resolutions(Database& db, const std::string& corporation_id) {
  return guarded([&] {
    auto conn = db.conn();
    return query_all<Resolution>(
        *conn,
        std::string(kColumns) +
            "FROM resolutions WHERE corporation_id = ?1 ORDER BY date DESC LIMIT ?2",
        resolution_from_row, corporation_id, kListLimit);
  });
}

Result<Resolution> create_resolution(Database& db, const CreateResolutionInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    const std::string now = now_rfc3339();
    // One clock reading fills both times, so a new resolution has equal created_at and updated_at.
    Resolution r{new_uuid_v4(),     input.corporation_id, input.date, input.title,
                 input.description, input.status,         now,        now};
    execute(conn,
            "INSERT INTO resolutions (id, corporation_id, date, title, description, status, "
            "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
            r.id, r.corporation_id, r.date, r.title, r.description, r.status, r.created_at,
            r.updated_at);
    create_audit_entry_for_corp(conn, r.corporation_id, "CREATE", "Resolution",
                                "Created resolution: " + r.title);
    return r;
  });
}

// A field without a value is bound as NULL and COALESCE falls back to the column; an empty string
// is not NULL and does replace the stored text. updated_at moves even when the input has no fields
// at all.
Result<Resolution> update_resolution(Database& db, const std::string& id,
                                     const UpdateResolutionInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    const std::string now = now_rfc3339();
    execute(conn,
            "UPDATE resolutions SET date = COALESCE(?1, date), title = COALESCE(?2, title), "
            "description = COALESCE(?3, description), status = COALESCE(?4, status), "
            "updated_at = ?5 WHERE id = ?6",
            input.date, input.title, input.description, input.status, now, id);
    // No row read back means no such resolution; the update above then changed nothing.
    const Resolution r = query_one<Resolution>(
        conn, std::string(kColumns) + "FROM resolutions WHERE id = ?1", resolution_from_row, id);
    create_audit_entry_for_corp(conn, r.corporation_id, "UPDATE", "Resolution",
                                "Updated resolution: " + r.title);
    return r;
  });
}

Result<Unit> delete_resolution(Database& db, const std::string& id) {
  return write_transaction(db, [&](Connection& conn) {
    // Must come before the DELETE, which takes the title and corporation away. An unknown id
    // throws here, so neither the delete nor the audit entry runs.
    const RecordLabel found =
        find_label_for_delete(conn, "SELECT title, corporation_id FROM resolutions WHERE id = ?1",
                              id, "Resolution not found: ");
    execute(conn, "DELETE FROM resolutions WHERE id = ?1", id);
    create_audit_entry_for_corp(conn, found.corporation_id, "DELETE", "Resolution",
                                "Deleted resolution: " + found.label);
    return Unit{};
  });
}

}  // namespace quillstack
