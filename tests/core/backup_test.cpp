// Backup export and the all-or-nothing restore, at the command boundary.

#include <chrono>
#include <limits>
#include <random>
#include <set>
#include <variant>

#include "commands/migration.h"
#include "test_support.h"
#include "util/clock.h"
#include "util/crypto.h"

namespace quillstack::testing {
namespace {

// Adds what the backup tests share: a snapshot to compare before and after a refused restore, the
// wrapping of a backup as the command's argument, and the return to the real clock after each
// test, since the clock source is one global for the whole process.
class BackupTest : public CommandTest {
 protected:
  // A null function leaves the stored source empty, so `now_utc` goes back to the system clock.
  // Without this a time fixed by one test would still hold in the next.
  void TearDown() override { set_clock_for_tests(nullptr); }

  // Two results are compared for equality to show that a refused or failed restore changed
  // nothing; the tests never look inside the text.
  std::string db_snapshot() {
    auto conn = db_->conn();
    return snapshot(*conn);
  }

  // `data` goes in as raw JSON, neither quoted nor escaped, so the wrong shapes in the refusal
  // cases reach the command's reader as they are written. The caller must pass text that is JSON
  // in itself.
  std::string restore_args(const std::string& data) { return "{\"data\":" + data + "}"; }
};

// A second database, for restoring into an empty one.
struct OtherDatabase {
  // Declared before `db` because members are built in this order and destroyed in reverse: `db`
  // needs the path to open, and it is gone before `dir` is.
  TempDir dir;
  std::unique_ptr<Database> db = Database::open(dir.path() / "data");
  // Borrows the raw pointer, so it has to come after `db` here and is of use only as long as `db`
  // lives.
  CommandContext context{db.get(), {}};

  // Goes through `route_command` with the second database's context, so a test speaks to both
  // databases with the same command names and argument texts.
  Answer call(std::string_view command, std::string_view args) {
    return route_command(context, Invocation{command, args, false});
  }
};

// Restored rows must be readable by the record families' own list commands.
void expect_lists_readable(const CommandContext& context, std::vector<std::string> corporations) {
  // Looks at the status alone, not at the rows: a stored value that a list command cannot read
  // makes it answer with a failure, and the message then shows the command, its arguments and the
  // text. `EXPECT` lets the remaining commands run after one has failed.
  auto run = [&](std::string_view command, const std::string& args) {
    const Answer a = route_command(context, Invocation{command, args, false});
    EXPECT_EQ(a.status, Answer::Status::Ok) << command << " " << args << " -> " << a.text;
  };
  run("list_corporations", "{}");
  run("list_recurring_events", "{}");
  for (const auto& id : corporations) {
    // The id is pasted in without escaping, so callers must pass ids that need none, such as "c1".
    const std::string args = R"({"corporationId":")" + id + "\"}";
    for (const char* command :
         {"list_directors", "list_officers", "list_meetings", "list_resolutions", "list_documents",
          "list_shareholdings", "list_share_transactions", "list_compliance_items",
          "list_audit_logs"}) {
      run(command, args);
    }
  }
}

// The backup without its export time, and the audit entries without the restore's own one.
OrderedJson comparable(OrderedJson backup, int* migrate_entries = nullptr) {
  // `backup` is the function's own copy, so the caller's object keeps its export time and its
  // entries. The export time has to go because two exports of equal data still differ in it.
  backup["backupMetadata"].erase("exportedAt");
  OrderedJson kept = OrderedJson::array();
  int migrate = 0;
  // Entries are filtered into a new array in their old order, since the order is part of the later
  // comparison. Only an entry with both the action MIGRATE and the entity System is counted and
  // left out; one with just the action stays in and would show as a difference.
  for (auto& entry : backup["auditLogs"]) {
    if (entry["action"] == "MIGRATE" && entry["entity"] == "System") {
      ++migrate;
    } else {
      kept.push_back(entry);
    }
  }
  backup["auditLogs"] = kept;
  // Callers that only compare pass no pointer. Those that pass one learn whether a restore left
  // exactly one entry of its own, which the returned backup can no longer tell.
  if (migrate_entries) *migrate_entries = migrate;
  return backup;
}

// Walks the exported object in its stored order, so `keys` checks the order as well as the names.
// An empty table must still appear as an empty array, neither null nor left out.
TEST_F(BackupTest, EmptyDatabaseExportsHeaderAndTwelveEmptyCollections) {
  const OrderedJson backup = ok("export_backup", R"({"includeFiles":false})");
  std::vector<std::string> keys;
  for (const auto& [key, value] : backup.items()) {
    keys.push_back(key);
    if (key != "backupMetadata") {
      EXPECT_EQ(value, OrderedJson::array()) << key;
    }
  }
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "backupMetadata", "corporations", "directors", "meetings", "resolutions",
                      "documents", "documentVersions", "shareholdings", "officers",
                      "shareTransactions", "complianceItems", "recurringEvents", "auditLogs"}));
  EXPECT_EQ(backup["backupMetadata"]["formatVersion"], 2);
  EXPECT_EQ(backup["backupMetadata"]["includesFiles"], false);
  // The time itself changes from run to run, so only its UTC ending is compared.
  EXPECT_TRUE(backup["backupMetadata"]["exportedAt"].get<std::string>().ends_with("+00:00"));
  // `includeFiles` has no default: leaving it out is an argument error that names both the key and
  // the command.
  EXPECT_EQ(fails("export_backup", "{}"),
            "invalid args `includeFiles` for command `export_backup`: command export_backup "
            "missing required key includeFiles");
}

// Compares whole records as dumped text, because key order is part of what is tested and
// `OrderedJson` keeps the order in which the keys were parsed. Comparing single fields would let a
// moved key pass.
TEST_F(BackupTest, ExportWritesBackupRecordsInTheirOwnKeyOrder) {
  {
    // The handle lives only in this block, so the test holds no connection while the command runs.
    auto conn = db_->conn();
    seed(*conn);
  }
  const std::string text = call("export_backup", R"({"includeFiles":true})").text;
  const OrderedJson backup = OrderedJson::parse(text);

  // File keys straight after the hash; times last.
  EXPECT_EQ(
      backup["documents"][1].dump(),
      R"({"id":"doc2","corporationId":"c2","name":"Scan","content":"Scan",)"
      R"("category":"scans","templateType":"Uploaded File","version":1,"hash":")" +
          sha256_hex(std::string("Scan") + kPngData) + R"(","fileData":")" + kPngData +
          R"(","fileType":"image/png","fileName":"scan.png","fileSize":8,)"
          R"("createdAt":"2024-04-01T00:00:00+00:00","updatedAt":"2024-04-01T00:00:00+00:00"})");
  // The rights flags after transferredFrom.
  EXPECT_EQ(
      backup["shareholdings"][0].dump(),
      R"({"id":"s1","corporationId":"c1","shareholderName":"Ann","shares":100,)"
      R"("shareType":"Preferred","shareClass":"A","certificateNumber":"PS-1",)"
      R"("issueDate":"2020-01-02","consideration":"$100","transferredFrom":null,)"
      R"("dividendRights":false,"votingRights":true,"createdAt":"2024-01-01T00:00:00+00:00"})");
  // A NULL column must appear as null under its key, not disappear, and the percentage must stay a
  // number: 12.5, not "12.5".
  EXPECT_EQ(
      backup["directors"][0].dump(),
      R"({"id":"d1","corporationId":"c1","name":"Ann","position":"Chair","email":null,)"
      R"("phone":"123","appointmentDate":"2020-01-02","resignationDate":null,)"
      R"("shareholdingPercentage":12.5,"status":"Active","createdAt":"2024-01-01T00:00:00+00:00"})");
  // Versions grouped by document, in version order; integer audit times first, as RFC 3339.
  std::vector<std::string> versions;
  for (const auto& v : backup["documentVersions"]) versions.push_back(v["id"]);
  // The order of the ids is the check here; a sorted copy would hide versions that came out in the
  // wrong order.
  EXPECT_EQ(versions, (std::vector<std::string>{"v1", "v2", "v3"}));
  // The time is 1500 milliseconds after the epoch. Written as `rfc3339_from_millis` does it, that
  // is second 1 and 500000000 ns, so three digits follow the point.
  EXPECT_EQ(
      backup["auditLogs"][0].dump(),
      R"({"id":"a2","corporationId":null,"timestamp":"1970-01-01T00:00:01.500+00:00",)"
      R"("action":"DELETE","entity":"Corporation","details":"Deleted corporation: Old","hash":"h2"})");

  // Without files the data stays behind but the file's description travels.
  sql("UPDATE documents SET file_data = x'00ff' WHERE id = 'doc2'");
  // `file_data` now holds a blob ending in 0xff, which is not valid UTF-8. The export must still
  // succeed, since without files that value is not wanted.
  const OrderedJson text_only = ok("export_backup", R"({"includeFiles":false})");
  EXPECT_TRUE(text_only["documents"][1]["fileData"].is_null());
  EXPECT_EQ(text_only["documents"][1]["fileName"], "scan.png");
  EXPECT_EQ(text_only["documents"][1]["fileSize"], 8);
}

