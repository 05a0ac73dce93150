/*
 * Manages the shareholdings of a corporation through two sets of commands. The plain ones change a
 * holding and write an audit entry; those ending in _with_ledger also check their input and record
 * the change in the share ledger. Each ledger command does its checks, holding change, ledger
 * entry and audit entries in one write_transaction, so a throw at any step must undo the steps
 * before it. Updates read the stored row, merge the input into it and write the whole row back.
 */
#include "commands/shareholdings.h"

#include <limits>
#include <utility>

#include "commands/audit.h"
#include "commands/share_transactions.h"
#include "json/writer.h"
#include "util/clock.h"
#include "util/crypto.h"
#include "util/date.h"
#include "util/text.h"

namespace quillstack {
namespace {

constexpr const char* kEntity = "Shareholding";
constexpr int64_t kListLimit = 1000;

// holding_from_row reads these thirteen columns by index, so a column added or moved here must be
// added or moved there as well.
constexpr const char* kSelectColumns =
    "SELECT id, corporation_id, shareholder_name, shares, share_type, share_class, "
    "dividend_rights, voting_rights, certificate_number, issue_date, consideration, "
    "transferred_from, created_at FROM shareholdings ";

// Uses ?1 to ?10 and leaves the WHERE clause to the caller, whose own parameters start at ?11. The
// id, corporation and creation time are absent, so no update through this text can change them.
constexpr const char* kUpdateColumns =
    "UPDATE shareholdings SET shareholder_name = ?1, shares = ?2, share_type = ?3, "
    "share_class = ?4, dividend_rights = ?5, voting_rights = ?6, certificate_number = ?7, "
    "issue_date = ?8, consideration = ?9, transferred_from = ?10 ";

// The two rights are read as booleans and the count as a 32-bit integer; the opt_text columns turn
// NULL into an empty optional.
Shareholding holding_from_row(const Statement& row) {
  Shareholding h;
  h.id = row.text(0);
  h.corporation_id = row.text(1);
  h.shareholder_name = row.text(2);
  h.shares = row.i32(3);
  h.share_type = row.text(4);
  h.share_class = row.opt_text(5);
  h.dividend_rights = row.boolean(6);
  h.voting_rights = row.boolean(7);
  h.certificate_number = row.opt_text(8);
  h.issue_date = row.opt_text(9);
  h.consideration = row.opt_text(10);
  h.transferred_from = row.opt_text(11);
  h.created_at = row.text(12);
  return h;
}

// Fills the struct by position, so the arguments must keep the order of its fields; many are
// strings, and two swapped ones would still compile. The id and creation time come from the
// caller, while the rest is copied from the input unchanged.
Shareholding holding_from_input(std::string id, const CreateShareholdingInput& in,
                                std::string created_at) {
  return Shareholding{
      std::move(id),         in.corporation_id, in.shareholder_name, in.shares,
      in.share_type,         in.share_class,    in.dividend_rights,  in.voting_rights,
      in.certificate_number, in.issue_date,     in.consideration,    in.transferred_from,
      std::move(created_at)};
}

// Writes the holding alone. Audit and ledger entries are left to the caller, which knows whether a
// ledger entry is due.
void insert_holding(Connection& conn, const Shareholding& h) {
  execute(conn,
          "INSERT INTO shareholdings (id, corporation_id, shareholder_name, shares, share_type, "
          "share_class, dividend_rights, voting_rights, certificate_number, issue_date, "
          "consideration, transferred_from, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
          h.id, h.corporation_id, h.shareholder_name, h.shares, h.share_type, h.share_class,
          h.dividend_rights, h.voting_rights, h.certificate_number, h.issue_date, h.consideration,
          h.transferred_from, h.created_at);
}

// Turns the message from validate_shareholding_values into an exception, which ends the
// surrounding transaction callback. It is meant for a merged holding, since an update input alone
// may lack the fields to test.
void require_valid_values(const Shareholding& h) {
  if (auto failure = validate_shareholding_values(h.shareholder_name, h.shares, h.share_type)) {
    throw CommandError(*failure);
  }
}

// The ledger commands call this first, so a bad date is refused before any row is read or written.
void require_transaction_date(const std::string& date) {
  if (!parse_iso_date(date)) {
    throw CommandError("Transaction date must be a valid YYYY-MM-DD date");
  }
}

// Compares the corporation the caller believes it is working on with the one in the stored row.
// The caller supplies the sentence, so editing and deleting can each say what to do next.
void require_owner(const Shareholding& stored, const std::string& corporation_id,
                   const char* refusal) {
  if (stored.corporation_id != corporation_id) throw CommandError(refusal);
}

}  // namespace

const RecordSpec<CreateShareholdingInput>& record_spec(
    std::type_identity<CreateShareholdingInput>) {
  using I = CreateShareholdingInput;
  // The rights are optional keys with a default of true; null is refused like any non-boolean.
  const auto right = [](std::string_view key, bool I::*member) {
    // The inner lambda captures the member pointer by value because it outlives this call: it is
    // kept in the static spec and runs on later reads.
    return FieldSpec<I>{
        key, false, [member](I& out, const JsonValue& v) { out.*member = read_value<bool>(v); }};
  };
  static const RecordSpec<I> spec{"CreateShareholdingInput",
                                  4,
                                  {
                                      field("corporationId", &I::corporation_id),
                                      field("shareholderName", &I::shareholder_name),
                                      field("shares", &I::shares),
                                      field("shareType", &I::share_type),
                                      field("shareClass", &I::share_class),
                                      right("dividendRights", &I::dividend_rights),
                                      right("votingRights", &I::voting_rights),
                                      field("certificateNumber", &I::certificate_number),
                                      field("issueDate", &I::issue_date),
                                      field("consideration", &I::consideration),
                                      field("transferredFrom", &I::transferred_from),
                                  }};
  return spec;
}

// No corporationId key is listed, so an update cannot hand a holding to another corporation.
const RecordSpec<UpdateShareholdingInput>& record_spec(
    std::type_identity<UpdateShareholdingInput>) {
  using I = UpdateShareholdingInput;
  static const RecordSpec<I> spec{"UpdateShareholdingInput",
                                  0,
                                  {
                                      field("shareholderName", &I::shareholder_name),
                                      field("shares", &I::shares),
                                      field("shareType", &I::share_type),
                                      field("shareClass", &I::share_class),
                                      field("dividendRights", &I::dividend_rights),
                                      field("votingRights", &I::voting_rights),
                                      field("certificateNumber", &I::certificate_number),
                                      field("issueDate", &I::issue_date),
                                      field("consideration", &I::consideration),
                                      field("transferredFrom", &I::transferred_from),
                                  }};
  return spec;
}

// Optional fields are written through their own to_json overload, so each key is set for every
// holding, with or without a value.
OrderedJson to_json(const Shareholding& h) {
  OrderedJson j;
  j["id"] = h.id;
  j["corporationId"] = h.corporation_id;
  j["shareholderName"] = h.shareholder_name;
  j["shares"] = h.shares;
  j["shareType"] = h.share_type;
  j["shareClass"] = to_json(h.share_class);
  j["dividendRights"] = h.dividend_rights;
  j["votingRights"] = h.voting_rights;
  j["certificateNumber"] = to_json(h.certificate_number);
  j["issueDate"] = to_json(h.issue_date);
  j["consideration"] = to_json(h.consideration);
  j["transferredFrom"] = to_json(h.transferred_from);
  j["createdAt"] = h.created_at;
  return j;
}

// Reads on the caller's connection, so within a transaction it sees that transaction's own earlier
// writes. A missing row throws a CommandError, so callers can use the result without a test.
Shareholding shareholding_by_id(Connection& conn, const std::string& id) {
  auto found = query_optional<Shareholding>(conn, std::string(kSelectColumns) + "WHERE id = ?1",
                                            holding_from_row, id);
  if (!found) throw CommandError("Shareholding not found");
  return std::move(*found);
}

// Returns the first failure as a message, or nothing when all three values pass. Returning instead
// of throwing leaves the choice to the caller. The order decides what is reported: a blank name
// with 0 shares gives only the name message.
std::optional<std::string> validate_shareholding_values(std::string_view shareholder_name,
                                                        int32_t shares,
                                                        std::string_view share_type) {
  if (is_blank(shareholder_name)) return "Shareholder name is required";
  // The smallest accepted count is 1; both 0 and -5 are refused.
  if (shares <= 0) return "Number of shares must be greater than 0";
  if (is_blank(share_type)) return "Share type is required";
  return std::nullopt;
}

// Builds the full new row without touching the database. Fields held as plain optionals can be
// replaced but not cleared, while those with apply() have three states: a stored class "A" stays
// when the key is absent, is emptied by null and becomes "B" when "B" is given.
Shareholding merge_shareholding(const Shareholding& stored, const UpdateShareholdingInput& in) {
  Shareholding merged = stored;
  if (in.shareholder_name) merged.shareholder_name = *in.shareholder_name;
  if (in.shares) merged.shares = *in.shares;
  if (in.share_type) merged.share_type = *in.share_type;
  merged.share_class = in.share_class.apply(stored.share_class);
  // Tests whether a value was given, not whether it is true, so a given false does switch the
  // right off.
  if (in.dividend_rights) merged.dividend_rights = *in.dividend_rights;
  if (in.voting_rights) merged.voting_rights = *in.voting_rights;
  merged.certificate_number = in.certificate_number.apply(stored.certificate_number);
  merged.issue_date = in.issue_date.apply(stored.issue_date);
  merged.consideration = in.consideration.apply(stored.consideration);
  merged.transferred_from = in.transferred_from.apply(stored.transferred_from);
  return merged;
}

// Sorts by name before the limit, so a corporation with more than 1000 holdings loses the last
// names of the list. Holdings with the same name have no fixed order among themselves.
Result<std::vector<Shareholding>> list_shareholdings(Database& db,
                                                     const std::string& corporation_id) {
  return guarded([&] {
    auto conn = db.conn();
    return query_all<Shareholding>(
        *conn,
        std::string(kSelectColumns) +
            "WHERE corporation_id = ?1 ORDER BY shareholder_name LIMIT ?2",
        holding_from_row, corporation_id, kListLimit);
  });
}

// Stores the input without calling validate_shareholding_values and adds no ledger entry;
// create_shareholding_with_ledger does both.
Result<Shareholding> create_shareholding(Database& db, const CreateShareholdingInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    Shareholding holding = holding_from_input(new_uuid_v4(), input, now_rfc3339());
    insert_holding(conn, holding);
    create_audit_entry_for_corp(conn, holding.corporation_id, "CREATE", kEntity,
                                "Created shareholding for: " + holding.shareholder_name);
    return holding;
  });
}

