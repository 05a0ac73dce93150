// Holdings and the share ledger, at the command boundary: a real database file, the real router.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace quillstack::testing {
namespace {

// The 32-bit limits are held as int64_t, so arithmetic on them in the case tables, such as kMax32
// - 1, is done in 64 bits and the results fit the int64_t fields there.
constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();

// Update and delete refuse with texts that differ in the last word alone, so an exact comparison
// also shows which of the two commands answered.
const char* const kNotYours =
    "This shareholding belongs to a different corporation. Reopen it before editing.";
const char* const kNotYoursDelete =
    "This shareholding belongs to a different corporation. Reopen it before deleting.";
const char* const kBadDate = "Transaction date must be a valid YYYY-MM-DD date";
// Expected when the difference between two counts leaves the 32-bit range although each count
// fits. From -2147483648 to 1 the change is 2147483649, which is above 2147483647.
const char* const kTooLarge =
    "The change in the number of shares is too large to record in the share ledger";

// Gives the four required fields and nothing else, so the defaults of the optional ones come into
// play. A test that needs an optional field adds it to the returned object. The values are not
// checked here, which lets tests pass blank names, zero counts or unknown corporations.
OrderedJson holding_input(const std::string& name, int64_t shares,
                          const std::string& corporation = "corp-a") {
  return {{"corporationId", corporation},
          {"shareholderName", name},
          {"shares", shares},
          {"shareType", "Common"}};
}

// An entry without the values made at creation, for comparing with what a command must write.
OrderedJson without_generated(OrderedJson entry) {
  // The argument is a copy, so the caller's entry keeps its id and creation time. Both values
  // differ from run to run and cannot stand in an expected object.
  entry.erase("id");
  entry.erase("createdAt");
  return entry;
}

// Builds the ledger entry a command is expected to write. Corporation and share type are fixed to
// the defaults of holding_input, so it suits holdings made with those. The optional columns are
// taken as JSON rather than as strings so that a test can pass nullptr and require a null in the
// answer.
OrderedJson entry(const std::string& type, const std::string& date, const std::string& name,
                  const OrderedJson& from, int64_t shares, const OrderedJson& share_class,
                  const OrderedJson& certificate, const OrderedJson& consideration,
                  const std::string& notes) {
  return {{"corporationId", "corp-a"},
          {"transactionType", type},
          {"transactionDate", date},
          {"shareholderName", name},
          {"fromShareholder", from},
          {"shares", shares},
          {"shareType", "Common"},
          {"shareClass", share_class},
          {"certificateNumber", certificate},
          {"consideration", consideration},
          {"notes", notes}};
}

// A second process on the same database file (the sqlite3 tool): it takes the write lock, writes
// an audit row, keeps the lock for a second and then commits. The constructor comes back once
// the lock is held.
class WriteInOtherProcess {
 public:
  // Starts the tool, sends the whole script at once and then waits for the signal file. If the
  // tool cannot be started, or the file does not appear in time, holding stays false and the test
  // has to stop there.
  WriteInOtherProcess(const std::filesystem::path& db_file, const std::filesystem::path& signal) {
    // With -bail the tool ends at its first error with a non-zero status, which finish() reports
    // as false. It also means that the signal file is not made when the lock could not be taken.
    // The path is quoted because popen hands the command to a shell.
    const std::string command = "sqlite3 -bail '" + db_file.string() + "' >/dev/null";
    tool_ = popen(command.c_str(), "w");
    if (!tool_) return;
    // The order matters. The time-out lets the tool wait for a lock instead of failing, BEGIN
    // IMMEDIATE takes the write lock before any row is written, and the touch comes after it, so
    // the signal file cannot appear before the lock is held. The sleep then keeps the transaction
    // open while the test starts its own save.
    const std::string script =
        ".timeout 10000\n"
        "BEGIN IMMEDIATE;\n"
        "INSERT INTO audit_logs (id, corporation_id, timestamp, action, entity, details, hash) "
        "VALUES ('other-process', 'corp-a', 0, 'CREATE', 'Other', 'written elsewhere', '-');\n"
        ".system touch \"" +
        signal.string() +
        "\"\n"
        ".system sleep 1\n"
        "COMMIT;\n";
    std::fputs(script.c_str(), tool_);
    // The pipe is buffered. Without the flush the script could stay in this process until pclose,
    // and the loop below would wait for a file that nobody makes.
    std::fflush(tool_);
    // Looks every 10 ms, up to 1000 times, so it gives up after about ten seconds and goes on at
    // once when the file is there.
    for (int i = 0; i < 1000 && !std::filesystem::exists(signal); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop also ends when it runs out of tries, so the file is looked for once more to tell
    // the two endings apart.
    holding = std::filesystem::exists(signal);
  }
  // A failed ASSERT leaves the test early, and the child process must still be waited for. After
  // an explicit finish() this call does nothing.
  ~WriteInOtherProcess() { finish(); }
  // Waits for the tool to end; true when it committed.
  bool finish() {
    // Covers a tool that never started as well as a second call, so false does not always mean
    // that the commit failed.
    if (!tool_) return false;
    // Closing the pipe gives the tool the end of its input. pclose then blocks until the tool has
    // run the rest of the script, including what is left of the sleep and the COMMIT.
    const int status = pclose(tool_);
    // Cleared so that the destructor does not close the same stream a second time.
    tool_ = nullptr;
    return status == 0;
  }

  // True once the signal file was seen. Tests must assert it before relying on the lock, since
  // without the lock a save would pass without having waited for anything.
  bool holding = false;

 private:
  // Owned by this object and opened with popen, so it must be closed with pclose and not with
  // fclose.
  FILE* tool_ = nullptr;
};

// Each test starts with two corporations and no holdings, ledger entries or audit rows. Tests send
// commands as JSON text through ok, fails and call, then compare the effect through the list
// commands, audit_rows() or snapshot(). Many clear audit_logs with direct SQL after their
// preparations, so that the rows found afterwards come from the commands under test alone.
class ShareRegistryTest : public CommandTest {
 protected:
  // The base set-up comes first because the inserts go through its sql helper. Holdings refer to a
  // corporation by foreign key, so both rows must exist before any holding is made. The second one
  // serves the tests of ownership and of separate lists.
  void SetUp() override {
    CommandTest::SetUp();
    add_corporation("corp-a");
    add_corporation("corp-b");
  }

  // Inserts by direct SQL instead of a command, so no audit row is written and audit_logs is still
  // empty when the test body starts.
  void add_corporation(const std::string& id) {
    sql("INSERT INTO corporations (id, name, registration_number, incorporation_date, "
        "jurisdiction, created_at, updated_at) VALUES ('" +
        id + "', 'Corporation " + id +
        "', 'R-1', '2020-01-01', 'Ontario, Canada', '2020-01-01T00:00:00+00:00', "
        "'2020-01-01T00:00:00+00:00')");
  }

