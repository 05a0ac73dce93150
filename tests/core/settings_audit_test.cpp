// The settings store and the audit trail through the router.
#include "commands/audit.h"
#include "test_support.h"
#include "util/clock.h"
#include "util/crypto.h"

namespace quillstack::testing {
namespace {

using Settings = CommandTest;

// Keys are sorted at each depth, spaces and line breaks go, and the last of two equal keys wins.
// The column is read directly, because get_setting could put the text in order while answering and
// so hide what was stored.
TEST_F(Settings, ValuesAreStoredAsCompactSortedJson) {
  ok("set_setting", R"({"key":"lock_settings","value":{"passwordHash":null,"manuallyLocked":false,
      "lastActivity":1,"autoLockMinutes":5,"nested":{"b":1,"a":[1, 2.5]},"dup":1,"dup":2}})");
  auto conn = db_->conn();
  EXPECT_EQ(
      query_one<std::string>(*conn, "SELECT value_json FROM settings",
                             [](const Statement& r) { return r.text(0); }),
      R"({"autoLockMinutes":5,"dup":2,"lastActivity":1,"manuallyLocked":false,"nested":{"a":[1,2.5],"b":1},"passwordHash":null})");
}

// Every kind of value is stored in the one form the document writer gives it, whichever way the
// call is read, and get_setting answers that text.
TEST_F(Settings, StoredFormOfEveryKindOfValue) {
  const std::pair<std::string, std::string> cases[] = {
      {R"("plain text")", R"("plain text")"},
      {R"("\u00e9\/\"\\\b\f\n\r\t\u001F\u0000")",
       "\"\xC3\xA9"
       R"(/\"\\\b\f\n\r\t\u001f\u0000")"},
      {R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
      {"-0", "0"},
      {"[0,-1,18446744073709551615,-9223372036854775808]",
       "[0,-1,18446744073709551615,-9223372036854775808]"},
      {"[1.0,2.50,1E2,1e-7,-0.0,0.1,1.7976931348623157e308]",
       "[1.0,2.5,100.0,1e-07,-0.0,0.1,1.7976931348623157e+308]"},
      {"18446744073709551616", "1.8446744073709552e+19"},
      {R"( { "b" : [ { "z":1, "y":2 } ], "\u0061":true, "a":false, "":null } )",
       R"({"":null,"a":false,"b":[{"y":2,"z":1}]})"},
      {R"({"k":{"x":1,"x":{"q":2,"p":1}}})", R"({"k":{"x":{"p":1,"q":2}}})"},
  };
  for (const auto& [value, stored] : cases) {
    SCOPED_TRACE(value);
    // The value is spliced in as raw text, so its spelling and spacing reach the router unchanged.
    ok("set_setting", R"({"key":"v","value":)" + value + "}");
    std::string text;
    {
      // The inner block gives the connection back before get_setting is called below.
      auto conn = db_->conn();
      text = query_one<std::string>(*conn, "SELECT value_json FROM settings WHERE key = 'v'",
                                    [](const Statement& r) { return r.text(0); });
    }
    EXPECT_EQ(text, stored);
    // Ties the stored text to the document writer as well, so the expected strings and the writer
    // cannot drift apart unnoticed.
    EXPECT_EQ(text, dump_compact(to_json_document(parse_json(value))));
    EXPECT_EQ(call("get_setting", R"({"key":"v"})").text, stored);
  }
  // A value stored in another form by another program is answered in the stored form.
  sql(R"(INSERT INTO settings VALUES ('outside', '{ "b" : 1.50, "a" : "\u0041" }'))");
  EXPECT_EQ(call("get_setting", R"({"key":"outside"})").text, R"({"a":"A","b":1.5})");
}