// Each step damages one column and mends the one damaged before it, so that the next failure comes
// from the new damage alone. The number after "index" in the expected texts is the column's place
// in its table counted from 0, in the order the column fixture below lists them: `shares` is
// number 6 of a share transaction, `dividend_rights` number 10 of a shareholding.
TEST_F(BackupTest, ExportFailsOnStoredValuesOfTheWrongKind) {
  {
    auto conn = db_->conn();
    seed(*conn);
  }
  // SQLite stores this as a 64-bit integer without complaint, but it is above the 32-bit maximum
  // of 2147483647, so the export has to refuse it rather than cut it down.
  sql("UPDATE share_transactions SET shares = 3000000000");
  EXPECT_EQ(fails("export_backup", R"({"includeFiles":true})"),
            "Integer 3000000000 out of range at index 6");
  sql("UPDATE share_transactions SET shares = 1; UPDATE shareholdings SET dividend_rights = NULL");
  EXPECT_EQ(fails("export_backup", R"({"includeFiles":true})"),
            "Invalid column type Null at index: 10, name: dividend_rights");
  // The 2 counts as mended: a flag other than 0 or 1 raises no failure in the expectations that
  // follow. The text 'true' in a flag column does, because its storage class is wrong.
  sql("UPDATE shareholdings SET dividend_rights = 2;"
      "UPDATE compliance_items SET is_recurring = 'true' WHERE id = 'ci1'");
  EXPECT_EQ(fails("export_backup", R"({"includeFiles":true})"),
            "Invalid column type Text at index: 6, name: is_recurring");
  // Bytes that are not UTF-8 fail the export rather than being replaced in the backup.
  sql("UPDATE compliance_items SET is_recurring = 1;"
      "UPDATE meetings SET summary = CAST(x'4f4bff' AS TEXT)");
  // The bytes are 4f 4b ff. The first two are ASCII, so the first invalid byte is at offset 2,
  // counted from 0 as `first_invalid_utf8` does.
  EXPECT_EQ(fails("export_backup", R"({"includeFiles":true})"),
            "Conversion error from type Text at index: 4, invalid UTF-8 sequence at byte 2");
}

// Exports a seeded database, restores the result into an empty second one, exports that and
// compares the two backups. A second restore of the same backup then shows that a restore replaces
// what is there and does not add to it.
TEST_F(BackupTest, RoundTripIntoAnEmptyDatabaseKeepsEveryRecordAndDocumentHash) {
  {
    auto conn = db_->conn();
    seed(*conn);
  }
  const OrderedJson first = ok("export_backup", R"({"includeFiles":true})");

  OtherDatabase target;
  // Set before the restore and read again after it: settings are not among the collections of a
  // backup, so a restore must leave this one as it was.
  target.call("set_setting", R"({"key":"lock_settings","value":{"passwordHash":"x"}})");
  EXPECT_EQ(target.call("check_migration_status", "{}").text, "false");
  // The first export is dumped again and passed on as the argument, so the restore reads exactly
  // what the export wrote, with no field added or mended by the test.
  const Answer restored =
      target.call("import_from_localstorage", restore_args(dump_compact(first)));
  ASSERT_EQ(restored.status, Answer::Status::Ok) << restored.text;
  EXPECT_EQ(restored.text,
            R"({"corporations":2,"directors":2,"meetings":1,"resolutions":1,"documents":2,)"
            R"("documentVersions":3,"shareholdings":1,"officers":1,"shareTransactions":1,)"
            R"("complianceItems":2,"recurringEvents":1,"auditLogs":2})");
  EXPECT_EQ(target.call("check_migration_status", "{}").text, "true");
  EXPECT_EQ(target.call("get_setting", R"({"key":"lock_settings"})").text,
            R"({"passwordHash":"x"})");

  const OrderedJson second =
      OrderedJson::parse(target.call("export_backup", R"({"includeFiles":true})").text);
  // A NULL director e-mail and compliance note come back as empty texts: the restore's
  // fixed defaults for fields without a value. Everything else returns unchanged.
  OrderedJson expected = comparable(first);
  // The null is asserted before the expectation is changed. If the seed held a value here one day,
  // overwriting it without this check would accept a restore that had lost the value.
  ASSERT_TRUE(expected["directors"][0]["email"].is_null());
  expected["directors"][0]["email"] = "";
  ASSERT_TRUE(expected["complianceItems"][0]["notes"].is_null());
  expected["complianceItems"][0]["notes"] = "";
  int migrate_entries = 0;
  EXPECT_EQ(comparable(second, &migrate_entries), expected);
  EXPECT_EQ(migrate_entries, 1);
  for (const auto& entry : second["auditLogs"]) {
    // Entries with other actions came from the backup and were compared above.
    if (entry["action"] != "MIGRATE") continue;
    EXPECT_TRUE(entry["corporationId"].is_null());
    // The sentence names ten counts. Document versions and audit entries are missing from it,
    // although the restore's answer above gives numbers for both.
    EXPECT_EQ(entry["details"],
              "Migrated: 2 corps, 2 dirs, 1 meetings, 1 resolutions, 2 docs, 1 shareholdings, "
              "1 officers, 1 transactions, 2 compliance, 1 events");
  }

  // Every restored document still verifies, and the live list commands read every record.
  for (const auto& doc : second["documents"]) {
    EXPECT_EQ(
        target.call("verify_document", R"({"id":")" + doc["id"].get<std::string>() + "\"}").text,
        "true")
        << doc["id"];
  }
  expect_lists_readable(target.context, {"c1", "c2"});

  // Restoring the same backup again replaces the first restore, its MIGRATE entry included.
  ASSERT_EQ(target.call("import_from_localstorage", restore_args(dump_compact(first))).status,
            Answer::Status::Ok);
  // Called for the count alone; the returned backup is dropped. A count of 2 would mean that the
  // second restore had kept the first one's entry.
  comparable(OrderedJson::parse(target.call("export_backup", R"({"includeFiles":true})").text),
             &migrate_entries);
  EXPECT_EQ(migrate_entries, 1);
}

// ---------------------------------------------------------------------------------------------
// Every column through a backup: each stored value comes back in its own column.

// One stored value of the fixture: NULL, an integer, a real number or a text.
using Cell = std::variant<std::nullptr_t, int64_t, double, std::string>;

// One row to insert: a table and its column and value pairs. The order of `cells` sets the order
// of the columns and of the parameters in the INSERT, so it need not be the table's own. The names
// are borrowed pointers, here to string literals, and must outlive the row.
struct FixtureRow {
  const char* table;
  std::vector<std::pair<const char*, Cell>> cells;
};

// A text that no other cell holds, in several scripts, with characters JSON must escape.
std::string distinct_text(std::string_view label) {
  // The label makes the text different; the tail is the same for each. Its characters take one to
  // four bytes in UTF-8, and it ends with quotes, a backslash, a newline, a tab and U+2028, so a
  // step that cuts, re-encodes or escapes wrongly changes the value. Two cells of one row must not
  // share a label.
  return std::string(label) +
         " Ünïcødé Ελληνικά Кириллица العربية עברית हिन्दी 中文 日本語 한국어 😀 \"q\" \\ \n\t\u2028";
}

// The exact ends of the 32-bit range, held as 64-bit values because that is the integer type of
// `Cell`. A backup must carry both ends, while one step further, as in the export test above, is
// refused.
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();