  // The transaction date travels beside the input and is not the holding's issueDate. The default
  // dates rise from create (March) through update (April) to delete (May), so in the ledger list,
  // which puts the latest date first, the latest command's entry leads.
  OrderedJson create_with_ledger(const OrderedJson& input, const std::string& date = "2024-03-01") {
    return ok("create_shareholding_with_ledger",
              OrderedJson{{"input", input}, {"transactionDate", date}}.dump());
  }
  // Leaves one allotment in the ledger and two audit rows behind. Tests that compare whole audit
  // lists delete those rows first.
  std::string ledger_holding(const std::string& name, int64_t shares) {
    return create_with_ledger(holding_input(name, shares))["id"];
  }
  // A holding made by the plain create, which tests no values, so any 32-bit count is possible.
  std::string plain_holding(const std::string& name, int64_t shares) {
    // Writes no ledger entry, unlike ledger_holding, so a ledger command run on this holding
    // afterwards produces the first entry in the list.
    return ok("create_shareholding",
              OrderedJson{{"input", holding_input(name, shares)}}.dump())["id"];
  }
  // The corporation is what the caller claims, not what the holding has stored. Passing another
  // one is how the tests provoke the ownership refusal.
  std::string update_args(const std::string& id, const OrderedJson& input,
                          const std::string& corporation = "corp-a",
                          const std::string& date = "2024-04-01") {
    return OrderedJson{
        {"id", id}, {"corporationId", corporation}, {"input", input}, {"transactionDate", date}}
        .dump();
  }
  std::string delete_args(const std::string& id, const std::string& corporation = "corp-a",
                          const std::string& date = "2024-05-01") {
    return OrderedJson{{"id", id}, {"corporationId", corporation}, {"transactionDate", date}}
        .dump();
  }

  // The list runs from the latest transaction date to the earliest, so index 0 is the most recent
  // entry.
  OrderedJson ledger(const std::string& corporation = "corp-a") {
    return ok("list_share_transactions", OrderedJson{{"corporationId", corporation}}.dump());
  }
  OrderedJson holdings(const std::string& corporation = "corp-a") {
    return ok("list_shareholdings", OrderedJson{{"corporationId", corporation}}.dump());
  }

  // Audit rows in the order written: corporation (or "-"), action, entity, details.
  std::vector<std::string> audit_rows() {
    // In SQL, joining text with NULL gives NULL, so a row without a corporation would lose its
    // whole text if COALESCE did not put "-" in its place. Sorting by rowid gives the order of
    // insertion even when two rows share a timestamp.
    auto conn = db_->conn();
    return query_all<std::string>(
        *conn,
        "SELECT COALESCE(corporation_id, '-') || '|' || action || '|' || entity || '|' || "
        "details FROM audit_logs ORDER BY rowid",
        [](const Statement& row) { return row.text(0); });
  }

  // Every row of the three tables the ledger commands write, to show a failure left them alone.
  std::string snapshot() {
    // Joins the rows into one string, so two snapshots can be compared with a plain ==. A command
    // that starts to write another table needs that table added to the list below, or its rollback
    // goes unnoticed.
    std::string out;
    auto conn = db_->conn();
    for (const char* table : {"shareholdings", "share_transactions", "audit_logs"}) {
      out += std::string(table) + ":\n";
      const std::string query = std::string("SELECT * FROM ") + table + " ORDER BY rowid";
      // The callback is a C function pointer, so the lambda can capture nothing and the result
      // string is passed through the void pointer.
      sqlite3_exec(
          conn->handle(), query.c_str(),
          [](void* sink, int n, char** values, char**) {
            auto& text = *static_cast<std::string*>(sink);
            // SQLite passes NULL as a null pointer. Writing it as a marker avoids building a
            // string from a null pointer and keeps NULL apart from empty text.
            for (int i = 0; i < n; ++i) text += std::string(values[i] ? values[i] : "<null>") + "|";
            text += "\n";
            // Zero tells sqlite3_exec to go on with the next row. Any other value would stop the
            // query.
            return 0;
          },
          &out, nullptr);
    }
    return out;
  }

  // True when no transaction is open on the connection. After a refused command this shows that
  // the command ended what it had begun, which an unchanged snapshot alone would not prove.
  bool in_autocommit() {
    auto conn = db_->conn();
    return conn->in_autocommit();
  }
};

// ---- holding changes with ledger entries ----

TEST_F(ShareRegistryTest, CreateWithLedgerStoresHoldingAllotmentAndBothAuditEntries) {
  // The issue date and the transaction date differ on purpose. The ledger entry must carry
  // 2024-03-01 from the command and not 2023-03-01 from the holding. The value of transferredFrom
  // comes back in the entry as fromShareholder.
  OrderedJson input = holding_input("Holder A", 1000);
  input["shareClass"] = "A";
  input["certificateNumber"] = "C-7";
  input["issueDate"] = "2023-03-01";
  input["consideration"] = "$1000";
  input["transferredFrom"] = "Founder";
  const OrderedJson created = create_with_ledger(input, "2024-03-01");

  std::vector<std::string> keys;
  for (const auto& [key, value] : created.items()) keys.push_back(key);
  // Pins the names and the order of the keys in the answer, not just their presence.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "corporationId", "shareholderName", "shares",
                                            "shareType", "shareClass", "dividendRights",
                                            "votingRights", "certificateNumber", "issueDate",
                                            "consideration", "transferredFrom", "createdAt"}));
  EXPECT_EQ(created["issueDate"], "2023-03-01");
  EXPECT_EQ(created["dividendRights"], true);
  EXPECT_EQ(holdings(), OrderedJson::array({created}));

  const OrderedJson entries = ledger();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(without_generated(entries[0]), entry("ALLOTMENT", "2024-03-01", "Holder A", "Founder",
                                                 1000, "A", "C-7", "$1000", "Initial allotment"));
  // The order counts too: the holding's audit row comes before the one of its ledger entry.
  EXPECT_EQ(audit_rows(),
            (std::vector<std::string>{
                "corp-a|CREATE|Shareholding|Created shareholding for: Holder A",
                "corp-a|CREATE|ShareTransaction|ALLOTMENT: 1000 shares to Holder A"}));
}

