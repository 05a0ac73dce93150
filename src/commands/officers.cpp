/*
 * Lists, creates, updates and deletes the officers of a corporation in the officers table, and
 * describes how their inputs and records map to JSON. Reads go through one shared column list and
 * one row mapper, so a listed officer and an updated one are built the same way. The three writes
 * run inside write_transaction and add their audit entry on the same connection as the row change,
 * after it. Update and delete take only an officer id, so they get the corporation for that entry
 * from the stored row.
 */
#include "commands/officers.h"

#include "commands/audit.h"
#include "json/writer.h"
#include "util/clock.h"
#include "util/crypto.h"

namespace quillstack {
namespace {

// The column order is a contract with officer_from_row, which reads by index. The trailing space
// lets callers append their WHERE clause directly.
constexpr const char* kSelectOfficer =
    "SELECT id, corporation_id, name, title, email, phone, appointment_date, resignation_date, "
    "created_at FROM officers ";

// A longer list is cut without notice: with 1200 officers, the last 200 by name are left out.
constexpr uint32_t kListLimit = 1000;

// Indexes 4, 5 and 7 (email, phone, resignation_date) are read as optional, the rest as plain
// text. A column added in the middle of kSelectOfficer shifts the later indexes here.
Officer officer_from_row(const Statement& row) {
  return Officer{row.text(0),     row.text(1), row.text(2),     row.text(3), row.opt_text(4),
                 row.opt_text(5), row.text(6), row.opt_text(7), row.text(8)};
}

// Name "Ann" and title "Treasurer" give "Ann (Treasurer)", the form used in the audit texts.
std::string officer_label(const std::string& name, const std::string& title) {
  return name + " (" + title + ")";
}

}  // namespace

// Field order sets the positions of the array form, so inserting a field before appointmentDate
// means raising the 6 as well.
const RecordSpec<CreateOfficerInput>& record_spec(std::type_identity<CreateOfficerInput>) {
  using I = CreateOfficerInput;
  // The array form must reach `appointmentDate`, the last required position.
  static const RecordSpec<I> spec{
      "CreateOfficerInput",
      6,
      {field("corporationId", &I::corporation_id), field("name", &I::name),
       field("title", &I::title), field("email", &I::email), field("phone", &I::phone),
       field("appointmentDate", &I::appointment_date),
       field("resignationDate", &I::resignation_date)}};
  return spec;
}

// There is no corporationId here, so an update cannot move an officer to another corporation.
const RecordSpec<UpdateOfficerInput>& record_spec(std::type_identity<UpdateOfficerInput>) {
  using I = UpdateOfficerInput;
  static const RecordSpec<I> spec{
      "UpdateOfficerInput",
      0,
      {field("name", &I::name), field("title", &I::title), field("email", &I::email),
       field("phone", &I::phone), field("appointmentDate", &I::appointment_date),
       field("resignationDate", &I::resignation_date)}};
  return spec;
}

OrderedJson to_json(const Officer& o) {
  OrderedJson j;
  j["id"] = o.id;
  j["corporationId"] = o.corporation_id;
  j["name"] = o.name;
  j["title"] = o.title;
  j["email"] = to_json(o.email);
  j["phone"] = to_json(o.phone);
  j["appointmentDate"] = o.appointment_date;
  j["resignationDate"] = to_json(o.resignation_date);
  j["createdAt"] = o.created_at;
  return j;
}

Result<std::vector<Officer>> list_officers(Database& db, const std::string& corporation_id) {
  return guarded([&] {
    auto conn = db.conn();
    return query_all<Officer>(
        *conn, std::string(kSelectOfficer) + "WHERE corporation_id = ?1 ORDER BY name LIMIT ?2",
        officer_from_row, corporation_id, kListLimit);
  });
}

// The returned record is assembled from the values just bound, not read back, so id and now must
// be the same variables in both places.
Result<Officer> create_officer(Database& db, const CreateOfficerInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    const std::string id = new_uuid_v4();
    const std::string now = now_rfc3339();
    execute(conn,
            "INSERT INTO officers (id, corporation_id, name, title, email, phone, "
            "appointment_date, resignation_date, created_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
            id, input.corporation_id, input.name, input.title, input.email, input.phone,
            input.appointment_date, input.resignation_date, now);
    create_audit_entry_for_corp(conn, input.corporation_id, "CREATE", "Officer",
                                "Created officer: " + officer_label(input.name, input.title));
    return Officer{id,
                   input.corporation_id,
                   input.name,
                   input.title,
                   input.email,
                   input.phone,
                   input.appointment_date,
                   input.resignation_date,
                   now};
  });
}

Result<Officer> update_officer(Database& db, const std::string& id,
                               const UpdateOfficerInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    // A field without a value binds NULL and COALESCE keeps the stored column: an input with only
    // title "CFO" changes the title alone. It follows that a stored email or resignation date can
    // be replaced but not set back to NULL this way.
    execute(conn,
            "UPDATE officers SET name = COALESCE(?1, name), title = COALESCE(?2, title), "
            "email = COALESCE(?3, email), phone = COALESCE(?4, phone), "
            "appointment_date = COALESCE(?5, appointment_date), "
            "resignation_date = COALESCE(?6, resignation_date) WHERE id = ?7",
            input.name, input.title, input.email, input.phone, input.appointment_date,
            input.resignation_date, id);
    // An unknown id changed nothing above and fails here with the no-row text.
    Officer updated = query_one<Officer>(conn, std::string(kSelectOfficer) + "WHERE id = ?1",
                                         officer_from_row, id);
    // The label comes from the row read after the update, so it shows the new name and title.
    create_audit_entry_for_corp(conn, updated.corporation_id, "UPDATE", "Officer",
                                "Updated officer: " + officer_label(updated.name, updated.title));
    return updated;
  });
}

Result<Unit> delete_officer(Database& db, const std::string& id) {
  return write_transaction(db, [&](Connection& conn) {
    // These values are read before the DELETE because the audit entry needs them once the row is
    // gone.
    struct Stored {
      std::string name;
      std::string title;
      std::string corporation_id;
    };
    Stored stored;
    try {
      stored = query_one<Stored>(
          conn, "SELECT name, title, corporation_id FROM officers WHERE id = ?1",
          [](const Statement& row) {
            return Stored{row.text(0), row.text(1), row.text(2)};
          },
          id);
    } catch (const DbError&) {
      // Throwing here ends the callback before the DELETE and the audit entry, so an unknown id
      // records nothing.
      throw CommandError("Officer not found: " + id);
    }
    execute(conn, "DELETE FROM officers WHERE id = ?1", id);
    // An empty corporation id is passed on as no value, so the audit entry isn't tied to an empty
    // id.
    const std::optional<std::string> corporation =
        stored.corporation_id.empty() ? std::nullopt : std::optional(stored.corporation_id);
    create_audit_entry_for_corp(conn, corporation, "DELETE", "Officer",
                                "Deleted officer: " + officer_label(stored.name, stored.title));
    return Unit{};
  });
}

}  // namespace quillstack
