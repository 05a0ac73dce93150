#pragma once
// Resolutions: one decision of a corporation with its date, title, text and status, all
// free text to the core.
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "db/database.h"
#include "json/reader.h"
#include "json/value.h"
#include "util/result.h"

namespace quillstack {

struct Resolution {
  std::string id;
  std::string corporation_id;
  std::string date;
  std::string title;
  std::string description;
  std::string status;
  std::string created_at;
  std::string updated_at;
};

struct CreateResolutionInput {
  std::string corporation_id;
  std::string date;
  std::string title;
  std::string description;
  std::string status;
};

// Absent and null alike leave the stored value; nothing can be cleared.
struct UpdateResolutionInput {
  std::optional<std::string> date;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> status;
};

const RecordSpec<CreateResolutionInput>& record_spec(std::type_identity<CreateResolutionInput>);
const RecordSpec<UpdateResolutionInput>& record_spec(std::type_identity<UpdateResolutionInput>);

OrderedJson to_json(const Resolution& resolution);

Result<std::vector<Resolution>> list_resolutions(Database& db, const std::string& corporation_id);
Result<Resolution> create_resolution(Database& db, const CreateResolutionInput& input);
Result<Resolution> update_resolution(Database& db, const std::string& id,
                                     const UpdateResolutionInput& input);
Result<Unit> delete_resolution(Database& db, const std::string& id);

}  // namespace quillstack
