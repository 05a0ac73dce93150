#include "commands/migration.h"

#include <cmath>
#include <unordered_set>

#include "commands/audit.h"
#include "commands/stored_file.h"
#include "json/quick_reader.h"
#include "json/writer.h"
#include "util/clock.h"
#include "util/crypto.h"
#include "util/text.h"

namespace quillstack {

// ---------------------------------------------------------------------------------------------
// Reading: every position of the array form must be present, optional ones as null.

const RecordSpec<BackupMetadata>& record_spec(std::type_identity<BackupMetadata>) {
  using T = BackupMetadata;
  static const RecordSpec<T> spec{
      "BackupMetadata",
      3,
      {field("formatVersion", &T::format_version), field("exportedAt", &T::exported_at),
       field("includesFiles", &T::includes_files)}};
  return spec;
}

const RecordSpec<LegacyCorporation>& record_spec(std::type_identity<LegacyCorporation>) {
  using T = LegacyCorporation;
  static const RecordSpec<T> spec{
      "LegacyCorporation",
      15,
      {field("id", &T::id), field("name", &T::name),
       field("registrationNumber", &T::registration_number),
       field("incorporationDate", &T::incorporation_date), field("jurisdiction", &T::jurisdiction),
       field("logo", &T::logo), field("email", &T::email), field("phone", &T::phone),
       field("website", &T::website), field("fiscalYearEnd", &T::fiscal_year_end),
       field("registeredAddress", &T::registered_address),
       field("mailingAddress", &T::mailing_address), field("taxInfo", &T::tax_info),
       field("createdAt", &T::created_at), field("updatedAt", &T::updated_at)}};
  return spec;
}

const RecordSpec<LegacyDirector>& record_spec(std::type_identity<LegacyDirector>) {
  using T = LegacyDirector;
  static const RecordSpec<T> spec{
      "LegacyDirector",
      11,
      {field("id", &T::id), field("corporationId", &T::corporation_id), field("name", &T::name),
       field("position", &T::position), field("email", &T::email), field("phone", &T::phone),
       field("appointmentDate", &T::appointment_date),
       field("resignationDate", &T::resignation_date),
       field("shareholdingPercentage", &T::shareholding_percentage), field("status", &T::status),
       field("createdAt", &T::created_at)}};
  return spec;
}

const RecordSpec<LegacyMeeting>& record_spec(std::type_identity<LegacyMeeting>) {
  using T = LegacyMeeting;
  static const RecordSpec<T> spec{
      "LegacyMeeting",
      6,
      {field("id", &T::id), field("corporationId", &T::corporation_id), field("date", &T::date),
       field("attendees", &T::attendees), field("summary", &T::summary),
       field("createdAt", &T::created_at)}};
  return spec;
}

const RecordSpec<LegacyResolution>& record_spec(std::type_identity<LegacyResolution>) {
  using T = LegacyResolution;
  static const RecordSpec<T> spec{
      "LegacyResolution",
      8,
      {field("id", &T::id), field("corporationId", &T::corporation_id), field("date", &T::date),
       field("title", &T::title), field("description", &T::description),
       field("status", &T::status), field("createdAt", &T::created_at),
       field("updatedAt", &T::updated_at)}};
  return spec;
}

const RecordSpec<LegacyDocument>& record_spec(std::type_identity<LegacyDocument>) {
  using T = LegacyDocument;
  static const RecordSpec<T> spec{
      "LegacyDocument",
      14,
      {field("id", &T::id), field("corporationId", &T::corporation_id), field("name", &T::name),
       field("content", &T::content), field("category", &T::category),
       field("templateType", &T::template_type), field("version", &T::version),
       field("hash", &T::hash), field("fileData", &T::file_data), field("fileType", &T::file_type),
       field("fileName", &T::file_name), field("fileSize", &T::file_size),
       field("createdAt", &T::created_at), field("updatedAt", &T::updated_at)}};
  return spec;
}

const RecordSpec<LegacyDocumentVersion>& record_spec(std::type_identity<LegacyDocumentVersion>) {
  using T = LegacyDocumentVersion;
  static const RecordSpec<T> spec{
      "LegacyDocumentVersion",
      6,
      {field("id", &T::id), field("documentId", &T::document_id), field("version", &T::version),
       field("content", &T::content), field("hash", &T::hash), field("createdAt", &T::created_at)}};
  return spec;
}

const RecordSpec<LegacyShareholding>& record_spec(std::type_identity<LegacyShareholding>) {
  using T = LegacyShareholding;
  static const RecordSpec<T> spec{
      "LegacyShareholding",
      13,
      {field("id", &T::id), field("corporationId", &T::corporation_id),
       field("shareholderName", &T::shareholder_name), field("shares", &T::shares),
       field("shareType", &T::share_type), field("shareClass", &T::share_class),
       field("certificateNumber", &T::certificate_number), field("issueDate", &T::issue_date),
       field("consideration", &T::consideration), field("transferredFrom", &T::transferred_from),
       field("dividendRights", &T::dividend_rights), field("votingRights", &T::voting_rights),
       field("createdAt", &T::created_at)}};
  return spec;
}

const RecordSpec<LegacyOfficer>& record_spec(std::type_identity<LegacyOfficer>) {
  using T = LegacyOfficer;
  static const RecordSpec<T> spec{
      "LegacyOfficer",
      9,
      {field("id", &T::id), field("corporationId", &T::corporation_id), field("name", &T::name),
       field("title", &T::title), field("email", &T::email), field("phone", &T::phone),
       field("appointmentDate", &T::appointment_date),
       field("resignationDate", &T::resignation_date), field("createdAt", &T::created_at)}};
  return spec;
}

const RecordSpec<LegacyShareTransaction>& record_spec(std::type_identity<LegacyShareTransaction>) {
  using T = LegacyShareTransaction;
  static const RecordSpec<T> spec{
      "LegacyShareTransaction",
      13,
      {field("id", &T::id), field("corporationId", &T::corporation_id),
       field("transactionType", &T::transaction_type),
       field("transactionDate", &T::transaction_date),
       field("shareholderName", &T::shareholder_name),
       field("fromShareholder", &T::from_shareholder), field("shares", &T::shares),
       field("shareType", &T::share_type), field("shareClass", &T::share_class),
       field("certificateNumber", &T::certificate_number),
       field("consideration", &T::consideration), field("notes", &T::notes),
       field("createdAt", &T::created_at)}};
  return spec;
}

const RecordSpec<LegacyComplianceItem>& record_spec(std::type_identity<LegacyComplianceItem>) {
  using T = LegacyComplianceItem;
  static const RecordSpec<T> spec{
      "LegacyComplianceItem",
      12,
      {field("id", &T::id), field("corporationId", &T::corporation_id),
       field("requirement", &T::requirement), field("status", &T::status),
       field("dueDate", &T::due_date), field("notes", &T::notes),
       field("isRecurring", &T::is_recurring), field("recurrenceType", &T::recurrence_type),
       field("recurrenceSourceId", &T::recurrence_source_id),
       field("recurrenceAnchorDay", &T::recurrence_anchor_day), field("createdAt", &T::created_at),
       field("updatedAt", &T::updated_at)}};
  return spec;
}

const RecordSpec<LegacyRecurringEvent>& record_spec(std::type_identity<LegacyRecurringEvent>) {
  using T = LegacyRecurringEvent;
  static const RecordSpec<T> spec{
      "LegacyRecurringEvent",
      5,
      {field("id", &T::id), field("name", &T::name), field("month", &T::month),
       field("day", &T::day), field("description", &T::description)}};
  return spec;
}

const RecordSpec<LegacyAuditLog>& record_spec(std::type_identity<LegacyAuditLog>) {
  using T = LegacyAuditLog;
  static const RecordSpec<T> spec{
      "LegacyAuditLog",
      7,
      {field("id", &T::id), field("corporationId", &T::corporation_id),
       field("timestamp", &T::timestamp), field("action", &T::action), field("entity", &T::entity),
       field("details", &T::details), field("hash", &T::hash)}};
  return spec;
}

const RecordSpec<LocalStorageExport>& record_spec(std::type_identity<LocalStorageExport>) {
  using T = LocalStorageExport;
  static const RecordSpec<T> spec{
      "LocalStorageExport",
      13,
      {field("backupMetadata", &T::backup_metadata), field("corporations", &T::corporations),
       field("directors", &T::directors), field("meetings", &T::meetings),
       field("resolutions", &T::resolutions), field("documents", &T::documents),
       field("documentVersions", &T::document_versions), field("shareholdings", &T::shareholdings),
       field("officers", &T::officers), field("shareTransactions", &T::share_transactions),
       field("complianceItems", &T::compliance_items),
       field("recurringEvents", &T::recurring_events), field("auditLogs", &T::audit_logs)}};
  return spec;
}

namespace {

using QuickMember = void (*)(JsonScanner&, LocalStorageExport&, JsonValue&);

template <auto Member>
void quick_member(JsonScanner& s, LocalStorageExport& data, JsonValue& scratch) {
  quick_read_optional(s, data.*Member, scratch);
}

constexpr std::pair<std::string_view, QuickMember> kQuickMembers[] = {
    {"backupMetadata", quick_member<&LocalStorageExport::backup_metadata>},
    {"corporations", quick_member<&LocalStorageExport::corporations>},
    {"directors", quick_member<&LocalStorageExport::directors>},
    {"meetings", quick_member<&LocalStorageExport::meetings>},
    {"resolutions", quick_member<&LocalStorageExport::resolutions>},
    {"documents", quick_member<&LocalStorageExport::documents>},
    {"documentVersions", quick_member<&LocalStorageExport::document_versions>},
    {"shareholdings", quick_member<&LocalStorageExport::shareholdings>},
    {"officers", quick_member<&LocalStorageExport::officers>},
    {"shareTransactions", quick_member<&LocalStorageExport::share_transactions>},
    {"complianceItems", quick_member<&LocalStorageExport::compliance_items>},
    {"recurringEvents", quick_member<&LocalStorageExport::recurring_events>},
    {"auditLogs", quick_member<&LocalStorageExport::audit_logs>},
};

LocalStorageExport quick_read_export(JsonScanner& s, JsonValue& scratch) {
  LocalStorageExport data;
  uint32_t seen = 0;
  s.members([&](const std::string& key) {
    size_t i = 0;
    while (i < std::size(kQuickMembers) && kQuickMembers[i].first != key) ++i;
    if (i == std::size(kQuickMembers)) return s.skip_value(1);
    if (seen & (1u << i)) JsonScanner::decline();
    seen |= 1u << i;
    kQuickMembers[i].second(s, data, scratch);
  });
  return data;
}

}  // namespace

std::optional<LocalStorageExport> quick_read_restore_call(std::string_view body) {
  try {
    JsonScanner s(body);
    JsonValue scratch;
    std::optional<LocalStorageExport> data;
    s.members([&](const std::string& key) {
      if (key != "data") return s.skip_value(1);
      if (data) JsonScanner::decline();
      data = quick_read_export(s, scratch);
    });
    if (!s.at_end()) return std::nullopt;
    return data;
  } catch (const QuickReadDeclined&) {
    return std::nullopt;
  }
}

// ---------------------------------------------------------------------------------------------
// Writing: every key on every record, in field order, null for no value.

OrderedJson to_json(const BackupMetadata& v) {
  OrderedJson j;
  j["formatVersion"] = v.format_version;
  j["exportedAt"] = v.exported_at;
  j["includesFiles"] = v.includes_files;
  return j;
}

OrderedJson to_json(const LegacyCorporation& v) {
  OrderedJson j;
  j["id"] = v.id;
  j["name"] = v.name;
  j["registrationNumber"] = to_json(v.registration_number);
  j["incorporationDate"] = to_json(v.incorporation_date);
  j["jurisdiction"] = to_json(v.jurisdiction);
  j["logo"] = to_json(v.logo);
  j["email"] = to_json(v.email);
  j["phone"] = to_json(v.phone);
  j["website"] = to_json(v.website);
  j["fiscalYearEnd"] = to_json(v.fiscal_year_end);
  j["registeredAddress"] = to_json(v.registered_address);
  j["mailingAddress"] = to_json(v.mailing_address);
  j["taxInfo"] = to_json(v.tax_info);
  j["createdAt"] = to_json(v.created_at);
  j["updatedAt"] = to_json(v.updated_at);
  return j;
}

OrderedJson to_json(const LegacyDirector& v) {
  OrderedJson j;
  j["id"] = v.id;
  j["corporationId"] = to_json(v.corporation_id);
  j["name"] = v.name;
  j["position"] = to_json(v.position);
  j["email"] = to_json(v.email);
  j["phone"] = to_json(v.phone);
  j["appointmentDate"] = to_json(v.appointment_date);
  j["resignationDate"] = to_json(v.resignation_date);
  j["shareholdingPercentage"] =
      v.shareholding_percentage && std::isfinite(*v.shareholding_percentage)
          ? OrderedJson(*v.shareholding_percentage)
          : OrderedJson(nullptr);
  j["status"] = to_json(v.status);
  j["createdAt"] = to_json(v.created_at);
  return j;
}

OrderedJson to_json(const LegacyMeeting& v) {
  OrderedJson j;
  j["id"] = v.id;
  j["corporationId"] = to_json(v.corporation_id);
  j["date"] = v.date;
  j["attendees"] = to_json(v.attendees);
  j["summary"] = to_json(v.summary);
  j["createdAt"] = to_json(v.created_at);
  return j;
}

OrderedJson to_json(const LegacyResolution& v) {
  OrderedJson j;
  j["id"] = v.id;
  j["corporationId"] = to_json(v.corporation_id);
  j["date"] = v.date;
  j["title"] = v.title;
  j["description"] = to_json(v.description);
  j["status"] = to_json(v.status);
  j["createdAt"] = to_json(v.created_at);
  j["updatedAt"] = to_json(v.updated_at);
  return j;
}

OrderedJson to_json(const LegacyDocument& v) {
  OrderedJson j;
  j["id"] = v.id;
  j["corporationId"] = to_json(v.corporation_id);
  j["name"] = v.name;
  j["content"] = to_json(v.content);
  j["category"] = to_json(v.category);
  j["templateType"] = to_json(v.template_type);
  j["version"] = to_json(v.version);
  j["hash"] = to_json(v.hash);
  j["fileData"] = to_json(v.file_data);
  j["fileType"] = to_json(v.file_type);
  j["fileName"] = to_json(v.file_name);
  j["fileSize"] = to_json(v.file_size);
  j["createdAt"] = to_json(v.created_at);
  j["updatedAt"] = to_json(v.updated_at);
  return j;
}

OrderedJson to_json(const LegacyShareholding& v) {
  OrderedJson j;
  j["id"] = v.id;
  j["corporationId"] = to_json(v.corporation_id);
  j["shareholderName"] = v.shareholder_name;
  j["shares"] = to_json(v.shares);
  j["shareType"] = to_json(v.share_type);
  j["shareClass"] = to_json(v.share_class);
  j["certificateNumber"] = to_json(v.certificate_number);
  j["issueDate"] = to_json(v.issue_date);
  j["consideration"] = to_json(v.consideration);
  j["transferredFrom"] = to_json(v.transferred_from);
  j["dividendRights"] = to_json(v.dividend_rights);
  j["votingRights"] = to_json(v.voting_rights);
  j["createdAt"] = to_json(v.created_at);
  return j;
}

OrderedJson to_json(const LegacyOfficer& v) {
  OrderedJson j;
  j["id"] = v.id;
  j["corporationId"] = to_json(v.corporation_id);
  j["name"] = v.name;
  j["title"] = v.title;
  j["email"] = to_json(v.email);
  j["phone"] = to_json(v.phone);
  j["appointmentDate"] = to_json(v.appointment_date);
  j["resignationDate"] = to_json(v.resignation_date);
  j["createdAt"] = to_json(v.created_at);
  return j;
}

OrderedJson to_json(const LegacyShareTransaction& v) {
  OrderedJson j;
  j["id"] = v.id;
  j["corporationId"] = to_json(v.corporation_id);
  j["transactionType"] = v.transaction_type;
  j["transactionDate"] = v.transaction_date;
  j["shareholderName"] = v.shareholder_name;
  j["fromShareholder"] = to_json(v.from_shareholder);
  j["shares"] = v.shares;
  j["shareType"] = to_json(v.share_type);
  j["shareClass"] = to_json(v.share_class);
  j["certificateNumber"] = to_json(v.certificate_number);
  j["consideration"] = to_json(v.consideration);
  j["notes"] = to_json(v.notes);
  j["createdAt"] = to_json(v.created_at);
  return j;
}

OrderedJson to_json(const LegacyComplianceItem& v) {
  OrderedJson j;
  j["id"] = v.id;
  j["corporationId"] = to_json(v.corporation_id);
  j["requirement"] = v.requirement;
  j["status"] = to_json(v.status);
  j["dueDate"] = to_json(v.due_date);
  j["notes"] = to_json(v.notes);
  j["isRecurring"] = to_json(v.is_recurring);
  j["recurrenceType"] = to_json(v.recurrence_type);
  j["recurrenceSourceId"] = to_json(v.recurrence_source_id);
  j["recurrenceAnchorDay"] = to_json(v.recurrence_anchor_day);
  j["createdAt"] = to_json(v.created_at);
  j["updatedAt"] = to_json(v.updated_at);
  return j;
}

OrderedJson to_json(const LegacyRecurringEvent& v) {
  OrderedJson j;
  j["id"] = v.id;
  j["name"] = v.name;
  j["month"] = to_json(v.month);
  j["day"] = to_json(v.day);
  j["description"] = to_json(v.description);
  return j;
}

OrderedJson to_json(const LocalStorageExport& v) {
  OrderedJson j;
  j["backupMetadata"] = to_json(v.backup_metadata);
  j["corporations"] = to_json(v.corporations);
  j["directors"] = to_json(v.directors);
  j["meetings"] = to_json(v.meetings);
  j["resolutions"] = to_json(v.resolutions);
  j["documents"] = to_json(v.documents);
  j["documentVersions"] = to_json(v.document_versions);
  j["shareholdings"] = to_json(v.shareholdings);
  j["officers"] = to_json(v.officers);
  j["shareTransactions"] = to_json(v.share_transactions);
  j["complianceItems"] = to_json(v.compliance_items);
  j["recurringEvents"] = to_json(v.recurring_events);
  j["auditLogs"] = to_json(v.audit_logs);
  return j;
}

OrderedJson to_json(const MigrationResult& v) {
  OrderedJson j;
  j["corporations"] = v.corporations;
  j["directors"] = v.directors;
  j["meetings"] = v.meetings;
  j["resolutions"] = v.resolutions;
  j["documents"] = v.documents;
  j["documentVersions"] = v.document_versions;
  j["shareholdings"] = v.shareholdings;
  j["officers"] = v.officers;
  j["shareTransactions"] = v.share_transactions;
  j["complianceItems"] = v.compliance_items;
  j["recurringEvents"] = v.recurring_events;
  j["auditLogs"] = v.audit_logs;
  return j;
}

std::string debug_text(const MigrationResult& r) {
  const std::pair<const char*, int32_t> counts[] = {
      {"corporations", r.corporations},
      {"directors", r.directors},
      {"meetings", r.meetings},
      {"resolutions", r.resolutions},
      {"documents", r.documents},
      {"document_versions", r.document_versions},
      {"shareholdings", r.shareholdings},
      {"officers", r.officers},
      {"share_transactions", r.share_transactions},
      {"compliance_items", r.compliance_items},
      {"recurring_events", r.recurring_events},
      {"audit_logs", r.audit_logs},
  };
  std::string out = "MigrationResult { ";
  bool first = true;
  for (const auto& [name, count] : counts) {
    if (!first) out += ", ";
    first = false;
    out += name;
    out += ": ";
    out += std::to_string(count);
  }
  return out + " }";
}

// ---------------------------------------------------------------------------------------------
// Export

namespace {

// Flags are stored as integers; anything wider than 32 bits is as wrong as text.
bool flag(const Statement& row, int index) { return row.i32(index) != 0; }

}  // namespace

Result<LocalStorageExport> export_backup(Database& db, bool include_files) {
  return guarded([&] {
    auto conn = db.conn();
    LocalStorageExport out;
    out.corporations = query_all<LegacyCorporation>(
        *conn,
        "SELECT id, name, registration_number, incorporation_date, jurisdiction, logo, email, "
        "phone, website, fiscal_year_end, registered_address, mailing_address, tax_info, "
        "created_at, updated_at FROM corporations ORDER BY id",
        [](const Statement& r) {
          return LegacyCorporation{r.text(0),      r.text(1),      r.opt_text(2),  r.opt_text(3),
                                   r.opt_text(4),  r.opt_text(5),  r.opt_text(6),  r.opt_text(7),
                                   r.opt_text(8),  r.opt_text(9),  r.opt_text(10), r.opt_text(11),
                                   r.opt_text(12), r.opt_text(13), r.opt_text(14)};
        });
    out.directors = query_all<LegacyDirector>(
        *conn,
        "SELECT id, corporation_id, name, position, email, phone, appointment_date, "
        "resignation_date, shareholding_percentage, status, created_at FROM directors ORDER BY id",
        [](const Statement& r) {
          return LegacyDirector{r.text(0),     r.opt_text(1), r.text(2),     r.opt_text(3),
                                r.opt_text(4), r.opt_text(5), r.opt_text(6), r.opt_text(7),
                                r.opt_f64(8),  r.opt_text(9), r.opt_text(10)};
        });
    out.meetings = query_all<LegacyMeeting>(
        *conn,
        "SELECT id, corporation_id, date, attendees, summary, created_at FROM meetings ORDER BY id",
        [](const Statement& r) {
          return LegacyMeeting{r.text(0),     r.opt_text(1), r.text(2),
                               r.opt_text(3), r.opt_text(4), r.opt_text(5)};
        });
    out.resolutions = query_all<LegacyResolution>(
        *conn,
        "SELECT id, corporation_id, date, title, description, status, created_at, updated_at "
        "FROM resolutions ORDER BY id",
        [](const Statement& r) {
          return LegacyResolution{r.text(0),     r.opt_text(1), r.text(2),     r.text(3),
                                  r.opt_text(4), r.opt_text(5), r.opt_text(6), r.opt_text(7)};
        });
    out.documents = query_all<LegacyDocument>(
        *conn,
        "SELECT id, corporation_id, name, content, category, template_type, version, hash, "
        "file_data, file_type, file_name, file_size, created_at, updated_at FROM documents "
        "ORDER BY id",
        [include_files](const Statement& r) {
          LegacyDocument d;
          d.id = r.text(0);
          d.corporation_id = r.opt_text(1);
          d.name = r.text(2);
          d.content = r.opt_text(3);
          d.category = r.opt_text(4);
          d.template_type = r.opt_text(5);
          d.version = r.opt_i32(6);
          d.hash = r.opt_text(7);
          // Without files the column is selected but never read, so no stored value of it
          // can fail a text-only backup.
          if (include_files) d.file_data = r.opt_text(8);
          d.file_type = r.opt_text(9);
          d.file_name = r.opt_text(10);
          d.file_size = r.opt_i64(11);
          d.created_at = r.opt_text(12);
          d.updated_at = r.opt_text(13);
          return d;
        });
    out.document_versions = query_all<LegacyDocumentVersion>(
        *conn,
        "SELECT id, document_id, version, content, hash, created_at FROM document_versions "
        "ORDER BY document_id, version, id",
        [](const Statement& r) {
          return LegacyDocumentVersion{r.text(0), r.text(1), r.i32(2),
                                       r.text(3), r.text(4), r.text(5)};
        });
    out.shareholdings = query_all<LegacyShareholding>(
        *conn,
        "SELECT id, corporation_id, shareholder_name, shares, share_type, share_class, "
        "certificate_number, issue_date, consideration, transferred_from, dividend_rights, "
        "voting_rights, created_at FROM shareholdings ORDER BY id",
        [](const Statement& r) {
          LegacyShareholding s;
          // The flags first: of several bad values in a row, theirs is the one reported.
          s.dividend_rights = flag(r, 10);
          s.voting_rights = flag(r, 11);
          s.id = r.text(0);
          s.corporation_id = r.opt_text(1);
          s.shareholder_name = r.text(2);
          s.shares = r.opt_i32(3);
          s.share_type = r.opt_text(4);
          s.share_class = r.opt_text(5);
          s.certificate_number = r.opt_text(6);
          s.issue_date = r.opt_text(7);
          s.consideration = r.opt_text(8);
          s.transferred_from = r.opt_text(9);
          s.created_at = r.opt_text(12);
          return s;
        });
    out.officers = query_all<LegacyOfficer>(
        *conn,
        "SELECT id, corporation_id, name, title, email, phone, appointment_date, "
        "resignation_date, created_at FROM officers ORDER BY id",
        [](const Statement& r) {
          return LegacyOfficer{r.text(0),     r.opt_text(1), r.text(2),
                               r.text(3),     r.opt_text(4), r.opt_text(5),
                               r.opt_text(6), r.opt_text(7), r.opt_text(8)};
        });
    out.share_transactions = query_all<LegacyShareTransaction>(
        *conn,
        "SELECT id, corporation_id, transaction_type, transaction_date, shareholder_name, "
        "from_shareholder, shares, share_type, share_class, certificate_number, consideration, "
        "notes, created_at FROM share_transactions ORDER BY id",
        [](const Statement& r) {
          return LegacyShareTransaction{
              r.text(0),      r.opt_text(1),  r.text(2),     r.text(3),     r.text(4),
              r.opt_text(5),  r.i32(6),       r.opt_text(7), r.opt_text(8), r.opt_text(9),
              r.opt_text(10), r.opt_text(11), r.opt_text(12)};
        });
    out.compliance_items = query_all<LegacyComplianceItem>(
        *conn,
        "SELECT id, corporation_id, requirement, status, due_date, notes, is_recurring, "
        "recurrence_type, recurrence_source_id, recurrence_anchor_day, created_at, updated_at "
        "FROM compliance_items ORDER BY id",
        [](const Statement& r) {
          LegacyComplianceItem c;
          c.is_recurring = flag(r, 6);
          c.id = r.text(0);
          c.corporation_id = r.opt_text(1);
          c.requirement = r.text(2);
          c.status = r.opt_text(3);
          c.due_date = r.opt_text(4);
          c.notes = r.opt_text(5);
          c.recurrence_type = r.opt_text(7);
          c.recurrence_source_id = r.opt_text(8);
          c.recurrence_anchor_day = r.opt_i32(9);
          c.created_at = r.opt_text(10);
          c.updated_at = r.opt_text(11);
          return c;
        });
    out.recurring_events = query_all<LegacyRecurringEvent>(
        *conn, "SELECT id, name, month, day, description FROM recurring_events ORDER BY id",
        [](const Statement& r) {
          return LegacyRecurringEvent{r.text(0), r.text(1), r.opt_i32(2), r.opt_i32(3),
                                      r.opt_text(4)};
        });
    out.audit_logs = query_all<LegacyAuditLog>(
        *conn, std::string("SELECT ") + kAuditColumns + " FROM audit_logs ORDER BY timestamp, id",
        [](const Statement& r) {
          AuditLog e = audit_log_from_row(r);
          return LegacyAuditLog{std::move(e.id),        std::move(e.corporation_id),
                                std::move(e.timestamp), std::move(e.action),
                                std::move(e.entity),    std::move(e.details),
                                std::move(e.hash)};
        });
    out.backup_metadata = BackupMetadata{2, now_rfc3339(), include_files};
    return out;
  });
}

// ---------------------------------------------------------------------------------------------
// Validation

namespace {

// The largest document content, file data and version content a restore accepts.
constexpr size_t kMaxBackupFieldBytes = size_t{1} << 24;

using IdSet = std::unordered_set<std::string_view>;

template <class T>
void check_linkage(const std::optional<std::vector<T>>& records, std::string_view label,
                   const IdSet& corporations) {
  if (!records) return;
  for (const T& r : *records) {
    if (!r.corporation_id) {
      throw CommandError("Invalid backup: " + std::string(label) + " " + r.id +
                         " is missing corporationId");
    }
    if (!corporations.contains(*r.corporation_id)) {
      throw CommandError("Invalid backup: " + std::string(label) + " " + r.id +
                         " references unknown corporation " + *r.corporation_id);
    }
  }
}

}  // namespace

void LocalStorageExport::validate() const {
  if (!corporations) throw CommandError("Invalid backup: missing corporations collection");

  IdSet corporation_ids;
  corporation_ids.reserve(corporations->size());
  for (const auto& c : *corporations) {
    if (is_blank(c.id)) throw CommandError("Invalid backup: corporation id cannot be empty");
    if (!corporation_ids.insert(c.id).second) {
      throw CommandError("Invalid backup: duplicate corporation id " + c.id);
    }
  }

  check_linkage(directors, "director", corporation_ids);
  check_linkage(meetings, "meeting", corporation_ids);
  check_linkage(resolutions, "resolution", corporation_ids);

  IdSet document_ids;
  if (documents) {
    document_ids.reserve(documents->size());
    for (const auto& d : *documents) {
      if (!d.corporation_id) {
        throw CommandError("Invalid backup: document " + d.id + " is missing corporationId");
      }
      if (!corporation_ids.contains(*d.corporation_id)) {
        throw CommandError("Invalid backup: document " + d.id + " references unknown corporation " +
                           *d.corporation_id);
      }
      if (is_blank(d.id) || !document_ids.insert(d.id).second) {
        throw CommandError("Invalid backup: document id " + d.id + " is empty or duplicated");
      }
      if ((d.content && d.content->size() > kMaxBackupFieldBytes) ||
          (d.file_data && d.file_data->size() > kMaxBackupFieldBytes)) {
        throw CommandError("Invalid backup: document " + d.id +
                           " exceeds the per-field size limit");
      }
      if (auto failure =
              validate_stored_file(d.file_data, d.file_type, d.file_name, d.file_size, true)) {
        throw CommandError("Invalid backup: document " + d.id +
                           " has invalid file data: " + *failure);
      }
    }
  }

  if (document_versions) {
    IdSet version_ids;
    version_ids.reserve(document_versions->size());
    for (const auto& v : *document_versions) {
      if (is_blank(v.id) || !version_ids.insert(v.id).second) {
        throw CommandError("Invalid backup: document version id " + v.id +
                           " is empty or duplicated");
      }
      if (!document_ids.contains(v.document_id)) {
        throw CommandError("Invalid backup: document version " + v.id +
                           " references unknown document " + v.document_id);
      }
      if (v.version <= 0) {
        throw CommandError("Invalid backup: document version " + v.id +
                           " has an invalid version number");
      }
      if (v.content.size() > kMaxBackupFieldBytes) {
        throw CommandError("Invalid backup: document version " + v.id +
                           " exceeds the content size limit");
      }
    }
  }

  check_linkage(shareholdings, "shareholding", corporation_ids);
  check_linkage(officers, "officer", corporation_ids);
  check_linkage(share_transactions, "share transaction", corporation_ids);
  check_linkage(compliance_items, "compliance item", corporation_ids);
}

// ---------------------------------------------------------------------------------------------
// Restore

namespace {

// One INSERT prepared once and run for every record of its collection. Values are bound
// without copying: each record outlives the step that uses it.
class RestoreInsert {
 public:
  RestoreInsert(Connection& conn, std::string_view sql) : conn_(conn) {
    const int rc = sqlite3_prepare_v3(conn.handle(), sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
      std::string text = conn.last_error();
      const int offset = sqlite3_error_offset(conn.handle());
      if (offset >= 0) text += " in " + std::string(sql) + " at offset " + std::to_string(offset);
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
      throw DbError(text);
    }
  }
  ~RestoreInsert() { sqlite3_finalize(stmt_); }
  RestoreInsert(const RestoreInsert&) = delete;
  RestoreInsert& operator=(const RestoreInsert&) = delete;