// Two rows of every table (three documents): the first holds a value in every column, the
// second NULL in every column whose NULL the restore keeps, and the smallest integers where
// the first has the largest.
std::vector<FixtureRow> every_column_fixture() {
  // Other rows name these ids in `corporation_id`, so they are shared constants and not labelled
  // texts. They hold characters outside ASCII so that references are tested with such ids too.
  const std::string corp = "会社-α-1";
  const std::string corp2 = "société-β-2";
  auto t = distinct_text;
  // A row follows the rows it names: corporations come before what belongs to them, and doc-1
  // before its version, so the rows can be inserted one by one with foreign keys enforced. The two
  // flags of a shareholding are opposite, 0 and 1 in the first row and 1 and 0 in the second, so
  // swapped flags show. The largest double checks that a number survives being written as JSON and
  // read back.
  return {
      {"corporations",
       {{"id", corp},
        {"name", t("corp name")},
        {"registration_number", t("corp registration")},
        {"incorporation_date", t("corp incorporation")},
        {"jurisdiction", t("corp jurisdiction")},
        {"logo", t("corp logo")},
        {"email", t("corp email")},
        {"phone", t("corp phone")},
        {"website", t("corp website")},
        {"fiscal_year_end", t("corp fiscal year")},
        {"registered_address", t("corp registered address")},
        {"mailing_address", t("corp mailing address")},
        {"tax_info", t("corp tax info")},
        {"created_at", t("corp created")},
        {"updated_at", t("corp updated")}}},
      {"corporations",
       {{"id", corp2},
        {"name", t("corp2 name")},
        {"registration_number", t("corp2 registration")},
        {"incorporation_date", t("corp2 incorporation")},
        {"jurisdiction", t("corp2 jurisdiction")},
        {"logo", nullptr},
        {"email", nullptr},
        {"phone", nullptr},
        {"website", nullptr},
        {"fiscal_year_end", nullptr},
        {"registered_address", nullptr},
        {"mailing_address", nullptr},
        {"tax_info", nullptr},
        {"created_at", t("corp2 created")},
        {"updated_at", t("corp2 updated")}}},
      {"directors",
       {{"id", t("dir id")},
        {"corporation_id", corp},
        {"name", t("dir name")},
        {"position", t("dir position")},
        {"email", t("dir email")},
        {"phone", t("dir phone")},
        {"appointment_date", t("dir appointed")},
        {"resignation_date", t("dir resigned")},
        {"shareholding_percentage", std::numeric_limits<double>::max()},
        {"status", t("dir status")},
        {"created_at", t("dir created")}}},
      {"directors",
       {{"id", t("dir2 id")},
        {"corporation_id", corp2},
        {"name", t("dir2 name")},
        {"position", t("dir2 position")},
        {"email", t("dir2 email")},
        {"phone", t("dir2 phone")},
        {"appointment_date", t("dir2 appointed")},
        {"resignation_date", nullptr},
        {"shareholding_percentage", nullptr},
        {"status", t("dir2 status")},
        {"created_at", t("dir2 created")}}},
      {"meetings",
       {{"id", t("meeting id")},
        {"corporation_id", corp},
        {"date", t("meeting date")},
        {"attendees", t("meeting attendees")},
        {"summary", t("meeting summary")},
        {"created_at", t("meeting created")}}},
      {"resolutions",
       {{"id", t("resolution id")},
        {"corporation_id", corp},
        {"date", t("resolution date")},
        {"title", t("resolution title")},
        {"description", t("resolution description")},
        {"status", t("resolution status")},
        {"created_at", t("resolution created")},
        {"updated_at", t("resolution updated")}}},
      {"documents",
       {{"id", "doc-1"},
        {"corporation_id", corp},
        {"name", t("doc name")},
        {"content", t("doc content")},
        {"category", t("doc category")},
        {"template_type", t("doc template")},
        {"version", kI32Max},
        {"hash", t("doc hash")},
        {"file_data", kPngData},
        {"file_type", "image/png"},
        {"file_name", "議事録 Ωμέγα.png"},
        {"file_size", int64_t{8}},
        {"created_at", t("doc created")},
        {"updated_at", t("doc updated")}}},
      {"documents",
       {{"id", "doc-2"},
        {"corporation_id", corp2},
        {"name", t("doc2 name")},
        {"content", t("doc2 content")},
        {"category", t("doc2 category")},
        {"template_type", t("doc2 template")},
        {"version", kI32Min},
        {"hash", t("doc2 hash")},
        {"file_data", nullptr},
        {"file_type", nullptr},
        {"file_name", nullptr},
        {"file_size", nullptr},
        {"created_at", t("doc2 created")},
        {"updated_at", t("doc2 updated")}}},
      // A file described without its data, at the largest size a restore accepts.
      {"documents",
       {{"id", "doc-3"},
        {"corporation_id", corp},
        {"name", t("doc3 name")},
        {"content", t("doc3 content")},
        {"category", t("doc3 category")},
        {"template_type", t("doc3 template")},
        {"version", int64_t{1}},
        {"hash", t("doc3 hash")},
        {"file_data", nullptr},
        {"file_type", "application/pdf"},
        {"file_name", "Протокол.pdf"},
        {"file_size", int64_t{5242880}},
        {"created_at", t("doc3 created")},
        {"updated_at", t("doc3 updated")}}},
      {"document_versions",
       {{"id", t("version id")},
        {"document_id", "doc-1"},
        {"version", kI32Max},
        {"content", t("version content")},
        {"hash", t("version hash")},
        {"created_at", t("version created")}}},
      {"shareholdings",
       {{"id", t("holding id")},
        {"corporation_id", corp},
        {"shareholder_name", t("holding holder")},
        {"shares", kI32Max},
        {"share_type", t("holding type")},
        {"share_class", t("holding class")},
        {"certificate_number", t("holding certificate")},
        {"issue_date", t("holding issued")},
        {"consideration", t("holding consideration")},
        {"transferred_from", t("holding transferred")},
        {"dividend_rights", int64_t{0}},
        {"voting_rights", int64_t{1}},
        {"created_at", t("holding created")}}},
      {"shareholdings",
       {{"id", t("holding2 id")},
        {"corporation_id", corp2},
        {"shareholder_name", t("holding2 holder")},
        {"shares", kI32Min},
        {"share_type", t("holding2 type")},
        {"share_class", nullptr},
        {"certificate_number", nullptr},
        {"issue_date", nullptr},
        {"consideration", nullptr},
        {"transferred_from", nullptr},
        {"dividend_rights", int64_t{1}},
        {"voting_rights", int64_t{0}},
        {"created_at", t("holding2 created")}}},
      {"officers",
       {{"id", t("officer id")},
        {"corporation_id", corp},
        {"name", t("officer name")},
        {"title", t("officer title")},
        {"email", t("officer email")},
        {"phone", t("officer phone")},
        {"appointment_date", t("officer appointed")},
        {"resignation_date", t("officer resigned")},
        {"created_at", t("officer created")}}},
      {"officers",
       {{"id", t("officer2 id")},
        {"corporation_id", corp2},
        {"name", t("officer2 name")},
        {"title", t("officer2 title")},
        {"email", nullptr},
        {"phone", nullptr},
        {"appointment_date", t("officer2 appointed")},
        {"resignation_date", nullptr},
        {"created_at", t("officer2 created")}}},
      {"share_transactions",
       {{"id", t("transaction id")},
        {"corporation_id", corp},
        {"transaction_type", t("transaction type")},
        {"transaction_date", t("transaction date")},
        {"shareholder_name", t("transaction holder")},
        {"from_shareholder", t("transaction from")},
        {"shares", kI32Max},
        {"share_type", t("transaction share type")},
        {"share_class", t("transaction class")},
        {"certificate_number", t("transaction certificate")},
        {"consideration", t("transaction consideration")},
        {"notes", t("transaction notes")},
        {"created_at", t("transaction created")}}},
      {"share_transactions",
       {{"id", t("transaction2 id")},
        {"corporation_id", corp2},
        {"transaction_type", t("transaction2 type")},
        {"transaction_date", t("transaction2 date")},
        {"shareholder_name", t("transaction2 holder")},
        {"from_shareholder", nullptr},
        {"shares", kI32Min},
        {"share_type", t("transaction2 share type")},
        {"share_class", nullptr},
        {"certificate_number", nullptr},
        {"consideration", nullptr},
        {"notes", nullptr},
        {"created_at", t("transaction2 created")}}},
      {"compliance_items",
       {{"id", t("compliance id")},
        {"corporation_id", corp},
        {"requirement", t("compliance requirement")},
        {"status", t("compliance status")},
        {"due_date", t("compliance due")},
        {"notes", t("compliance notes")},
        {"is_recurring", int64_t{1}},
        {"recurrence_type", t("compliance recurrence")},
        {"recurrence_source_id", t("compliance source")},
        {"recurrence_anchor_day", kI32Max},
        {"created_at", t("compliance created")},
        {"updated_at", t("compliance updated")}}},
      {"compliance_items",
       {{"id", t("compliance2 id")},
        {"corporation_id", corp2},
        {"requirement", t("compliance2 requirement")},
        {"status", t("compliance2 status")},
        {"due_date", t("compliance2 due")},
        {"notes", t("compliance2 notes")},
        {"is_recurring", int64_t{0}},
        {"recurrence_type", t("compliance2 recurrence")},
        {"recurrence_source_id", nullptr},
        {"recurrence_anchor_day", nullptr},
        {"created_at", t("compliance2 created")},
        {"updated_at", t("compliance2 updated")}}},
      {"recurring_events",
       {{"id", t("event id")},
        {"name", t("event name")},
        {"month", kI32Max},
        {"day", kI32Min},
        {"description", t("event description")}}},
      {"recurring_events",
       {{"id", t("event2 id")},
        {"name", t("event2 name")},
        {"month", kI32Min},
        {"day", kI32Max},
        {"description", t("event2 description")}}},
      {"audit_logs",
       {{"id", t("audit id")},
        {"corporation_id", corp},
        {"timestamp", t("audit time")},
        {"action", t("audit action")},
        {"entity", t("audit entity")},
        {"details", t("audit details")},
        {"hash", t("audit hash")}}},
      {"audit_logs",
       {{"id", t("audit2 id")},
        {"corporation_id", nullptr},
        {"timestamp", t("audit2 time")},
        {"action", t("audit2 action")},
        {"entity", t("audit2 entity")},
        {"details", t("audit2 details")},
        {"hash", t("audit2 hash")}}},
  };
}

