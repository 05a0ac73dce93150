// Compliance items with their recurrence, recurring events, resolutions and meetings, driven
// through the router against a real database file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "util/clock.h"

namespace quillstack::testing {
namespace {

using J = OrderedJson;

// Fixture for the governance commands. The helpers build JSON arguments and send them through the
// inherited `ok`, `fails` and `call`, so a test reads as a series of commands, while `sql` and
// `count` go around the commands to prepare or inspect rows directly.
class GovernanceTest : public CommandTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first because the inserts below already use its database.
    CommandTest::SetUp();
    // Every reading of the clock is one second later, so timestamps are distinct and known.
    set_clock_for_tests(
        [this] { return SystemTime(std::chrono::seconds(1'700'000'000 + ticks_++)); });
    // Items, resolutions and meetings have a foreign key to a corporation, so two rows must exist
    // before any are created. They are inserted by SQL rather than by command, which leaves the
    // audit log empty and lets tests compare its count with 0.
    sql("INSERT INTO corporations (id, name, registration_number, incorporation_date, "
        "jurisdiction, created_at, updated_at) VALUES "
        "('corp-1', 'Acme', 'R1', '2020-01-01', 'Ontario, Canada', 't', 't'),"
        "('corp-2', 'Other', 'R2', '2020-01-01', 'Ontario, Canada', 't', 't')");
  }
  // The clock function captures this fixture, so it must be dropped before the fixture is
  // destroyed; otherwise a later clock reading would increment `ticks_` in a dead object.
  void TearDown() override { set_clock_for_tests(nullptr); }

  // Gives the text form that the commands take. A braced list whose entries are pairs starting
  // with a string becomes a JSON object, so `{{"id", id}}` arrives here as `{"id": ...}`.
  static std::string args(const J& value) { return value.dump(); }

  // A compliance item of corp-1; `extra` adds or replaces keys of the input.
  J create_item(const std::string& due_date, J extra = J::object()) {
    // These four keys are the ones a create needs. The optional ones are left out so that a test
    // sees the defaults unless it passes them in `extra`.
    J input = {{"corporationId", "corp-1"},
               {"requirement", "Annual return"},
               {"status", "In Progress"},
               {"dueDate", due_date}};
    // Assigning by key replaces a default that is already there and appends a new key otherwise:
    // `{"status", "Done"}` overwrites "In Progress", while `{"notes", ""}` is added at the end.
    for (auto& [key, value] : extra.items()) input[key] = value;
    return ok("create_compliance_item", args({{"input", input}}));
  }

  // `input` holds just the keys to change; the stored values stand for the rest. Use this when the
  // update must succeed, and `update_item_fails` when its error text is wanted.
  J update_item(const std::string& id, const J& input) {
    return ok("update_compliance_item", args({{"id", id}, {"input", input}}));
  }

  std::string update_item_fails(const std::string& id, const J& input) {
    return fails("update_compliance_item", args({{"id", id}, {"input", input}}));
  }

  // Reads through the list command, so it returns at most 1000 items, ordered by the text of their
  // due dates and not by creation.
  J items(const std::string& corporation = "corp-1") {
    return ok("list_compliance_items", args({{"corporationId", corporation}}));
  }

  // Finds an item by searching the list for corp-1, so an item of another corporation counts as
  // missing.
  J item(const std::string& id) {
    for (const auto& i : items()) {
      if (i["id"] == id) return i;
    }
    // A function that returns a value cannot use the fatal gtest assertions, so this records a
    // failure and carries on. The JSON null returned next then makes the caller's own comparison
    // fail as well.
    ADD_FAILURE() << "no item " << id;
    return nullptr;
  }

  // Collects the items that name `id` as their source. Tests that create many items in one
  // database can therefore still count the successors of a single one.
  std::vector<J> successors_of(const std::string& id) {
    std::vector<J> out;
    for (const auto& i : items()) {
      if (i["recurrenceSourceId"] == id) out.push_back(i);
    }
    return out;
  }

  // Counts audit entries whose details equal the text exactly, whatever their corporation. The
  // text is bound as a parameter, so it needs no SQL quoting. Parameters count from 1 and result
  // columns from 0.
  int64_t audits(const std::string& details) {
    auto conn = db_->conn();
    Statement st(*conn, "SELECT COUNT(*) FROM audit_logs WHERE details = ?1");
    st.bind(1, details);
    st.step();
    return st.i64(0);
  }

  // Seconds added to the fixed start time, one more for each clock reading. gtest builds a new
  // fixture for each test, so the count starts again at 0.
  int64_t ticks_ = 0;
};

// Keeps the order in which the keys were answered. Comparing the result with a vector therefore
// checks the order of the fields as well as their names.
std::vector<std::string> keys_of(const J& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// ---------------------------------------------------------------- compliance items

TEST_F(GovernanceTest, CreateComplianceItemAnswersTheStoredRecordWithDefaults) {
  // Only the four required keys are sent, so the other values checked below are defaults.
  const J created = create_item("2024-06-30");
  EXPECT_EQ(keys_of(created), (std::vector<std::string>{
                                  "id", "corporationId", "requirement", "status", "dueDate",
                                  "notes", "isRecurring", "recurrenceType", "recurrenceSourceId",
                                  "recurrenceAnchorDay", "createdAt", "updatedAt"}));
  EXPECT_EQ(created["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(created["notes"], nullptr);
  EXPECT_EQ(created["isRecurring"], false);
  EXPECT_EQ(created["recurrenceType"], "yearly");
  EXPECT_EQ(created["recurrenceSourceId"], nullptr);
  EXPECT_EQ(created["recurrenceAnchorDay"], nullptr);
  // The test clock never gives the same time twice, so equal timestamps show that a create reads
  // the clock once and uses that value for both fields.
  EXPECT_EQ(created["createdAt"], created["updatedAt"]);
  EXPECT_EQ(items(), J::array({created}));
  // Looks at the row itself: the defaults are really stored, not filled in when the record is
  // read.
  EXPECT_EQ(count("SELECT COUNT(*) FROM compliance_items WHERE notes IS NULL AND is_recurring = 0 "
                  "AND recurrence_type = 'yearly'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE corporation_id = 'corp-1' AND action = "
                  "'CREATE' AND entity = 'ComplianceItem' AND details = 'Created compliance item: "
                  "Annual return'"),
            1);

  // Null type is the same as none; texts are stored as received, untested, even a blank
  // requirement, an odd status or an unknown recurrence.
  const J odd = create_item("tomorrow", {{"requirement", "   "},
                                         {"status", "Done"},
                                         {"notes", ""},
                                         {"isRecurring", true},
                                         {"recurrenceType", "weekly"}});
  // Creation does not test these texts, whereas an update refuses a blank requirement, an
  // unreadable due date and, for a recurring item, an unknown recurrence type.
  EXPECT_EQ(odd["requirement"], "   ");
  EXPECT_EQ(odd["dueDate"], "tomorrow");
  EXPECT_EQ(odd["notes"], "");
  EXPECT_EQ(odd["recurrenceType"], "weekly");
  EXPECT_EQ(create_item("2024-01-01", {{"recurrenceType", nullptr}})["recurrenceType"], "yearly");

  // Created already compliant and recurring: only that item.
  create_item("2024-01-01", {{"status", "Compliant"}, {"isRecurring", true}});
  // The four are the plain item, the odd one, the one with a null type and the compliant one. A
  // fifth would mean that creating an already compliant item had scheduled a successor.
  EXPECT_EQ(items().size(), 4u);

  // The array form in field order.
  const J from_array = ok("create_compliance_item",
                          R"({"input":["corp-1","Array filing","In Progress","2024-02-01"]})");
  // The array gives four of the seven fields. The last three are optional and take their defaults
  // when the array ends early.
  EXPECT_EQ(from_array["requirement"], "Array filing");
  EXPECT_EQ(from_array["isRecurring"], false);
}

// Errors in the shape of the input carry the `invalid args` prefix, while one raised by the
// database comes back as its bare text. Neither kind may leave an item or an audit entry behind.
TEST_F(GovernanceTest, CreateComplianceItemRefusals) {
  const std::string prefix = "invalid args `input` for command `create_compliance_item`: ";
  // `input` is raw JSON text, so a case can have any shape, including an array or a plain string.
  // Note that a null `isRecurring` is refused, although a null `recurrenceType` is accepted as
  // absent.
  const struct {
    const char* input;
    std::string text;
  } cases[] = {
      {R"({"corporationId":"corp-1","requirement":"R"})", "missing field `status`"},
      {R"({"corporationId":"corp-1","requirement":"R","status":"S","dueDate":"D","isRecurring":null})",
       "invalid type: null, expected a boolean"},
      {R"({"corporationId":"corp-1","requirement":null,"status":"S","dueDate":"D"})",
       "invalid type: null, expected a string"},
      {R"(["corp-1","R","S"])",
       "invalid length 3, expected struct CreateComplianceItemInput with 7 elements"},
      {R"(["corp-1","R","S","D",null,false,null,"x"])",
       "invalid length 8, expected fewer elements in array"},
      {R"("corp-1")", "invalid type: string \"corp-1\", expected struct CreateComplianceItemInput"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fails("create_compliance_item", std::string(R"({"input":)") + c.input + "}"),
              prefix + c.text)
        << c.input;
  }
  // This input is well formed and gets as far as the insert, where the foreign key refuses the
  // unknown corporation.
  EXPECT_EQ(
      fails("create_compliance_item",
            R"({"input":{"corporationId":"nobody","requirement":"R","status":"S","dueDate":"D"}})"),
      "FOREIGN KEY constraint failed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM compliance_items"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);
}

TEST_F(GovernanceTest, ListComplianceItemsByDueDateTextPerCorporationUpTo1000) {
  for (const char* due : {"2024-10-01", "5/1/2024", "2024-09-30"}) create_item(due);
  // Its date would sort before all of corp-1's, so it would show up first if the list did not
  // filter by corporation.
  ok("create_compliance_item",
     R"({"input":{"corporationId":"corp-2","requirement":"R","status":"S","dueDate":"2000-01-01"}})");
  std::vector<std::string> dues;
  for (const auto& i : items()) dues.push_back(i["dueDate"]);
  // Due dates are compared as text, not as dates: "5/1/2024" comes last because '5' sorts after
  // '2', although that day is the earliest of the three.
  EXPECT_EQ(dues, (std::vector<std::string>{"2024-09-30", "2024-10-01", "5/1/2024"}));
  EXPECT_EQ(items("nobody"), J::array());

  // Adds 1001 rows with due dates "30001" to "31001". The zero padding gives number order and text
  // order the same result. With the "2000-01-01" item, corp-2 now has 1002 rows, two more than the
  // list returns.
  sql("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 1001) "
      "INSERT INTO compliance_items (id, corporation_id, requirement, status, due_date, "
      "created_at, updated_at) SELECT 'bulk-' || k, 'corp-2', 'R', 'S', printf('3%04d', k), 't', "
      "'t' FROM n");
  const J many = items("corp-2");
  // This must be a fatal check, because the next line reads index 999. Index 0 holds "2000-01-01"
  // and index k holds 30000 + k, so the last one returned is "30999".
  ASSERT_EQ(many.size(), 1000u);
  EXPECT_EQ(many[999]["dueDate"], "30999");  // the 1000 smallest, after "2000-01-01"

  // One unreadable row fails the whole list with the database's text.
  sql("UPDATE compliance_items SET requirement = x'41' WHERE due_date = '5/1/2024'");
  // SQLite keeps a blob as a blob even in a text column, so reading the requirement as text fails.
  // The index in the message counts from 0: id, corporation_id, requirement.
  EXPECT_EQ(fails("list_compliance_items", R"({"corporationId":"corp-1"})"),
            "Invalid column type Blob at index: 2, name: requirement");
}

TEST_F(GovernanceTest, DeleteComplianceItem) {
  const std::string id = create_item("2024-06-30")["id"];
  EXPECT_EQ(ok("delete_compliance_item", args({{"id", id}})), nullptr);
  EXPECT_EQ(items(), J::array());
  // The entry names the requirement of a row that is gone by now, so that text has to be read
  // before the row is deleted.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE corporation_id = 'corp-1' AND action = "
                  "'DELETE' AND details = 'Deleted compliance item: Annual return'"),
            1);
  EXPECT_EQ(fails("delete_compliance_item", args({{"id", id}})),
            "Compliance item not found: " + id);
  // The refused second delete adds no audit entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'DELETE'"), 1);
}

// ---------------------------------------------------------------- update and recurrence

TEST_F(GovernanceTest, CompletingARecurringItemSchedulesItsSuccessorInTheSameCall) {
  // No anchor day is given at creation, where it stays null. The update that follows takes it from
  // the due date.
  const std::string id = create_item(
      "2024-01-31",
      {{"isRecurring", true}, {"recurrenceType", "monthly"}, {"notes", "file online"}})["id"];
  // One call changes the status and also tries to change the corporation, which is ignored without
  // an error.
  const J done = update_item(id, {{"status", "Compliant"}, {"corporationId", "corp-2"}});
  EXPECT_EQ(done["id"], id);
  EXPECT_EQ(done["status"], "Compliant");
  EXPECT_EQ(done["corporationId"], "corp-1");  // an update never moves an item
  // The item had no anchor, so the day of its stored due date, 31, becomes the anchor.
  EXPECT_EQ(done["recurrenceAnchorDay"], 31);
  EXPECT_NE(done["updatedAt"], done["createdAt"]);
  EXPECT_EQ(audits("Updated compliance item: Annual return"), 1);
  EXPECT_EQ(audits("Scheduled next monthly occurrence for Annual return"), 1);

  const auto next = successors_of(id);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0]["status"], "In Progress");
  // January plus one month is February 2024, a leap year with 29 days, so the anchor of 31 is cut
  // to 29.
  EXPECT_EQ(next[0]["dueDate"], "2024-02-29");
  EXPECT_EQ(next[0]["requirement"], "Annual return");
  EXPECT_EQ(next[0]["notes"], "file online");
  EXPECT_EQ(next[0]["isRecurring"], true);
  EXPECT_EQ(next[0]["recurrenceType"], "monthly");
  // The successor inherits the anchor of 31, not the 29 of its own due date. Without that, one
  // short month would pull all later occurrences forward for good.
  EXPECT_EQ(next[0]["recurrenceAnchorDay"], 31);
  EXPECT_EQ(next[0]["corporationId"], "corp-1");
  // Clock readings all differ, so this equality shows that the update and its successor share a
  // single reading.
  EXPECT_EQ(next[0]["createdAt"], done["updatedAt"]);
  EXPECT_EQ(next[0]["updatedAt"], done["updatedAt"]);

  // Deleting the completed item leaves its successor naming it.
  ok("delete_compliance_item", args({{"id", id}}));
  // The link to the source is neither cleared nor followed by a cascading delete, so a source id
  // may name an item that no longer exists.
  EXPECT_EQ(successors_of(id).size(), 1u);
}

// The next due date lands on the anchor day, clamped to the target month's length.
TEST_F(GovernanceTest, RecurrenceTable) {
  // `due` and `anchor` are set independently. For example, 2024-11-30, quarterly, with anchor 31
  // moves three months to February 2025, which has 28 days, and gives 2025-02-28. An anchor beyond
  // any month, such as 45, simply means the last day.
  const struct {
    const char* due;
    const char* type;
    int64_t anchor;
    std::string expected;  // a date, or the failure text
  } cases[] = {
      {"2024-01-31", "monthly", 31, "2024-02-29"},
      {"2024-02-29", "monthly", 31, "2024-03-31"},
      {"2024-02-29", "monthly", 29, "2024-03-29"},
      {"2023-11-30", "quarterly", 30, "2024-02-29"},
      {"2024-11-30", "quarterly", 31, "2025-02-28"},
      {"2024-02-29", "yearly", 29, "2025-02-28"},
      {"2024-12-15", "monthly", 15, "2025-01-15"},
      {"2024-05-10", "monthly", 45, "2024-06-30"},
      {"2024-05-10", "monthly", 2147483647, "2024-06-30"},
      {"2024-01-31", "quarterly", 31, "2024-04-30"},
      {"2024-10-31", "quarterly", 31, "2025-01-31"},
      {"2099-02-28", "yearly", 29, "2100-02-28"},  // a century is no leap year...
      {"1999-02-28", "yearly", 29, "2000-02-29"},  // ...unless divisible by 400
      {"0000-12-01", "monthly", 1, "0001-01-01"},
      {"9999-11-30", "monthly", 31, "9999-12-31"},
      {"9999-12-15", "monthly", 15, "Recurring due date is outside the supported range"},
      {"2024-05-10", "monthly", 0, "Recurring due date is invalid"},
      {"2024-05-10", "weekly", 10, "Recurrence must be monthly, quarterly, or yearly"},
      {"2024-05-10", "Monthly", 10, "Recurrence must be monthly, quarterly, or yearly"},
      {"2024-02-30", "weekly", 10, "Compliance due date must be a valid YYYY-MM-DD date"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.due) + " " + c.type + " " + std::to_string(c.anchor));
    // Creation accepts any type and date text, so the refused cases can be stored too and fail
    // only when the item is completed.
    const std::string id =
        create_item(c.due, {{"isRecurring", true}, {"recurrenceType", c.type}})["id"];
    // Written by SQL so that a case can have an anchor that no real date would give, such as 0, 45
    // or 2147483647.
    sql("UPDATE compliance_items SET recurrence_anchor_day = " + std::to_string(c.anchor) +
        " WHERE id = '" + id + "'");
    // Sends the status alone, because a due date in the input would replace the anchor just
    // stored. It uses `call` since some cases succeed and others fail.
    const Answer a =
        call("update_compliance_item", args({{"id", id}, {"input", {{"status", "Compliant"}}}}));
    // Expected dates begin with a digit and failure texts with a letter, so the first character
    // tells the two kinds of case apart.
    if (c.expected[0] >= '0' && c.expected[0] <= '9') {
      ASSERT_EQ(a.status, Answer::Status::Ok) << a.text;
      const auto next = successors_of(id);
      ASSERT_EQ(next.size(), 1u);
      EXPECT_EQ(next[0]["dueDate"], c.expected);
      EXPECT_EQ(next[0]["recurrenceAnchorDay"], c.anchor);
    } else {
      // The text also pins the order of the checks: 2024-02-30 with the type "weekly" is wrong
      // twice, and the date is the one reported.
      EXPECT_EQ(a.text, c.expected);
      // A next date that cannot be computed fails the whole update, so the item does not stay
      // completed without a successor.
      EXPECT_EQ(item(id)["status"], "In Progress");
    }
  }
}

TEST_F(GovernanceTest, AnchorDayCarriesThroughAChainOfOccurrences) {
  const J monthly = {{"isRecurring", true}, {"recurrenceType", "monthly"}};
  // Sending the due date with each completion (as the screen does) re-anchors on it.
  const std::string a = create_item("2024-01-31", monthly)["id"];
  // The date sent gives anchor 31, so the successor falls on 2024-02-29 and still carries 31.
  update_item(a, {{"status", "Compliant"}, {"dueDate", "2024-01-31"}});
  // `at` throws when there is no successor, which gtest reports as a failed test; indexing an
  // empty vector would be undefined.
  const std::string a2 = successors_of(a).at(0)["id"];
  // Sending the successor's own date replaces the inherited 31 with 29, so the next occurrence is
  // March 29 rather than March 31.
  update_item(a2, {{"status", "Compliant"}, {"dueDate", "2024-02-29"}});
  EXPECT_EQ(successors_of(a2).at(0)["dueDate"], "2024-03-29");
  EXPECT_EQ(successors_of(a2).at(0)["recurrenceAnchorDay"], 29);

  // A status change alone keeps the stored anchor.
  const std::string b = create_item("2024-01-31", monthly)["id"];
  update_item(b, {{"status", "Compliant"}, {"dueDate", "2024-01-31"}});
  const std::string b2 = successors_of(b).at(0)["id"];
  // No date is sent, so the inherited anchor of 31 still applies and the chain returns to the end
  // of the month in March.
  update_item(b2, {{"status", "Compliant"}});
  EXPECT_EQ(successors_of(b2).at(0)["dueDate"], "2024-03-31");
}

TEST_F(GovernanceTest, ASuccessorIsScheduledOnlyOncePerCompletedItem) {
  const J recurring = {{"isRecurring", true}, {"recurrenceType", "quarterly"}};
  const std::string id = create_item("2024-03-31", recurring)["id"];
  // The first completion schedules the successor; the three updates after it must not add another.
  update_item(id, {{"status", "Compliant"}});
  update_item(id, {{"status", "Compliant"}});  // already compliant
  update_item(id, {{"status", "In Progress"}});
  update_item(id, {{"status", "Compliant"}});  // reopened and completed again
  ASSERT_EQ(successors_of(id).size(), 1u);
  // March 31 plus three months is June, which has 30 days, so the anchor of 31 is cut to 30.
  EXPECT_EQ(successors_of(id)[0]["dueDate"], "2024-06-30");
  EXPECT_EQ(audits("Scheduled next quarterly occurrence for Annual return"), 1);
  // All four updates are logged, but just one of them scheduled anything.
  EXPECT_EQ(audits("Updated compliance item: Annual return"), 4);

  // Once the successor is gone, a new completion schedules a new one.
  ok("delete_compliance_item", args({{"id", successors_of(id)[0]["id"]}}));
  // The item leaves "Compliant" first, so that the next update is a real completion and not a
  // repeat of the same status.
  update_item(id, {{"status", "Non-Compliant"}});
  update_item(id, {{"status", "Compliant"}});
  EXPECT_EQ(successors_of(id).size(), 1u);

  // No successor without recurrence, for another status, or for the lower-case word.
  const std::string plain = create_item("2024-03-31")["id"];
  update_item(plain, {{"status", "Compliant"}});
  const std::string lower = create_item("2024-03-31", recurring)["id"];
  // The status is compared exactly: neither a different case nor a trailing space counts as
  // completion.
  update_item(lower, {{"status", "compliant"}});
  update_item(lower, {{"status", "Compliant "}});
  EXPECT_TRUE(successors_of(plain).empty());
  EXPECT_TRUE(successors_of(lower).empty());
}

// A failure after the change (the successor's insert or either audit entry) undoes the
// change too: the item is exactly as before and nothing new is stored.
TEST_F(GovernanceTest, AFailureWhileSchedulingRollsBackTheStatusChange) {
  // Each trigger makes a different insert fail: the successor, the audit entry for scheduling it,
  // and the audit entry for the update itself.
  const struct {
    const char* trigger;
  } cases[] = {
      {"CREATE TRIGGER refuse BEFORE INSERT ON compliance_items "
       "WHEN NEW.recurrence_source_id IS NOT NULL BEGIN SELECT RAISE(ABORT, 'refused'); END"},
      {"CREATE TRIGGER refuse BEFORE INSERT ON audit_logs "
       "WHEN NEW.details LIKE 'Scheduled next%' BEGIN SELECT RAISE(ABORT, 'refused'); END"},
      {"CREATE TRIGGER refuse BEFORE INSERT ON audit_logs "
       "WHEN NEW.action = 'UPDATE' BEGIN SELECT RAISE(ABORT, 'refused'); END"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trigger);
    const J before =
        create_item("2024-01-31", {{"isRecurring", true}, {"recurrenceType", "monthly"}});
    const std::string id = before["id"];
    // The counts are taken anew in each round, because the successful completion at the end of a
    // round leaves its rows in the database.
    const int64_t audit_rows = count("SELECT COUNT(*) FROM audit_logs");
    const int64_t item_rows = count("SELECT COUNT(*) FROM compliance_items");
    sql(c.trigger);
    // RAISE(ABORT) undoes only the statement that set it off. The status change made by an earlier
    // statement disappears only if the command runs it all in one transaction and rolls that back.
    EXPECT_EQ(update_item_fails(id, {{"status", "Compliant"}, {"notes", "changed"}}), "refused");
    // The trigger has to go before the retry below can succeed, and before the next round creates
    // another with the same name.
    sql("DROP TRIGGER refuse");
    // Compares the whole record, so a changed timestamp or a newly filled anchor day would be
    // noticed as well as the status and the notes.
    EXPECT_EQ(item(id), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), audit_rows);
    EXPECT_EQ(count("SELECT COUNT(*) FROM compliance_items"), item_rows);

    // The connection is usable again and the same completion now succeeds.
    update_item(id, {{"status", "Compliant"}});
    EXPECT_EQ(successors_of(id).size(), 1u);
  }
}

TEST_F(GovernanceTest, UpdateComplianceItemChecksInOrder) {
  // The item is looked up even when the input changes nothing, so an unknown id is always refused.
  EXPECT_EQ(update_item_fails("nope", J::object()), "Compliance item not found: nope");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);

