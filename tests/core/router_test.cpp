// The command router's own texts: unknown names, argument reading and the shared reader.
#include "test_support.h"
#include "util/clock.h"
#include "util/text.h"

namespace quillstack {

// A small input record exercising every kind of field the reader offers.
struct SampleInput {
  // A plain field is required: leaving it out gives "missing field `name`".
  std::string name;
  // An optional field reads null and absence alike, as no value.
  std::optional<std::string> note;
  // A Patch field keeps absence and null apart, so an update can leave a value alone or clear it.
  Patch<std::string> email;
  Patch<double> share;
  // Limited to 32 bits with sign, so 3000000000 is refused because the largest value is
  // 2147483647.
  std::optional<int32_t> count;
};

// The type_identity parameter only selects the overload for SampleInput. The field order matters:
// it gives the positions of the array form, so the third element is email. The record name and the
// number of fields also appear in refusal texts. The specification is built on the first call and
// shared afterwards.
const RecordSpec<SampleInput>& record_spec(std::type_identity<SampleInput>) {
  static const RecordSpec<SampleInput> spec{
      "SampleInput",
      1,
      {field("name", &SampleInput::name), field("note", &SampleInput::note),
       field("email", &SampleInput::email), field("share", &SampleInput::share),
       field("count", &SampleInput::count)}};
  return spec;
}

namespace testing {
namespace {

using Router = CommandTest;

// The names differ from a real one by case, by a trailing space and by a lost letter, and the last
// is empty. The arguments are a valid object, so the name alone causes the refusal.
TEST_F(Router, NamesAreMatchedExactly) {
  for (const char* name : {"List_directors", "list_directors ", "list_director", ""}) {
    const Answer a = call(name, "{}");
    EXPECT_EQ(a.status, Answer::Status::NotFound);
    EXPECT_EQ(a.text, "Command " + std::string(name) + " not found");
  }
}

// Each text names the argument and the command, then the reason. An array has no named keys, so it
// fails like an empty object. 4294967296 is one more than a u32 can hold and is an invalid value,
// while 2.0 is an invalid type although it is whole.
TEST_F(Router, ArgumentFailureTexts) {
  struct Case {
    const char* command;
    const char* args;
    const char* text;
  };
  const Case cases[] = {
      {"get_setting", "{}",
       "invalid args `key` for command `get_setting`: command get_setting missing required key "
       "key"},
      {"get_setting", "[\"key\"]",
       "invalid args `key` for command `get_setting`: command get_setting missing required key "
       "key"},
      {"get_setting", R"({"key":null})",
       "invalid args `key` for command `get_setting`: invalid type: null, expected a string"},
      {"get_setting", R"({"key":5})",
       "invalid args `key` for command `get_setting`: invalid type: integer `5`, expected a "
       "string"},
      {"set_setting", R"({"key":"k"})",
       "invalid args `value` for command `set_setting`: command set_setting missing required key "
       "value"},
      {"list_audit_logs", R"({"limit":-1})",
       "invalid args `limit` for command `list_audit_logs`: invalid value: integer `-1`, expected "
       "u32"},
      {"list_audit_logs", R"({"limit":4294967296})",
       "invalid args `limit` for command `list_audit_logs`: invalid value: integer `4294967296`, "
       "expected u32"},
      {"list_audit_logs", R"({"limit":1.5})",
       "invalid args `limit` for command `list_audit_logs`: invalid type: floating point `1.5`, "
       "expected u32"},
      {"list_audit_logs", R"({"limit":2.0})",
       "invalid args `limit` for command `list_audit_logs`: invalid type: floating point `2.0`, "
       "expected u32"},
      {"list_audit_logs", R"({"limit":"50"})",
       "invalid args `limit` for command `list_audit_logs`: invalid type: string \"50\", expected "
       "u32"},
      {"list_audit_logs", R"({"corporationId":true})",
       "invalid args `corporationId` for command `list_audit_logs`: invalid type: boolean `true`, "
       "expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(fails(c.command, c.args), c.text) << c.command << c.args;
}

// Null counts as absent for optional arguments, and unknown keys are passed over however deep they
// are. Even an array is accepted here, since no key is required of it.
TEST_F(Router, OptionalArgumentsAndIgnoredKeys) {
  for (const char* args : {"{}", R"({"corporationId":null,"limit":null})", R"({"limit":500})",
                           "[1,2]", R"({"limit":0,"other":{"deep":[1]}})"}) {
    EXPECT_TRUE(ok("list_audit_logs", args).is_array()) << args;
  }
  // A repeated top-level key: the last one counts.
  ok("set_setting", R"({"key":"a","key":"b","value":1})");
  // Had the first key counted, the value would be stored under "a" and this would answer null.
  EXPECT_EQ(ok("get_setting", R"({"key":"b"})"), 1);
}

// The third member marks a bytes payload. "raw" is not JSON, yet the text speaks of the payload,
// so the mark is looked at before any parsing. Optional arguments give no way round it:
// list_audit_logs accepts an empty object but is refused here at corporationId.
TEST_F(Router, BytesPayloadIsRefusedForEveryKey) {
  const Answer a = route_command(context_, {"get_setting", "raw", true});
  EXPECT_EQ(
      a.text,
      "invalid args `key` for command `get_setting`: command get_setting expected a value for "
      "key key but the IPC call used a bytes payload");
  const Answer b = route_command(context_, {"list_audit_logs", "raw", true});
  EXPECT_EQ(b.text,
            "invalid args `corporationId` for command `list_audit_logs`: command list_audit_logs "
            "expected a value for key corporationId but the IPC call used a bytes payload");
}

TEST_F(Router, MalformedAndTooDeepJsonAreRefusedWithoutRunning) {
  // The text stops right after the colon, so only the prefix is compared and the parser's own
  // wording stays free.
  EXPECT_EQ(fails("set_setting", R"({"key":"k","value":)").rfind("invalid JSON arguments: ", 0),
            0u);
  // The brackets balance, so the text is well formed and only its depth is at fault: 200 arrays
  // inside one object make 201 levels, above the limit of 128.
  const std::string deep =
      R"({"key":"k","value":)" + std::string(200, '[') + std::string(200, ']') + "}";
  EXPECT_EQ(fails("set_setting", deep),
            "invalid JSON arguments: JSON nesting deeper than 128 levels");
  // Both refused calls name a valid key, so a row here would mean that the command ran before its
  // arguments had been fully read.
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings"), 0);
}

// The calls that may be large are read straight from their text when they can be, and the
// exact way otherwise: either way a call gets the same answer and changes the same rows, and a
// refusal has the same text. Numbers at the limits of each form, where a member is read and
// where it is passed over: a double beyond the largest is refused, an integer too large for 64
// bits is taken as a double, one too small to hold is taken as zero.
TEST_F(Router, QuickAndExactReadingAgreeOnNumbersAtTheirLimits) {
  // Long runs of zeros put the size in the digits instead of the exponent. A 1 followed by 309
  // zeros is 1e309 and too large, while 308 zeros still fit. A 1 with 400 zeros and e-100 comes to
  // 1e300, and the 1 after "0." and 400 zeros, with e400, comes to 0.1, so neither digits nor
  // exponent alone can decide.
  const std::string zeros(400, '0');
  const struct {
    std::string number;
    bool refused;
  } forms[] = {
      {"1e400", true},
      {"-1e400", true},
      {"1E+400", true},
      {"1.7976931348623159e308", true},
      {"1" + std::string(309, '0'), true},
      {"-1" + zeros, true},
      {"1" + zeros + ".5", true},
      {"1.7976931348623157e308", false},
      {"-1.7976931348623157E308", false},
      {"1" + std::string(308, '0'), false},
      {"1" + zeros + "e-100", false},
      {"1e-400", false},
      {"-1e-400", false},
      {"4.9e-324", false},
      {"0." + zeros + "1", false},
      {"0." + zeros + "1e400", false},
      {"0e400", false},
      {"18446744073709551615", false},
      {"18446744073709551616", false},
      {"-9223372036854775808", false},
      {"-9223372036854775809", false},
      {"-0", false},
      {"-0.0", false},
  };
  // Where the number goes (#); `any` when that place takes every number, so that only an
  // out-of-range one is refused.
  const struct {
    std::string_view command;
    std::string body;
    bool any;
  } places[] = {
      {"set_setting", R"({"key":"k1","value":1,"x":#})", true},
      {"set_setting", R"({"x":{"y":[true,#]},"key":"k1","value":{"b":1,"a":2}})", true},
      {"set_setting", R"({"key":"k1","value":[#,{"n":#}]})", true},
      {"get_setting", R"({"key":"k1","x":#})", true},
      {"get_setting", R"({"x":[{"y":#}],"key":"k1"})", true},
      {"import_from_localstorage", R"({"data":{"corporations":[],"zz":#}})", true},
      {"import_from_localstorage", R"({"zz":#,"data":{"corporations":[]}})", true},
      {"import_from_localstorage",
       R"({"data":{"corporations":[{"id":"c1","name":"A","zz":#},{"id":"c2","name":"B"}]}})", true},
      {"import_from_localstorage",
       R"({"data":{"corporations":[{"id":"c1","name":"A"}],"shareholdings":[{"id":"s1",)"
       R"("corporationId":"c1","shareholderName":"X","shares":#,"zz":[#]}]}})",
       false},
  };
  // Restored records without their times take the present one.
  set_clock_for_tests([] { return SystemTime(std::chrono::seconds(1700000000)); });
  // Gives k1 a known value, so a refused call can be told from one that wrote.
  ok("set_setting", R"({"key":"k1","value":"before"})");
  // The answer, then every row the call may change (the restore's own audit entry aside).
  auto outcome = [&](const Answer& a) {
    // The connection is held only while the snapshot is taken and is given back on return, before
    // the next command is routed.
    auto conn = db_->conn();
    return std::to_string(static_cast<int>(a.status)) + " " + a.text + "\n" + snapshot(*conn, true);
  };
  for (const auto& place : places) {
    for (const auto& form : forms) {
      std::string body = place.body;
      // A body may hold several marks, as in [#,{"n":#}], and each gets the same number. The
      // search resumes after the inserted text.
      for (size_t at = body.find('#'); at != std::string::npos; at = body.find('#', at)) {
        body.replace(at, 1, form.number);
        at += form.number.size();
      }
      SCOPED_TRACE(body);
      const Answer quick = route_command(context_, {place.command, body, false});
      // The snapshot must be taken before the reset below, which would hide what the quick call
      // wrote.
      const std::string after_quick = outcome(quick);
      // Puts k1 back so that the exact reading does not start from the quick call's result.
      ok("set_setting", R"({"key":"k1","value":"before"})");
      // Takes the same command and body through the exact reading, whose answer and rows are the
      // measure for the quick one.
      const Answer exact = route_command_exact(context_, {place.command, body, false});
      EXPECT_EQ(after_quick, outcome(exact));
      ok("set_setting", R"({"key":"k1","value":"before"})");
      // Where the number is itself a checked member, agreement between the two readings is all
      // that is tested, since a number in range may still be refused there.
      if (!place.any) continue;
      if (form.refused) {
        EXPECT_EQ(quick.status, Answer::Status::Failed);
        // The comparison stops before the byte position, which changes with the place and the
        // length of the number.
        EXPECT_EQ(quick.text.rfind("invalid JSON arguments: [json.exception.out_of_range.406] "
                                   "number overflow parsing '" +
                                       form.number + "' (byte ",
                                   0),
                  0u)
            << quick.text;
      } else {
        EXPECT_EQ(quick.status, Answer::Status::Ok) << quick.text;
      }
    }
  }
  // Takes the fixed clock away again, because this fixture alias has no TearDown of its own for
  // it.
  set_clock_for_tests(nullptr);
}

// Arguments are exactly one JSON text: a raw NUL byte anywhere (the reader would stop at it
// and take the rest for the end) is refused, and nothing runs.
TEST_F(Router, ABodyWithARawNulByteIsRefused) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL bytes, where a string built from a plain literal would end at the
  // first one. They stand before further text, after a complete object, inside a string value and
  // alone. The second body would be a valid call without its last byte.
  for (const std::string& body : {"123\0more text"s, R"({"key":"k","value":1})"s + "\0"s,
                                  R"({"key":"k","value":"a)"s + "\0"s + R"(b"})"s, "\0"s}) {
    const Answer a = route_command(context_, {"set_setting", body, false});
    EXPECT_EQ(a.status, Answer::Status::Failed);
    EXPECT_EQ(a.text.rfind("invalid JSON arguments: ", 0), 0u) << a.text;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM settings"), 0);
}

// Failure texts quote what the caller sent; invalid UTF-8 there comes back as U+FFFD.
TEST_F(Router, FailureTextsQuotingTheCallersBytesAreValidUtf8) {
  // 0xFF and 0xFE never occur in UTF-8, and 0xC3 opens a two-byte sequence that 0x28 cannot
  // complete. They appear in the command name, in a string value, in place of a value and in a
  // member name, so each route by which input reaches a text is covered.
  const struct {
    std::string command;
    std::string body;
    std::string expected;  // a part of the answer
  } cases[] = {
      {"list\xff", "{}", "Command list\xEF\xBF\xBD not found"},
      {"get_setting", "{\"key\":\"\xc3\x28\"}", "\xEF\xBF\xBD"},
      {"get_setting", "{\"key\":\xfe}", "\xEF\xBF\xBD"},
      {"create_corporation", "{\"input\":{\"\xff\":1}", "invalid JSON arguments: "},
  };
  for (const auto& c : cases) {
    const Answer a = route_command(context_, {c.command, c.body, false});
    // Compared with Ok rather than Failed because an unknown command answers NotFound.
    EXPECT_NE(a.status, Answer::Status::Ok);
    EXPECT_EQ(first_invalid_utf8(a.text), std::nullopt) << a.text;
    EXPECT_NE(a.text.find(c.expected), std::string::npos) << a.text;
  }
}

// Goes straight from parsing to the record reader without the router, so refusals carry no
// "invalid args" prefix.
SampleInput read_sample(const std::string& text) {
  return read_value<SampleInput>(parse_json(text));
}

// Answers the refusal text, or an empty string when the record was read.
std::string sample_error(const std::string& text) {
  try {
    read_sample(text);
  } catch (const ReadError& e) {
    return e.what();
  }
  return "";
}

// Absent keeps the old value when applied, null clears it, and a set value can be taken out with
// value().
TEST(Reader, PatchHasThreeStates) {
  const SampleInput absent = read_sample(R"({"name":"n"})");
  EXPECT_TRUE(absent.email.is_absent());
  EXPECT_TRUE(absent.share.is_absent());
  EXPECT_EQ(absent.email.apply(std::string("old")), "old");

  const SampleInput cleared = read_sample(R"({"name":"n","email":null,"share":null})");
  EXPECT_TRUE(cleared.email.is_null());
  EXPECT_EQ(cleared.email.apply(std::string("old")), std::nullopt);

  const SampleInput set = read_sample(R"({"name":"n","email":"","share":25})");
  EXPECT_TRUE(set.email.is_set());
  // An empty string is a set value, not a cleared one.
  EXPECT_EQ(set.email.value(), "");
  EXPECT_EQ(set.share.value(), 25.0);
  EXPECT_EQ(read_sample(R"({"name":"n","share":25.0})").share.value(), 25.0);
  // The number is 2^53 + 1, which a double cannot hold, so it is rounded to 2^53 instead of being
  // refused.
  EXPECT_EQ(read_sample(R"({"name":"n","share":9007199254740993})").share.value(),
            9007199254740992.0);

  // The array form may stop early: missing trailing positions are absent.
  const SampleInput positional = read_sample(R"(["n", null, null])");
  // The three elements fill name, note and email. The two nulls differ in effect: the optional
  // note is merely empty, while email is marked as null. Nothing stands at the fourth position, so
  // share is absent.
  EXPECT_FALSE(positional.note.has_value());
  EXPECT_TRUE(positional.email.is_null());
  EXPECT_TRUE(positional.share.is_absent());
}

// In the first case both members are wrong and share comes first in the text, yet name is
// reported. A repeated field is refused inside a record, unlike a repeated top-level argument,
// where the last one counts. The array form is checked for length at both ends: none at all, and
// six elements for five fields.
TEST(Reader, RefusalTexts) {
  struct Case {
    const char* json;
    const char* text;
  };
  const Case cases[] = {
      {R"({"share":"25","name":5})", "invalid type: integer `5`, expected a string"},  // key order
      {R"({"name":"n","share":"25"})", "invalid type: string \"25\", expected f64"},
      {R"({"name":"n","email":5})", "invalid type: integer `5`, expected a string"},
      {R"({"name":"n","email":true})", "invalid type: boolean `true`, expected a string"},
      {R"({"note":"x"})", "missing field `name`"},
      {R"({"name":"a","name":"b"})", "duplicate field `name`"},
      {R"({"name":"n","count":3000000000})", "invalid value: integer `3000000000`, expected i32"},
      {R"([])", "invalid length 0, expected struct SampleInput with 5 elements"},
      {R"(["n",null,null,null,null,1])", "invalid length 6, expected fewer elements in array"},
      {R"("text")", "invalid type: string \"text\", expected struct SampleInput"},
      {R"(null)", "invalid type: null, expected struct SampleInput"},
      {R"({"name":{"a":1}})", "invalid type: map, expected a string"},
      {R"({"name":[1]})", "invalid type: sequence, expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(sample_error(c.json), c.text) << c.json;
}

}  // namespace
}  // namespace testing
}  // namespace quillstack
