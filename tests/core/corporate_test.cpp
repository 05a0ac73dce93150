// Corporations, directors and officers at the command boundary: answers, merges, refusals,
// audit wording, the update transactions and the cascade of a corporation's delete.
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "test_support.h"
#include "util/clock.h"

namespace quillstack::testing {
namespace {

using J = OrderedJson;

// Walks the object in its own key order, so comparing the result with a list pins both which keys
// an answer holds and the order they come in.
std::vector<std::string> keys_of(const J& record) {
  std::vector<std::string> keys;
  for (const auto& item : record.items()) keys.push_back(item.key());
  return keys;
}

// Counts from the Unix epoch: 1700000000 is 2023-11-14T22:13:20 UTC, the time text the tests below
// expect.
SystemTime at_seconds(int64_t seconds) { return SystemTime(std::chrono::seconds(seconds)); }

// Fixture for the tests below. The helpers create records through the real commands rather than by
// SQL, so each record made in a set-up also leaves its own CREATE row in the audit log, and the
// tests have to count it.
class CorporateTest : public CommandTest {
 protected:
  // The clock is set through a free function, not held by the fixture, so it is cleared after each
  // test. Otherwise a fixed time would carry over into the next one.
  void TearDown() override { set_clock_for_tests(nullptr); }

  // Time stands still until the next call, which is what lets tests compare whole time texts. The
  // lambda captures the number by value, so it stays valid after this method returns.
  void clock_at(int64_t seconds) {
    set_clock_for_tests([seconds] { return at_seconds(seconds); });
  }

  // Fills four texts and leaves the optional keys out; a test adds the ones it looks at. The
  // default number repeats when a test makes several corporations, so the tests rely on
  // registration numbers not having to be unique.
  static J corporation_input(const std::string& name, const std::string& number = "BC-1") {
    return J{{"name", name},
             {"registrationNumber", number},
             {"incorporationDate", "2020-01-02"},
             {"jurisdiction", "British Columbia, Canada"}};
  }

  // Answers only the id, which is all that later calls need. Going through ok() means a refused
  // create shows up here and not as a puzzling failure further on.
  std::string corporation(const std::string& name = "Acme Ltd") {
    return ok("create_corporation", J{{"input", corporation_input(name)}}.dump())["id"];
  }

  // Leaves out shareholdingPercentage, so the stored value is NULL, which passes the range check
  // when the director is updated later.
  static J director_input(const std::string& corp, const std::string& name) {
    return J{{"corporationId", corp},
             {"name", name},
             {"position", "Director"},
             {"appointmentDate", "2021-03-04"},
             {"status", "Active"}};
  }

  // Takes the whole input instead of a name, so that a test can first change or add keys, even to
  // values an update would refuse.
  J director(const J& input) { return ok("create_director", J{{"input", input}}.dump()); }

  // The title matters beyond the record itself: officer audit texts carry it in brackets, as in
  // "Created officer: Olga (Secretary)".
  static J officer_input(const std::string& corp, const std::string& name) {
    return J{{"corporationId", corp},
             {"name", name},
             {"title", "Secretary"},
             {"appointmentDate", "2022-05-06"}};
  }

  J officer(const J& input) { return ok("create_officer", J{{"input", input}}.dump()); }

  // Action, corporation and details of the audit rows of one entity, oldest first.
  std::vector<std::string> audit(const std::string& entity) {
    auto conn = db_->conn();
    // In SQL, joining text with NULL gives NULL, so IFNULL keeps a row without a corporation
    // readable by showing "-". Ordering by rowid gives insertion order even when a fixed clock
    // would stamp several rows with the same time.
    return query_all<std::string>(
        *conn,
        "SELECT action || ' ' || IFNULL(corporation_id, '-') || ' ' || details FROM audit_logs "
        "WHERE entity = ?1 ORDER BY rowid",
        [](const Statement& r) { return r.text(0); }, entity);
  }

  // Counts the rows of every entity. Tests read it before a step that must be refused and compare
  // afterwards, so a stray row of any kind is noticed.
  int64_t audit_rows() { return count("SELECT COUNT(*) FROM audit_logs"); }

