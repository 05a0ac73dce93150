#pragma once
// The share ledger: one entry per allotment to or cancellation from a holder. Entries carry
// copies of the holding's values; no column links an entry to its holding.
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

// The two entry types the system writes itself.
inline constexpr const char* kAllotment = "ALLOTMENT";
inline constexpr const char* kCancellation = "CANCELLATION";

struct ShareTransaction {
  std::string id;
  std::string corporation_id;
  std::string transaction_type;
  std::string transaction_date;
  std::string shareholder_name;
  std::optional<std::string> from_shareholder;
  int32_t shares = 0;
  std::string share_type;
  std::optional<std::string> share_class;
  std::optional<std::string> certificate_number;
  std::optional<std::string> consideration;
  std::optional<std::string> notes;
  std::string created_at;
};

struct CreateShareTransactionInput {
  std::string corporation_id;
  std::string transaction_type;
  std::string transaction_date;
  std::string shareholder_name;
  std::optional<std::string> from_shareholder;
  int32_t shares = 0;
  std::string share_type;
  std::optional<std::string> share_class;
  std::optional<std::string> certificate_number;
  std::optional<std::string> consideration;
  std::optional<std::string> notes;
};

// Every field optional; absent and null both keep the stored value.
struct UpdateShareTransactionInput {
  std::optional<std::string> transaction_type;
  std::optional<std::string> transaction_date;
  std::optional<std::string> shareholder_name;
  std::optional<std::string> from_shareholder;
  std::optional<int32_t> shares;
  std::optional<std::string> share_type;
  std::optional<std::string> share_class;
  std::optional<std::string> certificate_number;
  std::optional<std::string> consideration;
  std::optional<std::string> notes;
};

const RecordSpec<CreateShareTransactionInput>& record_spec(
    std::type_identity<CreateShareTransactionInput>);
const RecordSpec<UpdateShareTransactionInput>& record_spec(
    std::type_identity<UpdateShareTransactionInput>);

OrderedJson to_json(const ShareTransaction& entry);

// Inserts one entry and its CREATE audit entry on the caller's connection, inside the
// caller's transaction if one is open. Tests none of the values; throws DbError on failure.
ShareTransaction create_share_transaction_internal(Connection& conn,
                                                   CreateShareTransactionInput input);

Result<std::vector<ShareTransaction>> list_share_transactions(Database& db,
                                                              const std::string& corporation_id);
Result<ShareTransaction> create_share_transaction(Database& db,
                                                  const CreateShareTransactionInput& input);
Result<ShareTransaction> update_share_transaction(Database& db, const std::string& id,
                                                  const UpdateShareTransactionInput& input);
Result<Unit> delete_share_transaction(Database& db, const std::string& id);

}  // namespace quillstack