  void text(int index, std::string_view value) {
    check(
        sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8));
  }
  // The field's value, or `fallback` when it has none.
  void text(int index, const std::optional<std::string>& value, std::string_view fallback) {
    text(index, value ? std::string_view(*value) : fallback);
  }
  void text_or_null(int index, const std::optional<std::string>& value) {
    if (value) {
      text(index, *value);
    } else {
      null(index);
    }
  }
  void integer(int index, int64_t value) { check(sqlite3_bind_int64(stmt_, index, value)); }
  void null(int index) { check(sqlite3_bind_null(stmt_, index)); }
  void real_or_null(int index, const std::optional<double>& value) {
    if (value) {
      check(sqlite3_bind_double(stmt_, index, *value));
    } else {
      null(index);
    }
  }
  void integer_or_null(int index, const std::optional<int64_t>& value) {
    if (value) {
      integer(index, *value);
    } else {
      null(index);
    }
  }

  // Runs the bound insert; answers the number of rows it changed.
  int64_t run() {
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
      std::string text = conn_.last_error();
      sqlite3_reset(stmt_);
      throw DbError(text);
    }
    const int64_t changed = sqlite3_changes64(conn_.handle());
    sqlite3_reset(stmt_);
    return changed;
  }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) throw DbError(conn_.last_error());
  }

  Connection& conn_;
  sqlite3_stmt* stmt_ = nullptr;
};

