/*
 * Exports twelve record tables into one backup document and restores such a document by replacing
 * their contents. Each table is described by a list of columns, and generic code walks that list
 * to read, write and bind records. A restore first validates the whole document, then empties the
 * tables, inserts the collections, compares the counts and records its own success. These writes
 * share one transaction, so the new data counts only once the final commit succeeds. Inserting
 * uses the document up as it goes, which is why the expected counts are taken beforehand.
 */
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
// The twelve record tables, each described once: every column's key in the backup document,
// the type of its field (which says how it is read from JSON, written, read from its row and
// bound), and what the restore writes for a field without a value. The JSON readers, the
// writers, the export's SELECT and row reading, and the restore's INSERT and binds all come
// from these descriptions.

namespace {

// What the restore writes in a column whose field has no value.
struct WhenAbsent {
  // RestoreTime stands for the one time taken at the start of a restore, so records that lack a
  // time all get the same one.
  enum class Kind { Null, Text, Number, RestoreTime };
  Kind kind = Kind::Null;
  std::string_view text;
  int64_t number = 0;
};

// Has the same value as kPresent below. The two names tell a column that may be NULL from one
// where the default is not meant to be used.
constexpr WhenAbsent kNull{};
// A field the validation requires (a record's corporationId); NULL is never written.
constexpr WhenAbsent kPresent{};
constexpr WhenAbsent kRestoreTime{WhenAbsent::Kind::RestoreTime, {}, 0};
// Keeps a view and no copy, so the text must outlive the static tables, as a literal does.
constexpr WhenAbsent or_text(std::string_view text) { return {WhenAbsent::Kind::Text, text, 0}; }
constexpr WhenAbsent or_number(int64_t number) { return {WhenAbsent::Kind::Number, {}, number}; }

// Lets bind_field decide at compile time whether a field can lack a value, since only an optional
// can be tested and dereferenced.
template <class F>
inline constexpr bool kIsOptional = false;
template <class F>
inline constexpr bool kIsOptional<std::optional<F>> = true;

template <class F>
inline constexpr bool kIsFlag = std::is_same_v<F, std::optional<bool>>;

// A stored value read by the kind of its field; text is never turned into a number nor a
// number into text.
template <class F>
F read_stored(const Statement& row, int index) {
  if constexpr (std::is_same_v<F, std::string>) {
    return row.text(index);
  } else if constexpr (std::is_same_v<F, std::optional<std::string>>) {
    return row.opt_text(index);
  } else if constexpr (std::is_same_v<F, int32_t>) {
    return row.i32(index);
  } else if constexpr (std::is_same_v<F, std::optional<int32_t>>) {
    return row.opt_i32(index);
  } else if constexpr (std::is_same_v<F, std::optional<int64_t>>) {
    return row.opt_i64(index);
  } else if constexpr (std::is_same_v<F, std::optional<double>>) {
    return row.opt_f64(index);
  } else {
    // Flags are stored as integers; anything wider than 32 bits is as wrong as text.
    static_assert(kIsFlag<F>);
    // Any number other than zero reads as true: a stored 2 appears in the backup as true.
    return row.i32(index) != 0;
  }
}

// Values are bound without copying: each record outlives the step that uses it.
template <class F>
void bind_field(Statement& st, int index, const F& value, const WhenAbsent& absent,
                std::string_view now) {
  if constexpr (kIsOptional<F>) {
    // Calls itself once with the bare value, so an optional number holding 5 ends in the last
    // branch below and binds 5. The default is looked at only when there is no value.
    if (value) return bind_field(st, index, *value, absent, now);
    switch (absent.kind) {
      case WhenAbsent::Kind::Null:
        st.bind(index, SqlNull{});
        break;
      case WhenAbsent::Kind::Text:
        st.bind_in_place(index, absent.text);
        break;
      case WhenAbsent::Kind::Number:
        st.bind(index, absent.number);
        break;
      case WhenAbsent::Kind::RestoreTime:
        // Binds a view of the caller's time text, which therefore has to stay alive until the
        // statement has run.
        st.bind_in_place(index, now);
        break;
    }
  } else if constexpr (std::is_same_v<F, std::string>) {
    st.bind_in_place(index, value);
  } else {
    st.bind(index, value);
  }
}

template <class F>
OrderedJson field_json(const F& value) {
  // A stored number can be infinite, but JSON has no spelling for infinity or NaN, so such a value
  // is written as null.
  if constexpr (std::is_same_v<F, std::optional<double>>) {
    return value && std::isfinite(*value) ? OrderedJson(*value) : OrderedJson(nullptr);
  } else {
    return to_json(value);
  }
}

// The table's column of a key: the key in lower case with underscores, fileData file_data.
std::string column_name(std::string_view key) {
  std::string name;
  for (const char c : key) {
    // Each capital starts a new word, so registrationNumber gives registration_number, but a key
    // with two capitals in a row, such as taxID, would give tax_i_d. A new key must be spelled so
    // that this rule yields the real column name.
    if (c >= 'A' && c <= 'Z') {
      name += '_';
      name += static_cast<char>(c - 'A' + 'a');
    } else {
      name += c;
    }
  }
  return name;
}

// Splits the type of a member pointer into the record and the field's type. From
// &LegacyMeeting::date it gets LegacyMeeting and the type of date, so `column` needs no more than
// the member itself.
template <class M>
struct MemberPointer;
template <class R, class F>
struct MemberPointer<F R::*> {
  using Record = R;
  using Field = F;
};

// One column of one table, with the field's type hidden behind three function pointers. That lets
// columns of different field types stand in one vector. The pointers can be plain ones because the
// member is a template argument, so the lambdas in `column` capture nothing.
template <class T>
struct BackupColumn {
  FieldSpec<T> field;  // the key and its JSON reader
  WhenAbsent absent;
  bool flag = false;       // read before the other columns of its row
  bool file_data = false;  // read only for a backup with files
  void (*read)(T&, const Statement&, int);
  void (*bind)(Statement&, int, const T&, const WhenAbsent&, std::string_view now);
  OrderedJson (*write)(const T&);