// Changes the holding without a ledger entry, even when the share count changes.
Result<Shareholding> update_shareholding(Database& db, const std::string& id,
                                         const UpdateShareholdingInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    // The checks run on the merged holding, so a stored value that breaks a rule blocks the update
    // unless the input replaces it. With a stored count of 0, an input that changes only the name
    // is refused.
    const Shareholding merged = merge_shareholding(shareholding_by_id(conn, id), input);
    require_valid_values(merged);
    execute(conn, std::string(kUpdateColumns) + "WHERE id = ?11", merged.shareholder_name,
            merged.shares, merged.share_type, merged.share_class, merged.dividend_rights,
            merged.voting_rights, merged.certificate_number, merged.issue_date,
            merged.consideration, merged.transferred_from, id);
    Shareholding updated = query_one<Shareholding>(
        conn, std::string(kSelectColumns) + "WHERE id = ?1", holding_from_row, id);
    create_audit_entry_for_corp(conn, updated.corporation_id, "UPDATE", kEntity,
                                "Updated shareholding for: " + updated.shareholder_name);
    return updated;
  });
}

// Asks for no corporation and writes no ledger entry. An id that matches nothing still succeeds,
// with "Unknown" as the name in the audit entry.
Result<Unit> delete_shareholding(Database& db, const std::string& id) {
  return write_transaction(db, [&](Connection& conn) {
    std::string name = "Unknown";
    // Stays empty when the lookup finds nothing or fails, so the audit entry is written without a
    // corporation.
    std::optional<std::string> corporation_id;
    // The lookup only words the audit entry; the delete goes on whatever it finds.
    try {
      auto found = query_optional<std::pair<std::string, std::string>>(
          conn, "SELECT shareholder_name, corporation_id FROM shareholdings WHERE id = ?1",
          [](const Statement& row) {
            return std::pair{row.text(0), row.text(1)};
          },
          id);
      if (found) {
        name = std::move(found->first);
        corporation_id = std::move(found->second);
      }
    } catch (const DbError&) {
    }
    execute(conn, "DELETE FROM shareholdings WHERE id = ?1", id);
    create_audit_entry_for_corp(conn, corporation_id, "DELETE", kEntity,
                                "Deleted shareholding for: " + name);
    return Unit{};
  });
}

