/*
 * Declares the director record, its two input forms and the commands that work on them. A create
 * input holds everything except the generated id and creation time, and an update input holds only
 * what may change. The commands report failure through Result, and the record_spec overloads tell
 * the JSON reader how to fill the inputs.
 */
#pragma once
// Directors: one row per person and position in a corporation.
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "commands/patch.h"
#include "db/database.h"
#include "json/reader.h"
#include "json/value.h"
#include "util/result.h"

namespace quillstack {

// The field order is fixed by director_from_row and create_director, which fill this struct by
// position.
struct Director {
  std::string id;
  std::string corporation_id;
  std::string name;
  std::string position;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::string appointment_date;
  std::optional<std::string> resignation_date;
  // A percentage from 0 to 100, as update_director enforces; empty when none is recorded.
  std::optional<double> shareholding_percentage;
  std::string status;
  std::string created_at;
};

struct CreateDirectorInput {
  std::string corporation_id;
  std::string name;
  std::string position;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::string appointment_date;
  std::optional<std::string> resignation_date;
  std::optional<double> shareholding_percentage;
  std::string status;
};

// The NOT NULL columns can only be replaced; the nullable ones can also be cleared.
struct UpdateDirectorInput {
  std::optional<std::string> name;
  std::optional<std::string> position;
  Patch<std::string> email;
  Patch<std::string> phone;
  std::optional<std::string> appointment_date;
  Patch<std::string> resignation_date;
  // Needs three states, because leaving the percentage out and clearing it are different requests.
  Patch<double> shareholding_percentage;
  std::optional<std::string> status;
};

const RecordSpec<CreateDirectorInput>& record_spec(std::type_identity<CreateDirectorInput>);
const RecordSpec<UpdateDirectorInput>& record_spec(std::type_identity<UpdateDirectorInput>);

OrderedJson to_json(const Director& director);

Result<std::vector<Director>> list_directors(Database& db, const std::string& corporation_id);
Result<Director> create_director(Database& db, const CreateDirectorInput& input);
Result<Director> update_director(Database& db, const std::string& id,
                                 const UpdateDirectorInput& input);
Result<Unit> delete_director(Database& db, const std::string& id);

}  // namespace quillstack