// Builds one INSERT per row out of the row's own cells; two cells named a and b give "a, b" and
// "?, ?". Table and column names are pasted in because SQL cannot bind them, so they must come
// from the fixture's literals. Values are bound, so their quotes and backslashes need no escaping.
void insert_fixture(Connection& conn, const std::vector<FixtureRow>& rows) {
  for (const FixtureRow& row : rows) {
    std::string columns, places;
    for (const auto& [column, cell] : row.cells) {
      columns += std::string(columns.empty() ? "" : ", ") + column;
      places += places.empty() ? "?" : ", ?";
    }
    Statement st(conn, std::string("INSERT INTO ") + row.table + " (" + columns + ") VALUES (" +
                           places + ")");
    // SQLite numbers parameters from 1, whereas the result columns read elsewhere in these tests
    // are numbered from 0.
    int index = 1;
    for (const auto& [column, cell] : row.cells) {
      std::visit(
          [&](const auto& value) {
            // The lambda is compiled once for each type a `Cell` can hold, and the test is made at
            // compile time, so the call in the other branch is never compiled for `nullptr_t`.
            // NULL goes in through its own marker type.
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::nullptr_t>) {
              st.bind(index, SqlNull{});
            } else {
              st.bind(index, value);
            }
          },
          cell);
      ++index;
    }
    st.execute();
  }
}

// Every row of a table as its cells, each named by its column with its storage class and
// bytes, in id order; the restore's own audit entry left out.
std::vector<std::vector<std::string>> named_cells(Connection& conn, const std::string& table) {
  // The names come from the schema and not from the fixture, so a column that the fixture fails to
  // list is compared as well.
  std::vector<std::string> names;
  {
    // `cid` is the column's position in the table, the order in which `SELECT *` returns them.
    // That is what allows name `i` to be paired with result column `i` below.
    Statement st(conn, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    st.bind(1, table);
    while (st.step()) names.push_back(st.text(0));
  }
  std::string sql = "SELECT * FROM " + table;
  if (table == "audit_logs") sql += " WHERE NOT (action = 'MIGRATE' AND entity = 'System')";
  // The order must be fixed: without it, rows inserted in another order could come back in another
  // order and look like a difference.
  Statement st(conn, sql + " ORDER BY id");
  std::vector<std::vector<std::string>> rows;
  while (st.step()) {
    std::vector<std::string>& cells = rows.emplace_back();
    for (size_t i = 0; i < names.size(); ++i) {
      const int index = static_cast<int>(i);
      // A NULL logo becomes "logo=Null:". The storage class keeps the integer 1 apart from the
      // text "1", whose bytes read the same, and keeps a NULL apart from an empty text.
      cells.push_back(names[i] + "=" + storage_class_name(st.column_type(index)) + ":" +
                      st.raw_bytes(index));
    }
  }
  return rows;
}

// Compares the tables of the two databases cell by cell, not a second export with the first. A
// column that neither the export nor the restore carries would be absent from both backups and so
// pass a comparison of exports; here it shows.
TEST_F(BackupTest, EveryColumnComesBackInItsOwnColumn) {
  {
    auto conn = db_->conn();
    insert_fixture(*conn, every_column_fixture());
  }
  const std::string backup = call("export_backup", R"({"includeFiles":true})").text;
  OtherDatabase target;
  const Answer restored = target.call("import_from_localstorage", restore_args(backup));
  ASSERT_EQ(restored.status, Answer::Status::Ok) << restored.text;
  // Three documents come back with one version: when the backup brings a version list, the restore
  // takes it as it is and makes none for the documents that have no version in it.
  EXPECT_EQ(restored.text,
            R"({"corporations":2,"directors":2,"meetings":1,"resolutions":1,"documents":3,)"
            R"("documentVersions":1,"shareholdings":2,"officers":2,"shareTransactions":2,)"
            R"("complianceItems":2,"recurringEvents":2,"auditLogs":2})");

  auto source = db_->conn();
  auto restored_conn = target.db->conn();
  for (const char* table : kTables) {
    // Settings are not in a backup, and the restore records its status there, so the two databases
    // differ in this table.
    if (std::string_view(table) == "settings") continue;
    const auto rows = named_cells(*source, table);
    // Within a row no two values are alike, so a value in a neighbour's column shows.
    for (const auto& cells : rows) {
      std::set<std::string> values;
      for (const std::string& cell : cells) {
        // Cuts the name off and keeps the rest from "=" on, so "logo=Null:" becomes "=Null:".
        // `insert` reports false for a value already seen, which fails the check; NULL alone may
        // repeat. This tests the fixture, without which the comparison below could miss two
        // swapped columns that hold equal values.
        const std::string value = cell.substr(cell.find('='));
        EXPECT_TRUE(value == "=Null:" || values.insert(value).second) << table << " " << cell;
      }
    }
    EXPECT_EQ(named_cells(*restored_conn, table), rows) << table;
  }
}

// The restore accepts a file's type, name and size without its data when the data was left out on
// export. The row must then show NULL data next to the full description, so that a reader can tell
// a file that did not travel from a document that never had one.
TEST_F(BackupTest, TextOnlyBackupRestoresFileDescriptionWithoutData) {
  {
    auto conn = db_->conn();
    seed(*conn);
  }
  const OrderedJson backup = ok("export_backup", R"({"includeFiles":false})");
  OtherDatabase target;
  ASSERT_EQ(target.call("import_from_localstorage", restore_args(dump_compact(backup))).status,
            Answer::Status::Ok);
  auto conn = target.db->conn();
  Statement st(*conn,
               "SELECT file_data IS NULL, file_type, file_name, file_size, hash FROM documents "
               "WHERE id = 'doc2'");
  // Stops the test when the row is missing, since the column reads below need a current row.
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.i64(0), 1);
  EXPECT_EQ(st.text(1), "image/png");
  EXPECT_EQ(st.text(2), "scan.png");
  EXPECT_EQ(st.i64(3), 8);
  // The hash is the one stored before the export, made from the content followed by the file data.
  // It must come back as it was and not be made anew from the content, which is all that
  // travelled.
  EXPECT_EQ(st.text(4), sha256_hex(std::string("Scan") + kPngData));
}