// Leaves two audit entries: one for the holding, written here, and one for the ledger entry,
// written by create_share_transaction_internal.
Result<Shareholding> create_shareholding_with_ledger(Database& db,
                                                     const CreateShareholdingInput& input,
                                                     const std::string& transaction_date) {
  return write_transaction(db, [&](Connection& conn) {
    require_transaction_date(transaction_date);
    // Checks the input directly, since a new holding has no stored values to merge with.
    if (auto failure =
            validate_shareholding_values(input.shareholder_name, input.shares, input.share_type)) {
      throw CommandError(*failure);
    }

    // Tested before the lookup so that an empty choice gets its own message instead of the one for
    // a deleted corporation.
    if (is_blank(input.corporation_id)) throw CommandError("A corporation must be selected");
    // SELECT EXISTS yields one row holding 0 or 1 even when no corporation matches, so query_one
    // has a row to read in both cases.
    const bool exists = query_one<bool>(
        conn, "SELECT EXISTS(SELECT 1 FROM corporations WHERE id = ?1)",
        [](const Statement& row) { return row.boolean(0); }, input.corporation_id);
    if (!exists) throw CommandError("The selected corporation no longer exists");

    Shareholding holding = holding_from_input(new_uuid_v4(), input, now_rfc3339());
    insert_holding(conn, holding);
    create_audit_entry_for_corp(conn, holding.corporation_id, "CREATE", kEntity,
                                "Created shareholding for: " + holding.shareholder_name);
    // The ledger entry copies its values from the holding just inserted, with transferred_from as
    // its from_shareholder. Its date is the caller's transaction date, which may differ from the
    // holding's issue_date.
    create_share_transaction_internal(
        conn, CreateShareTransactionInput{
                  holding.corporation_id, kAllotment, transaction_date, holding.shareholder_name,
                  holding.transferred_from, holding.shares, holding.share_type, holding.share_class,
                  holding.certificate_number, holding.consideration, "Initial allotment"});
    return holding;
  });
}

