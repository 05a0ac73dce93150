#pragma once
// Meetings: the minutes of one meeting of a corporation (date, attendees, summary), all free
// text to the core.
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "db/database.h"
#include "json/reader.h"
#include "json/value.h"
#include "util/result.h"

namespace quillstack {

struct Meeting {
  std::string id;
  std::string corporation_id;
  std::string date;
  std::string attendees;
  std::string summary;
  std::string created_at;
};

struct CreateMeetingInput {
  std::string corporation_id;
  std::string date;
  std::string attendees;
  std::string summary;
};

// Absent and null alike leave the stored value; nothing can be cleared.
struct UpdateMeetingInput {
  std::optional<std::string> date;
  std::optional<std::string> attendees;
  std::optional<std::string> summary;
};

const RecordSpec<CreateMeetingInput>& record_spec(std::type_identity<CreateMeetingInput>);
const RecordSpec<UpdateMeetingInput>& record_spec(std::type_identity<UpdateMeetingInput>);

OrderedJson to_json(const Meeting& meeting);

Result<std::vector<Meeting>> list_meetings(Database& db, const std::string& corporation_id);
Result<Meeting> create_meeting(Database& db, const CreateMeetingInput& input);
Result<Meeting> update_meeting(Database& db, const std::string& id,
                               const UpdateMeetingInput& input);
Result<Unit> delete_meeting(Database& db, const std::string& id);

}  // namespace quillstack
