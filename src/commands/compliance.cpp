/*
 * Stores compliance items and the global recurring events, and schedules the next occurrence when
 * a recurring item is completed. Each create, update and delete runs in one write transaction
 * together with its audit entry, and a thrown error skips the steps after it. Updating carries
 * most of the rules: it merges the input over the stored item, validates the result, writes it,
 * reads it back, and inserts a successor when the status turns Compliant. The anchor day is handed
 * down from item to successor, so short months do not shift later due dates.
 */
#include "commands/compliance.h"

#include <algorithm>

#include "commands/audit.h"
#include "commands/record_lookup.h"
#include "json/writer.h"
#include "util/clock.h"
#include "util/crypto.h"
#include "util/date.h"
#include "util/text.h"

namespace quillstack {
namespace {

// Rows past the cap are dropped from the end of the sorted list, so the item list keeps the
// earliest due dates.
constexpr uint32_t kListLimit = 1000;

// item_from_row reads these columns by position, so the two must change together. The queries add
// their own FROM.
constexpr const char* kItemColumns =
    "SELECT id, corporation_id, requirement, status, due_date, notes, is_recurring, "
    "recurrence_type, recurrence_source_id, recurrence_anchor_day, created_at, updated_at ";

constexpr const char* kInvalidDueDate = "Compliance due date must be a valid YYYY-MM-DD date";

ComplianceItem item_from_row(const Statement& row) {
  ComplianceItem item;
  item.id = row.text(0);
  item.corporation_id = row.text(1);
  item.requirement = row.text(2);
  item.status = row.text(3);
  item.due_date = row.text(4);
  item.notes = row.opt_text(5);
  item.is_recurring = row.i32(6) != 0;
  item.recurrence_type = row.opt_text(7);
  item.recurrence_source_id = row.opt_text(8);
  item.recurrence_anchor_day = row.opt_i32(9);
  item.created_at = row.text(10);
  item.updated_at = row.text(11);
  return item;
}

// Reads by position, in the order that list_recurring_events selects.
RecurringEvent event_from_row(const Statement& row) {
  return RecurringEvent{row.text(0), row.text(1), row.i32(2), row.i32(3), row.text(4)};
}

CalendarDate read_due_date(const std::string& text) {
  auto date = parse_iso_date(text);
  if (!date) throw CommandError(kInvalidDueDate);
  return *date;
}

// The day of `months` months later: the anchor day, or the target month's last day when
// the anchor lies beyond it. The date's own day plays no part.
CalendarDate add_months_clamped(const CalendarDate& date, int64_t months, uint32_t anchor_day) {
  // The shift works on year and month alone, so a day the target month lacks cannot disturb it:
  // three months after 2024-11 is 2025-02.
  const auto target = shift_month(date.year, date.month, months);
  if (!target) throw CommandError("Recurring due date is outside the supported range");
  // With anchor 31, February 2025 gives min(28, 31) = 28, and the March after it gives 31 again.
  const uint32_t day = std::min(days_in_month(target->year, target->month), anchor_day);
  // An anchor of 0 ends here; update_compliance_item lets a stored 0 through.
  if (day == 0) throw CommandError("Recurring due date is invalid");
  return CalendarDate{target->year, target->month, day};
}

// The match is exact, so "Monthly" is refused like any unknown word.
int64_t recurrence_months(const std::string& type) {
  if (type == "monthly") return 1;
  if (type == "quarterly") return 3;
  if (type == "yearly") return 12;
  throw CommandError("Recurrence must be monthly, quarterly, or yearly");
}

}  // namespace

// The unnamed argument only selects the overload, by input type. The spec is built once, on the
// first call, and the returned reference stays valid afterwards.
const RecordSpec<CreateComplianceItemInput>& record_spec(
    std::type_identity<CreateComplianceItemInput>) {
  using In = CreateComplianceItemInput;
  static const RecordSpec<In> spec{
      "CreateComplianceItemInput",
      4,
      {field("corporationId", &In::corporation_id), field("requirement", &In::requirement),
       field("status", &In::status), field("dueDate", &In::due_date), field("notes", &In::notes),
       // May be left out (the item does not recur), but null is not a boolean.
       FieldSpec<In>{"isRecurring", false,
                     [](In& out, const JsonValue& v) { out.is_recurring = read_value<bool>(v); }},
       field("recurrenceType", &In::recurrence_type)}};
  return spec;
}

const RecordSpec<UpdateComplianceItemInput>& record_spec(
    std::type_identity<UpdateComplianceItemInput>) {
  using In = UpdateComplianceItemInput;
  static const RecordSpec<In> spec{
      "UpdateComplianceItemInput",
      0,
      {field("requirement", &In::requirement), field("status", &In::status),
       field("dueDate", &In::due_date), field("notes", &In::notes),
       field("isRecurring", &In::is_recurring), field("recurrenceType", &In::recurrence_type)}};
  return spec;
}

const RecordSpec<CreateRecurringEventInput>& record_spec(
    std::type_identity<CreateRecurringEventInput>) {
  using In = CreateRecurringEventInput;
  static const RecordSpec<In> spec{
      "CreateRecurringEventInput",
      4,
      {field("name", &In::name), field("month", &In::month), field("day", &In::day),
       field("description", &In::description)}};
  return spec;
}

OrderedJson to_json(const ComplianceItem& item) {
  OrderedJson j;
  j["id"] = item.id;
  j["corporationId"] = item.corporation_id;
  j["requirement"] = item.requirement;
  j["status"] = item.status;
  j["dueDate"] = item.due_date;
  j["notes"] = to_json(item.notes);
  j["isRecurring"] = item.is_recurring;
  j["recurrenceType"] = to_json(item.recurrence_type);
  j["recurrenceSourceId"] = to_json(item.recurrence_source_id);
  j["recurrenceAnchorDay"] = to_json(item.recurrence_anchor_day);
  j["createdAt"] = item.created_at;
  j["updatedAt"] = item.updated_at;
  return j;
}

OrderedJson to_json(const RecurringEvent& event) {
  OrderedJson j;
  j["id"] = event.id;
  j["name"] = event.name;
  j["month"] = event.month;
  j["day"] = event.day;
  j["description"] = event.description;
  return j;
}

ComplianceItem compliance_item_by_id(Connection& conn, const std::string& id) {
  auto item = query_optional<ComplianceItem>(
      conn, std::string(kItemColumns) + "FROM compliance_items WHERE id = ?1", item_from_row, id);
  if (!item) throw CommandError("Compliance item not found: " + id);
  return std::move(*item);
}

// The due date is checked before the type, so a bad date is the error reported when both are
// wrong. For "2025-01-31", "monthly" and anchor 31 the result is 2025-02-28.
std::string next_recurring_due_date(const std::string& due_date, const std::string& recurrence_type,
                                    uint32_t anchor_day) {
  const CalendarDate date = read_due_date(due_date);
  const int64_t months = recurrence_months(recurrence_type);
  return format_iso_date(add_months_clamped(date, months, anchor_day));
}

Result<std::vector<ComplianceItem>> list_compliance_items(Database& db,
                                                          const std::string& corporation_id) {
  return guarded([&] {
    auto conn = db.conn();
    return query_all<ComplianceItem>(
        *conn,
        std::string(kItemColumns) +
            "FROM compliance_items WHERE corporation_id = ?1 ORDER BY due_date LIMIT ?2",
        item_from_row, corporation_id, kListLimit);
  });
}

Result<ComplianceItem> create_compliance_item(Database& db,
                                              const CreateComplianceItemInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    ComplianceItem item;
    item.id = new_uuid_v4();
    item.created_at = now_rfc3339();
    item.updated_at = item.created_at;
    item.corporation_id = input.corporation_id;
    item.requirement = input.requirement;
    item.status = input.status;
    item.due_date = input.due_date;
    item.notes = input.notes;
    item.is_recurring = input.is_recurring;
    // The type is filled in even for an item that does not recur, so a created row has one if
    // recurrence is turned on later.
    item.recurrence_type = input.recurrence_type.value_or(kDefaultRecurrenceType);
    // Source and anchor start as NULL: the item has no predecessor, and its first update takes the
    // anchor from the due date.
    execute(
        conn,
        "INSERT INTO compliance_items (id, corporation_id, requirement, status, due_date, notes, "
        "is_recurring, recurrence_type, recurrence_source_id, recurrence_anchor_day, "
        "created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, NULL, NULL, ?9, ?10)",
        item.id, item.corporation_id, item.requirement, item.status, item.due_date, item.notes,
        item.is_recurring, item.recurrence_type, item.created_at, item.updated_at);
    create_audit_entry_for_corp(conn, item.corporation_id, "CREATE", "ComplianceItem",
                                "Created compliance item: " + item.requirement);
    return item;
  });
}