  const J before = create_item("2024-01-31");
  const std::string id = before["id"];
  // The requirement is tested before the due date; U+3000 and U+00A0 are white space.
  EXPECT_EQ(update_item_fails(id, {{"requirement", "\u3000\u00a0 "}, {"dueDate", "bad"}}),
            "Compliance requirement is required");
  // The dates fail for different reasons: 2023 is no leap year, month 13 and month 0 do not exist,
  // April has 30 days, and the others break the exact form of four, two and two digits joined by
  // hyphens.
  for (const char* due :
       {"2023-02-29", "2024-13-01", "2024-00-10", "2024-04-31", "2024-1-01", "2024-01-1",
        " 2024-01-01", "2024-01-01 ", "+2024-01-01", "20240-01-01", "2024/01/01", ""}) {
    EXPECT_EQ(update_item_fails(id, {{"dueDate", due}}),
              "Compliance due date must be a valid YYYY-MM-DD date")
        << due;
  }
  // The refused updates leave the record as it was, including its null anchor and its timestamp.
  EXPECT_EQ(item(id), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'UPDATE'"), 0);

  // A stored date that does not read blocks every update until one supplies a good one.
  sql("UPDATE compliance_items SET due_date = '2024-02-30' WHERE id = '" + id + "'");
  // The checks run on the stored values merged with the input, so a bad stored date stops an
  // update that only touches the notes.
  EXPECT_EQ(update_item_fails(id, {{"notes", "n"}}),
            "Compliance due date must be a valid YYYY-MM-DD date");
  EXPECT_EQ(update_item(id, {{"dueDate", "2024-02-28"}})["dueDate"], "2024-02-28");

  // The recurrence type is tested only while the item recurs, on every update.
  sql("UPDATE compliance_items SET is_recurring = 1, recurrence_type = 'Monthly' WHERE id = '" +
      id + "'");
  // The stored type differs from a valid one just by its capital letter, and that is enough to
  // refuse an update that does not mention it.
  EXPECT_EQ(update_item_fails(id, {{"notes", "only notes"}}),
            "Recurrence must be monthly, quarterly, or yearly");
  EXPECT_EQ(update_item(id, {{"recurrenceType", "monthly"}})["recurrenceType"], "monthly");
  sql("UPDATE compliance_items SET recurrence_type = 'Monthly' WHERE id = '" + id + "'");
  // Recurrence is off once the input is merged, so the type is no longer tested and the bad value
  // stays stored.
  EXPECT_EQ(update_item(id, {{"isRecurring", false}})["recurrenceType"], "Monthly");
  EXPECT_EQ(update_item(id, {{"notes", "still fine"}})["notes"], "still fine");
}

TEST_F(GovernanceTest, UpdateComplianceItemMergesAndAnchors) {
  const J before = create_item("2024-05-17", {{"notes", "keep"}});
  const std::string id = before["id"];
  // An empty input rewrites the row with its own values and fills the anchor.
  const J same = update_item(id, J::object());
  // The anchor is taken from the due date, 2024-05-17, even though this item does not recur.
  EXPECT_EQ(same["recurrenceAnchorDay"], 17);
  EXPECT_NE(same["updatedAt"], before["updatedAt"]);
  EXPECT_EQ(same["createdAt"], before["createdAt"]);
  EXPECT_EQ(same["notes"], "keep");
  EXPECT_EQ(same["requirement"], before["requirement"]);
  EXPECT_EQ(audits("Updated compliance item: Annual return"), 1);

  // Null leaves a value, an empty text replaces it; the array form may stop early.
  EXPECT_EQ(update_item(id, {{"notes", nullptr}, {"requirement", "Renamed"}})["notes"], "keep");
  EXPECT_EQ(update_item(id, {{"notes", ""}})["notes"], "");
  // The fields of an update follow their own order, requirement first and then status. The null
  // skips the requirement, so "Compliant" becomes the status.
  const J from_array =
      ok("update_compliance_item", args({{"id", id}, {"input", J::array({nullptr, "Compliant"})}}));
  EXPECT_EQ(from_array["status"], "Compliant");
  EXPECT_EQ(from_array["requirement"], "Renamed");
  // An update takes at most six fields, so a seventh is refused even when all of them are null.
  EXPECT_EQ(
      fails("update_compliance_item", args({{"id", id},
                                            {"input", J::array({nullptr, nullptr, nullptr, nullptr,
                                                                nullptr, nullptr, nullptr})}})),
      "invalid args `input` for command `update_compliance_item`: invalid length 7, "
      "expected fewer elements in array");

  // A stored null type merges as yearly and is written back.
  sql("UPDATE compliance_items SET recurrence_type = NULL, is_recurring = 1, status = 'Open' "
      "WHERE id = '" +
      id + "'");
  // The SQL above also set the status to "Open". The item was already compliant, and without that
  // reset this update would not be a completion.
  EXPECT_EQ(update_item(id, {{"status", "Compliant"}})["recurrenceType"], "yearly");
  EXPECT_EQ(successors_of(id).at(0)["recurrenceType"], "yearly");
  EXPECT_EQ(successors_of(id).at(0)["dueDate"], "2025-05-17");

  // A stored anchor of 0 fails a recurring update without a due date; one with a due date
  // replaces it. A negative stored anchor gives way to the stored due date's day.
  const std::string other =
      create_item("2024-05-31", {{"isRecurring", true}, {"recurrenceType", "monthly"}})["id"];
  sql("UPDATE compliance_items SET recurrence_anchor_day = 0 WHERE id = '" + other + "'");
  // The anchor is tested on any update of a recurring item, so even a change of notes fails
  // although nothing is being scheduled.
  EXPECT_EQ(update_item_fails(other, {{"notes", "x"}}), "Recurring due date is invalid");
  EXPECT_EQ(update_item(other, {{"dueDate", "2024-05-30"}})["recurrenceAnchorDay"], 30);
  sql("UPDATE compliance_items SET recurrence_anchor_day = -5 WHERE id = '" + other + "'");
  // With -5 stored and no date sent, the anchor comes from the stored due date, 2024-05-30. One
  // month later gives the 2024-06-30 checked next.
  EXPECT_EQ(update_item(other, {{"status", "Compliant"}})["recurrenceAnchorDay"], 30);
  EXPECT_EQ(successors_of(other).at(0)["dueDate"], "2024-06-30");
}

// ---------------------------------------------------------------- recurring events

TEST_F(GovernanceTest, RecurringEvents) {
  EXPECT_EQ(ok("list_recurring_events"), J::array());
  // Created out of order, with two events in the same month, so that the list has to sort by month
  // and then by day.
  for (const auto& [month, day] :
       std::vector<std::pair<int, int>>{{12, 31}, {3, 15}, {3, 1}, {1, 5}}) {
    ok("create_recurring_event",
       args({{"input", {{"name", "E"}, {"month", month}, {"day", day}, {"description", ""}}}}));
  }
  // Month 13 and day 0 are stored as given: the input is checked for type, not for being a real
  // date.
  const J odd = ok("create_recurring_event", R"({"input":["Odd",13,0,"desc"]})");
  EXPECT_EQ(keys_of(odd), (std::vector<std::string>{"id", "name", "month", "day", "description"}));
  EXPECT_EQ(odd["month"], 13);
  EXPECT_EQ(odd["day"], 0);
  std::vector<std::pair<int, int>> dates;
  for (const auto& e : ok("list_recurring_events")) dates.emplace_back(e["month"], e["day"]);
  // Months are compared as numbers. Text order would put 12 and 13 before 3.
  EXPECT_EQ(dates, (std::vector<std::pair<int, int>>{{1, 5}, {3, 1}, {3, 15}, {12, 31}, {13, 0}}));

  // Their audit entries name no corporation, so every corporation's audit list shows them.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE corporation_id IS NULL AND entity = "
                  "'RecurringEvent' AND details = 'Created recurring event: Odd'"),
            1);
  // The five entries are the five events created so far. Nothing has been logged for corp-2
  // itself, so all of them are entries without a corporation.
  EXPECT_EQ(ok("list_audit_logs", R"({"corporationId":"corp-2"})").size(), 5u);

  const std::string id = odd["id"];
  EXPECT_EQ(ok("delete_recurring_event", args({{"id", id}})), nullptr);
  EXPECT_EQ(audits("Deleted recurring event: Odd"), 1);
  EXPECT_EQ(fails("delete_recurring_event", args({{"id", id}})),
            "Recurring event not found: " + id);
  EXPECT_EQ(ok("list_recurring_events").size(), 4u);

  // Deleting a corporation leaves the global events.
  sql("DELETE FROM corporations");
  // Events have no corporation, so no foreign key removes them along with one.
  EXPECT_EQ(ok("list_recurring_events").size(), 4u);
}

