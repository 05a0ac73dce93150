/*
 * Keeps the share ledger table: it inserts, lists, edits and deletes entries, and writes an audit
 * entry beside each change. Public writes open their own write_transaction, while
 * create_share_transaction_internal works on a connection it is handed, so that the shareholding
 * commands can add a ledger entry within their own transaction. Nothing here updates a holding
 * when an entry changes, and no value is tested before it is stored.
 */
#include "commands/share_transactions.h"

#include <tuple>
#include <utility>

#include "commands/audit.h"
#include "json/writer.h"
#include "util/clock.h"
#include "util/crypto.h"

namespace quillstack {
namespace {

// The entity name put in the audit entries of this table; all three kinds of change share it.
constexpr const char* kEntity = "ShareTransaction";

// The order of these columns is the contract with entry_from_row, which reads by index. The
// trailing space lets callers append their WHERE clause directly.
constexpr const char* kSelectColumns =
    "SELECT id, corporation_id, transaction_type, transaction_date, shareholder_name, "
    "from_shareholder, shares, share_type, share_class, certificate_number, consideration, notes, "
    "created_at FROM share_transactions ";

constexpr int64_t kListLimit = 1000;

// Columns read with opt_text may be NULL and become an empty optional, which keeps a missing value
// apart from an empty string. A new column must be added here, in kSelectColumns and in the INSERT
// below.
ShareTransaction entry_from_row(const Statement& row) {
  ShareTransaction e;
  e.id = row.text(0);
  e.corporation_id = row.text(1);
  e.transaction_type = row.text(2);
  e.transaction_date = row.text(3);
  e.shareholder_name = row.text(4);
  e.from_shareholder = row.opt_text(5);
  e.shares = row.i32(6);
  e.share_type = row.text(7);
  e.share_class = row.opt_text(8);
  e.certificate_number = row.opt_text(9);
  e.consideration = row.opt_text(10);
  e.notes = row.opt_text(11);
  e.created_at = row.text(12);
  return e;
}

}  // namespace

// Maps the camelCase JSON keys to the members of the input. The static is initialized once, even
// with several threads calling, and later calls return the same object.
const RecordSpec<CreateShareTransactionInput>& record_spec(
    std::type_identity<CreateShareTransactionInput>) {
  using I = CreateShareTransactionInput;
  static const RecordSpec<I> spec{"CreateShareTransactionInput",
                                  7,
                                  {
                                      field("corporationId", &I::corporation_id),
                                      field("transactionType", &I::transaction_type),
                                      field("transactionDate", &I::transaction_date),
                                      field("shareholderName", &I::shareholder_name),
                                      field("fromShareholder", &I::from_shareholder),
                                      field("shares", &I::shares),
                                      field("shareType", &I::share_type),
                                      field("shareClass", &I::share_class),
                                      field("certificateNumber", &I::certificate_number),
                                      field("consideration", &I::consideration),
                                      field("notes", &I::notes),
                                  }};
  return spec;
}

// There is no corporationId key, so an edit cannot move an entry to another corporation.
const RecordSpec<UpdateShareTransactionInput>& record_spec(
    std::type_identity<UpdateShareTransactionInput>) {
  using I = UpdateShareTransactionInput;
  static const RecordSpec<I> spec{"UpdateShareTransactionInput",
                                  0,
                                  {
                                      field("transactionType", &I::transaction_type),
                                      field("transactionDate", &I::transaction_date),
                                      field("shareholderName", &I::shareholder_name),
                                      field("fromShareholder", &I::from_shareholder),
                                      field("shares", &I::shares),
                                      field("shareType", &I::share_type),
                                      field("shareClass", &I::share_class),
                                      field("certificateNumber", &I::certificate_number),
                                      field("consideration", &I::consideration),
                                      field("notes", &I::notes),
                                  }};
  return spec;
}

// The optional fields go through the to_json overload for optionals, so their keys are set whether
// or not they hold a value.
OrderedJson to_json(const ShareTransaction& e) {
  OrderedJson j;
  j["id"] = e.id;
  j["corporationId"] = e.corporation_id;
  j["transactionType"] = e.transaction_type;
  j["transactionDate"] = e.transaction_date;
  j["shareholderName"] = e.shareholder_name;
  j["fromShareholder"] = to_json(e.from_shareholder);
  j["shares"] = e.shares;
  j["shareType"] = e.share_type;
  j["shareClass"] = to_json(e.share_class);
  j["certificateNumber"] = to_json(e.certificate_number);
  j["consideration"] = to_json(e.consideration);
  j["notes"] = to_json(e.notes);
  j["createdAt"] = e.created_at;
  return j;
}

// Takes the input by value so that its strings can be moved into the entry; after the moves only e
// may be read. The id and creation time are made here and not taken from the caller. Opening a
// transaction is left to the caller, because this step is often one of several that must succeed
// together.
ShareTransaction create_share_transaction_internal(Connection& conn,
                                                   CreateShareTransactionInput input) {
  ShareTransaction e;
  e.id = new_uuid_v4();
  e.created_at = now_rfc3339();
  e.corporation_id = std::move(input.corporation_id);
  e.transaction_type = std::move(input.transaction_type);
  e.transaction_date = std::move(input.transaction_date);
  e.shareholder_name = std::move(input.shareholder_name);
  e.from_shareholder = std::move(input.from_shareholder);
  e.shares = input.shares;
  e.share_type = std::move(input.share_type);
  e.share_class = std::move(input.share_class);
  e.certificate_number = std::move(input.certificate_number);
  e.consideration = std::move(input.consideration);
  e.notes = std::move(input.notes);

  // The arguments bind by position to ?1 to ?13, so their order must follow the column list and
  // not just the field names.
  execute(conn,
          "INSERT INTO share_transactions (id, corporation_id, transaction_type, transaction_date, "
          "shareholder_name, from_shareholder, shares, share_type, share_class, "
          "certificate_number, consideration, notes, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
          e.id, e.corporation_id, e.transaction_type, e.transaction_date, e.shareholder_name,
          e.from_shareholder, e.shares, e.share_type, e.share_class, e.certificate_number,
          e.consideration, e.notes, e.created_at);

  // An allotment of 100 shares to Holder A reads "ALLOTMENT: 100 shares to Holder A".
  const std::string details =
      e.transaction_type + ": " + std::to_string(e.shares) + " shares to " + e.shareholder_name;
  create_audit_entry_for_corp(conn, e.corporation_id, "CREATE", kEntity, details);
  return e;
}

// Entries of the same transaction date are ordered by created_at, newest first, so several changes
// on one day keep a definite order. Only the first 1000 after sorting are returned.
Result<std::vector<ShareTransaction>> list_share_transactions(Database& db,
                                                              const std::string& corporation_id) {
  return guarded([&] {
    auto conn = db.conn();
    return query_all<ShareTransaction>(
        *conn,
        std::string(kSelectColumns) +
            "WHERE corporation_id = ?1 ORDER BY transaction_date DESC, created_at DESC LIMIT ?2",
        entry_from_row, corporation_id, kListLimit);
  });
}

// Hands the const input to a by-value parameter, which copies it; the caller's struct is left
// unchanged.
Result<ShareTransaction> create_share_transaction(Database& db,
                                                  const CreateShareTransactionInput& input) {
  return write_transaction(
      db, [&](Connection& conn) { return create_share_transaction_internal(conn, input); });
}

Result<ShareTransaction> update_share_transaction(Database& db, const std::string& id,
                                                  const UpdateShareTransactionInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    // COALESCE keeps the stored value for every field the input leaves out or gives as null.
    execute(conn,
            "UPDATE share_transactions SET transaction_type = COALESCE(?1, transaction_type), "
            "transaction_date = COALESCE(?2, transaction_date), "
            "shareholder_name = COALESCE(?3, shareholder_name), "
            "from_shareholder = COALESCE(?4, from_shareholder), shares = COALESCE(?5, shares), "
            "share_type = COALESCE(?6, share_type), share_class = COALESCE(?7, share_class), "
            "certificate_number = COALESCE(?8, certificate_number), "
            "consideration = COALESCE(?9, consideration), notes = COALESCE(?10, notes) "
            "WHERE id = ?11",
            input.transaction_type, input.transaction_date, input.shareholder_name,
            input.from_shareholder, input.shares, input.share_type, input.share_class,
            input.certificate_number, input.consideration, input.notes, id);
    // Read back after the update because the input may hold only a few fields; the audit entry and
    // the answer need the full row. If the type was just changed from ALLOTMENT to CANCELLATION,
    // the audit text names CANCELLATION.
    ShareTransaction entry = query_one<ShareTransaction>(
        conn, std::string(kSelectColumns) + "WHERE id = ?1", entry_from_row, id);
    create_audit_entry_for_corp(conn, entry.corporation_id, "UPDATE", kEntity,
                                "Updated " + entry.transaction_type + " transaction");
    return entry;
  });
}