  // Returns a changed copy, so it can be chained inside a table's column list. It replaces the
  // reading from a row only; binding and JSON stay as the field's type gives them.
  BackupColumn read_by(void (*reader)(T&, const Statement&, int)) const {
    BackupColumn out = *this;
    out.read = reader;
    return out;
  }
  // Only sets the mark; BackupTable::read_row does the skipping. The column stays in the SELECT
  // and INSERT, so positions do not shift.
  BackupColumn only_with_files() const {
    BackupColumn out = *this;
    out.file_data = true;
    return out;
  }
  // The index is the statement's parameter number, not the column's place in its own table. The
  // restore relies on this when it binds a document's columns into an insert for
  // document_versions.
  void bind_to(Statement& st, int index, const T& record, std::string_view now) const {
    bind(st, index, record, absent, now);
  }
};

// Builds the description of one column from a member and its key. The default kPresent suits a
// field that always holds a value, or an optional one that validation or the restore guarantees
// before binding.
template <auto Member>
auto column(std::string_view key, WhenAbsent absent = kPresent) {
  using Record = typename MemberPointer<decltype(Member)>::Record;
  using Field = typename MemberPointer<decltype(Member)>::Field;
  // The values follow the declaration order of BackupColumn's members, since it is filled as an
  // aggregate. The `false` is file_data, which only_with_files sets where it is needed.
  return BackupColumn<Record>{
      field(key, Member),
      absent,
      kIsFlag<Field>,
      false,
      [](Record& r, const Statement& row, int index) {
        r.*Member = read_stored<Field>(row, index);
      },
      [](Statement& st, int index, const Record& r, const WhenAbsent& a, std::string_view now) {
        bind_field(st, index, r.*Member, a, now);
      },
      [](const Record& r) { return field_json(r.*Member); }};
}

// The description of one table. A column's position in `columns` decides its place in the SELECT,
// its parameter number in the INSERT and its place among the fields of the JSON reader, so moving
// an entry moves it in all of them together.
template <class T>
struct BackupTable {
  std::string_view kind;  // the record's words in the restore's failure texts
  std::vector<BackupColumn<T>> columns;
  RecordSpec<T> spec;
  std::string select;
  std::string insert;

  // `spec` takes its count from the member `columns`, because the parameter has been moved from by
  // then. This works because `columns` is declared before `spec`, and members are initialised in
  // declaration order.
  BackupTable(std::string_view record, std::string_view table, std::string_view order_by,
              std::string_view record_kind, std::vector<BackupColumn<T>> table_columns)
      : kind(record_kind), columns(std::move(table_columns)), spec{record, columns.size(), {}} {
    std::string names;
    std::string places;
    for (size_t i = 0; i < columns.size(); ++i) {
      spec.fields.push_back(columns[i].field);
      // For the meetings table the loop ends with "id, corporation_id, date, attendees, summary,
      // created_at" and "?1, ?2, ?3, ?4, ?5, ?6".
      names += (i ? ", " : "") + column_name(columns[i].field.key);
      places += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    // Table and column names cannot be bound as parameters, so they are joined into the text. The
    // order makes two exports of the same data list their records alike.
    select =
        "SELECT " + names + " FROM " + std::string(table) + " ORDER BY " + std::string(order_by);
    insert = "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + places + ")";
  }

  // The columns by position, flags first: of several bad values in a row, theirs is the one
  // reported. Without files the file data is selected but never read, so no stored value of
  // it can fail a text-only backup.
  T read_row(const Statement& row, bool include_files) const {
    T out{};
    for (const bool flags : {true, false}) {
      // The index is the position in the SELECT during both passes, so a column skipped in one
      // pass does not shift the others.
      for (size_t i = 0; i < columns.size(); ++i) {
        const BackupColumn<T>& c = columns[i];
        if (c.flag == flags && (include_files || !c.file_data)) {
          c.read(out, row, static_cast<int>(i));
        }
      }
    }
    return out;
  }