TEST_F(GovernanceTest, CreateRecurringEventRefusals) {
  const std::string prefix = "invalid args `input` for command `create_recurring_event`: ";
  // Month and day must be JSON integers that fit 32 bits. 3.0 is refused although its value is
  // whole, and 2147483648 is one more than the largest value allowed.
  const struct {
    const char* input;
    std::string text;
  } cases[] = {
      {R"({"name":"E","month":"3","day":1,"description":""})",
       "invalid type: string \"3\", expected i32"},
      {R"({"name":"E","month":3.0,"day":1,"description":""})",
       "invalid type: floating point `3.0`, expected i32"},
      {R"({"name":"E","month":2147483648,"day":1,"description":""})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"name":"E","month":3,"day":1})", "missing field `description`"},
      {R"(["E",3,1])",
       "invalid length 3, expected struct CreateRecurringEventInput with 4 elements"},
      {R"(["E",3,1,"",5])", "invalid length 5, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fails("create_recurring_event", std::string(R"({"input":)") + c.input + "}"),
              prefix + c.text)
        << c.input;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM recurring_events"), 0);
}

// ---------------------------------------------------------------- resolutions

TEST_F(GovernanceTest, Resolutions) {
  // "2024-9-1" lacks its zero padding on purpose, to show in the list below that dates are sorted
  // as text.
  for (const char* date : {"2023-12-31", "2024-12-31", "2024-9-1", "2024-10-01"}) {
    ok("create_resolution", args({{"input",
                                   {{"corporationId", "corp-1"},
                                    {"date", date},
                                    {"title", std::string("T ") + date},
                                    {"description", "D"},
                                    {"status", "Pending"}}}}));
  }
  // An empty title is accepted, which is why the audit text checked below ends right after the
  // colon.
  const J created =
      ok("create_resolution", R"({"input":["corp-2","2024-03-01","","text","Withdrawn"]})");
  EXPECT_EQ(keys_of(created),
            (std::vector<std::string>{"id", "corporationId", "date", "title", "description",
                                      "status", "createdAt", "updatedAt"}));
  EXPECT_EQ(created["status"], "Withdrawn");
  EXPECT_EQ(created["createdAt"], created["updatedAt"]);
  EXPECT_EQ(audits("Created resolution: "), 1);

  std::vector<std::string> dates;
  for (const auto& r : ok("list_resolutions", R"({"corporationId":"corp-1"})"))
    dates.push_back(r["date"]);
  // Newest first by text: "2024-9-1" leads because '9' sorts after '1', ahead of both October and
  // December.
  EXPECT_EQ(dates,
            (std::vector<std::string>{"2024-9-1", "2024-12-31", "2024-10-01", "2023-12-31"}));
  EXPECT_EQ(ok("list_resolutions", R"({"corporationId":"corp-2"})"), J::array({created}));
  EXPECT_EQ(ok("list_resolutions", R"({"corporationId":"nobody"})"), J::array());

  const std::string id = created["id"];
  // An empty input still counts as an update: the values stay, but `updatedAt` moves on and an
  // audit entry is written.
  const J same = ok("update_resolution", args({{"id", id}, {"input", J::object()}}));
  EXPECT_EQ(same["title"], "");
  EXPECT_EQ(same["createdAt"], created["createdAt"]);
  EXPECT_NE(same["updatedAt"], created["updatedAt"]);
  // The null status keeps "Withdrawn" and the corporation is ignored, so only the title changes.
  const J changed =
      ok("update_resolution",
         args({{"id", id},
               {"input",
                {{"title", "Approve budget"}, {"status", nullptr}, {"corporationId", "corp-1"}}}}));
  EXPECT_EQ(changed["title"], "Approve budget");
  EXPECT_EQ(changed["status"], "Withdrawn");
  EXPECT_EQ(changed["corporationId"], "corp-2");
  // The array order is date, title, description. The two nulls skip the first two, and the empty
  // text replaces the description.
  EXPECT_EQ(ok("update_resolution",
               args({{"id", id}, {"input", J::array({nullptr, nullptr, ""})}}))["description"],
            "");
  // The entry uses the title as it is after the change. The retitling and the description update
  // therefore count here, while the earlier empty update was logged with the empty title.
  EXPECT_EQ(audits("Updated resolution: Approve budget"), 2);

  // Updating an unknown id answers with the database's own text, unlike deleting one, which names
  // the id.
  EXPECT_EQ(fails("update_resolution", R"({"id":"nope","input":{"title":"x"}})"),
            "Query returned no rows");
  EXPECT_EQ(ok("delete_resolution", args({{"id", id}})), nullptr);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE corporation_id = 'corp-2' AND action = "
                  "'DELETE' AND details = 'Deleted resolution: Approve budget'"),
            1);
  EXPECT_EQ(fails("delete_resolution", args({{"id", id}})), "Resolution not found: " + id);
  // Five creations, three updates and one deletion make nine; the refused calls added nothing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE entity = 'Resolution'"), 9);
}