TEST_F(Settings, ReadWriteDeleteAndNull) {
  // A key that was never stored answers null, just like a stored null in the next lines. Only the
  // row count or the full list tells them apart.
  EXPECT_TRUE(ok("get_setting", R"({"key":"never"})").is_null());
  ok("set_setting", R"({"key":"n","value":null})");
  EXPECT_TRUE(ok("get_setting", R"({"key":"n"})").is_null());
  ok("set_setting", R"({"key":"K","value":1})");
  ok("set_setting", R"({"key":"K","value":"second"})");
  ok("set_setting", R"({"key":"","value":true})");
  EXPECT_EQ(ok("get_setting", R"({"key":"K"})"), "second");
  EXPECT_TRUE(ok("get_setting", R"({"key":"k"})").is_null());  // keys are case-sensitive
  // The rows are "n", "K" and the empty key, which is a key like the others. The second write to
  // "K" replaced the first instead of adding a row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings"), 3);

  auto all = ok("get_all_settings");
  ASSERT_EQ(all.size(), 3u);
  for (const auto& s : all) {
    EXPECT_EQ(s.begin().key(), "key");  // key, then value
    if (s["key"] == "n") {
      EXPECT_TRUE(s["value"].is_null());
    }
  }
  // Deleting a missing key is not an error.
  EXPECT_TRUE(ok("delete_setting", R"({"key":"missing"})").is_null());
  ok("delete_setting", R"({"key":"K"})");
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);  // settings write no audit entries
}

// One unreadable value fails a request for that key, but the full list leaves such rows out, so a
// single bad row does not hide the rest.
TEST_F(Settings, UnparsableStoredValues) {
  sql("INSERT INTO settings VALUES ('bad', 'not json'), ('empty', ''), ('good', '[1]')");
  EXPECT_EQ(fails("get_setting", R"({"key":"empty"})"),
            "EOF while parsing a value at line 1 column 0");
  EXPECT_FALSE(fails("get_setting", R"({"key":"bad"})").empty());
  const auto all = ok("get_all_settings");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["key"], "good");
}

TEST_F(Settings, AllSettingsOfAnEmptyTable) {
  // An empty table gives an empty array, not null.
  EXPECT_EQ(ok("get_all_settings"), OrderedJson::array());
}

class Audit : public CommandTest {
 protected:
  // Runs even when an ASSERT ends a test early, so a fixed clock does not leak into later tests.
  void TearDown() override { set_clock_for_tests(nullptr); }
  // Writes an entry directly, without a command. Action and entity are fixed, and the connection
  // is given back on return, before a test lists the entries.
  void write(const std::optional<std::string>& corp, const std::string& details) {
    auto conn = db_->conn();
    create_audit_entry_for_corp(*conn, corp, "CREATE", "Corporation", details);
  }
};

TEST_F(Audit, EntryCarriesTimestampAndHashOverItsFourTexts) {
  set_clock_for_tests([] { return SystemTime(std::chrono::milliseconds(1714555800250)); });
  write("c1", "Created corporation: Acme");
  const auto list = ok("list_audit_logs");
  ASSERT_EQ(list.size(), 1u);
  const auto& e = list[0];
  std::vector<std::string> keys;
  for (auto it = e.begin(); it != e.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "corporationId", "timestamp", "action", "entity",
                                            "details", "hash"}));
  EXPECT_EQ(e["timestamp"], "2024-05-01T09:30:00.250+00:00");
  // The hash covers timestamp, action, entity and details joined without separators. The id and
  // the corporation stay outside it.
  EXPECT_EQ(e["hash"],
            sha256_hex("2024-05-01T09:30:00.250+00:00CREATECorporationCreated corporation: Acme"));
  EXPECT_EQ(e["id"].get<std::string>().size(), 36u);
  // Character 14 of the 36-character form is the version digit of a UUID, here 4 for a random one.
  EXPECT_EQ(e["id"].get<std::string>()[14], '4');
}

