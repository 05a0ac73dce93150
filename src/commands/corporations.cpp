/*
 * Stores, reads and deletes corporations and converts them to and from JSON. The record specs
 * describe how input JSON maps to the input structs, the commands turn those into SQL, and to_json
 * renders the resulting Corporation. Reads run inside guarded on a connection from db.conn(),
 * while each write runs inside write_transaction and adds its audit entry on the same connection
 * as the row change. The SELECT text, corporation_from_row and the field order of Corporation
 * depend on one another by position, so they have to change together.
 */
#include "commands/corporations.h"

#include "commands/audit.h"
#include "json/writer.h"
#include "util/clock.h"
#include "util/crypto.h"
#include "util/text.h"

namespace quillstack {
namespace {

// The trailing space lets callers append a WHERE or ORDER BY clause directly. corporation_from_row
// counts on this column order: id is position 0, logo 5, tax_info 12 and updated_at 14.
constexpr const char* kSelectCorporation =
    "SELECT id, name, registration_number, incorporation_date, jurisdiction, logo, email, phone, "
    "website, fiscal_year_end, registered_address, mailing_address, tax_info, created_at, "
    "updated_at FROM corporations ";

constexpr uint32_t kListLimit = 1000;

// Fills the struct by position, so the arguments follow both the SELECT and the field order of
// Corporation. Positions 5 to 12 may be NULL and go through opt_text; the others are read as
// required text. The braces also fix the evaluation order, so columns are read from 0 up to 14.
Corporation corporation_from_row(const Statement& row) {
  return Corporation{row.text(0),      row.text(1),     row.text(2),      row.text(3),
                     row.text(4),      row.opt_text(5), row.opt_text(6),  row.opt_text(7),
                     row.opt_text(8),  row.opt_text(9), row.opt_text(10), row.opt_text(11),
                     row.opt_text(12), row.text(13),    row.text(14)};
}

}  // namespace

// The unnamed type_identity argument is a tag that selects the overload, since functions cannot be
// overloaded on return type alone. The spec is a local static, built on the first call, so the
// returned reference stays valid afterwards.
const RecordSpec<CreateCorporationInput>& record_spec(std::type_identity<CreateCorporationInput>) {
  using I = CreateCorporationInput;
  // The array form must carry all twelve positions, the optional ones as null.
  static const RecordSpec<I> spec{
      "CreateCorporationInput",
      12,
      {field("name", &I::name), field("registrationNumber", &I::registration_number),
       field("incorporationDate", &I::incorporation_date), field("jurisdiction", &I::jurisdiction),
       field("logo", &I::logo), field("email", &I::email), field("phone", &I::phone),
       field("website", &I::website), field("fiscalYearEnd", &I::fiscal_year_end),
       field("registeredAddress", &I::registered_address),
       field("mailingAddress", &I::mailing_address), field("taxInfo", &I::tax_info)}};
  return spec;
}

const RecordSpec<UpdateCorporationInput>& record_spec(std::type_identity<UpdateCorporationInput>) {
  using I = UpdateCorporationInput;
  // The minimum is 0 because an update may leave out every field; what is left out keeps its
  // stored value.
  static const RecordSpec<I> spec{
      "UpdateCorporationInput",
      0,
      {field("name", &I::name), field("registrationNumber", &I::registration_number),
       field("incorporationDate", &I::incorporation_date), field("jurisdiction", &I::jurisdiction),
       field("logo", &I::logo), field("email", &I::email), field("phone", &I::phone),
       field("website", &I::website), field("fiscalYearEnd", &I::fiscal_year_end),
       field("registeredAddress", &I::registered_address),
       field("mailingAddress", &I::mailing_address), field("taxInfo", &I::tax_info)}};
  return spec;
}

OrderedJson to_json(const Corporation& c) {
  OrderedJson j;
  j["id"] = c.id;
  j["name"] = c.name;
  j["registrationNumber"] = c.registration_number;
  j["incorporationDate"] = c.incorporation_date;
  j["jurisdiction"] = c.jurisdiction;
  j["logo"] = to_json(c.logo);
  j["email"] = to_json(c.email);
  j["phone"] = to_json(c.phone);
  j["website"] = to_json(c.website);
  j["fiscalYearEnd"] = to_json(c.fiscal_year_end);
  j["registeredAddress"] = to_json(c.registered_address);
  j["mailingAddress"] = to_json(c.mailing_address);
  j["taxInfo"] = to_json(c.tax_info);
  j["createdAt"] = c.created_at;
  j["updatedAt"] = c.updated_at;
  return j;
}

std::optional<Corporation> get_corporation_internal(Connection& conn, const std::string& id) {
  return query_optional<Corporation>(conn, std::string(kSelectCorporation) + "WHERE id = ?1",
                                     corporation_from_row, id);
}

Result<std::vector<Corporation>> list_corporations(Database& db) {
  return guarded([&] {
    auto conn = db.conn();
    return query_all<Corporation>(*conn, std::string(kSelectCorporation) + "ORDER BY name LIMIT ?1",
                                  corporation_from_row, kListLimit);
  });
}

// An unknown id gives a successful Result holding nullopt, so callers have to test the Result
// first and then the optional.
Result<std::optional<Corporation>> get_corporation(Database& db, const std::string& id) {
  return guarded([&] {
    auto conn = db.conn();
    return get_corporation_internal(*conn, id);
  });
}

Result<Corporation> create_corporation(Database& db, const CreateCorporationInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    const std::string id = new_uuid_v4();
    const std::string now = now_rfc3339();
    execute(conn,
            "INSERT INTO corporations (id, name, registration_number, incorporation_date, "
            "jurisdiction, logo, email, phone, website, fiscal_year_end, registered_address, "
            "mailing_address, tax_info, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)",
            id, input.name, input.registration_number, input.incorporation_date, input.jurisdiction,
            input.logo, input.email, input.phone, input.website, input.fiscal_year_end,
            input.registered_address, input.mailing_address, input.tax_info, now, now);
    create_audit_entry_for_corp(conn, id, "CREATE", "Corporation",
                                "Created corporation: " + input.name);
    // Built from the values just bound, without reading the row back. Both timestamps are the same
    // `now`, so a new record starts with equal ones.
    return Corporation{id,
                       input.name,
                       input.registration_number,
                       input.incorporation_date,
                       input.jurisdiction,
                       input.logo,
                       input.email,
                       input.phone,
                       input.website,
                       input.fiscal_year_end,
                       input.registered_address,
                       input.mailing_address,
                       input.tax_info,
                       now,
                       now};
  });
}