  // ABORT undoes only the statement that failed and leaves an open transaction standing. The
  // change made before the audit row therefore disappears only if the command itself rolls back,
  // which is what the caller tests. The trigger stays for the rest of the test, so records must be
  // created before this call.
  void refuse_audit_writes() {
    sql("CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_logs "
        "BEGIN SELECT RAISE(ABORT, 'audit refused'); END;");
  }
};

// ---------------------------------------------------------------------------------------------
// Argument reading, for every input record: the command never runs on a refused argument.

TEST_F(CorporateTest, RefusedArgumentsAnswerTheReadersTextsAndChangeNothing) {
  // A real corporation, so that the update cases using its id could succeed if their input were
  // let through.
  const std::string c = corporation();
  const int64_t rows_before = audit_rows();
  // The first four positions are texts so that only the length is wrong. Eleven is one short of
  // the twelve that the array form of a corporation create needs; the two nulls added below make
  // thirteen, one too many.
  const J nulls11 =
      J::array({"A", "1", "", "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
  J nulls13 = nulls11;
  nulls13.push_back(nullptr);
  nulls13.push_back(nullptr);
  const std::string cc = "invalid args `input` for command `create_corporation`: ";
  const std::string uc = "invalid args `input` for command `update_corporation`: ";
  const std::string cd = "invalid args `input` for command `create_director`: ";
  const std::string ud = "invalid args `input` for command `update_director`: ";
  const std::string co = "invalid args `input` for command `create_officer`: ";
  const std::string uo = "invalid args `input` for command `update_officer`: ";
  // The arguments are raw JSON text, because a case such as the repeated `name` key could not be
  // expressed by building a J object.
  struct Case {
    std::string command;
    std::string args;
    std::string text;
  };
  // Many cases use the id "x", which matches no row. If update_director ran on it, the answer
  // would be "Director not found: x", so getting the reader's text shows that arguments are read
  // before any lookup.
  const std::vector<Case> cases = {
      {"create_corporation", "{}",
       "invalid args `input` for command `create_corporation`: command create_corporation missing "
       "required key input"},
      {"create_corporation", R"({"input":{"name":"A","incorporationDate":"","jurisdiction":""}})",
       cc + "missing field `registrationNumber`"},
      // A type error is reported before a missing key.
      {"create_corporation", R"({"input":{"name":null}})",
       cc + "invalid type: null, expected a string"},
      {"create_corporation",
       R"({"input":{"Name":"A","registrationNumber":"1","incorporationDate":"","jurisdiction":""}})",
       cc + "missing field `name`"},
      {"create_corporation",
       R"({"input":{"name":"A","name":"B","registrationNumber":"1","incorporationDate":"","jurisdiction":""}})",
       cc + "duplicate field `name`"},
      {"create_corporation",
       R"({"input":{"name":"A","registrationNumber":"1","incorporationDate":"","jurisdiction":"","logo":5}})",
       cc + "invalid type: integer `5`, expected a string"},
      {"create_corporation", J{{"input", nulls11}}.dump(),
       cc + "invalid length 11, expected struct CreateCorporationInput with 12 elements"},
      {"create_corporation", J{{"input", nulls13}}.dump(),
       cc + "invalid length 13, expected fewer elements in array"},
      {"create_corporation", R"({"input":"x"})",
       cc + "invalid type: string \"x\", expected struct CreateCorporationInput"},
      {"get_corporation", "{}",
       "invalid args `id` for command `get_corporation`: command get_corporation missing required "
       "key id"},
      {"update_corporation", R"({"input":{}})",
       "invalid args `id` for command `update_corporation`: command update_corporation missing "
       "required key id"},
      {"update_corporation", R"({"id":5,"input":{}})",
       "invalid args `id` for command `update_corporation`: invalid type: integer `5`, expected a "
       "string"},
      {"update_corporation", R"({"id":")" + c + R"(","input":{"email":[]}})",
       uc + "invalid type: sequence, expected a string"},
      {"update_corporation", J{{"id", c}, {"input", nulls13}}.dump(),
       uc + "invalid length 13, expected fewer elements in array"},
      {"update_corporation", R"({"id":")" + c + R"(","input":true})",
       uc + "invalid type: boolean `true`, expected struct UpdateCorporationInput"},
      {"list_directors", "{}",
       "invalid args `corporationId` for command `list_directors`: command list_directors missing "
       "required key corporationId"},
      {"create_director",
       R"({"input":{"corporationId":"x","name":"n","position":"p","appointmentDate":"d"}})",
       cd + "missing field `status`"},
      {"create_director", R"({"input":["x","n","p",null,null,"d",null,null]})",
       cd + "invalid length 8, expected struct CreateDirectorInput with 9 elements"},
      {"create_director", R"({"input":["x","n","p",null,null,"d",null,null,"Active",null]})",
       cd + "invalid length 10, expected fewer elements in array"},
      {"create_director", R"({"input":["x","n","p",null,null,"d",null,"10","Active"]})",
       cd + "invalid type: string \"10\", expected f64"},
      {"update_director", R"({"id":"x","input":{"shareholdingPercentage":true}})",
       ud + "invalid type: boolean `true`, expected f64"},
      {"update_director", R"({"id":"x","input":[null,null,null,null,null,null,null,null,null]})",
       ud + "invalid length 9, expected fewer elements in array"},
      {"update_director", R"({"id":"x","input":1})",
       ud + "invalid type: integer `1`, expected struct UpdateDirectorInput"},
      {"create_officer", R"({"input":{"corporationId":"x","name":"n","appointmentDate":"d"}})",
       co + "missing field `title`"},
      {"create_officer", R"({"input":["x","n","t",null,null]})",
       co + "invalid length 5, expected struct CreateOfficerInput with 7 elements"},
      {"create_officer", R"({"input":["x","n","t",null,null,"d",null,null]})",
       co + "invalid length 8, expected fewer elements in array"},
      {"update_officer", R"({"id":"x","input":[null,null,null,null,null,null,null]})",
       uo + "invalid length 7, expected fewer elements in array"},
      {"update_officer", R"({"id":"x","input":null})",
       uo + "invalid type: null, expected struct UpdateOfficerInput"},
      {"delete_officer", R"({"id":null})",
       "invalid args `id` for command `delete_officer`: invalid type: null, expected a string"},
  };
  // All cases run against the same database, and a mismatch does not stop the loop. The message
  // names the command and arguments, since the line number alone would not tell the cases apart.
  for (const auto& k : cases) {
    EXPECT_EQ(fails(k.command, k.args), k.text) << k.command << " " << k.args;
  }
  // The one corporation left is the one from the set-up, so no create case inserted anything. An
  // update that slipped through would not change this count, but it would add an audit row, which
  // the next check catches.
  EXPECT_EQ(count("SELECT COUNT(*) FROM corporations"), 1);
  EXPECT_EQ(audit_rows(), rows_before);
}

// ---------------------------------------------------------------------------------------------
// Corporations

TEST_F(CorporateTest, CreateCorporationAnswersFromInputAndStoresTextsAsReceived) {
  clock_at(1700000000);
  J input = corporation_input("  Acme Ltd ");
  input["email"] = "";
  input["logo"] = nullptr;
  input["extra"] = 1;  // unknown keys are ignored
  const J made = ok("create_corporation", J{{"input", input}}.dump());

  // Optional keys missing from the input still appear in the answer, in their fixed place, while
  // the unknown "extra" key does not come back.
  EXPECT_EQ(keys_of(made),
            (std::vector<std::string>{"id", "name", "registrationNumber", "incorporationDate",
                                      "jurisdiction", "logo", "email", "phone", "website",
                                      "fiscalYearEnd", "registeredAddress", "mailingAddress",
                                      "taxInfo", "createdAt", "updatedAt"}));
  const std::string id = made["id"];
  // The shape of a random (version 4) UUID in lower case: the third group starts with 4 and the
  // fourth with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(
      id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(made["name"], "  Acme Ltd ");
  EXPECT_EQ(made["email"], "");
  EXPECT_TRUE(made["logo"].is_null());
  EXPECT_TRUE(made["taxInfo"].is_null());
  EXPECT_EQ(made["createdAt"], "2023-11-14T22:13:20+00:00");
  // A create stamps both times alike; only a later update moves them apart.
  EXPECT_EQ(made["updatedAt"], made["createdAt"]);

  // What was answered is what is stored.
  EXPECT_EQ(ok("get_corporation", J{{"id", id}}.dump()), made);
  EXPECT_EQ(ok("list_corporations"), J::array({made}));
  // Three spaces follow the colon: one belongs to the audit text and two to the untrimmed name.
  // The corporation column of a corporation's own audit row holds that corporation's id.
  EXPECT_EQ(audit("Corporation"),
            (std::vector<std::string>{"CREATE " + id + " Created corporation:   Acme Ltd "}));

  // The array form with all twelve positions; a blank name is not refused by a create.
  const J from_array = ok("create_corporation",
                          R"({"input":["   ","9","","",null,null,null,null,null,null,null,"t"]})");
  EXPECT_EQ(from_array["name"], "   ");
  EXPECT_EQ(from_array["taxInfo"], "t");
}

TEST_F(CorporateTest, CorporationListsByNameBytesAndGetAnswersNullForUnknown) {
  EXPECT_EQ(ok("list_corporations"), J::array());
  EXPECT_TRUE(ok("get_corporation", R"({"id":"nope"})").is_null());
  // The first name is "Ästa" in UTF-8. It is inserted first although it must be listed last, so
  // insertion order cannot pass for sorting.
  for (const char* name : {"\xc3\x84sta", "beta", "Beta", "alpha"}) corporation(name);
  std::vector<std::string> names;
  for (const auto& c : ok("list_corporations")) names.push_back(c["name"]);
  // Plain byte order, with no case folding or locale: B is 0x42, a is 0x61, b is 0x62, and the Ä
  // begins with 0xC3, after all of ASCII.
  EXPECT_EQ(names, (std::vector<std::string>{"Beta", "alpha", "beta", "\xc3\x84sta"}));

  // One row that does not read fails the whole list.
  sql("UPDATE corporations SET phone = X'00' WHERE name = 'beta'");
  // A text column keeps a blob as a blob, so reading phone as text fails. With position 0, rfind
  // can match only at the start, which makes this a prefix check that leaves the rest of the
  // message open.
  EXPECT_EQ(fails("list_corporations").rfind("Invalid column type ", 0), 0u);
}

// Each table gets 1001 rows, one more than a list returns. Row i is named 1002 - i, so c1 is n1001
// and c1001 is n0001; the zero padding makes byte order agree with number order. All directors and
// officers belong to c1, since their lists are read per corporation.
TEST_F(CorporateTest, ListsStopAtOneThousandRowsByName) {
  // Inserted in reverse so only the ordering can put n0001 first.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1001) "
      "INSERT INTO corporations (id, name, registration_number, incorporation_date, jurisdiction, "
      "created_at, updated_at) SELECT 'c' || i, printf('n%04d', 1002 - i), 'r', '', '', 't', 't' "
      "FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1001) "
      "INSERT INTO directors (id, corporation_id, name, position, appointment_date, status, "
      "created_at) SELECT 'd' || i, 'c1', printf('n%04d', 1002 - i), 'p', '', 'Active', 't' FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1001) "
      "INSERT INTO officers (id, corporation_id, name, title, appointment_date, created_at) "
      "SELECT 'o' || i, 'c1', printf('n%04d', 1002 - i), 't', '', 't' FROM n;");
  for (const auto& [command, args] : std::vector<std::pair<std::string, std::string>>{
           {"list_corporations", "{}"},
           {"list_directors", R"({"corporationId":"c1"})"},
           {"list_officers", R"({"corporationId":"c1"})"}}) {
    const J list = ok(command, args);
    // An ASSERT and not an EXPECT, because front() and back() below must not be called on an empty
    // list.
    ASSERT_EQ(list.size(), 1000u) << command;
    EXPECT_EQ(list.front()["name"], "n0001") << command;
    // Ending at n1000 shows that the row left out is n1001, the first one inserted. The limit is
    // therefore applied after sorting.
    EXPECT_EQ(list.back()["name"], "n1000") << command;
  }
}

TEST_F(CorporateTest, UpdateCorporationMergesAndAnswersTheStoredRow) {
  clock_at(1700000000);
  J input = corporation_input("Acme Ltd");
  input["email"] = "a@acme.test";
  input["phone"] = "555";
  const std::string id = ok("create_corporation", J{{"input", input}}.dump())["id"];
  const std::string created = "2023-11-14T22:13:20+00:00";

  clock_at(1700000001);
  // One update mixes the cases that a merge must tell apart: null on a required text, null on an
  // optional one, an empty text, a new value for a field that was unset, and keys that are absent.
  const J updated = ok("update_corporation", J{{"id", id},
                                               {"input",
                                                {{"name", nullptr},
                                                 {"email", nullptr},
                                                 {"phone", ""},
                                                 {"website", "w"},
                                                 {"jurisdiction", "Ontario, Canada"},
                                                 {"registrationNumber", " ON-2 "}}}}
                                                 .dump());
  EXPECT_EQ(updated["name"], "Acme Ltd");   // null leaves a required text
  EXPECT_TRUE(updated["email"].is_null());  // null clears an optional one
  EXPECT_EQ(updated["phone"], "");          // the empty text replaces
  EXPECT_EQ(updated["website"], "w");
  EXPECT_EQ(updated["registrationNumber"], " ON-2 ");  // stored untrimmed
  EXPECT_EQ(updated["jurisdiction"], "Ontario, Canada");
  // The clock moved on by one second between the create and the update, so a create time that was
  // stamped again would show here.
  EXPECT_EQ(updated["createdAt"], created);
  EXPECT_EQ(updated["updatedAt"], "2023-11-14T22:13:21+00:00");
  EXPECT_EQ(ok("get_corporation", J{{"id", id}}.dump()), updated);

  // An empty object changes only the update time, and is still audited.
  clock_at(1700000002);
  const J same = ok("update_corporation", J{{"id", id}, {"input", J::object()}}.dump());
  // Starting from the earlier answer and changing one key means that any other field touched by
  // the empty update breaks the comparison.
  J expected = updated;
  expected["updatedAt"] = "2023-11-14T22:13:22+00:00";
  EXPECT_EQ(same, expected);

  // Array form: a text, three nulls (kept), a text (replaces the logo), a null (clears email).
  ok("update_corporation", J{{"id", id}, {"input", {{"email", "e"}}}}.dump());
  // Positions follow the key order of the record after the id: name, registration number,
  // incorporation date, jurisdiction, logo, email. The six values stop there, and the remaining
  // positions count as absent.
  const J by_position =
      ok("update_corporation", J{{"id", id},
                                 {"input", J::array({"Acme 2", nullptr, nullptr, nullptr,
                                                     "data:image/png;base64,AA", nullptr})}}
                                   .dump());
  EXPECT_EQ(by_position["name"], "Acme 2");
  EXPECT_EQ(by_position["registrationNumber"], " ON-2 ");
  EXPECT_EQ(by_position["incorporationDate"], "2020-01-02");
  EXPECT_EQ(by_position["logo"], "data:image/png;base64,AA");
  EXPECT_TRUE(by_position["email"].is_null());
  // Phone is the seventh position, past the end of the array. An absent position keeps the stored
  // value, whereas the null given for email just before it cleared one.
  EXPECT_EQ(by_position["phone"], "");

  // Five rows: the create, then the four updates, including the empty one and the one that only
  // set the email. The name is the one after the merge, so the last row already says "Acme 2".
  EXPECT_EQ(audit("Corporation"),
            (std::vector<std::string>{"CREATE " + id + " Created corporation: Acme Ltd",
                                      "UPDATE " + id + " Updated corporation: Acme Ltd",
                                      "UPDATE " + id + " Updated corporation: Acme Ltd",
                                      "UPDATE " + id + " Updated corporation: Acme Ltd",
                                      "UPDATE " + id + " Updated corporation: Acme 2"}));
}

TEST_F(CorporateTest, UpdateCorporationRefusalsChangeNothing) {
  const std::string id = corporation("Acme Ltd");
  const J before = ok("get_corporation", J{{"id", id}}.dump());
  const std::string required = "Corporation name and registration number are required";
  struct Case {
    std::string id;
    J input;
    std::string text;
  };
  // The first case gives a perfectly good name, so only the lookup of the id can refuse it. The
  // other three use an existing id and are refused for blank text, where blank covers tabs,
  // newlines and Unicode spaces as well as the empty text.
  const std::vector<Case> cases = {
      {"nope", J{{"name", "X"}}, "Corporation not found"},
      {id, J{{"name", ""}}, required},
      {id, J{{"name", "\xc2\xa0\xc2\xa0"}}, required},  // no-break spaces are blank
      {id, J{{"registrationNumber", " \t\n"}}, required},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(fails("update_corporation", J{{"id", k.id}, {"input", k.input}}.dump()), k.text)
        << k.input.dump();
  }
  EXPECT_EQ(ok("get_corporation", J{{"id", id}}.dump()), before);
  // Only the row of the create is there: a refused update is not audited.
  EXPECT_EQ(audit("Corporation").size(), 1u);

  // A corporation created with a blank name cannot be updated until the update names it.
  const std::string blank = corporation(" ");
  // The input itself is acceptable. The refusal comes from the stored blank name, which shows that
  // the check looks at the merged values and not just at the keys that were sent.
  EXPECT_EQ(fails("update_corporation", J{{"id", blank}, {"input", {{"phone", "1"}}}}.dump()),
            required);
  EXPECT_EQ(
      ok("update_corporation", J{{"id", blank}, {"input", {{"name", "Named"}}}}.dump())["name"],
      "Named");
}

// A change and its audit row must be stored together or not at all. Each command here gets as far
// as its audit insert, which the trigger refuses, and the data is then compared with what was
// there before.
TEST_F(CorporateTest, FailedAuditWriteRollsBackTheChange) {
  clock_at(1700000000);
  const std::string id = corporation("Acme Ltd");
  const J before = ok("get_corporation", J{{"id", id}}.dump());
  const std::string director_id = director(director_input(id, "Dana"))["id"];
  const J director_before = ok("list_directors", J{{"corporationId", id}}.dump());
  const int64_t rows = audit_rows();

  // Comes after the set-up, because creating the corporation and the director writes audit rows
  // too.
  refuse_audit_writes();
  // Time moves on by 100 seconds so that an update time left behind by the failed update would
  // differ from the one in the earlier record.
  clock_at(1700000100);
  EXPECT_EQ(fails("update_corporation", J{{"id", id}, {"input", {{"name", "Other"}}}}.dump()),
            "audit refused");
  EXPECT_EQ(ok("get_corporation", J{{"id", id}}.dump()), before);  // name and updatedAt kept
  EXPECT_EQ(fails("update_director",
                  J{{"id", director_id}, {"input", {{"name", "Other"}, {"email", "e"}}}}.dump()),
            "audit refused");
  EXPECT_EQ(ok("list_directors", J{{"corporationId", id}}.dump()), director_before);
  EXPECT_EQ(audit_rows(), rows);

  // Creates and deletes too: nothing stays behind the failure.
  EXPECT_EQ(fails("create_corporation", J{{"input", corporation_input("Beta")}}.dump()),
            "audit refused");
  EXPECT_EQ(count("SELECT COUNT(*) FROM corporations WHERE name = 'Beta'"), 0);
  // The director is gone only inside the transaction when the audit insert fails, so the list read
  // next must show it again, unchanged.
  EXPECT_EQ(fails("delete_director", J{{"id", director_id}}.dump()), "audit refused");
  EXPECT_EQ(ok("list_directors", J{{"corporationId", id}}.dump()), director_before);
  EXPECT_EQ(audit_rows(), rows);
}

// The corporation to be deleted gets a row in each dependent table, and a second corporation with
// its own director shows that the delete reaches no further than its own records.
TEST_F(CorporateTest, DeleteCorporationCascadesToItsRecordsAndKeepsItsAuditTrail) {
  const std::string id = corporation("Acme Ltd");
  const std::string other = corporation("Other Inc");
  director(director_input(id, "Dana"));
  officer(officer_input(id, "Olga"));
  director(director_input(other, "Stays"));
  // These rows are written by SQL and leave no audit entries, which keeps the count of four
  // further down exact. The document version refers only to its document, so it can go only
  // through a second step of the cascade.
  sql("INSERT INTO meetings (id, corporation_id, date, attendees, summary, created_at) "
      "VALUES ('m1', '" +
      id +
      "', '2024-01-01', 'a', 's', 't');"
      "INSERT INTO resolutions (id, corporation_id, date, title, description, created_at, "
      "updated_at) VALUES ('r1', '" +
      id +
      "', '2024-01-01', 't', 'd', 't', 't');"
      "INSERT INTO documents (id, corporation_id, name, content, category, template_type, "
      "created_at, updated_at) VALUES ('doc1', '" +
      id +
      "', 'n', 'c', 'k', 'x', 't', 't');"
      "INSERT INTO document_versions (id, document_id, version, content, hash, created_at) "
      "VALUES ('v1', 'doc1', 1, 'c', 'h', 't');"
      "INSERT INTO shareholdings (id, corporation_id, shareholder_name, shares, created_at) "
      "VALUES ('h1', '" +
      id +
      "', 's', 10, 't');"
      "INSERT INTO share_transactions (id, corporation_id, transaction_type, transaction_date, "
      "shareholder_name, shares, created_at) VALUES ('s1', '" +
      id +
      "', 'ALLOTMENT', 'd', 's', "
      "10, 't');"
      "INSERT INTO compliance_items (id, corporation_id, requirement, due_date, created_at, "
      "updated_at) VALUES ('ci1', '" +
      id + "', 'r', 'd', 't', 't');");
  const int64_t rows = audit_rows();

  EXPECT_TRUE(ok("delete_corporation", J{{"id", id}}.dump()).is_null());
  for (const char* table : {"directors", "officers", "meetings", "resolutions", "documents",
                            "shareholdings", "share_transactions", "compliance_items"}) {
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE corporation_id = '" +
                    id + "'"),
              0)
        << table;
  }
  // Versions carry no corporation id here, so the whole table is counted; v1 was the only row in
  // it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_versions"), 0);
  EXPECT_EQ(ok("list_directors", J{{"corporationId", id}}.dump()), J::array());
  EXPECT_EQ(ok("list_officers", J{{"corporationId", id}}.dump()), J::array());
  EXPECT_EQ(ok("list_directors", J{{"corporationId", other}}.dump()).size(), 1u);
  // One row for the whole delete: the director, officer and other records that go with the
  // corporation are not audited one by one.
  EXPECT_EQ(audit_rows(), rows + 1);
  // The four are the creates of the corporation, the director and the officer, plus the delete.
  // They outlive the corporation they point to, so the audit table must not take part in the
  // cascade.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE corporation_id = '" + id + "'"), 4);
  EXPECT_EQ(audit("Corporation").back(), "DELETE " + id + " Deleted corporation: Acme Ltd");