TEST_F(GovernanceTest, ResolutionAndMeetingRefusals) {
  // Corporation "c" does not exist, but these inputs fail while they are being read, before the
  // database could refuse them.
  const struct {
    const char* command;
    const char* input;
    std::string text;
  } cases[] = {
      {"create_resolution", R"({"corporationId":"c","date":"d","title":"t","description":"x"})",
       "missing field `status`"},
      {"create_resolution",
       R"({"corporationId":"c","date":"d","title":null,"description":"x","status":"s"})",
       "invalid type: null, expected a string"},
      {"create_resolution", R"(["c","d","t","x"])",
       "invalid length 4, expected struct CreateResolutionInput with 5 elements"},
      {"create_resolution", "5",
       "invalid type: integer `5`, expected struct CreateResolutionInput"},
      {"create_meeting", R"({"corporationId":"c","date":"d","attendees":"a"})",
       "missing field `summary`"},
      {"create_meeting", R"({"corporationId":"c","date":"d","attendees":null,"summary":"s"})",
       "invalid type: null, expected a string"},
      {"create_meeting", R"(["c","d","a"])",
       "invalid length 3, expected struct CreateMeetingInput with 4 elements"},
      {"create_meeting", R"(["c","d","a","s","x"])",
       "invalid length 5, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fails(c.command, std::string(R"({"input":)") + c.input + "}"),
              "invalid args `input` for command `" + std::string(c.command) + "`: " + c.text)
        << c.command << " " << c.input;
  }
  // No meeting has the id "m". The type error is reported instead, because the input is read
  // before the meeting is looked up.
  EXPECT_EQ(
      fails("update_meeting", R"({"id":"m","input":{"summary":5}})"),
      "invalid args `input` for command `update_meeting`: invalid type: integer `5`, expected "
      "a string");
  // An update of a resolution takes at most four fields, one fewer than its creation, since the
  // corporation cannot be changed.
  EXPECT_EQ(fails("update_resolution", R"({"id":"r","input":[null,null,null,null,null]})"),
            "invalid args `input` for command `update_resolution`: invalid length 5, expected "
            "fewer elements in array");
  for (const char* command : {"create_resolution", "create_meeting"}) {
    // The two commands take four and five fields, so each needs an array of its own length to get
    // past reading and reach the foreign key.
    const std::string input = std::string(command) == "create_meeting"
                                  ? R"({"input":["nobody","d","a","s"]})"
                                  : R"({"input":["nobody","d","t","x","s"]})";
    EXPECT_EQ(fails(command, input), "FOREIGN KEY constraint failed");
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);
}