// The ledger gets an entry only when the share count changes; a new name or share class alone
// leaves just the audit entry for the holding.
Result<Shareholding> update_shareholding_with_ledger(Database& db, const std::string& id,
                                                     const std::string& corporation_id,
                                                     const UpdateShareholdingInput& input,
                                                     const std::string& transaction_date) {
  return write_transaction(db, [&](Connection& conn) {
    require_transaction_date(transaction_date);

    // Kept as a separate copy because the old count is needed after the UPDATE has overwritten it.
    const Shareholding stored = shareholding_by_id(conn, id);
    require_owner(
        stored, corporation_id,
        "This shareholding belongs to a different corporation. Reopen it before editing.");
    const Shareholding merged = merge_shareholding(stored, input);
    require_valid_values(merged);
    // The WHERE clause repeats the ownership test, so the write itself cannot reach another
    // corporation's row. SQLite counts a matched row as changed even when the new values equal the
    // old, so saving identical values still gives 1.
    const int64_t changed = execute(
        conn, std::string(kUpdateColumns) + "WHERE id = ?11 AND corporation_id = ?12",
        merged.shareholder_name, merged.shares, merged.share_type, merged.share_class,
        merged.dividend_rights, merged.voting_rights, merged.certificate_number, merged.issue_date,
        merged.consideration, merged.transferred_from, id, corporation_id);
    if (changed != 1) throw CommandError("Shareholding was not updated");

    Shareholding updated = shareholding_by_id(conn, id);
    create_audit_entry_for_corp(conn, updated.corporation_id, "UPDATE", kEntity,
                                "Updated shareholding for: " + updated.shareholder_name);

    // In 64 bits: a stored count may be negative or extreme (plain commands, a restore), and
    // the difference of two 32-bit counts need not fit in 32 bits.
    const int64_t difference =
        static_cast<int64_t>(updated.shares) - static_cast<int64_t>(stored.shares);
    // Going from 100 to 60 shares gives a difference of -40, recorded as a CANCELLATION of 40;
    // going from 60 to 100 gives an ALLOTMENT of 40. The type carries the direction, so the count
    // is always positive.
    if (difference != 0) {
      const int64_t magnitude = difference < 0 ? -difference : difference;
      // From -1 to 2147483647 shares the difference is 2147483648, one more than the ledger's
      // 32-bit count can hold. A fall cannot get this far, as the new count is at least 1. The
      // UPDATE has already run by now, so the refusal depends on the transaction being abandoned.
      if (magnitude > std::numeric_limits<int32_t>::max()) {
        throw CommandError(
            "The change in the number of shares is too large to record in the share ledger");
      }
      // The entry describes the holding after the update: when a name and a count change together,
      // the new name goes into the ledger. The cast keeps the value because of the limit tested
      // above.
      create_share_transaction_internal(
          conn, CreateShareTransactionInput{
                    updated.corporation_id, difference > 0 ? kAllotment : kCancellation,
                    transaction_date, updated.shareholder_name, updated.transferred_from,
                    static_cast<int32_t>(magnitude), updated.share_type, updated.share_class,
                    updated.certificate_number, updated.consideration,
                    "Adjusted from " + std::to_string(stored.shares) + " to " +
                        std::to_string(updated.shares) + " shares"});
    }
    return updated;
  });
}