Result<ComplianceItem> update_compliance_item(Database& db, const std::string& id,
                                              const UpdateComplianceItemInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    // The change, its audit entry and any successor stand or fall together.
    const ComplianceItem stored = compliance_item_by_id(conn, id);
    // One time serves both the update and any successor, so their stamps agree.
    const std::string now = now_rfc3339();

    // The changes go into a copy, because the stored status and anchor are still needed below.
    ComplianceItem merged = stored;
    if (input.requirement) merged.requirement = *input.requirement;
    if (input.status) merged.status = *input.status;
    if (input.due_date) merged.due_date = *input.due_date;
    if (input.notes) merged.notes = input.notes;
    if (input.is_recurring) merged.is_recurring = *input.is_recurring;
    // Falls back from the input to the stored type and then to yearly, so the value is always set
    // when it is dereferenced below.
    merged.recurrence_type =
        input.recurrence_type.value_or(stored.recurrence_type.value_or(kDefaultRecurrenceType));

    // The checks run on merged values, so a stored blank requirement or bad date blocks any update
    // that does not also correct it.
    if (is_blank(merged.requirement)) throw CommandError("Compliance requirement is required");
    const CalendarDate due = read_due_date(merged.due_date);

    // The anchor keeps an item due on the 31st at each month's end even after a short month
    // pulled one occurrence earlier; a new due date resets it.
    uint32_t anchor_day = 0;
    // Say an item due 2025-02-28 carries anchor 31 from its January predecessor. Editing only its
    // notes keeps 31, so the next date is 2025-03-31; sending dueDate "2025-02-28" sets 28, and
    // the next is 2025-03-28.
    if (input.due_date) {
      anchor_day = due.day;
    } else if (stored.recurrence_anchor_day && *stored.recurrence_anchor_day >= 0) {
      anchor_day = static_cast<uint32_t>(*stored.recurrence_anchor_day);
    } else {
      anchor_day = due.day;  // the merged due date is the stored one here
    }

    // A recurring item must always be able to produce its next occurrence.
    if (merged.is_recurring) {
      // Called for its exceptions alone, before anything is written: an unknown type or a date out
      // of range refuses the update even when the item is not being completed.
      next_recurring_due_date(merged.due_date, *merged.recurrence_type, anchor_day);
    }

    execute(conn,
            "UPDATE compliance_items SET requirement = ?1, status = ?2, due_date = ?3,\n"
            "notes = ?4, is_recurring = ?5, recurrence_type = ?6,\n"
            "recurrence_anchor_day = ?7, updated_at = ?8\n"
            "WHERE id = ?9",
            merged.requirement, merged.status, merged.due_date, merged.notes, merged.is_recurring,
            merged.recurrence_type, static_cast<int32_t>(anchor_day), now, id);

    // The merged copy still holds the old updated_at and anchor day, so the row is read back for
    // the caller.
    const ComplianceItem updated = compliance_item_by_id(conn, id);
    create_audit_entry_for_corp(conn, updated.corporation_id, "UPDATE", "ComplianceItem",
                                "Updated compliance item: " + updated.requirement);

    // Only the change into Compliant counts. Saving an item that is already compliant schedules
    // nothing, even if that update turns recurrence on.
    if (stored.status != kCompliantStatus && updated.status == kCompliantStatus &&
        updated.is_recurring) {
      const std::string type = updated.recurrence_type.value_or(kDefaultRecurrenceType);
      // The step counts from the item's due date, not from the day of completion: a monthly item
      // due 2025-01-31 and completed in March is followed by one due 2025-02-28.
      const std::string next_due = next_recurring_due_date(updated.due_date, type, anchor_day);
      // The unique index on recurrence_source_id makes a repeated completion insert nothing.
      const int64_t inserted = execute(
          conn,
          "INSERT OR IGNORE INTO compliance_items (id, corporation_id, requirement, status, "
          "due_date, notes, is_recurring, recurrence_type, recurrence_source_id, "
          "recurrence_anchor_day, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, 'In Progress', ?4, ?5, 1, ?6, ?7, ?8, ?9, ?9)",
          new_uuid_v4(), updated.corporation_id, updated.requirement, next_due, updated.notes, type,
          updated.id, static_cast<int32_t>(anchor_day), now);
      // A count of 0 means the successor exists already, as when an item is reopened and completed
      // again, so no CREATE entry is written for it.
      if (inserted == 1) {
        create_audit_entry_for_corp(
            conn, updated.corporation_id, "CREATE", "ComplianceItem",
            "Scheduled next " + type + " occurrence for " + updated.requirement);
      }
    }

    return updated;
  });
}