class RestoreCacheSize {
 public:
  explicit RestoreCacheSize(Connection& conn) : conn_(conn) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(conn.handle(), "PRAGMA cache_size", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      previous_ = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    if (previous_) set(kRestoreCacheKiB);
  }
  ~RestoreCacheSize() {
    if (previous_) set(*previous_);
  }
  RestoreCacheSize(const RestoreCacheSize&) = delete;
  RestoreCacheSize& operator=(const RestoreCacheSize&) = delete;

 private:
  static constexpr int64_t kRestoreCacheKiB = -8000;  // negative: KiB rather than pages

  void set(int64_t size) {
    const std::string sql = "PRAGMA cache_size = " + std::to_string(size);
    sqlite3_exec(conn_.handle(), sql.c_str(), nullptr, nullptr, nullptr);
  }

  Connection& conn_;
  std::optional<int64_t> previous_;
};

[[noreturn]] void import_failed(std::string_view kind, const DbError& e) {
  throw CommandError("Failed to import " + std::string(kind) + ": " + e.what());
}

// Inserts a collection record by record in list order, releasing each record after its
// insert; `bind` puts one record's values on the statement.
template <class T, class Bind>
int32_t insert_collection(Connection& conn, std::optional<std::vector<T>>& records,
                          std::string_view kind, std::string_view sql, Bind bind) {
  if (!records) return 0;
  int64_t inserted = 0;
  try {
    RestoreInsert insert(conn, sql);
    for (T& record : *records) {
      bind(insert, record);
      inserted += insert.run();
      record = T{};
    }
  } catch (const DbError& e) {
    import_failed(kind, e);
  }
  records.reset();
  return static_cast<int32_t>(inserted);
}