  // An unknown id deletes nothing and still succeeds, audited as "Unknown".
  EXPECT_TRUE(ok("delete_corporation", R"({"id":"nope"})").is_null());
  EXPECT_EQ(audit("Corporation").back(), "DELETE nope Deleted corporation: Unknown");
  // The one left is "Other Inc", which neither delete touched.
  EXPECT_EQ(count("SELECT COUNT(*) FROM corporations"), 1);
}

// ---------------------------------------------------------------------------------------------
// Directors

TEST_F(CorporateTest, CreateDirectorStoresWhatItIsGiven) {
  clock_at(1700000000);
  const std::string c = corporation();
  // A blank name passes a create, although an update would refuse it.
  J input = director_input(c, "   ");
  // Given as an integer on purpose: it is accepted for a floating-point field and read back as
  // 25.0 below.
  input["shareholdingPercentage"] = 25;
  input["email"] = "";
  const J made = director(input);
  EXPECT_EQ(keys_of(made),
            (std::vector<std::string>{"id", "corporationId", "name", "position", "email", "phone",
                                      "appointmentDate", "resignationDate",
                                      "shareholdingPercentage", "status", "createdAt"}));
  EXPECT_EQ(made["name"], "   ");
  EXPECT_EQ(made["email"], "");
  EXPECT_TRUE(made["phone"].is_null());
  EXPECT_EQ(made["shareholdingPercentage"].get<double>(), 25.0);
  EXPECT_EQ(made["createdAt"], "2023-11-14T22:13:20+00:00");
  EXPECT_EQ(ok("list_directors", J{{"corporationId", c}}.dump()), J::array({made}));

  // Out-of-range percentages are not refused by a create.
  input["shareholdingPercentage"] = -5;
  EXPECT_EQ(director(input)["shareholdingPercentage"].get<double>(), -5.0);
  const J by_position =
      ok("create_director", J{{"input", J::array({c, "Array", "Chair", nullptr, nullptr, "d",
                                                  nullptr, 150.5, "Inactive"})}}
                                .dump());
  EXPECT_EQ(by_position["shareholdingPercentage"].get<double>(), 150.5);
  // Absent and null store NULL; the empty text stays an empty text.
  EXPECT_EQ(count("SELECT COUNT(*) FROM directors WHERE email = '' AND phone IS NULL"), 2);
  // This one is the director from the array form, which gave null for both.
  EXPECT_EQ(count("SELECT COUNT(*) FROM directors WHERE email IS NULL AND phone IS NULL"), 1);

  const int64_t rows = audit_rows();
  // An unknown corporation is caught by the database's foreign key and not by a check of the
  // command's own, so the caller sees SQLite's text.
  EXPECT_EQ(fails("create_director", J{{"input", director_input("nope", "X")}}.dump()),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(audit_rows(), rows);
  // The blank name is three spaces, so with the space after the colon these details end in four.
  // The refused create left no row.
  EXPECT_EQ(audit("Director"),
            (std::vector<std::string>{
                "CREATE " + c + " Created director:    ", "CREATE " + c + " Created director:    ",
                "CREATE " + c + " Created director: Array"}));
}

TEST_F(CorporateTest, DirectorsListByNameBytes) {
  const std::string c = corporation();
  for (const char* name : {"alpha", "Gamma", "Beta", " zed"}) director(director_input(c, name));
  std::vector<std::string> names;
  for (const auto& d : ok("list_directors", J{{"corporationId", c}}.dump()))
    names.push_back(d["name"]);
  // The leading space (0x20) is not trimmed for sorting, so " zed" comes before the capitals, and
  // the capitals come before lower case.
  EXPECT_EQ(names, (std::vector<std::string>{" zed", "Beta", "Gamma", "alpha"}));
  // Listing for an unknown corporation is not an error: it gives the same empty list as a
  // corporation without directors.
  EXPECT_EQ(ok("list_directors", R"({"corporationId":"nope"})"), J::array());
}

TEST_F(CorporateTest, UpdateDirectorMergesValidatesAndAnswersTheStoredRow) {
  const std::string c = corporation();
  const std::string other = corporation("Other");
  J input = director_input(c, "Dana");
  input["email"] = "d@x.test";
  input["phone"] = "555";
  input["shareholdingPercentage"] = 10;
  const std::string id = director(input)["id"];
  // Uses call() and not fails() so that the loop below can check the status and the text of an
  // answer separately.
  auto update = [&](const J& changes) {
    return call("update_director", J{{"id", id}, {"input", changes}}.dump());
  };

  // Besides the merge cases this sends 100, the top of the allowed range, and a corporationId,
  // which is not a field of the update and is ignored.
  const J changed = ok("update_director", J{{"id", id},
                                            {"input",
                                             {{"name", nullptr},
                                              {"email", nullptr},
                                              {"status", "Inactive"},
                                              {"shareholdingPercentage", 100},
                                              {"corporationId", other}}}}
                                              .dump());
  EXPECT_EQ(changed["name"], "Dana");       // null leaves a required text
  EXPECT_TRUE(changed["email"].is_null());  // null clears a nullable one
  EXPECT_EQ(changed["phone"], "555");       // absent leaves it
  EXPECT_EQ(changed["status"], "Inactive");
  EXPECT_EQ(changed["shareholdingPercentage"].get<double>(), 100.0);
  EXPECT_EQ(changed["corporationId"], c);  // a director never moves
  EXPECT_EQ(ok("list_directors", J{{"corporationId", c}}.dump()), J::array({changed}));
  // Zero is the other end of the range. With the 100 above, this shows that both limits are
  // allowed.
  EXPECT_EQ(
      ok("update_director",
         J{{"id", id}, {"input", {{"shareholdingPercentage", 0}}}}.dump())["shareholdingPercentage"]
          .get<double>(),
      0.0);
  // Array form: one text changes only the name; untrimmed, in the record and the audit.
  const J renamed = ok("update_director", J{{"id", id}, {"input", J::array({" Bob "})}}.dump());
  EXPECT_EQ(renamed["name"], " Bob ");
  EXPECT_EQ(renamed["phone"], "555");

  // Taken after the last successful update, so the refusals below are compared with the state they
  // actually start from.
  const J stored = ok("list_directors", J{{"corporationId", c}}.dump());
  const int64_t rows = audit_rows();
  const std::string range = "Shareholding percentage must be between 0 and 100";
  const std::string required = "Director name and position are required";
  struct Case {
    J changes;
    std::string text;
  };
  // 100.5 and -0.1 lie just outside the limits. The bytes in the last case are an em space, which
  // counts as blank just as plain spaces do.
  for (const auto& k : std::vector<Case>{{{{"shareholdingPercentage", 100.5}}, range},
                                         {{{"shareholdingPercentage", -0.1}}, range},
                                         {{{"name", "   "}}, required},
                                         {{{"position", "\xe2\x80\x83"}}, required}}) {
    const Answer a = update(k.changes);
    EXPECT_EQ(a.status, Answer::Status::Failed);
    EXPECT_EQ(a.text, k.text) << k.changes.dump();
  }
  // Unlike the corporation update, this refusal repeats the id that was asked for.
  EXPECT_EQ(fails("update_director", R"({"id":"nope","input":{}})"), "Director not found: nope");
  EXPECT_EQ(ok("list_directors", J{{"corporationId", c}}.dump()), stored);
  EXPECT_EQ(audit_rows(), rows);
  EXPECT_EQ(
      audit("Director"),
      (std::vector<std::string>{
          "CREATE " + c + " Created director: Dana", "UPDATE " + c + " Updated director: Dana",
          "UPDATE " + c + " Updated director: Dana", "UPDATE " + c + " Updated director:  Bob "}));
}

// A create accepts values that an update refuses, so such a director is stuck until an update
// corrects the bad field. Both kinds are covered: a percentage out of range and a blank name.
TEST_F(CorporateTest, DirectorCreatedOutOfBoundsUpdatesOnlyOnceCorrected) {
  const std::string c = corporation();
  J input = director_input(c, "Dana");
  input["shareholdingPercentage"] = 150;
  const std::string high = director(input)["id"];
  const std::string blank = director(director_input(c, ""))["id"];
  // Only the phone is sent, yet the stored 150 is what gets refused, because the range is checked
  // after the merge.
  EXPECT_EQ(fails("update_director", J{{"id", high}, {"input", {{"phone", "1"}}}}.dump()),
            "Shareholding percentage must be between 0 and 100");
  // The same phone change goes through once null clears the percentage: an unset percentage has no
  // range to break.
  EXPECT_TRUE(ok("update_director",
                 J{{"id", high}, {"input", {{"phone", "1"}, {"shareholdingPercentage", nullptr}}}}
                     .dump())["shareholdingPercentage"]
                  .is_null());
  EXPECT_EQ(fails("update_director", J{{"id", blank}, {"input", J::object()}}.dump()),
            "Director name and position are required");
  EXPECT_EQ(ok("update_director", J{{"id", blank}, {"input", {{"name", "Eve"}}}}.dump())["name"],
            "Eve");
}

TEST_F(CorporateTest, DeleteDirectorIsAuditedAndRefusesUnknownIds) {
  const std::string c = corporation();
  const std::string id = director(director_input(c, "Dana"))["id"];
  const int64_t rows = audit_rows();
  // A director's delete refuses an unknown id and writes no audit row, whereas a corporation's
  // delete succeeds and is audited.
  EXPECT_EQ(fails("delete_director", R"({"id":"nope"})"), "Director not found: nope");
  EXPECT_EQ(audit_rows(), rows);
  EXPECT_TRUE(ok("delete_director", J{{"id", id}}.dump()).is_null());
  EXPECT_EQ(ok("list_directors", J{{"corporationId", c}}.dump()), J::array());
  // The details still name the director, so the name has to be read before the row is deleted.
  EXPECT_EQ(audit("Director").back(), "DELETE " + c + " Deleted director: Dana");
  // After the first delete the id is unknown like any other, so repeating a delete is refused and
  // does not pass silently.
  EXPECT_EQ(fails("delete_director", J{{"id", id}}.dump()), "Director not found: " + id);
}

// ---------------------------------------------------------------------------------------------
// Officers

TEST_F(CorporateTest, CreateOfficerAnswersFromInputWithAbsentKeysAsNull) {
  const std::string c = corporation();
  const J made = officer(officer_input(c, "Olga"));
  // Officers have neither a status nor a shareholding percentage, and nothing in the record tells
  // when it was last updated.
  EXPECT_EQ(keys_of(made),
            (std::vector<std::string>{"id", "corporationId", "name", "title", "email", "phone",
                                      "appointmentDate", "resignationDate", "createdAt"}));
  EXPECT_TRUE(made["email"].is_null());
  EXPECT_TRUE(made["phone"].is_null());
  EXPECT_TRUE(made["resignationDate"].is_null());
  EXPECT_EQ(ok("list_officers", J{{"corporationId", c}}.dump()), J::array({made}));

  // The array form may leave out the optional last position.
  const J by_position =
      ok("create_officer", J{{"input", J::array({c, "", "", "e", nullptr, "2022-01-01"})}}.dump());
  EXPECT_EQ(by_position["email"], "e");
  EXPECT_TRUE(by_position["resignationDate"].is_null());

  const int64_t rows = audit_rows();
  EXPECT_EQ(fails("create_officer", J{{"input", officer_input("nope", "X")}}.dump()),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(audit_rows(), rows);
  EXPECT_EQ(count("SELECT COUNT(*) FROM officers"), 2);
  // The second officer has an empty name and title. What remains of the text is the space after
  // the colon, the space before the bracket and the empty brackets, hence "officer:  ()".
  EXPECT_EQ(audit("Officer"),
            (std::vector<std::string>{"CREATE " + c + " Created officer: Olga (Secretary)",
                                      "CREATE " + c + " Created officer:  ()"}));
}

// Officers merge differently from corporations and directors: null means the same as an absent
// key, for optional fields too. A value can be replaced, even by an empty text, but it cannot be
// set back to null.
TEST_F(CorporateTest, UpdateOfficerCanChangeButNeverClear) {
  const std::string c = corporation();
  J input = officer_input(c, "Olga");
  input["email"] = "o@x.test";
  const J made = officer(input);
  const std::string id = made["id"];

  // With no update time in the record, an empty update answers exactly what the create did. It
  // still writes an audit row, counted at the end.
  EXPECT_EQ(ok("update_officer", J{{"id", id}, {"input", J::object()}}.dump()), made);
  const J changed = ok("update_officer", J{{"id", id},
                                           {"input",
                                            {{"email", nullptr},
                                             {"phone", ""},
                                             {"title", "Treasurer"},
                                             {"resignationDate", "2024-01-01"}}}}
                                             .dump());
  EXPECT_EQ(changed["email"], "o@x.test");  // null keeps
  EXPECT_EQ(changed["phone"], "");
  EXPECT_EQ(changed["title"], "Treasurer");
  EXPECT_EQ(changed["createdAt"], made["createdAt"]);
  EXPECT_EQ(ok("list_officers", J{{"corporationId", c}}.dump()), J::array({changed}));
  // One position changes only the name; the title set by the previous update must survive.
  const J by_position = ok("update_officer", J{{"id", id}, {"input", J::array({"Olga B"})}}.dump());
  EXPECT_EQ(by_position["name"], "Olga B");
  EXPECT_EQ(by_position["title"], "Treasurer");

  const int64_t rows = audit_rows();
  // For an unknown id the update passes on the text of the failed row read, while the officer's
  // delete has its own "Officer not found" text.
  EXPECT_EQ(fails("update_officer", R"({"id":"nope","input":{"name":"X"}})"),
            "Query returned no rows");
  EXPECT_EQ(audit_rows(), rows);
  // Four rows, the empty update among them. Name and title are those after each update, so the
  // third row already says Treasurer.
  EXPECT_EQ(audit("Officer"),
            (std::vector<std::string>{"CREATE " + c + " Created officer: Olga (Secretary)",
                                      "UPDATE " + c + " Updated officer: Olga (Secretary)",
                                      "UPDATE " + c + " Updated officer: Olga (Treasurer)",
                                      "UPDATE " + c + " Updated officer: Olga B (Treasurer)"}));
}

TEST_F(CorporateTest, DeleteOfficerIsAuditedAndRefusesUnknownIds) {
  const std::string c = corporation();
  const std::string id = officer(officer_input(c, "Olga"))["id"];
  const int64_t rows = audit_rows();
  EXPECT_EQ(fails("delete_officer", R"({"id":"nope"})"), "Officer not found: nope");
  EXPECT_EQ(audit_rows(), rows);
  EXPECT_TRUE(ok("delete_officer", J{{"id", id}}.dump()).is_null());
  EXPECT_EQ(ok("list_officers", J{{"corporationId", c}}.dump()), J::array());
  // Name and title both appear, so they are read before the row goes, and the row is filed under
  // the corporation the officer belonged to.
  EXPECT_EQ(audit("Officer").back(), "DELETE " + c + " Deleted officer: Olga (Secretary)");
}

}  // namespace
}  // namespace quillstack::testing
