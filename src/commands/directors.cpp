/*
 * Keeps the directors of each corporation: lists them by corporation, and creates, changes or
 * deletes one by its own id. Input arrives in structs described by the record specs, passes
 * through a write_transaction callback, and comes back as a Director that to_json can render. Each
 * write also records an audit entry under the director's corporation, which is why update and
 * delete need the stored row and not just the id. An update merges first, checks the merged record
 * and only then writes.
 */
#include "commands/directors.h"

#include <cmath>

#include "commands/audit.h"
#include "commands/record_lookup.h"
#include "json/writer.h"
#include "util/clock.h"
#include "util/crypto.h"
#include "util/text.h"

namespace quillstack {
namespace {

// Column order matters to director_from_row, which reads by number; shareholding_percentage at
// position 8 is the one numeric column. The space at the end separates the clause that callers
// append.
constexpr const char* kSelectDirector =
    "SELECT id, corporation_id, name, position, email, phone, appointment_date, "
    "resignation_date, shareholding_percentage, status, created_at FROM directors ";

constexpr uint32_t kListLimit = 1000;

Director director_from_row(const Statement& row) {
  return Director{row.text(0),     row.text(1),     row.text(2), row.text(3),
                  row.opt_text(4), row.opt_text(5), row.text(6), row.opt_text(7),
                  row.opt_f64(8),  row.text(9),     row.text(10)};
}

// Expects the row to exist: query_one throws DbError when there is none, unlike query_optional,
// which returns an empty optional. update_director relies on that exception to report an unknown
// id.
Director find_director(Connection& conn, const std::string& id) {
  return query_one<Director>(conn, std::string(kSelectDirector) + "WHERE id = ?1",
                             director_from_row, id);
}

}  // namespace

const RecordSpec<CreateDirectorInput>& record_spec(std::type_identity<CreateDirectorInput>) {
  using I = CreateDirectorInput;
  // The array form must reach `status`, the last required position.
  static const RecordSpec<I> spec{
      "CreateDirectorInput",
      9,
      {field("corporationId", &I::corporation_id), field("name", &I::name),
       field("position", &I::position), field("email", &I::email), field("phone", &I::phone),
       field("appointmentDate", &I::appointment_date),
       field("resignationDate", &I::resignation_date),
       field("shareholdingPercentage", &I::shareholding_percentage), field("status", &I::status)}};
  return spec;
}

const RecordSpec<UpdateDirectorInput>& record_spec(std::type_identity<UpdateDirectorInput>) {
  using I = UpdateDirectorInput;
  // No position is required, so the minimum is 0. corporationId is not among the fields, which
  // means an update cannot move a director to another corporation.
  static const RecordSpec<I> spec{
      "UpdateDirectorInput",
      0,
      {field("name", &I::name), field("position", &I::position), field("email", &I::email),
       field("phone", &I::phone), field("appointmentDate", &I::appointment_date),
       field("resignationDate", &I::resignation_date),
       field("shareholdingPercentage", &I::shareholding_percentage), field("status", &I::status)}};
  return spec;
}

OrderedJson to_json(const Director& d) {
  OrderedJson j;
  j["id"] = d.id;
  j["corporationId"] = d.corporation_id;
  j["name"] = d.name;
  j["position"] = d.position;
  j["email"] = to_json(d.email);
  j["phone"] = to_json(d.phone);
  j["appointmentDate"] = d.appointment_date;
  j["resignationDate"] = to_json(d.resignation_date);
  // JSON has no form for NaN or infinity.
  const auto& pct = d.shareholding_percentage;
  // The test for a value comes first because *pct may not be read on an empty optional. Thus 25.5
  // is written as a number, while both an absent percentage and an infinite one become null.
  j["shareholdingPercentage"] =
      pct && std::isfinite(*pct) ? OrderedJson(*pct) : OrderedJson(nullptr);
  j["status"] = d.status;
  j["createdAt"] = d.created_at;
  return j;
}

Result<std::vector<Director>> list_directors(Database& db, const std::string& corporation_id) {
  return guarded([&] {
    auto conn = db.conn();
    // The limit applies after sorting, so a corporation with 1200 directors yields the first 1000
    // by name.
    return query_all<Director>(
        *conn, std::string(kSelectDirector) + "WHERE corporation_id = ?1 ORDER BY name LIMIT ?2",
        director_from_row, corporation_id, kListLimit);
  });
}

Result<Director> create_director(Database& db, const CreateDirectorInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    const std::string id = new_uuid_v4();
    const std::string now = now_rfc3339();
    execute(conn,
            "INSERT INTO directors (id, corporation_id, name, position, email, phone, "
            "appointment_date, resignation_date, shareholding_percentage, status, created_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
            id, input.corporation_id, input.name, input.position, input.email, input.phone,
            input.appointment_date, input.resignation_date, input.shareholding_percentage,
            input.status, now);
    // Runs on the transaction's connection, so the audit entry is stored together with the new
    // row.
    create_audit_entry_for_corp(conn, input.corporation_id, "CREATE", "Director",
                                "Created director: " + input.name);
    return Director{id,
                    input.corporation_id,
                    input.name,
                    input.position,
                    input.email,
                    input.phone,
                    input.appointment_date,
                    input.resignation_date,
                    input.shareholding_percentage,
                    input.status,
                    now};
  });
}