// Records the whole stored count as cancelled and then removes the holding. Unlike
// delete_shareholding, it refuses an id that is missing or belongs to another corporation.
Result<Unit> delete_shareholding_with_ledger(Database& db, const std::string& id,
                                             const std::string& corporation_id,
                                             const std::string& transaction_date) {
  return write_transaction(db, [&](Connection& conn) {
    require_transaction_date(transaction_date);

    const Shareholding stored = shareholding_by_id(conn, id);
    require_owner(stored, corporation_id,
                  "This shareholding belongs to a different corporation. Reopen it before "
                  "deleting.");
    // Built from the copy read above, since the ledger entry must keep the holding's values after
    // its row is gone. The from_shareholder is left empty even if the holding had a
    // transferred_from.
    create_share_transaction_internal(
        conn, CreateShareTransactionInput{
                  stored.corporation_id, kCancellation, transaction_date, stored.shareholder_name,
                  std::nullopt, stored.shares, stored.share_type, stored.share_class,
                  stored.certificate_number, stored.consideration, "Shareholding removed"});
    const int64_t deleted =
        execute(conn, "DELETE FROM shareholdings WHERE id = ?1 AND corporation_id = ?2", id,
                corporation_id);
    // Throwing here also abandons the cancellation entry just written, so the ledger does not
    // report a removal that did not happen.
    if (deleted != 1) throw CommandError("Shareholding was not deleted");
    create_audit_entry_for_corp(conn, stored.corporation_id, "DELETE", kEntity,
                                "Deleted shareholding for: " + stored.shareholder_name);
    return Unit{};
  });
}

}  // namespace quillstack