// Unlike delete_resolution, an id that matches no row is not an error: the DELETE removes nothing,
// the audit entry says "Deleted Unknown transaction" and the call succeeds.
Result<Unit> delete_share_transaction(Database& db, const std::string& id) {
  return write_transaction(db, [&](Connection& conn) {
    // These starting values survive when the lookup finds no row or throws, and so decide the
    // wording in that case.
    std::string type = "Unknown";
    std::string corporation_id;
    // The lookup only words the audit entry; a missing or unreadable entry is still deleted.
    try {
      auto found = query_optional<std::pair<std::string, std::string>>(
          conn, "SELECT transaction_type, corporation_id FROM share_transactions WHERE id = ?1",
          [](const Statement& row) {
            return std::pair{row.text(0), row.text(1)};
          },
          id);
      // Both values are assigned together from the pair, so the type and corporation in the audit
      // entry come from the same row.
      if (found) std::tie(type, corporation_id) = std::move(*found);
    } catch (const DbError&) {
    }
    execute(conn, "DELETE FROM share_transactions WHERE id = ?1", id);
    // An empty id means that no corporation was found. The audit entry is then given no
    // corporation at all, rather than an empty string posing as an id.
    const std::optional<std::string> audit_corporation =
        corporation_id.empty() ? std::nullopt : std::optional<std::string>(corporation_id);
    create_audit_entry_for_corp(conn, audit_corporation, "DELETE", kEntity,
                                "Deleted " + type + " transaction");
    return Unit{};
  });
}

}  // namespace quillstack