  void bind(Statement& st, const T& record, std::string_view now) const {
    for (size_t i = 0; i < columns.size(); ++i) {
      // SQLite numbers parameters from 1 but result columns from 0, hence i + 1 here and plain i
      // in read_row. Binding every column each time also replaces whatever the previous record
      // left in the statement.
      columns[i].bind_to(st, static_cast<int>(i + 1), record, now);
    }
  }

  // Every key, in field order, null for no value.
  OrderedJson write(const T& record) const {
    OrderedJson j = OrderedJson::object();
    for (const BackupColumn<T>& c : columns) j[std::string(c.field.key)] = c.write(record);
    return j;
  }

  // Answers nullptr for an unknown key. The pointer leads into `columns`, so it stays valid as
  // long as the table, which for the tables below is the rest of the program.
  const BackupColumn<T>* find(std::string_view key) const {
    for (const BackupColumn<T>& c : columns) {
      if (c.field.key == key) return &c;
    }
    return nullptr;
  }
};

// The tag argument only selects the record type. The table is built on the first call and shared
// afterwards. A corporation without a registration number, incorporation date or jurisdiction gets
// empty texts, while missing contact details stay NULL.
const BackupTable<LegacyCorporation>& table_of(std::type_identity<LegacyCorporation>) {
  using T = LegacyCorporation;
  static const BackupTable<T> table{
      "LegacyCorporation",
      "corporations",
      "id",
      "corporation",
      {column<&T::id>("id"), column<&T::name>("name"),
       column<&T::registration_number>("registrationNumber", or_text("")),
       column<&T::incorporation_date>("incorporationDate", or_text("")),
       column<&T::jurisdiction>("jurisdiction", or_text("")), column<&T::logo>("logo", kNull),
       column<&T::email>("email", kNull), column<&T::phone>("phone", kNull),
       column<&T::website>("website", kNull), column<&T::fiscal_year_end>("fiscalYearEnd", kNull),
       column<&T::registered_address>("registeredAddress", kNull),
       column<&T::mailing_address>("mailingAddress", kNull), column<&T::tax_info>("taxInfo", kNull),
       column<&T::created_at>("createdAt", kRestoreTime),
       column<&T::updated_at>("updatedAt", kRestoreTime)}};
  return table;
}

// A director without a status comes back as Active. A missing shareholding percentage stays NULL
// instead of becoming 0, so an unknown share is not turned into none.
const BackupTable<LegacyDirector>& table_of(std::type_identity<LegacyDirector>) {
  using T = LegacyDirector;
  static const BackupTable<T> table{
      "LegacyDirector",
      "directors",
      "id",
      "director",
      {column<&T::id>("id"), column<&T::corporation_id>("corporationId"), column<&T::name>("name"),
       column<&T::position>("position", or_text("")),
       // Unlike officers, a director without e-mail or phone keeps an empty text.
       column<&T::email>("email", or_text("")), column<&T::phone>("phone", or_text("")),
       column<&T::appointment_date>("appointmentDate", or_text("")),
       column<&T::resignation_date>("resignationDate", kNull),
       column<&T::shareholding_percentage>("shareholdingPercentage", kNull),
       column<&T::status>("status", or_text("Active")),
       column<&T::created_at>("createdAt", kRestoreTime)}};
  return table;
}

const BackupTable<LegacyMeeting>& table_of(std::type_identity<LegacyMeeting>) {
  using T = LegacyMeeting;
  static const BackupTable<T> table{
      "LegacyMeeting",
      "meetings",
      "id",
      "meeting",
      {column<&T::id>("id"), column<&T::corporation_id>("corporationId"), column<&T::date>("date"),
       column<&T::attendees>("attendees", or_text("")), column<&T::summary>("summary", or_text("")),
       column<&T::created_at>("createdAt", kRestoreTime)}};
  return table;
}

// A resolution without a status is restored as Pending; without its two times it gets the time of
// the restore in both.
const BackupTable<LegacyResolution>& table_of(std::type_identity<LegacyResolution>) {
  using T = LegacyResolution;
  static const BackupTable<T> table{
      "LegacyResolution",
      "resolutions",
      "id",
      "resolution",
      {column<&T::id>("id"), column<&T::corporation_id>("corporationId"), column<&T::date>("date"),
       column<&T::title>("title"), column<&T::description>("description", or_text("")),
       column<&T::status>("status", or_text("Pending")),
       column<&T::created_at>("createdAt", kRestoreTime),
       column<&T::updated_at>("updatedAt", kRestoreTime)}};
  return table;
}

// File fields come directly after the hash here, unlike the live document record. The
// restore puts the document hash in place of a missing one before the record is bound.
const BackupTable<LegacyDocument>& table_of(std::type_identity<LegacyDocument>) {
  using T = LegacyDocument;
  static const BackupTable<T> table{
      "LegacyDocument",
      "documents",
      "id",
      "document",
      {column<&T::id>("id"), column<&T::corporation_id>("corporationId"), column<&T::name>("name"),
       column<&T::content>("content", or_text("")),
       column<&T::category>("category", or_text("general")),
       column<&T::template_type>("templateType", or_text("")),
       column<&T::version>("version", or_number(1)), column<&T::hash>("hash"),
       column<&T::file_data>("fileData", kNull).only_with_files(),
       column<&T::file_type>("fileType", kNull), column<&T::file_name>("fileName", kNull),
       column<&T::file_size>("fileSize", kNull), column<&T::created_at>("createdAt", kRestoreTime),
       column<&T::updated_at>("updatedAt", kRestoreTime)}};
  return table;
}

// Read as the document's own version list reads its rows.
const BackupTable<LegacyDocumentVersion>& table_of(std::type_identity<LegacyDocumentVersion>) {
  using T = LegacyDocumentVersion;
  // Sorting by document and then version keeps a document's history together in the export, with
  // the id settling ties. No column here has a default, so a version must bring its own values.
  static const BackupTable<T> table{
      "LegacyDocumentVersion",
      "document_versions",
      "document_id, version, id",
      "document version",
      {column<&T::id>("id"), column<&T::document_id>("documentId"), column<&T::version>("version"),
       column<&T::content>("content"), column<&T::hash>("hash"),
       column<&T::created_at>("createdAt")}};
  return table;
}

// The two rights flags follow transferredFrom here, unlike the live holding record.
const BackupTable<LegacyShareholding>& table_of(std::type_identity<LegacyShareholding>) {
  using T = LegacyShareholding;
  // A missing share count becomes 0, and a holding that lacks the two rights flags is restored
  // with both rights set to 1.
  static const BackupTable<T> table{
      "LegacyShareholding",
      "shareholdings",
      "id",
      "shareholding",
      {column<&T::id>("id"), column<&T::corporation_id>("corporationId"),
       column<&T::shareholder_name>("shareholderName"), column<&T::shares>("shares", or_number(0)),
       column<&T::share_type>("shareType", or_text("Common")),
       column<&T::share_class>("shareClass", kNull),
       column<&T::certificate_number>("certificateNumber", kNull),
       column<&T::issue_date>("issueDate", kNull),
       column<&T::consideration>("consideration", kNull),
       column<&T::transferred_from>("transferredFrom", kNull),
       column<&T::dividend_rights>("dividendRights", or_number(1)),
       column<&T::voting_rights>("votingRights", or_number(1)),
       column<&T::created_at>("createdAt", kRestoreTime)}};
  return table;
}

const BackupTable<LegacyOfficer>& table_of(std::type_identity<LegacyOfficer>) {
  using T = LegacyOfficer;
  static const BackupTable<T> table{
      "LegacyOfficer",
      "officers",
      "id",
      "officer",
      {column<&T::id>("id"), column<&T::corporation_id>("corporationId"), column<&T::name>("name"),
       column<&T::title>("title"), column<&T::email>("email", kNull),
       column<&T::phone>("phone", kNull),
       column<&T::appointment_date>("appointmentDate", or_text("")),
       column<&T::resignation_date>("resignationDate", kNull),
       column<&T::created_at>("createdAt", kRestoreTime)}};
  return table;
}

const BackupTable<LegacyShareTransaction>& table_of(std::type_identity<LegacyShareTransaction>) {
  using T = LegacyShareTransaction;
  // A transaction's share count has no default, unlike that of a shareholding above, where a
  // missing count is written as 0.
  static const BackupTable<T> table{
      "LegacyShareTransaction",
      "share_transactions",
      "id",
      "share transaction",
      {column<&T::id>("id"), column<&T::corporation_id>("corporationId"),
       column<&T::transaction_type>("transactionType"),
       column<&T::transaction_date>("transactionDate"),
       column<&T::shareholder_name>("shareholderName"),
       column<&T::from_shareholder>("fromShareholder", kNull), column<&T::shares>("shares"),
       column<&T::share_type>("shareType", or_text("Common")),
       column<&T::share_class>("shareClass", kNull),
       column<&T::certificate_number>("certificateNumber", kNull),
       column<&T::consideration>("consideration", kNull), column<&T::notes>("notes", kNull),
       column<&T::created_at>("createdAt", kRestoreTime)}};
  return table;
}

const BackupTable<LegacyComplianceItem>& table_of(std::type_identity<LegacyComplianceItem>) {
  using T = LegacyComplianceItem;
  // An item without a recurrence flag is restored as not recurring, yet its recurrence type is
  // still filled with "yearly" when absent.
  static const BackupTable<T> table{
      "LegacyComplianceItem",
      "compliance_items",
      "id",
      "compliance item",
      {column<&T::id>("id"), column<&T::corporation_id>("corporationId"),
       column<&T::requirement>("requirement"), column<&T::status>("status", or_text("In Progress")),
       column<&T::due_date>("dueDate", or_text("")), column<&T::notes>("notes", or_text("")),
       column<&T::is_recurring>("isRecurring", or_number(0)),
       column<&T::recurrence_type>("recurrenceType", or_text("yearly")),
       column<&T::recurrence_source_id>("recurrenceSourceId", kNull),
       column<&T::recurrence_anchor_day>("recurrenceAnchorDay", kNull),
       column<&T::created_at>("createdAt", kRestoreTime),
       column<&T::updated_at>("updatedAt", kRestoreTime)}};
  return table;
}

const BackupTable<LegacyRecurringEvent>& table_of(std::type_identity<LegacyRecurringEvent>) {
  using T = LegacyRecurringEvent;
  // Recurring events carry no corporation, so validation does no linkage check on them. A missing
  // month and day both become 1, which gives 1 January.
  static const BackupTable<T> table{
      "LegacyRecurringEvent",
      "recurring_events",
      "id",
      "recurring event",
      {column<&T::id>("id"), column<&T::name>("name"), column<&T::month>("month", or_number(1)),
       column<&T::day>("day", or_number(1)), column<&T::description>("description", or_text(""))}};
  return table;
}

// Audit entries are written back unchanged; a stored time reads as the audit list reads it.
const BackupTable<LegacyAuditLog>& table_of(std::type_identity<LegacyAuditLog>) {
  using T = LegacyAuditLog;
  // The corporation may be NULL here, as it is in the entry the restore itself adds. Sorting by
  // time and then id keeps entries with equal times in a fixed order.
  static const BackupTable<T> table{
      "LegacyAuditLog",
      "audit_logs",
      "timestamp, id",
      "audit log",
      {column<&T::id>("id"), column<&T::corporation_id>("corporationId", kNull),
       column<&T::timestamp>("timestamp").read_by([](T& e, const Statement& row, int index) {
         e.timestamp = parse_timestamp_ref(row, index);
       }),
       column<&T::action>("action"), column<&T::entity>("entity"), column<&T::details>("details"),
       column<&T::hash>("hash")}};
  return table;
}

// Lets generic code name a record type alone and reach the matching overload above. A record type
// without such an overload fails to compile.
template <class T>
const BackupTable<T>& table_of() {
  return table_of(std::type_identity<T>{});
}

template <class T>
OrderedJson records_json(const std::optional<std::vector<T>>& records) {
  // An absent collection becomes null and an empty one []. The difference counts on restore:
  // absent document versions are made from the documents, whereas an empty list is taken to mean
  // there are none.
  if (!records) return nullptr;
  OrderedJson out = OrderedJson::array();
  for (const T& record : *records) out.push_back(table_of<T>().write(record));
  return out;
}

}  // namespace