// Some inputs break several rules at once, and the text that comes back shows which test runs
// first. The first case has a bad date, a blank name and a blank corporation and must report the
// date. The second has the same input with a good date and must report the name.
TEST_F(ShareRegistryTest, CreateWithLedgerTestsDateThenValuesThenCorporation) {
  // The corporation is made and removed again, so "gone" is an id that was once valid. The command
  // has to find this itself, since its message differs from the foreign key error that the plain
  // create gives.
  sql("INSERT INTO corporations (id, name, registration_number, incorporation_date, jurisdiction, "
      "created_at, updated_at) VALUES ('gone', 'G', 'R', '2020-01-01', 'X', 't', 't'); "
      "DELETE FROM corporations WHERE id = 'gone'");
  const std::string before = snapshot();
  struct Case {
    OrderedJson input;
    std::string date;
    std::string expected;
  };
  // Blank is meant in the Unicode sense: a no-break space with an em space counts as an empty
  // name. The corporation id is tested for blankness but looked up untrimmed, so "corp-a " is
  // reported as no longer existing. One object is written out in full because holding_input fixes
  // the share type.
  const std::vector<Case> cases = {
      {holding_input(" ", 10, " "), "2024-02-30", kBadDate},
      {holding_input(" ", 10, " "), "2024-03-01", "Shareholder name is required"},
      {holding_input("\u00a0\u2003", 10), "2024-03-01", "Shareholder name is required"},
      {holding_input("Holder", 0), "2024-03-01", "Number of shares must be greater than 0"},
      {holding_input("Holder", -3), "2024-03-01", "Number of shares must be greater than 0"},
      {{{"corporationId", "corp-a"}, {"shareholderName", "H"}, {"shares", 5}, {"shareType", "\t"}},
       "2024-03-01",
       "Share type is required"},
      {holding_input("Holder", 10, " \n"), "2024-03-01", "A corporation must be selected"},
      {holding_input("Holder", 10, "gone"), "2024-03-01",
       "The selected corporation no longer exists"},
      {holding_input("Holder", 10, "corp-a "), "2024-03-01",
       "The selected corporation no longer exists"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fails("create_shareholding_with_ledger",
                    OrderedJson{{"input", c.input}, {"transactionDate", c.date}}.dump()),
              c.expected)
        << c.input.dump() << " " << c.date;
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(in_autocommit());
}

// The holding exists and belongs to corp-a, so in the update and delete calls the date is the one
// thing that can be refused. The same texts go through all three ledger commands to show that they
// share one rule.
TEST_F(ShareRegistryTest, LedgerCommandsAcceptOnlyRealCalendarDates) {
  const std::string id = ledger_holding("Holder A", 100);
  const std::string before = snapshot();
  // These cover impossible days (29 February in 2023 and in 1900, which is divisible by 100 but
  // not by 400), months 0 and 13, missing leading zeros, other separators, surrounding spaces, a
  // time part, and digits that are not ASCII.
  for (const std::string date :
       {"2024-02-30", "2023-02-29", "1900-02-29", "2024-13-01", "2024-00-10", "2024-04-31",
        "2024-01-00", "2024-1-05", "24-01-05", "2024/01/05", "2024-01-05 ", " 2024-01-05",
        "2024-01-05T00:00", "", "yesterday", "２０２４-01-05"}) {
    EXPECT_EQ(
        fails("create_shareholding_with_ledger",
              OrderedJson{{"input", holding_input("B", 1)}, {"transactionDate", date}}.dump()),
        kBadDate)
        << date;
    EXPECT_EQ(
        fails("update_shareholding_with_ledger", update_args(id, {{"shares", 5}}, "corp-a", date)),
        kBadDate)
        << date;
    EXPECT_EQ(fails("delete_shareholding_with_ledger", delete_args(id, "corp-a", date)), kBadDate)
        << date;
  }
  EXPECT_EQ(snapshot(), before);

  // The year 2000 is divisible by 400 and therefore has a 29 February. The other two dates are the
  // ends of the four-digit range.
  for (const std::string date : {"2024-02-29", "2000-02-29", "0001-01-01", "9999-12-31"}) {
    create_with_ledger(holding_input("Leap " + date, 1), date);
  }
  EXPECT_EQ(ledger()[0]["transactionDate"], "9999-12-31");
}

// The count, name, seller and class change in one call, and the ledger entry must show the new
// values. This proves that it is built from the holding after the update and not from the one read
// before.
TEST_F(ShareRegistryTest, UpdateWithLedgerWritesTheDifferenceFromTheHoldingAsReadBack) {
  // An empty type marks a change that must be refused. The cases meet the limit from both sides: 0
  // to 2147483647 is a change of exactly 2147483647 and is accepted, while -1 to 2147483647 is one
  // more and is not. From -5 to 10 the entry has 15 shares.
  struct Case {
    int64_t stored;
    int64_t updated;
    std::string type;
    int64_t shares;
  };
  // Stored counts the interface cannot make come from the plain create or from a restore.
  const std::vector<Case> cases = {
      {100, 60, "CANCELLATION", 40},
      {100, 150, "ALLOTMENT", 50},
      {0, 10, "ALLOTMENT", 10},
      {-5, 10, "ALLOTMENT", 15},
      {kMax32, 1, "CANCELLATION", kMax32 - 1},
      {0, kMax32, "ALLOTMENT", kMax32},
      {kMin32, 1, "", 0},
      {-1, kMax32, "", 0},
      {kMin32, kMax32, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " -> " + std::to_string(c.updated));
    // Each case starts from empty tables, as the checks below expect exactly one ledger entry and
    // two audit rows.
    sql("DELETE FROM shareholdings; DELETE FROM share_transactions; DELETE FROM audit_logs");
    const std::string id = plain_holding("Holder A", c.stored);
    // The plain create has just written an audit row of its own, which would otherwise lead the
    // list compared below.
    sql("DELETE FROM audit_logs");
    const OrderedJson input = {{"shares", c.updated},
                               {"shareholderName", "Holder B"},
                               {"transferredFrom", "Seller"},
                               {"shareClass", "B"},
                               {"consideration", nullptr}};
    // The refusal must come without any trace, so the snapshot is taken after the holding is made
    // and compared after the call.
    if (c.type.empty()) {
      const std::string before = snapshot();
      EXPECT_EQ(fails("update_shareholding_with_ledger", update_args(id, input)), kTooLarge);
      EXPECT_EQ(snapshot(), before);
      continue;
    }
    const OrderedJson updated = ok("update_shareholding_with_ledger", update_args(id, input));
    EXPECT_EQ(updated["shares"], c.updated);
    EXPECT_EQ(updated, holdings()[0]);
    const OrderedJson entries = ledger();
    // Asserted rather than expected, because the next check reads entry 0.
    ASSERT_EQ(entries.size(), 1u);
    // The note names both counts as they are, signs included, while the entry's shares hold the
    // size of the change. Its direction is carried by the type: 100 to 60 gives a CANCELLATION of
    // 40.
    const std::string notes = "Adjusted from " + std::to_string(c.stored) + " to " +
                              std::to_string(c.updated) + " shares";
    EXPECT_EQ(without_generated(entries[0]), entry(c.type, "2024-04-01", "Holder B", "Seller",
                                                   c.shares, "B", nullptr, nullptr, notes));
    EXPECT_EQ(audit_rows(), (std::vector<std::string>{
                                "corp-a|UPDATE|Shareholding|Updated shareholding for: Holder B",
                                "corp-a|CREATE|ShareTransaction|" + c.type + ": " +
                                    std::to_string(c.shares) + " shares to Holder B"}));
  }
}

// Both ways to a difference of zero are covered: an input without shares, and one that repeats the
// stored 100. The holding is updated and audited each time, but no ledger entry follows.
TEST_F(ShareRegistryTest, UpdateWithLedgerWithoutChangeOfCountWritesNoEntry) {
  const std::string id = ledger_holding("Holder A", 100);
  sql("DELETE FROM audit_logs");
  const OrderedJson updated =
      ok("update_shareholding_with_ledger", update_args(id, {{"certificateNumber", "C-9"}}));
  EXPECT_EQ(updated["certificateNumber"], "C-9");
  ok("update_shareholding_with_ledger", update_args(id, {{"shares", 100}}));
  EXPECT_EQ(ledger().size(), 1u);  // the initial allotment only
  EXPECT_EQ(audit_rows(), (std::vector<std::string>{
                              "corp-a|UPDATE|Shareholding|Updated shareholding for: Holder A",
                              "corp-a|UPDATE|Shareholding|Updated shareholding for: Holder A"}));
}

// Both deletions have the same transaction date, so the later one, "Empty", is listed first and
// the original allotment of March comes last. A holding with 0 shares still gets a cancellation,
// of 0 shares. The seller stored on the holding is not carried over: fromShareholder is null.
TEST_F(ShareRegistryTest, DeleteWithLedgerCancelsTheStoredCountBeforeRemovingTheHolding) {
  OrderedJson input = holding_input("Holder A", 70);
  input["transferredFrom"] = "Seller";
  input["certificateNumber"] = "C-1";
  const std::string id = create_with_ledger(input)["id"];
  const std::string empty = plain_holding("Empty", 0);
  sql("DELETE FROM audit_logs");

  EXPECT_TRUE(ok("delete_shareholding_with_ledger", delete_args(id)).is_null());
  EXPECT_TRUE(ok("delete_shareholding_with_ledger", delete_args(empty)).is_null());
  EXPECT_EQ(holdings(), OrderedJson::array());
  const OrderedJson entries = ledger();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(without_generated(entries[0]),
            entry("CANCELLATION", "2024-05-01", "Empty", nullptr, 0, nullptr, nullptr, nullptr,
                  "Shareholding removed"));
  EXPECT_EQ(without_generated(entries[1]),
            entry("CANCELLATION", "2024-05-01", "Holder A", nullptr, 70, nullptr, "C-1", nullptr,
                  "Shareholding removed"));
  // The cancellation is recorded before the holding's deletion, the reverse of the order in a
  // create. The entry takes its name, count and certificate from the holding, which has to be read
  // while it still exists.
  EXPECT_EQ(audit_rows(), (std::vector<std::string>{
                              "corp-a|CREATE|ShareTransaction|CANCELLATION: 70 shares to Holder A",
                              "corp-a|DELETE|Shareholding|Deleted shareholding for: Holder A",
                              "corp-a|CREATE|ShareTransaction|CANCELLATION: 0 shares to Empty",
                              "corp-a|DELETE|Shareholding|Deleted shareholding for: Empty"}));
}

// The corporation is compared exactly, without trimming or ignoring case, so "corp-a " and
// "CORP-A" are as foreign as "corp-b". An unknown id has a message of its own and is not reported
// as a holding of somebody else.
TEST_F(ShareRegistryTest, LedgerCommandsRefuseHoldingsOfOtherCorporationsAndUnknownIds) {
  const std::string id = ledger_holding("Holder A", 100);
  const std::string before = snapshot();
  for (const std::string corporation : {"corp-b", "", " ", "corp-a ", "CORP-A"}) {
    EXPECT_EQ(
        fails("update_shareholding_with_ledger", update_args(id, {{"shares", 5}}, corporation)),
        kNotYours);
    EXPECT_EQ(fails("delete_shareholding_with_ledger", delete_args(id, corporation)),
              kNotYoursDelete);
  }
  EXPECT_EQ(fails("update_shareholding_with_ledger", update_args("no-such-id", {{"shares", 5}})),
            "Shareholding not found");
  EXPECT_EQ(fails("delete_shareholding_with_ledger", delete_args("no-such-id")),
            "Shareholding not found");
  EXPECT_EQ(fails("update_shareholding_with_ledger", update_args(id, {{"shares", 0}})),
            "Number of shares must be greater than 0");
  EXPECT_EQ(fails("update_shareholding_with_ledger", update_args(id, {{"shareType", " "}})),
            "Share type is required");
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(in_autocommit());
}

// Failures forced inside the transaction, at every write step and at the commit: the holding,
// the ledger and the audit trail stay as they were, and no transaction is left open.
TEST_F(ShareRegistryTest, AFailureAtAnyStepInsideTheTransactionRollsEverythingBack) {
  const std::string id = ledger_holding("Holder A", 100);
  // The argument texts are built once and used for many cases. That works because every failed
  // call leaves the data as it was, so the same call still applies the next time.
  const std::string create = OrderedJson{
      {"input", holding_input("Holder N", 5)},
      {"transactionDate",
       "2024-03-01"}}.dump();
  const std::string update = update_args(id, {{"shares", 60}, {"shareholderName", "Holder B"}});
  const std::string remove = delete_args(id);
  // RAISE(ABORT) makes the statement fail with the given text, which comes back as the command's
  // error, so each case can tell which step was hit. Every trigger has the name fault, so one DROP
  // statement serves all cases.
  const auto refuse = [](const std::string& when, const std::string& text) {
    return "CREATE TRIGGER fault " + when + " BEGIN SELECT RAISE(ABORT, '" + text + "'); END";
  };
  const std::string holding_insert = refuse("BEFORE INSERT ON shareholdings", "holding refused");
  const std::string ledger_insert = refuse("BEFORE INSERT ON share_transactions", "entry refused");
  // A create writes two audit rows to the same table. The WHEN clause picks one of them, so the
  // failure can be placed before or after the other writes.
  const std::string ledger_audit = refuse(
      "BEFORE INSERT ON audit_logs WHEN NEW.entity = 'ShareTransaction'", "entry audit refused");
  const std::string holding_audit = refuse(
      "BEFORE INSERT ON audit_logs WHEN NEW.entity = 'Shareholding'", "holding audit refused");
  // A deferred foreign key that the audit insert breaks makes the COMMIT itself fail.
  const std::string commit =
      "CREATE TABLE probe (corp TEXT REFERENCES corporations(id) DEFERRABLE INITIALLY DEFERRED);"
      "CREATE TRIGGER fault AFTER INSERT ON audit_logs BEGIN INSERT INTO probe VALUES ('none'); "
      "END";
  struct Case {
    const char* command;
    std::string args;
    std::string fault;
    std::string expected;
  };
  // For each command the faults cover its writes and then its commit. RAISE(IGNORE) is different
  // from the others: the statement reports success but skips the row, so the command can notice it
  // only by checking how many rows were changed.
  const std::vector<Case> cases = {
      {"create_shareholding_with_ledger", create, holding_insert, "holding refused"},
      {"create_shareholding_with_ledger", create, holding_audit, "holding audit refused"},
      {"create_shareholding_with_ledger", create, ledger_insert, "entry refused"},
      {"create_shareholding_with_ledger", create, ledger_audit, "entry audit refused"},
      {"create_shareholding_with_ledger", create, commit, "FOREIGN KEY constraint failed"},
      {"update_shareholding_with_ledger", update,
       "CREATE TRIGGER fault BEFORE UPDATE ON shareholdings BEGIN SELECT RAISE(IGNORE); END",
       "Shareholding was not updated"},
      {"update_shareholding_with_ledger", update, holding_audit, "holding audit refused"},
      {"update_shareholding_with_ledger", update, ledger_insert, "entry refused"},
      {"update_shareholding_with_ledger", update, ledger_audit, "entry audit refused"},
      {"update_shareholding_with_ledger", update, commit, "FOREIGN KEY constraint failed"},
      {"delete_shareholding_with_ledger", remove, ledger_insert, "entry refused"},
      {"delete_shareholding_with_ledger", remove, ledger_audit, "entry audit refused"},
      {"delete_shareholding_with_ledger", remove,
       "CREATE TRIGGER fault BEFORE DELETE ON shareholdings BEGIN SELECT RAISE(IGNORE); END",
       "Shareholding was not deleted"},
      {"delete_shareholding_with_ledger", remove, holding_audit, "holding audit refused"},
      {"delete_shareholding_with_ledger", remove, commit, "FOREIGN KEY constraint failed"},
  };
  const std::string before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " / " + c.fault);
    sql(c.fault);
    EXPECT_EQ(fails(c.command, c.args), c.expected);
    // SQLite keeps the transaction open when a COMMIT fails on a deferred foreign key. This check
    // fails if a command relies on the failed commit to end the transaction instead of rolling
    // back.
    EXPECT_TRUE(in_autocommit());
    // The trigger has to go before the next case creates one with the same name. The probe table
    // exists in the commit cases alone, hence IF EXISTS.
    sql("DROP TRIGGER fault; DROP TABLE IF EXISTS probe");
    EXPECT_EQ(snapshot(), before);
  }
  // Without the faults the same calls go through.
  ok("create_shareholding_with_ledger", create);
  ok("update_shareholding_with_ledger", update);
  ok("delete_shareholding_with_ledger", remove);
  // The four entries are the allotments of 100 and 5, the cancellation of 40 from the update to
  // 60, and the cancellation of 60 from the delete.
  EXPECT_EQ(ledger().size(), 4u);
}

