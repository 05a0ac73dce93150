#pragma once
// Backup and restore: the backup document with its own record types (independent of the live
// record families, whose key orders differ in places), the export of the twelve record
// tables, and the all-or-nothing restore.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "commands/audit.h"
#include "commands/documents.h"
#include "db/database.h"
#include "json/reader.h"
#include "json/value.h"
#include "util/result.h"

namespace quillstack {

struct BackupMetadata {
  uint32_t format_version = 0;
  std::string exported_at;
  bool includes_files = false;
};

struct LegacyCorporation {
  std::string id;
  std::string name;
  std::optional<std::string> registration_number;
  std::optional<std::string> incorporation_date;
  std::optional<std::string> jurisdiction;
  std::optional<std::string> logo;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> website;
  std::optional<std::string> fiscal_year_end;
  std::optional<std::string> registered_address;
  std::optional<std::string> mailing_address;
  std::optional<std::string> tax_info;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
};

struct LegacyDirector {
  std::string id;
  std::optional<std::string> corporation_id;
  std::string name;
  std::optional<std::string> position;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> appointment_date;
  std::optional<std::string> resignation_date;
  std::optional<double> shareholding_percentage;
  std::optional<std::string> status;
  std::optional<std::string> created_at;
};

struct LegacyMeeting {
  std::string id;
  std::optional<std::string> corporation_id;
  std::string date;
  std::optional<std::string> attendees;
  std::optional<std::string> summary;
  std::optional<std::string> created_at;
};

struct LegacyResolution {
  std::string id;
  std::optional<std::string> corporation_id;
  std::string date;
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> status;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
};

// File fields come directly after the hash here, unlike the live document record.
struct LegacyDocument {
  std::string id;
  std::optional<std::string> corporation_id;
  std::string name;
  std::optional<std::string> content;
  std::optional<std::string> category;
  std::optional<std::string> template_type;
  std::optional<int32_t> version;
  std::optional<std::string> hash;
  std::optional<std::string> file_data;
  std::optional<std::string> file_type;
  std::optional<std::string> file_name;
  std::optional<int64_t> file_size;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
};

// Backup versions and audit entries have the live records' fields and key order.
using LegacyDocumentVersion = DocumentVersion;

// The two rights flags follow transferredFrom here, unlike the live holding record.
struct LegacyShareholding {
  std::string id;
  std::optional<std::string> corporation_id;
  std::string shareholder_name;
  std::optional<int32_t> shares;
  std::optional<std::string> share_type;
  std::optional<std::string> share_class;
  std::optional<std::string> certificate_number;
  std::optional<std::string> issue_date;
  std::optional<std::string> consideration;
  std::optional<std::string> transferred_from;
  std::optional<bool> dividend_rights;
  std::optional<bool> voting_rights;
  std::optional<std::string> created_at;
};

struct LegacyOfficer {
  std::string id;
  std::optional<std::string> corporation_id;
  std::string name;
  std::string title;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> appointment_date;
  std::optional<std::string> resignation_date;
  std::optional<std::string> created_at;
};

struct LegacyShareTransaction {
  std::string id;
  std::optional<std::string> corporation_id;
  std::string transaction_type;
  std::string transaction_date;
  std::string shareholder_name;
  std::optional<std::string> from_shareholder;
  int32_t shares = 0;
  std::optional<std::string> share_type;
  std::optional<std::string> share_class;
  std::optional<std::string> certificate_number;
  std::optional<std::string> consideration;
  std::optional<std::string> notes;
  std::optional<std::string> created_at;
};

struct LegacyComplianceItem {
  std::string id;
  std::optional<std::string> corporation_id;
  std::string requirement;
  std::optional<std::string> status;
  std::optional<std::string> due_date;
  std::optional<std::string> notes;
  std::optional<bool> is_recurring;
  std::optional<std::string> recurrence_type;
  std::optional<std::string> recurrence_source_id;
  std::optional<int32_t> recurrence_anchor_day;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
};

struct LegacyRecurringEvent {
  std::string id;
  std::string name;
  std::optional<int32_t> month;
  std::optional<int32_t> day;
  std::optional<std::string> description;
};

using LegacyAuditLog = AuditLog;

// The backup document. A collection without a value differs from an empty one: the restore
// requires corporations, and makes one version per document when versions have no value.
struct LocalStorageExport {
  std::optional<BackupMetadata> backup_metadata;
  std::optional<std::vector<LegacyCorporation>> corporations;
  std::optional<std::vector<LegacyDirector>> directors;
  std::optional<std::vector<LegacyMeeting>> meetings;
  std::optional<std::vector<LegacyResolution>> resolutions;
  std::optional<std::vector<LegacyDocument>> documents;
  std::optional<std::vector<LegacyDocumentVersion>> document_versions;
  std::optional<std::vector<LegacyShareholding>> shareholdings;
  std::optional<std::vector<LegacyOfficer>> officers;
  std::optional<std::vector<LegacyShareTransaction>> share_transactions;
  std::optional<std::vector<LegacyComplianceItem>> compliance_items;
  std::optional<std::vector<LegacyRecurringEvent>> recurring_events;
  std::optional<std::vector<LegacyAuditLog>> audit_logs;

