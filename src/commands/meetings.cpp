/*
 * Stores, lists, changes and deletes the meetings of a corporation. Each write runs in one write
 * transaction together with its audit entry, so neither is kept without the other. Update and
 * delete take the corporation for that entry from the stored row, because their callers give only
 * the meeting's id.
 */
#include "commands/meetings.h"

#include "commands/audit.h"
#include "commands/record_lookup.h"
#include "util/clock.h"
#include "util/crypto.h"

namespace quillstack {
namespace {

constexpr uint32_t kListLimit = 1000;

// The order of these columns is the order meeting_from_row reads by position, so the two change
// together. The blank at the end separates the list from the FROM that callers append.
constexpr const char* kColumns = "SELECT id, corporation_id, date, attendees, summary, created_at ";

Meeting meeting_from_row(const Statement& row) {
  return Meeting{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.text(5)};
}

}  // namespace

const RecordSpec<CreateMeetingInput>& record_spec(std::type_identity<CreateMeetingInput>) {
  using In = CreateMeetingInput;
  static const RecordSpec<In> spec{
      "CreateMeetingInput",
      4,
      {field("corporationId", &In::corporation_id), field("date", &In::date),
       field("attendees", &In::attendees), field("summary", &In::summary)}};
  return spec;
}

const RecordSpec<UpdateMeetingInput>& record_spec(std::type_identity<UpdateMeetingInput>) {
  using In = UpdateMeetingInput;
  static const RecordSpec<In> spec{"UpdateMeetingInput",
                                   0,
                                   {field("date", &In::date), field("attendees", &In::attendees),
                                    field("summary", &In::summary)}};
  return spec;
}

OrderedJson to_json(const Meeting& m) {
  OrderedJson j;
  j["id"] = m.id;
  j["corporationId"] = m.corporation_id;
  j["date"] = m.date;
  j["attendees"] = m.attendees;
  j["summary"] = m.summary;
  j["createdAt"] = m.created_at;
  return j;
}

Result<std::vector<Meeting>> list_meetings(Database& db, const std::string& corporation_id) {
  return guarded([&] {
    auto conn = db.conn();
    // The date is text, so "newest first" holds as far as the texts sort like dates: 2024-03-05
    // comes before 2024-02-28. Beyond 1000 meetings the last ones in this order are left out.
    return query_all<Meeting>(
        *conn,
        std::string(kColumns) +
            "FROM meetings WHERE corporation_id = ?1 ORDER BY date DESC LIMIT ?2",
        meeting_from_row, corporation_id, kListLimit);
  });
}

Result<Meeting> create_meeting(Database& db, const CreateMeetingInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    Meeting m{new_uuid_v4(),   input.corporation_id, input.date,
              input.attendees, input.summary,        now_rfc3339()};
    execute(conn,
            "INSERT INTO meetings (id, corporation_id, date, attendees, summary, created_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            m.id, m.corporation_id, m.date, m.attendees, m.summary, m.created_at);
    create_audit_entry_for_corp(conn, m.corporation_id, "CREATE", "Meeting",
                                "Created meeting on " + m.date);
    return m;
  });
}

Result<Meeting> update_meeting(Database& db, const std::string& id,
                               const UpdateMeetingInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    // An absent field is bound as NULL, and COALESCE then picks the column's own value. An empty
    // text is not NULL, so it does overwrite.
    execute(conn,
            "UPDATE meetings SET date = COALESCE(?1, date), attendees = COALESCE(?2, attendees), "
            "summary = COALESCE(?3, summary) WHERE id = ?4",
            input.date, input.attendees, input.summary, id);
    // No row read back means no such meeting; the update above then changed nothing.
    const Meeting m = query_one<Meeting>(
        conn, std::string(kColumns) + "FROM meetings WHERE id = ?1", meeting_from_row, id);
    create_audit_entry_for_corp(conn, m.corporation_id, "UPDATE", "Meeting",
                                "Updated meeting on " + m.date);
    return m;
  });
}

Result<Unit> delete_meeting(Database& db, const std::string& id) {
  return write_transaction(db, [&](Connection& conn) {
    // The date and corporation are read before the row goes, because the audit entry below still
    // needs them.
    const RecordLabel found = find_label_for_delete(
        conn, "SELECT date, corporation_id FROM meetings WHERE id = ?1", id, "Meeting not found: ");
    execute(conn, "DELETE FROM meetings WHERE id = ?1", id);
    create_audit_entry_for_corp(conn, found.corporation_id, "DELETE", "Meeting",
                                "Deleted meeting on " + found.label);
    return Unit{};
  });
}

}  // namespace quillstack