// The register never drifts from the holdings: after any sequence of ledger commands, valid or
// refused, allotments minus cancellations equal the holdings' total for each corporation.
TEST_F(ShareRegistryTest, LedgerBalancesTheHoldingsAfterAnySequenceOfLedgerCommands) {
  // The random sequence is different in each run unless the variable is set. A failed check prints
  // the seed, and setting the variable to it repeats the same choices.
  const char* fixed = std::getenv("QUILLSTACK_PROPERTY_SEED");
  const uint32_t seed = fixed ? static_cast<uint32_t>(std::stoul(fixed)) : std::random_device{}();
  std::mt19937 rng(seed);
  // Both ends are included. Every choice in the test comes from this one generator, so adding or
  // moving a call changes all later choices for a given seed.
  const auto pick = [&](int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(rng);
  };
  // About one count in ten is the maximum, one in ten is invalid and one in ten lies near the
  // maximum; the rest are ordinary. An accepted count is at least 1, so a difference between two
  // of them always fits in 32 bits.
  const auto share_count = [&] {
    switch (pick(0, 9)) {
      case 0:
        return kMax32;
      case 1:
        return pick(-2, 0);  // refused by the value test
      case 2:
        return pick(kMax32 - 1000, kMax32);
      default:
        return pick(1, 5000);
    }
  };
  // Sorted by rowid and not by id, since ids are made at creation and may differ between runs.
  // With the order of insertion, the same seed picks the same holdings.
  const auto ids = [&](const std::string& corporation) {
    auto conn = db_->conn();
    return query_all<std::string>(
        *conn, "SELECT id FROM shareholdings WHERE corporation_id = ?1 ORDER BY rowid",
        [](const Statement& row) { return row.text(0); }, corporation);
  };
  // Gives allotments minus cancellations minus the holdings' total, which must be 0. The sums over
  // no rows are NULL and become 0 through COALESCE. An entry of another type counts for nothing,
  // because CASE without ELSE gives NULL and SUM passes over it.
  const auto balance = [&](const std::string& corporation) {
    auto conn = db_->conn();
    return query_one<int64_t>(
        *conn,
        "SELECT (SELECT COALESCE(SUM(CASE transaction_type WHEN 'ALLOTMENT' THEN shares "
        "WHEN 'CANCELLATION' THEN -shares END), 0) FROM share_transactions "
        "WHERE corporation_id = ?1) - "
        "(SELECT COALESCE(SUM(shares), 0) FROM shareholdings WHERE corporation_id = ?1)",
        [](const Statement& row) { return row.i64(0); }, corporation);
  };

  for (int step = 0; step < 400; ++step) {
    const std::string corporation = pick(0, 3) == 0 ? "corp-b" : "corp-a";
    // Now and then the caller names the wrong corporation and must be refused.
    const std::string caller = pick(0, 9) == 0 ? "corp-b" : corporation;
    const auto existing = ids(corporation);
    // Without holdings there is nothing to update or delete, so a create is forced. Otherwise 0
    // creates, 1 and 2 update, and 3 deletes, which makes updates twice as frequent as the others.
    const int64_t action = existing.empty() ? 0 : pick(0, 3);
    Answer result{};
    if (action == 0) {
      result =
          call("create_shareholding_with_ledger",
               OrderedJson{
                   {"input", holding_input("H" + std::to_string(step), share_count(), corporation)},
                   {"transactionDate", "2024-01-01"}}
                   .dump());
    } else {
      // The upper end is included, so it has to be the size minus one. The list is not empty here,
      // as an empty one leads to the create branch.
      const std::string& id = existing[pick(0, static_cast<int64_t>(existing.size()) - 1)];
      if (action == 3) {
        result = call("delete_shareholding_with_ledger", delete_args(id, caller));
      } else {
        // Set to an object explicitly, because neither field below may be drawn and the input must
        // then be {} and not null.
        OrderedJson input = OrderedJson::object();
        if (pick(0, 4) != 0) input["shares"] = share_count();
        if (pick(0, 2) == 0) input["shareholderName"] = "R" + std::to_string(step);
        result = call("update_shareholding_with_ledger", update_args(id, input, caller));
      }
    }
    // Both corporations are checked after every step, whether the command was accepted or refused.
    // A call that names the wrong corporation must leave both sides in balance.
    for (const char* corporation_id : {"corp-a", "corp-b"}) {
      ASSERT_EQ(balance(corporation_id), 0)
          << corporation_id << ", seed " << seed << ", step " << step << ": " << result.text;
    }
  }
}