TEST_F(BackupTest, MissingFieldsTakeTheirFixedDefaultsAndVersionsAreMade) {
  // Fixes the clock so that the times the restore fills in are known: 1700000000 seconds after the
  // epoch is 2023-11-14T22:13:20 UTC. `TearDown` removes the source again.
  set_clock_for_tests([] { return SystemTime(std::chrono::seconds(1700000000)); });
  const std::string now = "2023-11-14T22:13:20+00:00";
  // The corporation and the recurring event are given as arrays, the other records as objects: the
  // reader takes both forms and goes by position in an array. A null element there is filled with
  // the default just as an absent key is.
  const Answer a = call("import_from_localstorage", restore_args(R"({
    "corporations":[["c1","Acme",null,null,null,null,null,null,null,null,null,null,null,null,null]],
    "directors":[{"id":"d1","corporationId":"c1","name":"Ann"}],
    "meetings":[{"id":"m1","corporationId":"c1","date":"2024-01-01"}],
    "resolutions":[{"id":"r1","corporationId":"c1","date":"2024-01-01","title":"T"}],
    "documents":[{"id":"doc1","corporationId":"c1","name":"Empty"},
                 {"id":"doc2","corporationId":"c1","name":"File","content":"x","version":3,
                  "fileData":"data:image/png;base64,iVBORw0KGgo=","fileType":"image/png",
                  "fileName":"a.PNG","fileSize":8}],
    "shareholdings":[{"id":"s1","corporationId":"c1","shareholderName":"Ann","dividendRights":false}],
    "officers":[{"id":"o1","corporationId":"c1","name":"Cy","title":""}],
    "shareTransactions":[{"id":"t1","corporationId":"c1","transactionType":"ALLOTMENT",
                          "transactionDate":"2024-01-01","shareholderName":"Ann","shares":-5}],
    "complianceItems":[{"id":"ci1","corporationId":"c1","requirement":"Return"}],
    "recurringEvents":[["e1","Year end",null,null,null]],
    "auditLogs":[{"id":"a1","timestamp":"kept as is","action":"X","entity":"Y","details":"Z","hash":""}]
  })"));
  ASSERT_EQ(a.status, Answer::Status::Ok) << a.text;
  // The backup has no `documentVersions` key, so the restore makes the versions itself and counts
  // them in its answer.
  EXPECT_EQ(OrderedJson::parse(a.text)["documentVersions"], 2);

  {
    auto conn = db_->conn();
    // Renders the first row as text with "|" after each column, so a NULL reads "NULL|" and an
    // empty text just "|". Many defaults differ in this point alone. Only the first row is read,
    // so a query on a table with more rows has to select the one it means.
    auto row = [&](const std::string& query) {
      // The count comes from the query itself, so with `SELECT *` a column added to a table later
      // lengthens the text and fails the comparison instead of going unnoticed.
      const int columns = column_count(*conn, query);
      Statement st(*conn, query);
      EXPECT_TRUE(st.step()) << query;
      std::string out;
      for (int i = 0; i < columns; ++i) {
        out += st.column_type(i) == SQLITE_NULL ? "NULL" : st.raw_bytes(i);
        out += '|';
      }
      return out;
    };
    EXPECT_EQ(row("SELECT * FROM corporations"),
              "c1|Acme||||NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|" + now + "|" + now + "|");
    // A director without e-mail or phone gets empty texts, an officer NULLs.
    EXPECT_EQ(row("SELECT * FROM directors"), "d1|c1|Ann|||||NULL|NULL|Active|" + now + "|");
    // The title was given as an empty text and stays one; the e-mail and phone were absent and
    // become NULL. A given empty value and a missing one are thus kept apart here.
    EXPECT_EQ(row("SELECT * FROM officers"), "o1|c1|Cy||NULL|NULL||NULL|" + now + "|");
    EXPECT_EQ(row("SELECT * FROM meetings"), "m1|c1|2024-01-01|||" + now + "|");
    EXPECT_EQ(row("SELECT * FROM resolutions"),
              "r1|c1|2024-01-01|T||Pending|" + now + "|" + now + "|");
    // `dividendRights` was given as false and `votingRights` was left out. The given false must
    // stay 0, while the missing flag becomes 1; a default applied to false as well would show as
    // "1|1|".
    EXPECT_EQ(row("SELECT shares, share_type, dividend_rights, voting_rights FROM shareholdings"),
              "0|Common|0|1|");
    // The negative number goes in unchanged: the restore does not judge share counts. The missing
    // notes become NULL here but an empty text in the compliance item below.
    EXPECT_EQ(row("SELECT shares, share_type, notes FROM share_transactions"), "-5|Common|NULL|");
    EXPECT_EQ(row("SELECT status, due_date, notes, is_recurring, recurrence_type FROM "
                  "compliance_items"),
              "In Progress|||0|yearly|");
    // The month and the day were null and become 1, the description an empty text.
    EXPECT_EQ(row("SELECT * FROM recurring_events"), "e1|Year end|1|1||");
    // The timestamp is stored as given, although "kept as is" is no time at all: the restore does
    // not parse it. The empty hash is likewise kept and not computed.
    EXPECT_EQ(row("SELECT * FROM audit_logs WHERE id = 'a1'"), "a1|NULL|kept as is|X|Y|Z||");
    EXPECT_EQ(row("SELECT category, template_type, version, hash, content FROM documents WHERE id "
                  "= 'doc1'"),
              "general||1|" + sha256_hex("") + "||");
    // A missing document hash is made from the content followed directly by the file data, in that
    // order and with nothing between them. The document's own version number 3 is kept.
    const std::string file_hash = sha256_hex(std::string("x") + kPngData);
    EXPECT_EQ(row("SELECT version, hash FROM documents WHERE id = 'doc2'"), "3|" + file_hash + "|");
    // One made version per document, carrying what the document was written with.
    EXPECT_EQ(row("SELECT count(*), count(DISTINCT id) FROM document_versions"), "2|2|");
    EXPECT_EQ(row("SELECT version, content, hash, created_at FROM document_versions WHERE "
                  "document_id = 'doc2'"),
              "3|x|" + file_hash + "|" + now + "|");
    // The entry belongs to no corporation, so its `corporation_id` is NULL, and its counts are
    // those of this backup: two documents and one of each other kind it names.
    EXPECT_EQ(row("SELECT corporation_id, details FROM audit_logs WHERE action = 'MIGRATE'"),
              "NULL|Migrated: 1 corps, 1 dirs, 1 meetings, 1 resolutions, 2 docs, 1 shareholdings, "
              "1 officers, 1 transactions, 1 compliance, 1 events|");
  }
  expect_lists_readable(context_, {"c1"});
}

// An empty `corporations` list is a valid backup, while a missing one is refused in the next test.
// Restoring it therefore clears the database, and the seeded rows must be gone from each table of
// a backup, not just from `corporations`.
TEST_F(BackupTest, EmptyCorporationsListEmptiesEveryTable) {
  {
    auto conn = db_->conn();
    seed(*conn);
  }
  EXPECT_EQ(
      call("import_from_localstorage", restore_args(R"({"corporations":[],"documentVersions":[]})"))
          .text,
      R"({"corporations":0,"directors":0,"meetings":0,"resolutions":0,"documents":0,)"
      R"("documentVersions":0,"shareholdings":0,"officers":0,"shareTransactions":0,)"
      R"("complianceItems":0,"recurringEvents":0,"auditLogs":0})");
  for (const char* table : kTables) {
    const std::string name = table;
    if (name == "settings") continue;
    // The audit log holds one row, the entry the restore writes about itself. The answer above
    // still says 0, because it counts the restored entries and not this one.
    EXPECT_EQ(count("SELECT count(*) FROM " + name), name == "audit_logs" ? 1 : 0) << name;
  }
  EXPECT_EQ(count("SELECT count(*) FROM audit_logs WHERE details = 'Migrated: 0 corps, 0 dirs, "
                  "0 meetings, 0 resolutions, 0 docs, 0 shareholdings, 0 officers, 0 "
                  "transactions, 0 compliance, 0 events'"),
            1);
}