Result<Corporation> update_corporation(Database& db, const std::string& id,
                                       const UpdateCorporationInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    const std::string now = now_rfc3339();
    // Read inside the transaction, so that the values merged below are the ones the UPDATE
    // replaces.
    auto stored = get_corporation_internal(conn, id);
    if (!stored) throw CommandError("Corporation not found");

    Corporation merged = *stored;
    if (input.name) merged.name = *input.name;
    if (input.registration_number) merged.registration_number = *input.registration_number;
    if (input.incorporation_date) merged.incorporation_date = *input.incorporation_date;
    if (input.jurisdiction) merged.jurisdiction = *input.jurisdiction;
    // From here on a field can be kept, replaced or cleared. apply takes the stored value for the
    // first case, and a cleared field becomes nullopt, which the UPDATE writes as NULL.
    merged.logo = input.logo.apply(stored->logo);
    merged.email = input.email.apply(stored->email);
    merged.phone = input.phone.apply(stored->phone);
    merged.website = input.website.apply(stored->website);
    merged.fiscal_year_end = input.fiscal_year_end.apply(stored->fiscal_year_end);
    merged.registered_address = input.registered_address.apply(stored->registered_address);
    merged.mailing_address = input.mailing_address.apply(stored->mailing_address);
    merged.tax_info = input.tax_info.apply(stored->tax_info);

    // Blankness is judged on the trimmed text, but the text is kept as the user typed it.
    if (is_blank(merged.name) || is_blank(merged.registration_number)) {
      // The merged record is tested, not the input: leaving out the name passes on the strength of
      // the stored one, while sending three spaces is refused before the UPDATE runs.
      throw CommandError("Corporation name and registration number are required");
    }

    // Writes all twelve editable columns whether they changed or not, because merged already holds
    // the kept values. created_at is left alone, and the id is bound last, as ?14.
    execute(conn,
            "UPDATE corporations SET name = ?1, registration_number = ?2, incorporation_date = ?3, "
            "jurisdiction = ?4, logo = ?5, email = ?6, phone = ?7, website = ?8, "
            "fiscal_year_end = ?9, registered_address = ?10, mailing_address = ?11, "
            "tax_info = ?12, updated_at = ?13 WHERE id = ?14",
            merged.name, merged.registration_number, merged.incorporation_date, merged.jurisdiction,
            merged.logo, merged.email, merged.phone, merged.website, merged.fiscal_year_end,
            merged.registered_address, merged.mailing_address, merged.tax_info, now, id);

    // Read back so that the returned record and the name in the audit text are what the table now
    // holds.
    auto updated = get_corporation_internal(conn, id);
    if (!updated) throw CommandError("Corporation not found");
    create_audit_entry_for_corp(conn, id, "UPDATE", "Corporation",
                                "Updated corporation: " + updated->name);
    return *updated;
  });
}

Result<Unit> delete_corporation(Database& db, const std::string& id) {
  return write_transaction(db, [&](Connection& conn) {
    // The name must be fetched before the DELETE, as the audit text needs it afterwards. An id
    // without a row is no error here: the DELETE matches nothing and the entry says Unknown.
    const auto stored = get_corporation_internal(conn, id);
    const std::string name = stored ? stored->name : "Unknown";
    // The foreign keys take the corporation's records with it; its audit rows stay.
    execute(conn, "DELETE FROM corporations WHERE id = ?1", id);
    create_audit_entry_for_corp(conn, id, "DELETE", "Corporation", "Deleted corporation: " + name);
    return Unit{};
  });
}

}  // namespace quillstack