// ---------------------------------------------------------------- meetings

TEST_F(GovernanceTest, Meetings) {
  for (const char* date : {"2024-01-15", "2025-06-30", "2024-11-02"}) {
    ok("create_meeting", args({{"input",
                                {{"corporationId", "corp-1"},
                                 {"date", date},
                                 {"attendees", "Ann, Bo"},
                                 {"summary", "Minutes"}}}}));
  }
  // Empty texts are accepted for the date, the attendees and the summary.
  const J created = ok("create_meeting", R"({"input":["corp-2","","",""]})");
  // A meeting has no `updatedAt`, unlike a resolution or a compliance item.
  EXPECT_EQ(keys_of(created), (std::vector<std::string>{"id", "corporationId", "date", "attendees",
                                                        "summary", "createdAt"}));
  EXPECT_EQ(audits("Created meeting on "), 1);

  std::vector<std::string> dates;
  for (const auto& m : ok("list_meetings", R"({"corporationId":"corp-1"})"))
    dates.push_back(m["date"]);
  // The latest date comes first, whatever the order of creation.
  EXPECT_EQ(dates, (std::vector<std::string>{"2025-06-30", "2024-11-02", "2024-01-15"}));
  EXPECT_EQ(ok("list_meetings", R"({"corporationId":"corp-2"})"), J::array({created}));
  EXPECT_EQ(ok("list_meetings", R"({"corporationId":"nobody"})"), J::array());

  const std::string id = created["id"];
  // With no update timestamp to move, an empty update answers exactly the record that was created,
  // yet it is still logged.
  EXPECT_EQ(ok("update_meeting", args({{"id", id}, {"input", J::object()}})), created);
  EXPECT_EQ(audits("Updated meeting on "), 1);
  // Only the date changes here: the null summary keeps its value, and the corporation and creation
  // time are ignored.
  const J moved = ok("update_meeting", args({{"id", id},
                                             {"input",
                                              {{"date", "2024-07-01"},
                                               {"summary", nullptr},
                                               {"corporationId", "corp-1"},
                                               {"createdAt", "x"}}}}));
  EXPECT_EQ(moved["date"], "2024-07-01");
  EXPECT_EQ(moved["corporationId"], "corp-2");
  EXPECT_EQ(moved["createdAt"], created["createdAt"]);
  // The audit text carries the new date, so it is made from the record after the change.
  EXPECT_EQ(audits("Updated meeting on 2024-07-01"), 1);
  EXPECT_EQ(
      ok("update_meeting", args({{"id", id}, {"input", J::array({nullptr, "Cy"})}}))["attendees"],
      "Cy");

  EXPECT_EQ(fails("update_meeting", R"({"id":"nope","input":{}})"), "Query returned no rows");
  EXPECT_EQ(ok("delete_meeting", args({{"id", id}})), nullptr);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE corporation_id = 'corp-2' AND action = "
                  "'DELETE' AND details = 'Deleted meeting on 2024-07-01'"),
            1);
  EXPECT_EQ(fails("delete_meeting", args({{"id", id}})), "Meeting not found: " + id);

  // Deleting a corporation removes its records and keeps their audit trail.
  const int64_t audit_rows = count("SELECT COUNT(*) FROM audit_logs");
  // Gives corp-1 a compliance item beside its three meetings, so that the deletion has records of
  // both kinds to remove. Creating it adds one audit entry, which is the + 1 expected at the end.
  create_item("2024-01-01");
  // Deleted by plain SQL, so the removal of the dependent records is the work of the database
  // schema and not of a command.
  sql("DELETE FROM corporations WHERE id = 'corp-1'");
  EXPECT_EQ(ok("list_meetings", R"({"corporationId":"corp-1"})"), J::array());
  EXPECT_EQ(items(), J::array());
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), audit_rows + 1);
}

}  // namespace
}  // namespace quillstack::testing