Result<Director> update_director(Database& db, const std::string& id,
                                 const UpdateDirectorInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    // Declared outside the try block so that it outlives it; find_director then replaces the whole
    // value. The catch turns the database error into a message that carries the id.
    Director merged;
    try {
      merged = find_director(conn, id);
    } catch (const DbError&) {
      throw CommandError("Director not found: " + id);
    }

    if (input.name) merged.name = *input.name;
    if (input.position) merged.position = *input.position;
    // merged still holds the stored value at this point, so it can serve as the fallback that
    // apply keeps when the patch leaves the field alone.
    merged.email = input.email.apply(merged.email);
    merged.phone = input.phone.apply(merged.phone);
    if (input.appointment_date) merged.appointment_date = *input.appointment_date;
    merged.resignation_date = input.resignation_date.apply(merged.resignation_date);
    merged.shareholding_percentage =
        input.shareholding_percentage.apply(merged.shareholding_percentage);
    if (input.status) merged.status = *input.status;

    // Blankness is judged on the trimmed text, but the text is kept as the user typed it.
    if (is_blank(merged.name) || is_blank(merged.position)) {
      throw CommandError("Director name and position are required");
    }
    // Written so that a value that is not a number fails as well.
    if (const auto& pct = merged.shareholding_percentage; pct && !(*pct >= 0.0 && *pct <= 100.0)) {
      // Both ends are allowed: 0 and 100 pass, 100.5 and -1 fail. For NaN both comparisons are
      // false, so the negation is true and it lands here. An absent percentage skips the test.
      // Since merged is what is tested, a kept percentage is checked along with a new one.
      throw CommandError("Shareholding percentage must be between 0 and 100");
    }

    // All eight editable columns are written from merged. corporation_id and created_at do not
    // appear, so they survive each update unchanged.
    execute(conn,
            "UPDATE directors SET name = ?1, position = ?2, email = ?3, phone = ?4, "
            "appointment_date = ?5, resignation_date = ?6, shareholding_percentage = ?7, "
            "status = ?8 WHERE id = ?9",
            merged.name, merged.position, merged.email, merged.phone, merged.appointment_date,
            merged.resignation_date, merged.shareholding_percentage, merged.status, id);

    // The fresh read supplies the corporation id for the audit entry, which the input does not
    // have.
    Director updated = find_director(conn, id);
    create_audit_entry_for_corp(conn, updated.corporation_id, "UPDATE", "Director",
                                "Updated director: " + updated.name);
    return updated;
  });
}

Result<Unit> delete_director(Database& db, const std::string& id) {
  return write_transaction(db, [&](Connection& conn) {
    // The lookup comes before the DELETE because the name and corporation id are gone afterwards.
    // The final argument is the start of the message for an unknown id, so here, unlike in
    // delete_corporation, a missing row is meant to be an error.
    const RecordLabel stored =
        find_label_for_delete(conn, "SELECT name, corporation_id FROM directors WHERE id = ?1", id,
                              "Director not found: ");
    execute(conn, "DELETE FROM directors WHERE id = ?1", id);
    create_audit_entry_for_corp(conn, stored.corporation_id, "DELETE", "Director",
                                "Deleted director: " + stored.label);
    return Unit{};
  });
}

}  // namespace quillstack