// Reading: every position of the array form must be present, optional ones as null.

template <class T>
requires requires { table_of(std::type_identity<T>{}); }
// The constraint limits this template to the record types that have a table, so the metadata and
// the whole export keep their own readers below.
const RecordSpec<T>& record_spec(std::type_identity<T>) { return table_of<T>().spec; }

const RecordSpec<BackupMetadata>& record_spec(std::type_identity<BackupMetadata>) {
  using T = BackupMetadata;
  static const RecordSpec<T> spec{
      "BackupMetadata",
      3,
      {field("formatVersion", &T::format_version), field("exportedAt", &T::exported_at),
       field("includesFiles", &T::includes_files)}};
  return spec;
}

const RecordSpec<LocalStorageExport>& record_spec(std::type_identity<LocalStorageExport>) {
  using T = LocalStorageExport;
  // The count is the metadata plus twelve collections. A new collection must also be added by hand
  // to kQuickMembers, the JSON writer, the export, the validation if it refers to other records,
  // kEmptyTables, and the counts and inserts of the restore.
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

// Each instance is an ordinary function with the same signature, so members of different types can
// share the lookup table below. The caller's scratch value is handed on instead of making a new
// one for every member.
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
  // One bit per entry of kQuickMembers, which limits that table to 32 entries.
  uint32_t seen = 0;
  s.members([&](const std::string& key) {
    size_t i = 0;
    while (i < std::size(kQuickMembers) && kQuickMembers[i].first != key) ++i;
    // An unknown member is passed over, not refused.
    if (i == std::size(kQuickMembers)) return s.skip_value(1);
    // `documents` has index 5, so its first appearance sets bit 1 << 5 = 32. A second one finds
    // the bit set and gives up the quick reading rather than choose between the two.
    if (seen & (1u << i)) JsonScanner::decline();
    seen |= 1u << i;
    kQuickMembers[i].second(s, data, scratch);
  });
  return data;
}

}  // namespace