std::string migrate_details(const MigrationResult& r) {
  return "Migrated: " + std::to_string(r.corporations) + " corps, " + std::to_string(r.directors) +
         " dirs, " + std::to_string(r.meetings) + " meetings, " + std::to_string(r.resolutions) +
         " resolutions, " + std::to_string(r.documents) + " docs, " +
         std::to_string(r.shareholdings) + " shareholdings, " + std::to_string(r.officers) +
         " officers, " + std::to_string(r.share_transactions) + " transactions, " +
         std::to_string(r.compliance_items) + " compliance, " + std::to_string(r.recurring_events) +
         " events";
}

constexpr const char* kEmptyTables =
    "DELETE FROM document_versions;\n"
    "DELETE FROM share_transactions;\n"
    "DELETE FROM shareholdings;\n"
    "DELETE FROM officers;\n"
    "DELETE FROM compliance_items;\n"
    "DELETE FROM documents;\n"
    "DELETE FROM resolutions;\n"
    "DELETE FROM meetings;\n"
    "DELETE FROM directors;\n"
    "DELETE FROM corporations;\n"
    "DELETE FROM recurring_events;\n"
    "DELETE FROM audit_logs;\n";

constexpr const char* kInsertVersion =
    "INSERT INTO document_versions (id, document_id, version, content, hash, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

}  // namespace

