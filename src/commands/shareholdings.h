#pragma once
// Holdings of shares in a corporation. The plain commands change a holding alone; the
// *_with_ledger commands also write the matching share ledger entry in the same transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "commands/patch.h"
#include "db/database.h"
#include "json/reader.h"
#include "json/value.h"
#include "util/result.h"

namespace quillstack {

struct Shareholding {
  std::string id;
  std::string corporation_id;
  std::string shareholder_name;
  int32_t shares = 0;
  std::string share_type;
  std::optional<std::string> share_class;
  bool dividend_rights = true;
  bool voting_rights = true;
  std::optional<std::string> certificate_number;
  std::optional<std::string> issue_date;
  std::optional<std::string> consideration;
  std::optional<std::string> transferred_from;
  std::string created_at;
};

struct CreateShareholdingInput {
  std::string corporation_id;
  std::string shareholder_name;
  int32_t shares = 0;
  std::string share_type;
  std::optional<std::string> share_class;
  bool dividend_rights = true;
  bool voting_rights = true;
  std::optional<std::string> certificate_number;
  std::optional<std::string> issue_date;
  std::optional<std::string> consideration;
  std::optional<std::string> transferred_from;
};

// No corporation: a holding never moves. The required values and the rights can only be
// replaced (null keeps them); the optional texts can also be cleared.
struct UpdateShareholdingInput {
  std::optional<std::string> shareholder_name;
  std::optional<int32_t> shares;
  std::optional<std::string> share_type;
  Patch<std::string> share_class;
  std::optional<bool> dividend_rights;
  std::optional<bool> voting_rights;
  Patch<std::string> certificate_number;
  Patch<std::string> issue_date;
  Patch<std::string> consideration;
  Patch<std::string> transferred_from;
};

const RecordSpec<CreateShareholdingInput>& record_spec(std::type_identity<CreateShareholdingInput>);
const RecordSpec<UpdateShareholdingInput>& record_spec(std::type_identity<UpdateShareholdingInput>);

OrderedJson to_json(const Shareholding& holding);

// Reads one holding on a plain connection or an open transaction. Throws CommandError
// "Shareholding not found" when there is none, DbError for any other failure.
Shareholding shareholding_by_id(Connection& conn, const std::string& id);

// The text of the first failed value test, or nullopt when the values pass.
std::optional<std::string> validate_shareholding_values(std::string_view shareholder_name,
                                                        int32_t shares,
                                                        std::string_view share_type);

// The stored holding with the update's given fields replaced; never validated or trimmed here.
Shareholding merge_shareholding(const Shareholding& stored, const UpdateShareholdingInput& input);

Result<std::vector<Shareholding>> list_shareholdings(Database& db,
                                                     const std::string& corporation_id);
Result<Shareholding> create_shareholding(Database& db, const CreateShareholdingInput& input);
Result<Shareholding> update_shareholding(Database& db, const std::string& id,
                                         const UpdateShareholdingInput& input);
Result<Unit> delete_shareholding(Database& db, const std::string& id);

Result<Shareholding> create_shareholding_with_ledger(Database& db,
                                                     const CreateShareholdingInput& input,
                                                     const std::string& transaction_date);
Result<Shareholding> update_shareholding_with_ledger(Database& db, const std::string& id,
                                                     const std::string& corporation_id,
                                                     const UpdateShareholdingInput& input,
                                                     const std::string& transaction_date);
Result<Unit> delete_shareholding_with_ledger(Database& db, const std::string& id,
                                             const std::string& corporation_id,
                                             const std::string& transaction_date);

}  // namespace quillstack