// Reads the `data` member of a restore call straight from the text. An empty answer covers several
// cases without telling them apart: no `data`, `data` given twice, text left after the object, or
// content the scanner declines. Exceptions other than QuickReadDeclined pass through to the
// caller.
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
    // Text after the closing brace voids the result, even when `data` itself was read in full.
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

OrderedJson to_json(const LocalStorageExport& v) {
  OrderedJson j;
  j["backupMetadata"] = to_json(v.backup_metadata);
  j["corporations"] = records_json(v.corporations);
  j["directors"] = records_json(v.directors);
  j["meetings"] = records_json(v.meetings);
  j["resolutions"] = records_json(v.resolutions);
  j["documents"] = records_json(v.documents);
  j["documentVersions"] = records_json(v.document_versions);
  j["shareholdings"] = records_json(v.shareholdings);
  j["officers"] = records_json(v.officers);
  j["shareTransactions"] = records_json(v.share_transactions);
  j["complianceItems"] = records_json(v.compliance_items);
  j["recurringEvents"] = records_json(v.recurring_events);
  j["auditLogs"] = records_json(v.audit_logs);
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

// Gives the text for a restore whose counts disagree. One corporation and two directors begin as
// "MigrationResult { corporations: 1, directors: 2, ". Zero counts are printed as well, so
// expected and imported can be compared place by place.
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

// Assigns a list even when the table is empty, so an export carries [] and not null. A database
// without document versions therefore restores without any being made up.
template <class T>
void export_table(Connection& conn, std::optional<std::vector<T>>& records, bool include_files) {
  const BackupTable<T>& table = table_of<T>();
  records = query_all<T>(conn, table.select,
                         [&](const Statement& row) { return table.read_row(row, include_files); });
}

}  // namespace

