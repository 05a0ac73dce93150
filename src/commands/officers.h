/*
 * Declares the stored officer record, the inputs that create and change one, their JSON mappings
 * and the database calls that use them. JSON is mapped to the two input structs through their
 * record_spec, and an Officer goes back out through to_json. Each database call answers with a
 * Result, so a caller must look for a failure before using the value.
 */
#pragma once
// Officers: the holders of a named office in a corporation.
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "db/database.h"
#include "json/reader.h"
#include "json/value.h"
#include "util/result.h"

namespace quillstack {

struct Officer {
  std::string id;
  std::string corporation_id;
  std::string name;
  std::string title;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::string appointment_date;
  std::optional<std::string> resignation_date;
  std::string created_at;
};

// The caller gives neither an id nor a creation time; those fields exist only in Officer.
struct CreateOfficerInput {
  std::string corporation_id;
  std::string name;
  std::string title;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::string appointment_date;
  std::optional<std::string> resignation_date;
};

// Absent and null alike keep the stored value: an officer's fields can be changed, never
// cleared.
struct UpdateOfficerInput {
  std::optional<std::string> name;
  std::optional<std::string> title;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> appointment_date;
  std::optional<std::string> resignation_date;
};

// The empty type_identity argument only selects the overload, since C++ functions cannot differ by
// return type alone.
const RecordSpec<CreateOfficerInput>& record_spec(std::type_identity<CreateOfficerInput>);
const RecordSpec<UpdateOfficerInput>& record_spec(std::type_identity<UpdateOfficerInput>);

OrderedJson to_json(const Officer& officer);

Result<std::vector<Officer>> list_officers(Database& db, const std::string& corporation_id);
Result<Officer> create_officer(Database& db, const CreateOfficerInput& input);
Result<Officer> update_officer(Database& db, const std::string& id,
                               const UpdateOfficerInput& input);
Result<Unit> delete_officer(Database& db, const std::string& id);

}  // namespace quillstack
