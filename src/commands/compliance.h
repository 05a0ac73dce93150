#pragma once
// Compliance items (dated obligations of a corporation, some recurring) and the global list
// of recurring yearly events.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "db/database.h"
#include "json/reader.h"
#include "json/value.h"
#include "util/result.h"

namespace quillstack {

// The one status the core compares: a recurring item reaching it schedules its successor.
inline constexpr const char* kCompliantStatus = "Compliant";
// The status of every scheduled successor.
inline constexpr const char* kInProgressStatus = "In Progress";
// The recurrence taken whenever none is given.
inline constexpr const char* kDefaultRecurrenceType = "yearly";

struct ComplianceItem {
  std::string id;
  std::string corporation_id;
  std::string requirement;
  std::string status;
  std::string due_date;
  std::optional<std::string> notes;
  bool is_recurring = false;
  std::optional<std::string> recurrence_type;
  std::optional<std::string> recurrence_source_id;
  std::optional<int32_t> recurrence_anchor_day;
  std::string created_at;
  std::string updated_at;
};

struct CreateComplianceItemInput {
  std::string corporation_id;
  std::string requirement;
  std::string status;
  std::string due_date;
  std::optional<std::string> notes;
  bool is_recurring = false;  // absent: false; null is refused
  std::optional<std::string> recurrence_type;
};

// Absent and null alike leave the stored value.
struct UpdateComplianceItemInput {
  std::optional<std::string> requirement;
  std::optional<std::string> status;
  std::optional<std::string> due_date;
  std::optional<std::string> notes;
  std::optional<bool> is_recurring;
  std::optional<std::string> recurrence_type;
};

struct RecurringEvent {
  std::string id;
  std::string name;
  int32_t month = 0;
  int32_t day = 0;
  std::string description;
};

struct CreateRecurringEventInput {
  std::string name;
  int32_t month = 0;
  int32_t day = 0;
  std::string description;
};

const RecordSpec<CreateComplianceItemInput>& record_spec(
    std::type_identity<CreateComplianceItemInput>);
const RecordSpec<UpdateComplianceItemInput>& record_spec(
    std::type_identity<UpdateComplianceItemInput>);
const RecordSpec<CreateRecurringEventInput>& record_spec(
    std::type_identity<CreateRecurringEventInput>);

OrderedJson to_json(const ComplianceItem& item);
OrderedJson to_json(const RecurringEvent& event);

// Reads one item on the caller's connection (also inside its transaction). Throws
// CommandError "Compliance item not found: {id}" when there is no such item, DbError else.
ComplianceItem compliance_item_by_id(Connection& conn, const std::string& id);

// The due date after `due_date` for a recurrence type, on the anchor day clamped to the
// target month's length. Throws CommandError with the user's sentence when it cannot.
std::string next_recurring_due_date(const std::string& due_date, const std::string& recurrence_type,
                                    uint32_t anchor_day);

Result<std::vector<ComplianceItem>> list_compliance_items(Database& db,
                                                          const std::string& corporation_id);
Result<ComplianceItem> create_compliance_item(Database& db, const CreateComplianceItemInput& input);
Result<ComplianceItem> update_compliance_item(Database& db, const std::string& id,
                                              const UpdateComplianceItemInput& input);
Result<Unit> delete_compliance_item(Database& db, const std::string& id);

Result<std::vector<RecurringEvent>> list_recurring_events(Database& db);
Result<RecurringEvent> create_recurring_event(Database& db, const CreateRecurringEventInput& input);
Result<Unit> delete_recurring_event(Database& db, const std::string& id);

}  // namespace quillstack