// ---- plain holding commands ----

TEST_F(ShareRegistryTest, PlainCreateStoresValuesUntestedAndWritesNoEntry) {
  // None of these values would pass the ledger create. Here the padded name comes back with its
  // blanks, and 0 and -7 are stored as they are.
  for (const auto& [name, shares] : std::vector<std::pair<std::string, int64_t>>{
           {"  Blank Padded  ", 0}, {"", -7}, {"Max", kMax32}}) {
    const OrderedJson made =
        ok("create_shareholding", OrderedJson{{"input", holding_input(name, shares)}}.dump());
    EXPECT_EQ(made["shareholderName"], name);
    EXPECT_EQ(made["shares"], shares);
    EXPECT_EQ(made["dividendRights"], true);
    EXPECT_EQ(made["votingRights"], true);
    EXPECT_EQ(made["shareClass"], nullptr);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM shareholdings WHERE dividend_rights = 1 AND "
                  "voting_rights = 1 AND typeof(shares) = 'integer'"),
            3);
  EXPECT_EQ(ledger(), OrderedJson::array());
  EXPECT_EQ(audit_rows().back(), "corp-a|CREATE|Shareholding|Created shareholding for: Max");

  // A given false must be kept and not be replaced by the default of true, which applies when the
  // field is left out.
  OrderedJson no_rights = holding_input("X", 1);
  no_rights["dividendRights"] = false;
  no_rights["votingRights"] = false;
  EXPECT_EQ(ok("create_shareholding", OrderedJson{{"input", no_rights}}.dump())["votingRights"],
            false);
  EXPECT_EQ(
      count("SELECT COUNT(*) FROM shareholdings WHERE dividend_rights = 0 AND voting_rights = 0"),
      1);

  // The plain create does not look for the corporation first, so the database's own foreign key
  // error is the answer. The failed call must not leave an audit row either.
  const int64_t audits = count("SELECT COUNT(*) FROM audit_logs");
  EXPECT_EQ(fails("create_shareholding",
                  OrderedJson{{"input", holding_input("X", 1, "no-such-corp")}}.dump()),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), audits);
}

