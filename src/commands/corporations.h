#pragma once
// Corporations: the root record every other per-corporation record belongs to.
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

struct Corporation {
  std::string id;
  std::string name;
  std::string registration_number;
  std::string incorporation_date;
  std::string jurisdiction;
  std::optional<std::string> logo;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> website;
  std::optional<std::string> fiscal_year_end;
  std::optional<std::string> registered_address;
  std::optional<std::string> mailing_address;
  std::optional<std::string> tax_info;
  std::string created_at;
  std::string updated_at;
};

struct CreateCorporationInput {
  std::string name;
  std::string registration_number;
  std::string incorporation_date;
  std::string jurisdiction;
  std::optional<std::string> logo;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> website;
  std::optional<std::string> fiscal_year_end;
  std::optional<std::string> registered_address;
  std::optional<std::string> mailing_address;
  std::optional<std::string> tax_info;
};

// The four required texts can only be replaced; the optional ones can also be cleared.
struct UpdateCorporationInput {
  std::optional<std::string> name;
  std::optional<std::string> registration_number;
  std::optional<std::string> incorporation_date;
  std::optional<std::string> jurisdiction;
  Patch<std::string> logo;
  Patch<std::string> email;
  Patch<std::string> phone;
  Patch<std::string> website;
  Patch<std::string> fiscal_year_end;
  Patch<std::string> registered_address;
  Patch<std::string> mailing_address;
  Patch<std::string> tax_info;
};

const RecordSpec<CreateCorporationInput>& record_spec(std::type_identity<CreateCorporationInput>);
const RecordSpec<UpdateCorporationInput>& record_spec(std::type_identity<UpdateCorporationInput>);

OrderedJson to_json(const Corporation& corporation);

// The corporation with this id on the given connection (inside its transaction, if one is
// open); nullopt when there is none. Throws DbError when the lookup or the row fails.
std::optional<Corporation> get_corporation_internal(Connection& conn, const std::string& id);

Result<std::vector<Corporation>> list_corporations(Database& db);
Result<std::optional<Corporation>> get_corporation(Database& db, const std::string& id);
Result<Corporation> create_corporation(Database& db, const CreateCorporationInput& input);
Result<Corporation> update_corporation(Database& db, const std::string& id,
                                       const UpdateCorporationInput& input);
Result<Unit> delete_corporation(Database& db, const std::string& id);

}  // namespace quillstack