// Runs the bad backups one after another against the same seeded database and compares one
// snapshot at the end, so a change left behind by any case shows. The cases go from refusal by
// validation, through refusal by the reader, to refusal by the database, where the failure text
// names an insert.
TEST_F(BackupTest, InvalidBackupsAreRefusedWithTheirTextAndChangeNothing) {
  {
    auto conn = db_->conn();
    seed(*conn);
  }
  // The second id begins with a blank. Ids are compared as written, not trimmed, so a meeting that
  // names "c2" refers to an unknown corporation, whereas the last restore of this test names " c2"
  // and is accepted.
  const std::string corps = R"("corporations":[{"id":"c1","name":"A"},{"id":" c2","name":"B"}])";
  // Failures of the reader carry this prefix and those of the restore do not, so the expected text
  // also shows which of the two refused the backup.
  const std::string boundary = "invalid args `data` for command `import_from_localstorage`: ";
  // `data` is the JSON of one backup and `text` the whole failure sentence. The sentence is
  // compared in full, so a case that fails for another reason than the intended one does not pass.
  struct Case {
    std::string data;
    std::string text;
  };
  // Some values lie one step past a limit: 5242881 is one more than 5 times 1024 times 1024, the
  // size that the column fixture restores, and version 0 is one below the first valid version
  // number. A record that breaks two rules, or a backup with two bad records, shows which check
  // comes first.
  const std::vector<Case> cases = {
      {R"({"directors":[]})", "Invalid backup: missing corporations collection"},
      {R"({"corporations":[{"id":" \t","name":"A"}]})",
       "Invalid backup: corporation id cannot be empty"},
      {R"({"corporations":[{"id":"c1","name":"A"},{"id":"c1","name":"B"}]})",
       "Invalid backup: duplicate corporation id c1"},
      {"{" + corps + R"(,"directors":[{"id":"d1","name":"N"}]})",
       "Invalid backup: director d1 is missing corporationId"},
      {"{" + corps + R"(,"meetings":[{"id":"m1","corporationId":"c2","date":"d"}]})",
       "Invalid backup: meeting m1 references unknown corporation c2"},
      {"{" + corps +
           R"(,"documents":[{"id":"x","corporationId":"c1","name":"N"},{"id":"x","corporationId":"c1","name":"N"}]})",
       "Invalid backup: document id x is empty or duplicated"},
      {"{" + corps + R"(,"documents":[{"id":"   ","corporationId":"c1","name":"N"}]})",
       "Invalid backup: document id     is empty or duplicated"},
      {"{" + corps +
           R"(,"documents":[{"id":"x","corporationId":"c1","name":"N","fileData":"data:image/png;base64,iVBORw0KGgo","fileType":"image/png","fileName":"a.png","fileSize":8}]})",
       "Invalid backup: document x has invalid file data: file data is not valid base64"},
      {"{" + corps +
           R"(,"documents":[{"id":"x","corporationId":"c1","name":"N","fileName":"a.png"}]})",
       "Invalid backup: document x has invalid file data: file data and metadata must be "
       "supplied together"},
      {"{" + corps +
           R"(,"documents":[{"id":"x","corporationId":"c1","name":"N","fileType":"image/png","fileName":"a.png","fileSize":5242881}]})",
       "Invalid backup: document x has invalid file data: file size exceeds the 5 MB limit"},
      {"{" + corps +
           R"(,"documents":[{"id":"x","corporationId":"c1","name":"N"}],"documentVersions":[{"id":"v","documentId":"x","version":1,"content":"","hash":"","createdAt":""},{"id":"v","documentId":"x","version":2,"content":"","hash":"","createdAt":""}]})",
       "Invalid backup: document version id v is empty or duplicated"},
      {"{" + corps +
           R"(,"documentVersions":[{"id":"v","documentId":"x","version":1,"content":"","hash":"","createdAt":""}]})",
       "Invalid backup: document version v references unknown document x"},
      {"{" + corps +
           R"(,"documents":[{"id":"x","corporationId":"c1","name":"N"}],"documentVersions":[{"id":"v","documentId":"x","version":0,"content":"","hash":"","createdAt":""}]})",
       "Invalid backup: document version v has an invalid version number"},
      {"{" + corps +
           R"(,"shareholdings":[{"id":"s1","corporationId":"c1 ","shareholderName":"A"}]})",
       "Invalid backup: shareholding s1 references unknown corporation c1 "},
      {"{" + corps + R"(,"officers":[{"id":"o1","name":"A","title":"T"}]})",
       "Invalid backup: officer o1 is missing corporationId"},
      {"{" + corps +
           R"(,"shareTransactions":[{"id":"t1","corporationId":"c9","transactionType":"A","transactionDate":"d","shareholderName":"A","shares":1}]})",
       "Invalid backup: share transaction t1 references unknown corporation c9"},
      {"{" + corps + R"(,"complianceItems":[{"id":"ci1","requirement":"R"}]})",
       "Invalid backup: compliance item ci1 is missing corporationId"},
      // Reported by step, not by position: the resolution before the document.
      {"{" + corps +
           R"(,"documents":[{"id":"","corporationId":"c1","name":"N"}],"resolutions":[{"id":"r1","date":"d","title":"T"}]})",
       "Invalid backup: resolution r1 is missing corporationId"},
      // Refused by the reader, before the restore runs.
      {R"({"corporations":"c1"})", boundary + "invalid type: string \"c1\", expected a sequence"},
      {R"({"auditLogs":5,"corporations":"c1"})",
       boundary + "invalid type: integer `5`, expected a sequence"},
      {R"({"corporations":[{"id":"c1"}]})", boundary + "missing field `name`"},
      {R"({"corporations":[null]})",
       boundary + "invalid type: null, expected struct LegacyCorporation"},
      {R"({"backupMetadata":{"formatVersion":-1,"exportedAt":"","includesFiles":true}})",
       boundary + "invalid value: integer `-1`, expected u32"},
      {R"({"directors":[{"id":"d","name":"N","shareholdingPercentage":"25"}]})",
       boundary + "invalid type: string \"25\", expected f64"},
      {R"({"shareholdings":[{"id":"s","shareholderName":"N","shares":2.5}]})",
       boundary + "invalid type: floating point `2.5`, expected i32"},
      {R"({"shareTransactions":[{"id":"t","transactionType":"A","transactionDate":"d","shareholderName":"N"}]})",
       boundary + "missing field `shares`"},
      {R"({"complianceItems":[{"id":"c","requirement":"R","isRecurring":1}]})",
       boundary + "invalid type: integer `1`, expected a boolean"},
      {R"({"auditLogs":[{"id":"a","timestamp":1500,"action":"A","entity":"E","details":"D","hash":"H"}]})",
       boundary + "invalid type: integer `1500`, expected a string"},
      {R"({"documentVersions":[["v","x",1,"",""]]})",
       boundary + "invalid length 5, expected struct LegacyDocumentVersion with 6 elements"},
      {R"([null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       boundary + "invalid length 14, expected fewer elements in array"},
      // Refused by the database: ids that validation leaves to it.
      {"{" + corps +
           R"(,"directors":[{"id":"d1","corporationId":"c1","name":"A"},{"id":"d1","corporationId":"c1","name":"B"}]})",
       "Failed to import director: UNIQUE constraint failed: directors.id"},
      {"{" + corps +
           R"(,"complianceItems":[{"id":"a","corporationId":"c1","requirement":"R","recurrenceSourceId":"s"},{"id":"b","corporationId":"c1","requirement":"R","recurrenceSourceId":"s"}]})",
       "Failed to import compliance item: UNIQUE constraint failed: "
       "compliance_items.recurrence_source_id"},
  };
  // Taken once, after the seeding and ahead of the loop; the cases share it, so none of them may
  // succeed.
  const std::string before = db_snapshot();
  for (const Case& c : cases) {
    EXPECT_EQ(fails("import_from_localstorage", restore_args(c.data)), c.text) << c.data;
  }
  EXPECT_EQ(fails("import_from_localstorage", "{}"),
            boundary + "command import_from_localstorage missing required key data");
  EXPECT_EQ(db_snapshot(), before);
  // A refused restore must not record itself as done, not even one that had already reached the
  // database.
  EXPECT_EQ(ok("check_migration_status"), false);

  // A version naming a document that comes later in the list passes.
  EXPECT_EQ(
      call(
          "import_from_localstorage",
          restore_args(
              "{" + corps +
              R"(,"documentVersions":[{"id":"v","documentId":"x","version":1,"content":"","hash":"","createdAt":""}],"documents":[{"id":"x","corporationId":" c2","name":"N"}]})"))
          .status,
      Answer::Status::Ok);
}

// Sizes and counts near the limits, built in memory: megabytes of JSON text would only
// exercise the parser.
TEST_F(BackupTest, OverLimitSizesAndCountsAreRefusedAndChangeNothing) {
  {
    auto conn = db_->conn();
    seed(*conn);
  }
  const std::string before = db_snapshot();
  // The smallest backup these cases need, with one corporation, one document and one version that
  // refer to each other correctly. Each case changes a fresh one, so the change is the only reason
  // for a refusal. The last case shows that this base is accepted.
  auto base = [] {
    LocalStorageExport b;
    // Sets the optional collection to hold one record with default fields; the fields not named
    // here keep those defaults.
    b.corporations.emplace(1);
    (*b.corporations)[0].id = "c1";
    b.documents.emplace(1);
    (*b.documents)[0].id = "x";
    (*b.documents)[0].corporation_id = "c1";
    b.document_versions.emplace(1);
    (*b.document_versions)[0].id = "v";
    (*b.document_versions)[0].document_id = "x";
    (*b.document_versions)[0].version = 1;
    return b;
  };
  // 2 to the power 24 is 16777216 characters, the longest field that the restore accepts, and
  // `over` is one character longer.
  const std::string at_limit(size_t{1} << 24, 'x');
  const std::string over = at_limit + "x";
  // Calls the restore without the command layer and its JSON. A success is turned into a text too,
  // so one kind of comparison serves the refused cases and the accepted one.
  auto refused = [&](LocalStorageExport b) {
    const auto result = import_from_localstorage(*db_, std::move(b));
    return result.ok() ? std::string("accepted") : result.error();
  };

  LocalStorageExport b = base();
  (*b.documents)[0].content = over;
  EXPECT_EQ(refused(std::move(b)), "Invalid backup: document x exceeds the per-field size limit");
  // The last call moved from `b`, whose content is unspecified after that, so each case begins
  // with a new base.
  b = base();
  (*b.documents)[0].file_data = over;
  // The document has file data but no type, name or size, which is a fault of its own in the test
  // above. The size is reported instead, so it must be checked before the file's parts are looked
  // at.
  EXPECT_EQ(refused(std::move(b)), "Invalid backup: document x exceeds the per-field size limit");
  b = base();
  (*b.document_versions)[0].content = over;
  EXPECT_EQ(refused(std::move(b)),
            "Invalid backup: document version v exceeds the content size limit");
  b = base();
  // One record past the limit, the smallest number that is refused.
  b.directors.emplace(MAX_COLLECTION_RECORDS + 1);
  // Without a corporation the first director would be reported as incomplete, and the record limit
  // would never be reached.
  for (auto& d : *b.directors) d.corporation_id = "c1";
  EXPECT_EQ(refused(std::move(b)), "Invalid backup: directors exceeds the 100000 record limit");
  // Validation comes first: a director without a corporation is reported instead.
  b = base();
  b.audit_logs.emplace(MAX_COLLECTION_RECORDS + 1);
  b.directors.emplace(1);
  (*b.directors)[0].id = "d1";
  EXPECT_EQ(refused(std::move(b)), "Invalid backup: director d1 is missing corporationId");
  // One comparison covers the cases above, since each of them was refused. It has to stand before
  // the next call, which is accepted and replaces the data.
  EXPECT_EQ(db_snapshot(), before);

  // Exactly the limit passes, in documents and versions alike.
  b = base();
  (*b.documents)[0].content = at_limit;
  (*b.document_versions)[0].content = at_limit;
  EXPECT_EQ(refused(std::move(b)), "accepted");
  // Shows that the content was stored in full and not cut. SQLite's `length` counts characters for
  // a text, which equal bytes here because the text is ASCII.
  EXPECT_EQ(count("SELECT length(content) FROM document_versions"), int64_t{1} << 24);
}

// A backup with one record in every collection, the last audit entry being "a-last".
std::string full_backup() {
  // There is no `documentVersions` key, so the restore makes one version for document x. The
  // failure cases below rely on this: one expects `document_versions: 1` in the counts, another
  // makes the writing of that version fail. They also rely on there being two audit entries.
  return R"({"corporations":[{"id":"c1","name":"A"}],
    "directors":[{"id":"d1","corporationId":"c1","name":"A"}],
    "meetings":[{"id":"m1","corporationId":"c1","date":"d"}],
    "resolutions":[{"id":"r1","corporationId":"c1","date":"d","title":"T"}],
    "documents":[{"id":"x","corporationId":"c1","name":"N","content":"c"}],
    "shareholdings":[{"id":"s1","corporationId":"c1","shareholderName":"A"}],
    "officers":[{"id":"o1","corporationId":"c1","name":"A","title":"T"}],
    "shareTransactions":[{"id":"t1","corporationId":"c1","transactionType":"A","transactionDate":"d","shareholderName":"A","shares":1}],
    "complianceItems":[{"id":"ci1","corporationId":"c1","requirement":"R"}],
    "recurringEvents":[{"id":"e1","name":"E"}],
    "auditLogs":[{"id":"a0","timestamp":"t","action":"A","entity":"E","details":"D","hash":"H"},
                 {"id":"a-last","timestamp":"t","action":"A","entity":"E","details":"D","hash":"H"}]})";
}