MigrationResult replace_from_localstorage(Connection& conn, LocalStorageExport data) {
  data.validate();
  MigrationResult expected;
  expected.corporations = collection_len("corporations", data.corporations);
  expected.directors = collection_len("directors", data.directors);
  expected.meetings = collection_len("meetings", data.meetings);
  expected.resolutions = collection_len("resolutions", data.resolutions);
  expected.documents = collection_len("documents", data.documents);
  expected.document_versions = collection_len("documentVersions", data.document_versions);
  expected.shareholdings = collection_len("shareholdings", data.shareholdings);
  expected.officers = collection_len("officers", data.officers);
  expected.share_transactions = collection_len("shareTransactions", data.share_transactions);
  expected.compliance_items = collection_len("complianceItems", data.compliance_items);
  expected.recurring_events = collection_len("recurringEvents", data.recurring_events);
  expected.audit_logs = collection_len("auditLogs", data.audit_logs);
  const bool make_versions = !data.document_versions.has_value();
  if (make_versions) expected.document_versions = expected.documents;

  const std::string now = now_rfc3339();

  // The restore writes every page once: a page cache as large as the tables would only hold
  // tens of megabytes more while the backup is still in memory. Written pages go on to the
  // journal instead; the connection's own size is back when the restore ends.
  const RestoreCacheSize small_cache(conn);

  std::optional<Transaction> tx;
  try {
    tx.emplace(conn);
  } catch (const DbError& e) {
    throw CommandError(std::string("Failed to start restore transaction: ") + e.what());
  }
  try {
    conn.execute_batch(kEmptyTables);
  } catch (const DbError& e) {
    throw CommandError(std::string("Failed to prepare database for restore: ") + e.what());
  }

  MigrationResult imported;
  imported.corporations = insert_collection(
      conn, data.corporations, "corporation",
      "INSERT INTO corporations (id, name, registration_number, incorporation_date, "
      "jurisdiction, logo, email, phone, website, fiscal_year_end, registered_address, "
      "mailing_address, tax_info, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)",
      [&](RestoreInsert& s, const LegacyCorporation& c) {
        s.text(1, c.id);
        s.text(2, c.name);
        s.text(3, c.registration_number, "");
        s.text(4, c.incorporation_date, "");
        s.text(5, c.jurisdiction, "");
        s.text_or_null(6, c.logo);
        s.text_or_null(7, c.email);
        s.text_or_null(8, c.phone);
        s.text_or_null(9, c.website);
        s.text_or_null(10, c.fiscal_year_end);
        s.text_or_null(11, c.registered_address);
        s.text_or_null(12, c.mailing_address);
        s.text_or_null(13, c.tax_info);
        s.text(14, c.created_at, now);
        s.text(15, c.updated_at, now);
      });
  imported.directors = insert_collection(
      conn, data.directors, "director",
      "INSERT INTO directors (id, corporation_id, name, position, email, phone, "
      "appointment_date, resignation_date, shareholding_percentage, status, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
      [&](RestoreInsert& s, const LegacyDirector& d) {
        s.text(1, d.id);
        s.text(2, *d.corporation_id);
        s.text(3, d.name);
        s.text(4, d.position, "");
        // Unlike officers, a director without e-mail or phone keeps an empty text.
        s.text(5, d.email, "");
        s.text(6, d.phone, "");
        s.text(7, d.appointment_date, "");
        s.text_or_null(8, d.resignation_date);
        s.real_or_null(9, d.shareholding_percentage);
        s.text(10, d.status, "Active");
        s.text(11, d.created_at, now);
      });
  imported.meetings = insert_collection(
      conn, data.meetings, "meeting",
      "INSERT INTO meetings (id, corporation_id, date, attendees, summary, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      [&](RestoreInsert& s, const LegacyMeeting& m) {
        s.text(1, m.id);
        s.text(2, *m.corporation_id);
        s.text(3, m.date);
        s.text(4, m.attendees, "");
        s.text(5, m.summary, "");
        s.text(6, m.created_at, now);
      });
  imported.resolutions = insert_collection(
      conn, data.resolutions, "resolution",
      "INSERT INTO resolutions (id, corporation_id, date, title, description, status, "
      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
      [&](RestoreInsert& s, const LegacyResolution& r) {
        s.text(1, r.id);
        s.text(2, *r.corporation_id);
        s.text(3, r.date);
        s.text(4, r.title);
        s.text(5, r.description, "");
        s.text(6, r.status, "Pending");
        s.text(7, r.created_at, now);
        s.text(8, r.updated_at, now);
      });

  // Documents, each followed by its one made version when the backup carries none.
  if (data.documents) {
    std::optional<RestoreInsert> version_insert;
    int64_t documents = 0;
    int64_t versions = 0;
    try {
      RestoreInsert insert(
          conn,
          "INSERT INTO documents (id, corporation_id, name, content, category, template_type, "
          "version, hash, file_data, file_type, file_name, file_size, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
      for (LegacyDocument& d : *data.documents) {
        const std::string_view content = d.content ? std::string_view(*d.content) : "";
        const int32_t version = d.version.value_or(1);
        if (!d.hash) d.hash = document_hash(content, d.file_data);
        const std::string_view created_at = d.created_at ? std::string_view(*d.created_at) : now;
        insert.text(1, d.id);
        insert.text(2, *d.corporation_id);
        insert.text(3, d.name);
        insert.text(4, content);
        insert.text(5, d.category, "general");
        insert.text(6, d.template_type, "");
        insert.integer(7, version);
        insert.text(8, *d.hash);
        insert.text_or_null(9, d.file_data);
        insert.text_or_null(10, d.file_type);
        insert.text_or_null(11, d.file_name);
        insert.integer_or_null(12, d.file_size);
        insert.text(13, created_at);
        insert.text(14, d.updated_at, now);
        documents += insert.run();
        if (make_versions) {
          const std::string id = new_uuid_v4();
          try {
            if (!version_insert) version_insert.emplace(conn, kInsertVersion);
            version_insert->text(1, id);
            version_insert->text(2, d.id);
            version_insert->integer(3, version);
            version_insert->text(4, content);
            version_insert->text(5, *d.hash);
            version_insert->text(6, created_at);
            versions += version_insert->run();
          } catch (const DbError& e) {
            import_failed("document version", e);
          }
        }
        d = LegacyDocument{};
      }
    } catch (const DbError& e) {
      import_failed("document", e);
    }
    data.documents.reset();
    imported.documents = static_cast<int32_t>(documents);
    if (make_versions) imported.document_versions = static_cast<int32_t>(versions);
  }
  if (!make_versions) {
    imported.document_versions =
        insert_collection(conn, data.document_versions, "document version", kInsertVersion,
                          [&](RestoreInsert& s, const LegacyDocumentVersion& v) {
                            s.text(1, v.id);
                            s.text(2, v.document_id);
                            s.integer(3, v.version);
                            s.text(4, v.content);
                            s.text(5, v.hash);
                            s.text(6, v.created_at);
                          });
  }

  imported.shareholdings = insert_collection(
      conn, data.shareholdings, "shareholding",
      "INSERT INTO shareholdings (id, corporation_id, shareholder_name, shares, share_type, "
      "share_class, certificate_number, issue_date, consideration, transferred_from, "
      "dividend_rights, voting_rights, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
      [&](RestoreInsert& s, const LegacyShareholding& h) {
        s.text(1, h.id);
        s.text(2, *h.corporation_id);
        s.text(3, h.shareholder_name);
        s.integer(4, h.shares.value_or(0));
        s.text(5, h.share_type, "Common");
        s.text_or_null(6, h.share_class);
        s.text_or_null(7, h.certificate_number);
        s.text_or_null(8, h.issue_date);
        s.text_or_null(9, h.consideration);
        s.text_or_null(10, h.transferred_from);
        s.integer(11, h.dividend_rights.value_or(true) ? 1 : 0);
        s.integer(12, h.voting_rights.value_or(true) ? 1 : 0);
        s.text(13, h.created_at, now);
      });
  imported.officers = insert_collection(
      conn, data.officers, "officer",
      "INSERT INTO officers (id, corporation_id, name, title, email, phone, appointment_date, "
      "resignation_date, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
      [&](RestoreInsert& s, const LegacyOfficer& o) {
        s.text(1, o.id);
        s.text(2, *o.corporation_id);
        s.text(3, o.name);
        s.text(4, o.title);
        s.text_or_null(5, o.email);
        s.text_or_null(6, o.phone);
        s.text(7, o.appointment_date, "");
        s.text_or_null(8, o.resignation_date);
        s.text(9, o.created_at, now);
      });
  imported.share_transactions = insert_collection(
      conn, data.share_transactions, "share transaction",
      "INSERT INTO share_transactions (id, corporation_id, transaction_type, transaction_date, "
      "shareholder_name, from_shareholder, shares, share_type, share_class, certificate_number, "
      "consideration, notes, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
      [&](RestoreInsert& s, const LegacyShareTransaction& t) {
        s.text(1, t.id);
        s.text(2, *t.corporation_id);
        s.text(3, t.transaction_type);
        s.text(4, t.transaction_date);
        s.text(5, t.shareholder_name);
        s.text_or_null(6, t.from_shareholder);
        s.integer(7, t.shares);
        s.text(8, t.share_type, "Common");
        s.text_or_null(9, t.share_class);
        s.text_or_null(10, t.certificate_number);
        s.text_or_null(11, t.consideration);
        s.text_or_null(12, t.notes);
        s.text(13, t.created_at, now);
      });
  imported.compliance_items = insert_collection(
      conn, data.compliance_items, "compliance item",
      "INSERT INTO compliance_items (id, corporation_id, requirement, status, due_date, notes, "
      "is_recurring, recurrence_type, recurrence_source_id, recurrence_anchor_day, created_at, "
      "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
      [&](RestoreInsert& s, const LegacyComplianceItem& c) {
        s.text(1, c.id);
        s.text(2, *c.corporation_id);
        s.text(3, c.requirement);
        s.text(4, c.status, "In Progress");
        s.text(5, c.due_date, "");
        s.text(6, c.notes, "");
        s.integer(7, c.is_recurring.value_or(false) ? 1 : 0);
        s.text(8, c.recurrence_type, "yearly");
        s.text_or_null(9, c.recurrence_source_id);
        s.integer_or_null(10, c.recurrence_anchor_day);
        s.text(11, c.created_at, now);
        s.text(12, c.updated_at, now);
      });
  imported.recurring_events =
      insert_collection(conn, data.recurring_events, "recurring event",
                        "INSERT INTO recurring_events (id, name, month, day, description) "
                        "VALUES (?1, ?2, ?3, ?4, ?5)",
                        [&](RestoreInsert& s, const LegacyRecurringEvent& e) {
                          s.text(1, e.id);
                          s.text(2, e.name);
                          s.integer(3, e.month.value_or(1));
                          s.integer(4, e.day.value_or(1));
                          s.text(5, e.description, "");
                        });
  imported.audit_logs = insert_collection(
      conn, data.audit_logs, "audit log",
      "INSERT INTO audit_logs (id, corporation_id, timestamp, action, entity, details, hash) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      [&](RestoreInsert& s, const LegacyAuditLog& a) {
        s.text(1, a.id);
        s.text_or_null(2, a.corporation_id);
        s.text(3, a.timestamp);
        s.text(4, a.action);
        s.text(5, a.entity);
        s.text(6, a.details);
        s.text(7, a.hash);
      });

  if (!(imported == expected)) {
    throw CommandError("Restore incomplete: expected " + debug_text(expected) + ", imported " +
                       debug_text(imported));
  }
  try {
    execute(conn, "INSERT OR REPLACE INTO settings (key, value_json) VALUES (?1, ?2)",
            "migrated_from_localstorage", "true");
  } catch (const DbError& e) {
    throw CommandError(std::string("Failed to record restore status: ") + e.what());
  }
  create_audit_entry_for_corp(conn, std::nullopt, "MIGRATE", "System", migrate_details(imported));
  try {
    tx->commit();
  } catch (const DbError& e) {
    throw CommandError(std::string("Failed to commit restore transaction: ") + e.what());
  }
  return imported;
}

Result<MigrationResult> import_from_localstorage(Database& db, LocalStorageExport data) {
  return guarded([&] {
    auto conn = db.conn();
    return replace_from_localstorage(*conn, std::move(data));
  });
}

Result<bool> check_migration_status(Database& db) {
  return guarded([&] {
    auto conn = db.conn();
    return query_optional<bool>(
               *conn, "SELECT value_json FROM settings WHERE key = 'migrated_from_localstorage'",
               [](const Statement&) { return true; })
        .has_value();
  });
}

}  // namespace quillstack