// `include_files` changes only the documents' fileData, which comes out as null when it is false;
// type, name and size of the file are still exported. A stored value that cannot be read fails the
// whole export, so no partial backup is returned.
Result<LocalStorageExport> export_backup(Database& db, bool include_files) {
  return guarded([&] {
    auto conn = db.conn();
    LocalStorageExport out;
    export_table(*conn, out.corporations, include_files);
    export_table(*conn, out.directors, include_files);
    export_table(*conn, out.meetings, include_files);
    export_table(*conn, out.resolutions, include_files);
    export_table(*conn, out.documents, include_files);
    export_table(*conn, out.document_versions, include_files);
    export_table(*conn, out.shareholdings, include_files);
    export_table(*conn, out.officers, include_files);
    export_table(*conn, out.share_transactions, include_files);
    export_table(*conn, out.compliance_items, include_files);
    export_table(*conn, out.recurring_events, include_files);
    export_table(*conn, out.audit_logs, include_files);
    // The time is taken after the last table has been read. Validation and restore do not look at
    // this metadata; they go by the collections alone.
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

// Checks that each record names a corporation from the same backup and stops at the first one that
// does not. An absent collection passes. The label and record id go into the failure text, so that
// the record can be found in the backup.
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

// Throws at the first problem and changes nothing, so it can run before the restore touches the
// database. The order matters: corporation ids are gathered before the records that refer to them,
// and document ids before the versions.
void LocalStorageExport::validate() const {
  // An empty list is accepted, but then any record that must name a corporation fails as referring
  // to an unknown one.
  if (!corporations) throw CommandError("Invalid backup: missing corporations collection");

  // The set holds views of the ids inside the records, not copies, so the collections must stay
  // unchanged while it is in use.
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
      // A blank id is caught first and never enters the set. For others, insert reports false when
      // the id was already there.
      if (is_blank(d.id) || !document_ids.insert(d.id).second) {
        throw CommandError("Invalid backup: document id " + d.id + " is empty or duplicated");
      }
      // The limit is 2^24 = 16,777,216 bytes for each field separately, and a field of exactly
      // that size passes. For file data it is the encoded text that is measured, not the decoded
      // file.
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
      // When the backup has no documents collection the set is empty, so any version at all is
      // refused here.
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

// Holds the page cache small for as long as the object lives and puts the old size back
// afterwards, on failure as well as success. If the old size cannot be read, the cache is left
// alone, because there would be nothing to return to.
class RestoreCacheSize {
 public:
  explicit RestoreCacheSize(Connection& conn) : conn_(conn) {
    try {
      previous_ = query_one<int64_t>(conn, "PRAGMA cache_size",
                                     [](const Statement& row) { return row.i64(0); });
    } catch (const DbError&) {
      return;
    }
    set(kRestoreCacheKiB);
  }
  // Runs during stack unwinding too. A DbError escaping from a destructor would end the program,
  // so it matters that `set` swallows it.
  ~RestoreCacheSize() {
    if (previous_) set(*previous_);
  }
  RestoreCacheSize(const RestoreCacheSize&) = delete;
  RestoreCacheSize& operator=(const RestoreCacheSize&) = delete;

 private:
  static constexpr int64_t kRestoreCacheKiB = -8000;  // negative: KiB rather than pages

  // A cache size is only a matter of speed: a refusal leaves the restore as it is.
  void set(int64_t size) {
    try {
      conn_.execute_batch("PRAGMA cache_size = " + std::to_string(size));
    } catch (const DbError&) {
    }
  }

  Connection& conn_;
  std::optional<int64_t> previous_;
};

// Gives the table's own words for a record, as in "Failed to import share transaction: " followed
// by the database's message. It never returns, so code after a call can count on success.
[[noreturn]] void import_failed(std::string_view kind, const DbError& e) {
  throw CommandError("Failed to import " + std::string(kind) + ": " + e.what());
}

// The default for both hooks of insert_collection: it accepts any record and does nothing.
struct NoStep {
  template <class T>
  void operator()(const T&) const {}
};

// Inserts a collection record by record in list order with one statement, releasing each
// record after its insert; `complete` runs on a record before it is bound, `follow` after
// its insert.
template <class T, class Complete = NoStep, class Follow = NoStep>
int32_t insert_collection(Connection& conn, std::optional<std::vector<T>>& records,
                          std::string_view now, Complete complete = {}, Follow follow = {}) {
  // Nothing to insert; the table stays empty, since the restore cleared it beforehand.
  if (!records) return 0;
  const BackupTable<T>& table = table_of<T>();
  int64_t inserted = 0;
  try {
    Statement insert(conn, table.insert);
    for (T& record : *records) {
      // The order of these steps matters. `complete` may fill fields that are about to be bound,
      // and `follow` may insert rows that refer to this record's row, so it needs the row written
      // and the record still filled.
      complete(record);
      table.bind(insert, record, now);
      // Adds up what the statement reports rather than counting rounds, so the comparison at the
      // end of the restore can notice a row that was not written.
      inserted += insert.execute();
      insert.reset();
      follow(record);
      // Frees the record's texts at once, so memory falls while the database grows. The statement
      // still has views of them, but the next round binds every parameter again before it runs.
      record = T{};
    }
  } catch (const DbError& e) {
    import_failed(table.kind, e);
  }
  records.reset();
  return static_cast<int32_t>(inserted);
}

// The short summary for the audit entry. Document versions and audit logs are left out of it,
// though both are part of the counts compared before the commit.
std::string migrate_details(const MigrationResult& r) {
  return "Migrated: " + std::to_string(r.corporations) + " corps, " + std::to_string(r.directors) +
         " dirs, " + std::to_string(r.meetings) + " meetings, " + std::to_string(r.resolutions) +
         " resolutions, " + std::to_string(r.documents) + " docs, " +
         std::to_string(r.shareholdings) + " shareholdings, " + std::to_string(r.officers) +
         " officers, " + std::to_string(r.share_transactions) + " transactions, " +
         std::to_string(r.compliance_items) + " compliance, " + std::to_string(r.recurring_events) +
         " events";
}

// Rows that refer to others go first: versions before documents, and everything tied to a
// corporation before corporations. The settings table is not emptied. The audit log is, so the
// entries from the backup take its place.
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

}  // namespace

// Takes the backup by value because inserting empties it record by record; a caller that still
// needs it must pass a copy. Apart from the cache size, it changes nothing until validation and
// counting have passed.
MigrationResult replace_from_localstorage(Connection& conn, LocalStorageExport data) {
  data.validate();
  // The lengths must be taken now, because each collection is cleared once it has been inserted.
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
  // Here absent and empty part ways: three documents without a versions collection should yield
  // three made versions, while an empty collection should yield none.
  const bool make_versions = !data.document_versions.has_value();
  if (make_versions) expected.document_versions = expected.documents;

  // One time serves every record without its own. It is bound as a view, so this string has to
  // outlive all the inserts.
  const std::string now = now_rfc3339();

  // The restore writes every page once: a page cache as large as the tables would only hold
  // tens of megabytes more while the backup is still in memory. Written pages go on to the
  // journal instead; the connection's own size is back when the restore ends.
  const RestoreCacheSize small_cache(conn);

  // Optional so that starting can fail inside its own try while the transaction lives on to the
  // end. It is declared after the cache guard and so destroyed before it: an unfinished
  // transaction is over before the cache size is put back.
  std::optional<Transaction> tx;
  try {
    tx.emplace(conn);
  } catch (const DbError& e) {
    throw CommandError(std::string("Failed to start restore transaction: ") + e.what());
  }
  try {
    // Emptying happens inside the transaction, so the old records are not lost for good unless the
    // commit below succeeds.
    conn.execute_batch(kEmptyTables);
  } catch (const DbError& e) {
    throw CommandError(std::string("Failed to prepare database for restore: ") + e.what());
  }

  MigrationResult imported;
  // Parents go in before the rows that refer to them, the reverse of the emptying order:
  // corporations first, and documents before their versions.
  imported.corporations = insert_collection(conn, data.corporations, now);
  imported.directors = insert_collection(conn, data.directors, now);
  imported.meetings = insert_collection(conn, data.meetings, now);
  imported.resolutions = insert_collection(conn, data.resolutions, now);

  // Each document without a hash gets the document hash. When the backup carries no versions,
  // each document is followed by one made version, which takes the values just written to
  // the document's columns of the same keys, defaults included.
  const BackupTable<LegacyDocumentVersion>& versions = table_of<LegacyDocumentVersion>();
  std::vector<const BackupColumn<LegacyDocument>*> carried;
  // Starts at 2 because the version's id and document id are bound separately. The rest, version,
  // content, hash and createdAt, are looked up by key among the document's columns. A new version
  // column whose key no document column has would put a null pointer here.
  for (size_t i = 2; i < versions.columns.size(); ++i) {
    carried.push_back(table_of<LegacyDocument>().find(versions.columns[i].field.key));
  }
  // Prepared at the first document that needs a version and reused for the others, so a backup
  // that brings its own versions never prepares it.
  std::optional<Statement> made_version;
  int64_t made_versions = 0;
  imported.documents = insert_collection(
      conn, data.documents, now,
      [](LegacyDocument& d) {
        // The hash column has no default, so a missing hash must be filled before the bind.
        // Missing content is hashed as an empty text, the same value the content column gets. A
        // hash that came with the backup is kept.
        if (!d.hash) d.hash = document_hash(d.content ? *d.content : "", d.file_data);
      },
      [&](const LegacyDocument& d) {
        if (!make_versions) return;
        const std::string id = new_uuid_v4();
        try {
          if (!made_version) made_version.emplace(conn, versions.insert);
          // The new id ends with this call, while the statement lives on with a view of it. That
          // is harmless only because both parameters are bound again before the next execute.
          made_version->bind_in_place(1, id).bind_in_place(2, d.id);
          for (size_t i = 0; i < carried.size(); ++i) {
            // The first two parameters are taken, so carried column 0, the version number, goes to
            // ?3 and column 3, createdAt, to ?6. A document without version, content or creation
            // time gives its version 1, an empty text and the restore's time.
            carried[i]->bind_to(*made_version, static_cast<int>(i + 3), d, now);
          }
          made_versions += made_version->execute();
          made_version->reset();
        } catch (const DbError& e) {
          // Caught here so the message speaks of a document version; insert_collection around it
          // would name a document.
          import_failed(versions.kind, e);
        }
      });
  imported.document_versions = make_versions ? static_cast<int32_t>(made_versions)
                                             : insert_collection(conn, data.document_versions, now);
  imported.shareholdings = insert_collection(conn, data.shareholdings, now);
  imported.officers = insert_collection(conn, data.officers, now);
  imported.share_transactions = insert_collection(conn, data.share_transactions, now);
  imported.compliance_items = insert_collection(conn, data.compliance_items, now);
  imported.recurring_events = insert_collection(conn, data.recurring_events, now);
  imported.audit_logs = insert_collection(conn, data.audit_logs, now);

  // Compared before the commit, so a mismatch abandons the transaction instead of leaving a
  // partial restore. Made versions take part as well, since the expected count was set to the
  // number of documents.
  if (!(imported == expected)) {
    throw CommandError("Restore incomplete: expected " + debug_text(expected) + ", imported " +
                       debug_text(imported));
  }
  try {
    // Part of the same transaction, so check_migration_status does not report a restore that
    // failed. REPLACE lets a later restore write the same key again.
    execute(conn, "INSERT OR REPLACE INTO settings (key, value_json) VALUES (?1, ?2)",
            "migrated_from_localstorage", "true");
  } catch (const DbError& e) {
    throw CommandError(std::string("Failed to record restore status: ") + e.what());
  }
  // Comes after the audit log has been emptied, refilled and counted. Written earlier, the entry
  // would be deleted with the old ones or upset the comparison.
  create_audit_entry_for_corp(conn, std::nullopt, "MIGRATE", "System", migrate_details(imported));
  try {
    tx->commit();
  } catch (const DbError& e) {
    throw CommandError(std::string("Failed to commit restore transaction: ") + e.what());
  }
  return imported;
}

// Runs the restore on a connection from the database, with validation inside `guarded` as well, so
// a bad backup comes back as an error result. The document is moved on, which avoids holding a
// second copy of a possibly large backup.
Result<MigrationResult> import_from_localstorage(Database& db, LocalStorageExport data) {
  return guarded([&] {
    auto conn = db.conn();
    return replace_from_localstorage(*conn, std::move(data));
  });
}

// The presence of the row is the answer. Its stored value is not read, so the row reader returns
// true whatever it holds, and no row gives false.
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