// Forces a failure at a chosen point of a valid restore by means of a trigger, then checks that
// the rows already written by that restore are gone and the old ones are back. The points include
// the last audit entry, the recorded status and the restore's own audit entry, all of them after
// most rows are in.
TEST_F(BackupTest, FailureLateInTheTransactionRollsEverythingBack) {
  {
    auto conn = db_->conn();
    seed(*conn);
  }
  struct Case {
    // What follows `CREATE TRIGGER forced`: the timing, the table, an optional condition and the
    // body.
    std::string trigger;
    std::string text;
  };
  // `RAISE(ABORT)` makes the insert fail with the given text. `RAISE(IGNORE)` skips the row
  // without an error, so only the restore's own count of written rows can notice it; the expected
  // sentence then differs between its two halves in one number, `recurring_events` 1 against 0.
  // The condition on 'a-last' lets the first audit entry in, so that case fails in the middle of a
  // collection.
  const std::vector<Case> cases = {
      {"BEFORE INSERT ON audit_logs WHEN NEW.id = 'a-last' BEGIN SELECT RAISE(ABORT, 'forced "
       "failure'); END",
       "Failed to import audit log: forced failure"},
      {"BEFORE INSERT ON recurring_events BEGIN SELECT RAISE(IGNORE); END",
       "Restore incomplete: expected MigrationResult { corporations: 1, directors: 1, meetings: "
       "1, resolutions: 1, documents: 1, document_versions: 1, shareholdings: 1, officers: 1, "
       "share_transactions: 1, compliance_items: 1, recurring_events: 1, audit_logs: 2 }, "
       "imported MigrationResult { corporations: 1, directors: 1, meetings: 1, resolutions: 1, "
       "documents: 1, document_versions: 1, shareholdings: 1, officers: 1, share_transactions: "
       "1, compliance_items: 1, recurring_events: 0, audit_logs: 2 }"},
      {"BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'forced failure'); END",
       "Failed to record restore status: forced failure"},
      {"BEFORE INSERT ON audit_logs WHEN NEW.action = 'MIGRATE' BEGIN SELECT RAISE(ABORT, "
       "'forced failure'); END",
       "forced failure"},
      {"BEFORE INSERT ON document_versions BEGIN SELECT RAISE(ABORT, 'forced failure'); END",
       "Failed to import document version: forced failure"},
  };
  for (const Case& c : cases) {
    sql("CREATE TRIGGER forced " + c.trigger);
    // Taken after the trigger is created, so that the database has the same schema in both
    // snapshots.
    const std::string before = db_snapshot();
    EXPECT_EQ(fails("import_from_localstorage", restore_args(full_backup())), c.text);
    EXPECT_EQ(db_snapshot(), before) << c.trigger;
    // The next case creates a trigger of the same name, and the restore after the loop must run
    // without one.
    sql("DROP TRIGGER forced");
  }
  EXPECT_EQ(ok("check_migration_status"), false);
  // Without the triggers the same backup goes in, and later failed restores keep the status.
  ASSERT_EQ(call("import_from_localstorage", restore_args(full_backup())).status,
            Answer::Status::Ok);
  // An empty object has no corporations and is refused. Its text was checked in an earlier test;
  // what matters here is that the status of the successful restore stays true.
  fails("import_from_localstorage", restore_args("{}"));
  EXPECT_EQ(ok("check_migration_status"), true);
}