// Bytewise order puts all capitals before the small letters, so "Zed" comes before "alice". An
// unknown corporation gives an empty list and no error.
TEST_F(ShareRegistryTest, ListOrdersByNameBytewiseLimitsTo1000AndFailsOnAnUnreadableRow) {
  EXPECT_EQ(holdings("no-such-corp"), OrderedJson::array());
  for (const std::string name : {"alice", "Zed", "bob", "Adam"}) plain_holding(name, 1);
  // The helper makes holdings for corp-a, so this one is moved by SQL. It shows that the list
  // leaves out the holdings of others.
  plain_holding("other", 1);
  sql("UPDATE shareholdings SET corporation_id = 'corp-b' WHERE shareholder_name = 'other'");
  std::vector<std::string> names;
  for (const auto& h : holdings()) names.push_back(h["shareholderName"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Adam", "Zed", "alice", "bob"}));

  // The numbers run from 0 to 1000, which makes 1001 rows. Together with "other", corp-b has 1002
  // holdings. The padded names sort by number, so the row at index 999 is H0999, and H1000 and
  // "other" are cut off.
  sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
      "INSERT INTO shareholdings (id, corporation_id, shareholder_name, shares, created_at) "
      "SELECT 'bulk' || i, 'corp-b', printf('H%04d', i), 1, 't' FROM n");
  const OrderedJson many = holdings("corp-b");
  ASSERT_EQ(many.size(), 1000u);
  EXPECT_EQ(many[999]["shareholderName"], "H0999");

  // A count that does not fit in 32 bits makes the whole list fail; the row is not skipped. The
  // index in the message counts from zero.
  sql("UPDATE shareholdings SET shares = 3000000000 WHERE shareholder_name = 'Zed'");
  EXPECT_EQ(fails("list_shareholdings", R"({"corporationId":"corp-a"})"),
            "Integer 3000000000 out of range at index 3");
  // The count is put back in range in the same statement, so the missing voting right is the one
  // thing left to report.
  sql("UPDATE shareholdings SET shares = 1, voting_rights = NULL WHERE shareholder_name = 'Zed'");
  EXPECT_EQ(fails("list_shareholdings", R"({"corporationId":"corp-a"})"),
            "Invalid column type Null at index: 7, name: voting_rights");
}

TEST_F(ShareRegistryTest, PlainUpdateMergesValidatesAndWritesNoEntry) {
  OrderedJson input = holding_input("Holder A", 10);
  input["shareClass"] = "A";
  input["issueDate"] = "2024-01-01";
  const std::string id = ok("create_shareholding", OrderedJson{{"input", input}}.dump())["id"];
  const auto update = [&](const OrderedJson& change) {
    return OrderedJson{{"id", id}, {"input", change}}.dump();
  };
  // Null does not mean the same for every field: it clears the optional shareClass but leaves the
  // required shareholderName as it was. An empty issue date is stored as empty text, and
  // corporationId is ignored, so a holding cannot be moved this way.
  const OrderedJson cleared = ok("update_shareholding", update({{"shareClass", nullptr},
                                                                {"shareholderName", nullptr},
                                                                {"shares", 20},
                                                                {"dividendRights", false},
                                                                {"corporationId", "corp-b"},
                                                                {"issueDate", ""}}));
  EXPECT_EQ(cleared["shareClass"], nullptr);
  EXPECT_EQ(cleared["shareholderName"], "Holder A");
  EXPECT_EQ(cleared["shares"], 20);
  EXPECT_EQ(cleared["dividendRights"], false);
  EXPECT_EQ(cleared["corporationId"], "corp-a");
  EXPECT_EQ(cleared["issueDate"], "");
  EXPECT_EQ(ok("update_shareholding", update(OrderedJson::object())), cleared);
  EXPECT_EQ(audit_rows().back(), "corp-a|UPDATE|Shareholding|Updated shareholding for: Holder A");
  EXPECT_EQ(ledger(), OrderedJson::array());

  const std::string before = snapshot();
  EXPECT_EQ(fails("update_shareholding", update({{"shares", 0}})),
            "Number of shares must be greater than 0");
  // Both fields are blank, and the name is the one reported.
  EXPECT_EQ(fails("update_shareholding", update({{"shareholderName", "   "}, {"shareType", ""}})),
            "Shareholder name is required");
  EXPECT_EQ(fails("update_shareholding", update({{"shareType", "\u3000"}})),
            "Share type is required");
  EXPECT_EQ(fails("update_shareholding",
                  OrderedJson{{"id", "no-such-id"}, {"input", OrderedJson::object()}}.dump()),
            "Shareholding not found");
  EXPECT_EQ(snapshot(), before);

  // The values are tested after merging, not just the ones that were sent. Changing the
  // certificate of a holding with 0 stored shares is therefore refused because of the count.
  const std::string zero = plain_holding("Zero", 0);
  EXPECT_EQ(fails("update_shareholding",
                  OrderedJson{{"id", zero}, {"input", {{"certificateNumber", "C"}}}}.dump()),
            "Number of shares must be greater than 0");
}

// Deleting is not an error when the holding is gone. The second call succeeds and leaves an audit
// row with no corporation and the name "Unknown". The allotment stays in the ledger, as the plain
// delete writes no cancellation.
TEST_F(ShareRegistryTest, PlainDeleteAuditsUnknownHoldingsAndLeavesTheLedger) {
  const std::string id = ledger_holding("Holder A", 10);
  sql("DELETE FROM audit_logs");
  EXPECT_TRUE(ok("delete_shareholding", OrderedJson{{"id", id}}.dump()).is_null());
  EXPECT_TRUE(ok("delete_shareholding", OrderedJson{{"id", id}}.dump()).is_null());
  EXPECT_EQ(audit_rows(), (std::vector<std::string>{
                              "corp-a|DELETE|Shareholding|Deleted shareholding for: Holder A",
                              "-|DELETE|Shareholding|Deleted shareholding for: Unknown"}));
  EXPECT_EQ(holdings(), OrderedJson::array());
  EXPECT_EQ(ledger().size(), 1u);
}

// ---- plain ledger commands ----

TEST_F(ShareRegistryTest, PlainLedgerCreateStoresAnyValuesAndAuditsThem) {
  // The type, the date, the negative count and the empty share type are all outside what the
  // ledger commands write, and this command stores them unchanged.
  const OrderedJson input = {{"corporationId", "corp-a"},
                             {"transactionType", "GIFT"},
                             {"transactionDate", "someday"},
                             {"shareholderName", " Holder A "},
                             {"shares", -4},
                             {"shareType", ""},
                             {"notes", nullptr}};
  const OrderedJson made = ok("create_share_transaction", OrderedJson{{"input", input}}.dump());
  OrderedJson expected = input;
  // Left out of the input, yet the answer must contain it as null.
  expected["fromShareholder"] = nullptr;
  EXPECT_EQ(made["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(made, ledger()[0]);
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(made[key], value) << key;
  EXPECT_EQ(
      audit_rows(),
      (std::vector<std::string>{"corp-a|CREATE|ShareTransaction|GIFT: -4 shares to  Holder A "}));

  // The array form needs the seven leading values.
  ok("create_share_transaction",
     R"({"input":["corp-a","ALLOTMENT","2024-01-01","B",null,0,"Common"]})");
  OrderedJson orphan = input;
  orphan["corporationId"] = "no-such-corp";
  EXPECT_EQ(fails("create_share_transaction", OrderedJson{{"input", orphan}}.dump()),
            "FOREIGN KEY constraint failed");
  // The two rows belong to the object form and the array form. The entry for the unknown
  // corporation added none.
  EXPECT_EQ(audit_rows().size(), 2u);
}

TEST_F(ShareRegistryTest, LedgerListIsLatestDateThenLatestCreatedAndLimitedTo1000) {
  EXPECT_EQ(ledger("no-such-corp"), OrderedJson::array());
  // Makes entries e0 to e1000, one day apart, with creation seconds of i % 3. Three of them are
  // then moved to one late date, so their order depends on the creation time alone.
  sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
      "INSERT INTO share_transactions (id, corporation_id, transaction_type, transaction_date, "
      "shareholder_name, shares, share_type, created_at) SELECT 'e' || i, 'corp-a', 'ALLOTMENT', "
      "date('2000-01-01', '+' || i || ' days'), 'H', i, 'Common', "
      "'2024-01-01T00:00:0' || (i % 3) || '+00:00' FROM n;"
      "UPDATE share_transactions SET transaction_date = '2099-01-01' WHERE id IN ('e1', 'e2', "
      "'e3')");
  const OrderedJson entries = ledger();
  ASSERT_EQ(entries.size(), 1000u);
  std::vector<std::string> first;
  for (int i = 0; i < 3; ++i) first.push_back(entries[i]["id"]);
  EXPECT_EQ(first, (std::vector<std::string>{"e2", "e1", "e3"}));  // created :02, :01, :00
  // After the three moved entries come e1000 down to e4, which is 997 rows and fills the list to
  // exactly 1000.
  EXPECT_EQ(entries[999]["id"], "e4");  // the earliest date, e0, is left out

  // SQLite stores text in an integer column when it cannot be converted. One such row makes the
  // whole list fail.
  sql("UPDATE share_transactions SET shares = 'many' WHERE id = 'e500'");
  EXPECT_EQ(fails("list_share_transactions", R"({"corporationId":"corp-a"})"),
            "Invalid column type Text at index: 6, name: shares");
}

TEST_F(ShareRegistryTest, PlainLedgerUpdateKeepsWhatIsLeftOutAndDeleteAuditsUnknownEntries) {
  ledger_holding("Holder A", 40);
  const std::string id = ledger()[0]["id"];
  sql("DELETE FROM audit_logs");
  const auto update = [&](const OrderedJson& change) {
    return OrderedJson{{"id", id}, {"input", change}}.dump();
  };
  const OrderedJson stored = ledger()[0];
  // An empty object and an empty array both mean "no change", and each must return the entry
  // exactly as stored.
  EXPECT_EQ(ok("update_share_transaction", update(OrderedJson::object())), stored);
  EXPECT_EQ(ok("update_share_transaction", update(OrderedJson::array())), stored);
  // Null keeps the old note here, unlike shareClass in the holding update, where it clears the
  // value. Empty text is the way to blank a note.
  EXPECT_EQ(ok("update_share_transaction", update({{"notes", nullptr}}))["notes"],
            "Initial allotment");
  EXPECT_EQ(ok("update_share_transaction", update({{"notes", ""}}))["notes"], "");
  const OrderedJson changed =
      ok("update_share_transaction", update({{"transactionType", "CANCELLATION"}, {"shares", 7}}));
  EXPECT_EQ(changed["shares"], 7);
  EXPECT_EQ(changed["createdAt"], stored["createdAt"]);
  EXPECT_EQ(fails("update_share_transaction",
                  OrderedJson{{"id", "no-such-id"}, {"input", {{"notes", "x"}}}}.dump()),
            "Query returned no rows");
  // In the array form the values are matched by position, so the 1 lands in a field that takes
  // text.
  EXPECT_EQ(fails("update_share_transaction", update(OrderedJson::array({1}))),
            "invalid args `input` for command `update_share_transaction`: invalid type: integer "
            "`1`, expected a string");

  EXPECT_TRUE(ok("delete_share_transaction", OrderedJson{{"id", id}}.dump()).is_null());
  EXPECT_TRUE(ok("delete_share_transaction", OrderedJson{{"id", id}}.dump()).is_null());
  EXPECT_EQ(ledger(), OrderedJson::array());
  EXPECT_EQ(holdings().size(), 1u);
  // Each of the five successful updates is audited, even the three that changed nothing. The audit
  // text names the type after the change, which is why the fifth one says CANCELLATION. The two
  // failed updates leave no row.
  EXPECT_EQ(audit_rows(), (std::vector<std::string>{
                              "corp-a|UPDATE|ShareTransaction|Updated ALLOTMENT transaction",
                              "corp-a|UPDATE|ShareTransaction|Updated ALLOTMENT transaction",
                              "corp-a|UPDATE|ShareTransaction|Updated ALLOTMENT transaction",
                              "corp-a|UPDATE|ShareTransaction|Updated ALLOTMENT transaction",
                              "corp-a|UPDATE|ShareTransaction|Updated CANCELLATION transaction",
                              "corp-a|DELETE|ShareTransaction|Deleted CANCELLATION transaction",
                              "-|DELETE|ShareTransaction|Deleted Unknown transaction"}));

  // Deleting the corporation takes its holdings and entries without audit entries for them.
  ledger_holding("Holder B", 1);
  // Counted after Holder B's rows are written, so an equal number later shows that the removal by
  // foreign key added nothing.
  const int64_t audits = count("SELECT COUNT(*) FROM audit_logs");
  sql("DELETE FROM corporations WHERE id = 'corp-a'");
  EXPECT_EQ(count("SELECT COUNT(*) FROM share_transactions"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM shareholdings"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), audits);
}

// ---- argument readers of the four inputs ----

TEST_F(ShareRegistryTest, InputsAreReadByTheirOwnFieldsAndShapes) {
  struct Case {
    const char* command;
    std::string args;
    std::string reason;  // after "invalid args `input` for command `...`: "
  };
  // Begins with a comma and is put behind an input whose outer brace is still open. The "}" added
  // after it closes the arguments.
  const std::string date = R"(,"transactionDate":"2024-01-01")";
  // When several fields are missing, one is reported: the first input lacks corporationId,
  // shareholderName and shares, and corporationId is named. Update calls use the id "x", which no
  // holding has, so an error about the input shows that it is read before the holding is looked
  // for. The lengths show the limits: 11 values for a create and 10 for an update.
  const std::vector<Case> cases = {
      {"create_shareholding_with_ledger", R"({"input":{"shareType":"C"})" + date + "}",
       "missing field `corporationId`"},
      {"create_shareholding_with_ledger",
       R"({"input":{"corporationId":"corp-a","shareType":"C"})" + date + "}",
       "missing field `shareholderName`"},
      {"create_shareholding", R"({"input":{"corporationId":"corp-a","shareholderName":"H"}})",
       "missing field `shares`"},
      {"create_shareholding",
       R"({"input":{"corporationId":"corp-a","shareholderName":"H","shares":1.5,"shareType":"C"}})",
       "invalid type: floating point `1.5`, expected i32"},
      {"create_shareholding",
       R"({"input":{"corporationId":"corp-a","shareholderName":"H","shares":2147483648,"shareType":"C"}})",
       "invalid value: integer `2147483648`, expected i32"},
      {"create_shareholding",
       R"({"input":{"corporationId":"corp-a","shareholderName":"H","shares":1,"shareType":"C","dividendRights":null}})",
       "invalid type: null, expected a boolean"},
      {"create_shareholding",
       R"({"input":{"corporationId":"corp-a","shareholderName":"H","shares":1,"shareType":"C","votingRights":"yes"}})",
       "invalid type: string \"yes\", expected a boolean"},
      {"create_shareholding", R"({"input":["corp-a","H",1]})",
       "invalid length 3, expected struct CreateShareholdingInput with 11 elements"},
      {"create_shareholding",
       R"({"input":["corp-a","H",1,"C",null,true,true,null,null,null,null,1]})",
       "invalid length 12, expected fewer elements in array"},
      {"create_shareholding", R"({"input":"corp-a"})",
       "invalid type: string \"corp-a\", expected struct CreateShareholdingInput"},
      {"update_shareholding", R"({"id":"x","input":{"shareClass":5}})",
       "invalid type: integer `5`, expected a string"},
      {"update_shareholding", R"({"id":"x","input":{"dividendRights":1}})",
       "invalid type: integer `1`, expected a boolean"},
      {"update_shareholding",
       R"({"id":"x","input":[null,null,null,null,null,null,null,null,null,null,null]})",
       "invalid length 11, expected fewer elements in array"},
      {"update_shareholding_with_ledger",
       R"({"id":"x","corporationId":"corp-a","input":true)" + date + "}",
       "invalid type: boolean `true`, expected struct UpdateShareholdingInput"},
      {"create_share_transaction", R"({"input":["corp-a","ALLOTMENT","2024-01-01","H",null,1]})",
       "invalid length 6, expected struct CreateShareTransactionInput with 11 elements"},
      {"create_share_transaction",
       R"({"input":{"corporationId":"c","transactionType":"A","transactionDate":"d","shareholderName":"H","shareType":"C"}})",
       "missing field `shares`"},
      {"create_share_transaction", R"({"input":7})",
       "invalid type: integer `7`, expected struct CreateShareTransactionInput"},
      {"update_share_transaction", R"({"id":"x","input":"notes"})",
       "invalid type: string \"notes\", expected struct UpdateShareTransactionInput"},
      {"update_share_transaction",
       R"({"id":"x","input":[null,null,null,null,null,null,null,null,null,null,null]})",
       "invalid length 11, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fails(c.command, c.args),
              "invalid args `input` for command `" + std::string(c.command) + "`: " + c.reason)
        << c.args;
  }
  EXPECT_EQ(
      fails("update_shareholding_with_ledger", R"({"id":"x","corporationId":"corp-a","input":{}})"),
      "invalid args `transactionDate` for command `update_shareholding_with_ledger`: command "
      "update_shareholding_with_ledger missing required key transactionDate");
  // None of the refused calls got as far as writing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);

  // The array forms: four leading values suffice, the rights then default to true.
  const OrderedJson made =
      ok("create_shareholding_with_ledger",
         R"({"input":["corp-a","H",3,"Common"],"transactionDate":"2024-01-01"})");
  EXPECT_EQ(made["dividendRights"], true);
  EXPECT_EQ(made["votingRights"], true);
  // The five values stand for name, count, share type, share class and dividend rights. The null
  // share type leaves the stored one in place, or the update would be refused, and the voting
  // rights after the end of the array keep their value.
  const OrderedJson updated =
      ok("update_shareholding_with_ledger",
         OrderedJson{{"id", made["id"]},
                     {"corporationId", "corp-a"},
                     {"input", OrderedJson::array({"Renamed", 5, nullptr, "B", false})},
                     {"transactionDate", "2024-02-01"}}
             .dump());
  EXPECT_EQ(updated["shareholderName"], "Renamed");
  EXPECT_EQ(updated["shareClass"], "B");
  EXPECT_EQ(updated["dividendRights"], false);
  EXPECT_EQ(updated["votingRights"], true);
  EXPECT_EQ(ledger()[0]["notes"], "Adjusted from 3 to 5 shares");
}

// Two instances on one data folder: a holding save that meets the other process's write lock
// waits for its commit (the busy time-out) instead of failing at once after its first read.
TEST_F(ShareRegistryTest, LedgerSavesWaitForAWriteHeldByAnotherProcess) {
  const std::string id = ledger_holding("Holder W", 10);
  const auto db_file = dir_.path() / "data" / "quillstack.db";
  // The audit text is the last row the save must write. The update goes from 10 to 12 shares, so
  // its allotment is 2.
  const struct {
    std::string command;
    std::string args;
    std::string audit;
  } saves[] = {
      {"create_shareholding_with_ledger",
       OrderedJson{{"input", holding_input("Holder N", 5)}, {"transactionDate", "2024-03-01"}}
           .dump(),
       "corp-a|CREATE|ShareTransaction|ALLOTMENT: 5 shares to Holder N"},
      {"update_shareholding_with_ledger", update_args(id, {{"shares", 12}}),
       "corp-a|CREATE|ShareTransaction|ALLOTMENT: 2 shares to Holder W"},
  };
  // Numbers the signal files. A file left from the round before would make the constructor return
  // before the lock is held.
  int round = 0;
  for (const auto& save : saves) {
    // Has to come before the other process starts, since this delete needs the write lock itself.
    sql("DELETE FROM audit_logs");
    WriteInOtherProcess other(db_file, dir_.path() / ("holding-" + std::to_string(++round)));
    ASSERT_TRUE(other.holding) << save.command;
    // Runs while the other process still holds the lock for up to a second, so the answer can be
    // Ok only if the save waited.
    const Answer answer = call(save.command, save.args);
    EXPECT_EQ(answer.status, Answer::Status::Ok) << save.command << " -> " << answer.text;
    EXPECT_TRUE(other.finish()) << save.command;
    // The save wrote after the other process's commit.
    const auto rows = audit_rows();
    // One row from the other process and two from the save.
    ASSERT_EQ(rows.size(), 3u) << save.command;
    // The other process's row has the lower rowid, so it was inserted before the save wrote its
    // own.
    EXPECT_EQ(rows.front(), "corp-a|CREATE|Other|written elsewhere");
    EXPECT_EQ(rows.back(), save.audit);
    EXPECT_TRUE(in_autocommit());
  }
  // The update changed Holder W in place, so there are two holdings. The ledger has the allotments
  // of 10, 5 and 2.
  EXPECT_EQ(holdings().size(), 2u);
  EXPECT_EQ(ledger().size(), 3u);
}

}  // namespace
}  // namespace quillstack::testing