  // Identity, linkage, size and attached-file tests; throws CommandError with the first
  // failure. Reads only the document in memory.
  void validate() const;
};

struct MigrationResult {
  int32_t corporations = 0;
  int32_t directors = 0;
  int32_t meetings = 0;
  int32_t resolutions = 0;
  int32_t documents = 0;
  int32_t document_versions = 0;
  int32_t shareholdings = 0;
  int32_t officers = 0;
  int32_t share_transactions = 0;
  int32_t compliance_items = 0;
  int32_t recurring_events = 0;
  int32_t audit_logs = 0;

  bool operator==(const MigrationResult&) const = default;
};

// "MigrationResult { corporations: 2, directors: 5, ... audit_logs: 40 }"
std::string debug_text(const MigrationResult& result);

inline constexpr int32_t MAX_COLLECTION_RECORDS = 100000;

// The number of records of one collection (0 without a value); throws CommandError above
// the record limit.
template <class T>
int32_t collection_len(std::string_view key, const std::optional<std::vector<T>>& collection) {
  if (!collection) return 0;
  if (collection->size() > static_cast<size_t>(MAX_COLLECTION_RECORDS)) {
    throw CommandError("Invalid backup: " + std::string(key) + " exceeds the " +
                       std::to_string(MAX_COLLECTION_RECORDS) + " record limit");
  }
  return static_cast<int32_t>(collection->size());
}

// The twelve record types are read by the descriptions of their tables (migration.cpp).
const RecordSpec<BackupMetadata>& record_spec(std::type_identity<BackupMetadata>);
const RecordSpec<LocalStorageExport>& record_spec(std::type_identity<LocalStorageExport>);

OrderedJson to_json(const BackupMetadata& v);
OrderedJson to_json(const LocalStorageExport& v);
OrderedJson to_json(const MigrationResult& v);

// The `data` argument of a restore call read straight from the call's JSON text, or nullopt
// when the text is anything but a well-formed call of that shape (it is then read the exact
// way, which words the refusal).
std::optional<LocalStorageExport> quick_read_restore_call(std::string_view body);

// Reads the twelve tables under the lock (no transaction); attached files' data only when
// `include_files` is true.
Result<LocalStorageExport> export_backup(Database& db, bool include_files);

// Validates the backup, then replaces every record of the twelve tables in one transaction.
// Any failure leaves the database, the status row and the audit trail as they were.
Result<MigrationResult> import_from_localstorage(Database& db, LocalStorageExport data);

// The restore itself on a held connection; consumes the backup record by record.
MigrationResult replace_from_localstorage(Connection& conn, LocalStorageExport data);

// Whether a restore has ever completed on this database.
Result<bool> check_migration_status(Database& db);

}  // namespace quillstack