Result<Unit> delete_compliance_item(Database& db, const std::string& id) {
  return write_transaction(db, [&](Connection& conn) {
    // Label and corporation are read before the delete, because the audit entry needs them once
    // the row is gone.
    const RecordLabel found = find_label_for_delete(
        conn, "SELECT requirement, corporation_id FROM compliance_items WHERE id = ?1", id,
        "Compliance item not found: ");
    execute(conn, "DELETE FROM compliance_items WHERE id = ?1", id);
    create_audit_entry_for_corp(conn, found.corporation_id, "DELETE", "ComplianceItem",
                                "Deleted compliance item: " + found.label);
    return Unit{};
  });
}

Result<std::vector<RecurringEvent>> list_recurring_events(Database& db) {
  return guarded([&] {
    auto conn = db.conn();
    return query_all<RecurringEvent>(
        *conn,
        "SELECT id, name, month, day, description FROM recurring_events ORDER BY month, day "
        "LIMIT ?1",
        event_from_row, kListLimit);
  });
}

Result<RecurringEvent> create_recurring_event(Database& db,
                                              const CreateRecurringEventInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    // The same record is bound to the insert and returned, so the caller gets the generated id
    // without another read.
    RecurringEvent event{new_uuid_v4(), input.name, input.month, input.day, input.description};
    execute(conn,
            "INSERT INTO recurring_events (id, name, month, day, description) "
            "VALUES (?1, ?2, ?3, ?4, ?5)",
            event.id, event.name, event.month, event.day, event.description);
    // Recurring events belong to no corporation, so neither does their audit entry.
    create_audit_entry_for_corp(conn, std::nullopt, "CREATE", "RecurringEvent",
                                "Created recurring event: " + event.name);
    return event;
  });
}

Result<Unit> delete_recurring_event(Database& db, const std::string& id) {
  return write_transaction(db, [&](Connection& conn) {
    std::optional<std::string> name;
    // A read that fails is treated like a missing event: both end in the not-found error below,
    // before the delete and its audit entry.
    try {
      name = query_optional<std::string>(
          conn, "SELECT name FROM recurring_events WHERE id = ?1",
          [](const Statement& row) { return row.text(0); }, id);
    } catch (const DbError&) {
      name.reset();
    }
    if (!name) throw CommandError("Recurring event not found: " + id);
    execute(conn, "DELETE FROM recurring_events WHERE id = ?1", id);
    create_audit_entry_for_corp(conn, std::nullopt, "DELETE", "RecurringEvent",
                                "Deleted recurring event: " + *name);
    return Unit{};
  });
}

}  // namespace quillstack