// The fraction has no digits, or three, six or nine, whichever is the shortest exact form: 120
// microseconds give .000120 and one nanosecond gives nine digits. Times before 1970 count back
// from the following second, so -1 ms ends in 59.999. A count beyond the range gives no value.
TEST(AuditTime, TimestampForms) {
  using namespace std::chrono;
  EXPECT_EQ(format_rfc3339(SystemTime(seconds(0))), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(format_rfc3339(SystemTime(nanoseconds(1'000'000'000 + 120'000))),
            "1970-01-01T00:00:01.000120+00:00");
  EXPECT_EQ(format_rfc3339(SystemTime(nanoseconds(1'000'000'001))),
            "1970-01-01T00:00:01.000000001+00:00");
  EXPECT_EQ(*rfc3339_from_millis(0), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(*rfc3339_from_millis(1500), "1970-01-01T00:00:01.500+00:00");
  EXPECT_EQ(*rfc3339_from_millis(-1), "1969-12-31T23:59:59.999+00:00");
  EXPECT_FALSE(rfc3339_from_millis(INT64_MAX).has_value());
}

// Integers are read as milliseconds and text is answered as it stands. An integer out of range or
// a real number falls back to the present time, which the fixed clock makes predictable.
TEST_F(Audit, StoredTimestampsOfEveryKind) {
  sql("INSERT INTO audit_logs VALUES ('a', NULL, 1500, 'X', 'E', 'ms', 'h'),"
      " ('b', NULL, 'not a time', 'X', 'E', 'text', 'h'),"
      " ('c', NULL, 9223372036854775807, 'X', 'E', 'huge', 'h'),"
      " ('d', NULL, 1.5, 'X', 'E', 'real', 'h')");
  set_clock_for_tests([] { return SystemTime(std::chrono::seconds(1'800'000'000)); });
  std::map<std::string, std::string> by_details;
  for (const auto& e : ok("list_audit_logs")) by_details[e["details"]] = e["timestamp"];
  EXPECT_EQ(by_details["ms"], "1970-01-01T00:00:01.500+00:00");
  EXPECT_EQ(by_details["text"], "not a time");
  EXPECT_EQ(by_details["huge"], "2027-01-15T08:00:00+00:00");
  EXPECT_EQ(by_details["real"], "2027-01-15T08:00:00+00:00");
}

TEST_F(Audit, ListLimitsOrderAndCorporationFilter) {
  // Odd rows belong to c1 and even ones to no corporation, 260 of each. With the row added below
  // there are 521, more than the largest list.
  for (int i = 0; i < 520; ++i) {
    sql("INSERT INTO audit_logs VALUES ('id" + std::to_string(i) + "', " +
        (i % 2 ? "'c1'" : "NULL") + ", '2024-01-01T00:00:" + (i < 10 ? "0" : "") +
        std::to_string(i % 60) + "+00:00', 'X', 'E', 'd', 'h')");
  }
  sql("INSERT INTO audit_logs VALUES ('old', 'c2', 5, 'X', 'E', 'd', 'h')");
  struct Case {
    const char* args;
    size_t size;
  };
  // Without a limit 50 entries come back. Zero is raised to 1 and anything above 500 is lowered to
  // 500, without an error.
  for (const Case c : {Case{"{}", 50}, Case{R"({"limit":0})", 1}, Case{R"({"limit":500})", 500},
                       Case{R"({"limit":501})", 500}, Case{R"({"limit":4000000000})", 500}}) {
    EXPECT_EQ(ok("list_audit_logs", c.args).size(), c.size) << c.args;
  }
  // Newest first; text timestamps before integer milliseconds.
  const auto all = ok("list_audit_logs", R"({"limit":500})");
  // Equal neighbours are allowed because the timestamps repeat.
  for (size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i - 1]["timestamp"], all[i]["timestamp"]);
  // A corporation's list holds its own entries and those of no corporation.
  const auto c2 = ok("list_audit_logs", R"({"corporationId":"c2","limit":500})");
  // The 260 entries without a corporation plus the single one of c2.
  EXPECT_EQ(c2.size(), 261u);
  // SQLite orders integers below text, so in descending order the integer timestamp comes last.
  EXPECT_EQ(c2.back()["id"], "old");
  EXPECT_EQ(c2.back()["timestamp"], "1970-01-01T00:00:00.005+00:00");
}

TEST_F(Audit, ClearAnswersTheCount) {
  EXPECT_EQ(ok("clear_audit_logs"), 0);
  write("c", "one");
  write(std::nullopt, "two");
  // Entries with and without a corporation are both cleared and counted.
  EXPECT_EQ(ok("clear_audit_logs"), 2);
  EXPECT_EQ(ok("list_audit_logs"), OrderedJson::array());
}

// x'41' is a blob even though its byte is the letter A, and it is not converted to text. Unlike
// the settings list, the audit list does not skip the row, so the readable entry is not answered
// either. Index 5 counts columns from zero.
TEST_F(Audit, UnreadableRowFailsTheWholeList) {
  sql("INSERT INTO audit_logs VALUES ('a', NULL, 't', 'X', 'E', 'ok', 'h')");
  sql("INSERT INTO audit_logs VALUES ('b', NULL, 't', 'X', 'E', x'41', 'h')");
  EXPECT_EQ(fails("list_audit_logs"), "Invalid column type Blob at index: 5, name: details");
}

}  // namespace
}  // namespace quillstack::testing