// ---------------------------------------------------------------------------------------------
// Crash safety: a restore killed at any moment leaves the old database or the new one.

LocalStorageExport large_backup(int corporations, int per_collection) {
  // Gives the same backup for the same arguments, with no clock and no random value, because the
  // crash test compares hashes of databases restored from it. Seven collections get
  // `per_collection` records each; resolutions, officers, compliance items and recurring events
  // stay unset. `corporations` must be above 0, as the loop below divides by it.
  LocalStorageExport b;
  b.corporations.emplace(corporations);
  for (int c = 0; c < corporations; ++c) {
    (*b.corporations)[c].id = "corp-" + std::to_string(c);
    (*b.corporations)[c].name = "Corporation";
  }
  b.directors.emplace(per_collection);
  b.meetings.emplace(per_collection);
  b.documents.emplace(per_collection);
  b.document_versions.emplace(per_collection);
  b.shareholdings.emplace(per_collection);
  b.share_transactions.emplace(per_collection);
  b.audit_logs.emplace(per_collection);
  for (int i = 0; i < per_collection; ++i) {
    const std::string n = std::to_string(i);
    // Deals the records out in turn, so each corporation gets its share: with 20 corporations,
    // record 23 belongs to corp-3. The remainder also keeps each reference within the ids made
    // above.
    const std::string corp = "corp-" + std::to_string(i % corporations);
    auto& d = (*b.directors)[i];
    d.id = "dir-" + n;
    d.corporation_id = corp;
    d.name = "Director " + n;
    auto& m = (*b.meetings)[i];
    m.id = "meet-" + n;
    m.corporation_id = corp;
    m.date = "2024-01-01";
    m.summary = "Minutes";
    auto& doc = (*b.documents)[i];
    doc.id = "doc-" + n;
    doc.corporation_id = corp;
    doc.name = "Document " + n;
    // At 2500 records this comes to 500000 characters of content, and the versions repeat it.
    doc.content = std::string(200, 'c');
    // Versions given in full: made ones would carry fresh random ids on every run.
    auto& v = (*b.document_versions)[i];
    v.id = "ver-" + n;
    v.document_id = doc.id;
    v.version = 1;
    // `content` is optional on a document but a plain text on a version, hence the dereference; it
    // was set just above, so there is a value.
    v.content = *doc.content;
    // The content alone is hashed, since these documents carry no file data.
    v.hash = sha256_hex(v.content);
    v.created_at = "2024-01-01T00:00:00+00:00";
    auto& h = (*b.shareholdings)[i];
    h.id = "hold-" + n;
    h.corporation_id = corp;
    h.shareholder_name = "Holder";
    h.shares = i;
    auto& t = (*b.share_transactions)[i];
    t.id = "tx-" + n;
    t.corporation_id = corp;
    t.transaction_type = "ALLOTMENT";
    t.transaction_date = "2024-01-01";
    t.shareholder_name = "Holder";
    t.shares = i;
    auto& a = (*b.audit_logs)[i];
    a.id = "audit-" + n;
    a.timestamp = "2024-01-01T00:00:00+00:00";
    a.action = "CREATE";
    a.entity = "Director";
    a.details = "Created";
    a.hash = "h";
  }
  return b;
}

// Counts by action alone, without looking at the entity, so the data used with it must not contain
// MIGRATE entries of its own; `large_backup` writes CREATE. A `count(*)` query gives exactly one
// row, so one `step` is enough and no empty result can occur.
int64_t migrate_entries(Connection& conn) {
  Statement st(conn, "SELECT count(*) FROM audit_logs WHERE action = 'MIGRATE'");
  st.step();
  return st.i64(0);
}

// SQLite answers with the single row "ok" for a sound database and with descriptions of the damage
// otherwise. Only the first row is read, which is enough to tell the two apart and to show the
// first problem.
std::string integrity(Connection& conn) {
  Statement st(conn, "PRAGMA integrity_check");
  st.step();
  return st.text(0);
}

// First runs one restore undisturbed and keeps its duration and a hash of its result. Then, ten
// times, it seeds a new folder, lets a child run the same restore, kills it at a random moment and
// opens the folder again. The number of MIGRATE entries, 0 or 1, decides whether the database is
// compared with the old state or the new one, so a mixture of both fails whichever way it is
// judged.
TEST(BackupCrash, KilledRestoreLeavesTheOldOrTheNewDatabase) {
  // One restore time for every run, so that all completed restores give the same rows.
  set_clock_for_tests([] { return SystemTime(std::chrono::seconds(1700000000)); });
  // Besides the 20 corporations this makes 7 times 2500, that is 17500 records.
  const LocalStorageExport backup = large_backup(20, 2500);

  // The state a completed restore gives, and how long one takes.
  std::string new_state;
  std::chrono::microseconds restore_time{};
  {
    TempDir dir;
    auto db = Database::open(dir.path() / "data");
    {
      auto conn = db->conn();
      // Seeded just as in each round below, so that the measured restore also has old rows to
      // replace.
      seed(*conn);
    }
    // A steady clock is used because the system clock may be set while the restore runs, and the
    // replaced source of `now_utc` always gives the same moment.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(import_from_localstorage(*db, backup).ok());
    restore_time = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    auto conn = db->conn();
    // The `true` given here has to be given again where a round is compared with this hash; the
    // old state is both taken and compared without it. Keeping a hash instead of the snapshot
    // keeps the message of a failed comparison short.
    new_state = sha256_hex(snapshot(*conn, true));
  }

  // The seed differs from run to run, so the kill moments do too, and repeated runs cover more of
  // the restore than a fixed series would.
  std::mt19937 random(std::random_device{}());
  // From 0 to 1.2 times the measured duration: for 500000 microseconds the range ends at 600000.
  // The part beyond the full duration leaves room for restores that finish first. The
  // multiplication must come before the division, since 6 / 5 alone is 1 in integers.
  std::uniform_int_distribution<int64_t> delay(0, restore_time.count() * 6 / 5);
  // Counted for the closing message only. How the rounds divide depends on timing, so neither
  // number is asserted.
  int old_outcomes = 0;
  int new_outcomes = 0;
  for (int round = 0; round < 10; ++round) {
    TempDir dir;
    std::string old_state;
    {
      // `db` and `conn` end with this block, so the parent has closed its database before the
      // child begins on the same folder.
      auto db = Database::open(dir.path() / "data");
      auto conn = db->conn();
      seed(*conn);
      old_state = sha256_hex(snapshot(*conn));
    }
    // The child restores on its own connection; either it is killed, or it finishes
    // successfully before the signal arrives.
    ASSERT_TRUE(killed_during(dir.path() / "data", std::chrono::microseconds(delay(random)),
                              [&](Database& db) {
                                // `backup` is const and needed in each round, so the child makes
                                // its own copy and gives that one away.
                                LocalStorageExport mine = backup;
                                return import_from_localstorage(db, std::move(mine)).ok();
                              }));

    // Opening again is part of what is tested: SQLite undoes an unfinished transaction when a
    // database left behind by a killed process is next used.
    auto db = Database::open(dir.path() / "data");
    auto conn = db->conn();
    EXPECT_EQ(integrity(*conn), "ok");
    const int64_t migrated = migrate_entries(*conn);
    // The entry is written in the same transaction as the rows, as the late failures above show,
    // so its absence must mean that nothing of the restore remains.
    if (migrated == 0) {
      EXPECT_EQ(sha256_hex(snapshot(*conn)), old_state) << "round " << round;
      ++old_outcomes;
    } else {
      // The count is checked as well as the hash, so a doubled entry is named as such and does not
      // appear only as two unequal hashes.
      EXPECT_EQ(migrated, 1);
      EXPECT_EQ(sha256_hex(snapshot(*conn, true)), new_state) << "round " << round;
      ++new_outcomes;
    }
  }
  // This is a plain `TEST`, so the `TearDown` of `BackupTest` does not run for it, and the fixed
  // time would otherwise stay in force for later tests.
  set_clock_for_tests(nullptr);
  std::cout << "[ crash    ] restore " << restore_time.count() / 1000 << " ms; old " << old_outcomes
            << ", new " << new_outcomes << "\n";
}

}  // namespace
}  // namespace quillstack::testing
