// Documents: records, versions, the integrity hash, attached-file checks and verification.
#include <openssl/evp.h>

#include <chrono>

#include "commands/stored_file.h"
#include "test_support.h"
#include "util/clock.h"
#include "util/crypto.h"

namespace quillstack::testing {
namespace {

using namespace std::string_literals;

// Each started group of three bytes takes four characters: 67 bytes give 4 * 23 = 92, and no bytes
// give an empty string.
std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  // EVP_EncodeBlock also writes a zero byte after the last character. It lands on the string's own
  // terminator, which is why the buffer needs no extra room.
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string data_url(std::string_view type, std::string_view bytes) {
  return "data:" + std::string(type) + ";base64," + base64(bytes);
}

// Building from a list keeps zero bytes and values above 0x7F; a plain string literal passed as a
// C string would end at its first zero.
std::string bytes(std::initializer_list<unsigned char> list) {
  return std::string(list.begin(), list.end());
}

// Small genuine files: a 1x1 grey PNG, a 1x1 GIF, the head of a JFIF JPEG, a minimal PDF.
const std::string kPng =
    bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
           0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00,
           0x00, 0x3A, 0x7E, 0x9B, 0x55, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78,
           0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x48, 0xAF, 0xA4, 0x71, 0x00,
           0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82});
const std::string kGif =
    bytes({0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF,
           0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
           0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B});
const std::string kJpeg = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00,
                                 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xD9});
const std::string kPdf =
    "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count "
    "0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";

// The same files with their first byte changed: right type, wrong leading bytes.
std::string forged(std::string bytes) {
  // The parameter is a copy, so the shared constants stay intact. The length does not change
  // either, so a forged file still passes the size check and is refused for its contents. The
  // input must not be empty.
  bytes[0] = 'X';
  return bytes;
}

// The refusal texts are compared whole, so a change of wording in the checks must be repeated
// here. They stand in the order in which the cases below take the checks. The limit called 5 MB is
// 5 * 1024 * 1024 = 5242880 bytes.
const std::string kPresence = "file data and metadata must be supplied together";
const std::string kBadType = "file type is not allowed";
const std::string kUnsafe = "file name is unsafe";
const std::string kExtension = "file extension does not match its declared type";
const std::string kTooLarge = "file size exceeds the 5 MB limit";
const std::string kPrefix = "file data URL does not match its declared type";
const std::string kEncoded = "encoded file exceeds the 5 MB limit";
const std::string kBase64 = "file data is not valid base64";
const std::string kDecoded = "decoded file size does not match its metadata";
const std::string kContents = "file contents do not match their declared type";

using OptText = std::optional<std::string>;
using OptSize = std::optional<int64_t>;

// One call of validate_stored_file with its expected answer. An empty optional means that the
// field was not supplied, which is different from an empty string or a size of 0.
struct FileCase {
  const char* what;
  OptText data, type, name;
  OptSize size;
  // When true, complete metadata may stand without its data. Type, name and size must still come
  // together, and data without a type is refused in this mode too.
  bool metadata_only;
  std::string expected;  // empty: the file passes
};

// Each refused case is valid for the checks before the one it aims at, so the answer shows which
// check stopped it. Name, extension and size cases use metadata mode because they need no data;
// their size of 5 is then compared with nothing but the limit.
TEST(StoredFile, EveryCheckInItsOrder) {
  const auto png = data_url("image/png", kPng);
  const int64_t png_size = static_cast<int64_t>(kPng.size());
  const std::string pdf = "application/pdf", jpeg = "image/jpeg", gif = "image/gif";
  // The limits are tried on both sides: 251 + 4 bytes of name pass and 252 + 4 fail. 5242880 bytes
  // encode to 4 * 1747627 = 6990508 characters, so 6990512 is one group too many, and it is
  // refused before the false size of 5 matters. Cutting the PNG text to 90 of its 92 characters
  // removes exactly its two pads. The s suffix keeps the zero byte inside the name; without it the
  // name would end at "a" and fail on its extension instead.
  const auto cases = std::vector<FileCase>{
      {"no file at all", {}, {}, {}, {}, false, ""},
      {"no file at all, metadata mode", {}, {}, {}, {}, true, ""},
      {"real png", png, "image/png", "a.png", png_size, false, ""},
      {"real jpeg", data_url(jpeg, kJpeg), jpeg, "a.jpg", int64_t(kJpeg.size()), false, ""},
      {"real gif", data_url(gif, kGif), gif, "a.gif", int64_t(kGif.size()), false, ""},
      {"real pdf", data_url(pdf, kPdf), pdf, "a.pdf", int64_t(kPdf.size()), false, ""},
      {"GIF87a", data_url(gif, "GIF87a"), gif, "a.gif", 6, false, ""},
      // Presence.
      {"metadata without data", {}, "image/png", "a.png", 5, false, kPresence},
      {"metadata without data, metadata mode", {}, "image/png", "a.png", 5, true, ""},
      {"type and name only, metadata mode", {}, "image/png", "a.png", {}, true, kPresence},
      {"name alone, metadata mode", {}, {}, "a.png", {}, true, kPresence},
      {"size alone, metadata mode", {}, {}, {}, 5, true, kPresence},
      {"data without size", png, "image/png", "a.png", {}, false, kPresence},
      {"data without type", png, {}, "a.png", png_size, true, kPresence},
      // Type.
      {"type in capitals", png, "image/PNG", "a.png", png_size, false, kBadType},
      {"jpg spelling", {}, "image/jpg", "a.jpg", 5, true, kBadType},
      {"svg", {}, "image/svg+xml", "a.svg", 5, true, kBadType},
      // Name.
      {"255-byte name", {}, pdf, std::string(251, 'n') + ".pdf", 5, true, ""},
      {"256-byte name", {}, pdf, std::string(252, 'n') + ".pdf", 5, true, kUnsafe},
      {"blank name", {}, pdf, "   ", 5, true, kUnsafe},
      {"Unicode blank name", {}, pdf, "\xE3\x80\x80\t", 5, true, kUnsafe},
      {"slash", {}, pdf, "../a.pdf", 5, true, kUnsafe},
      {"backslash", {}, pdf, "dir\\a.pdf", 5, true, kUnsafe},
      {"zero byte", {}, pdf, "a\0.pdf"s, 5, true, kUnsafe},
      {"dot", {}, pdf, ".", 5, true, kUnsafe},
      {"dot dot", {}, pdf, "..", 5, true, kUnsafe},
      // Extension.
      {"PDF in capitals", {}, pdf, "A.PDF", 5, true, ""},
      {".jpeg", {}, jpeg, "a.jpeg", 5, true, ""},
      {"JPEG in capitals", {}, jpeg, "A.JPEG", 5, true, ""},
      {"jpeg name as png", {}, "image/png", "a.jpeg", 5, true, kExtension},
      {"name shorter than the ending", {}, "image/png", "png", 5, true, kExtension},
      {"no extension", {}, gif, "gif", 5, true, kExtension},
      // Declared size.
      {"5 MiB", {}, pdf, "a.pdf", 5242880, true, ""},
      {"5 MiB and one byte", {}, pdf, "a.pdf", 5242881, true, kTooLarge},
      {"negative size", {}, pdf, "a.pdf", -1, true, kTooLarge},
      // Data URL.
      {"png bytes under a jpeg prefix", data_url(jpeg, kPng), "image/png", "a.png", png_size, false,
       kPrefix},
      {"prefix in other case", "DATA:image/png;base64," + base64(kPng), "image/png", "a.png",
       png_size, false, kPrefix},
      {"encoded text too long", "data:application/pdf;base64," + std::string(6990512, 'A'), pdf,
       "a.pdf", 5, false, kEncoded},
      // Base64.
      {"missing padding", "data:image/png;base64," + base64(kPng).substr(0, 90), "image/png",
       "a.png", png_size, false, kBase64},
      {"line break", "data:image/png;base64," + base64(kPng).insert(8, "\n"), "image/png", "a.png",
       png_size, false, kBase64},
      {"URL-safe alphabet", "data:application/pdf;base64,JVBERi0-", pdf, "a.pdf", 6, false,
       kBase64},
      {"pad inside", "data:application/pdf;base64,JV==RVBE", pdf, "a.pdf", 5, false, kBase64},
      {"unused bits set", "data:application/pdf;base64,JVBERi1=", pdf, "a.pdf", 5, false, kBase64},
      {"three pads", "data:application/pdf;base64,J===", pdf, "a.pdf", 0, false, kBase64},
      // Decoded size and leading bytes.
      {"one byte short of its size", png, "image/png", "a.png", png_size + 1, false, kDecoded},
      {"empty data", "data:image/png;base64,", "image/png", "a.png", 0, false, kContents},
      {"GIF88a", data_url(gif, "GIF88a;"), gif, "a.gif", 7, false, kContents},
      {"forged png", data_url("image/png", forged(kPng)), "image/png", "a.png", png_size, false,
       kContents},
      {"forged jpeg", data_url(jpeg, forged(kJpeg)), jpeg, "a.jpeg", int64_t(kJpeg.size()), false,
       kContents},
      {"forged gif", data_url(gif, forged(kGif)), gif, "a.gif", int64_t(kGif.size()), false,
       kContents},
      {"forged pdf", data_url(pdf, forged(kPdf)), pdf, "a.pdf", int64_t(kPdf.size()), false,
       kContents},
      {"png signature cut short", data_url("image/png", kPng.substr(0, 7)), "image/png", "a.png", 7,
       false, kContents},
  };
  for (const auto& c : cases) {
    // No value means that the file passed, which value_or turns into the empty text used in the
    // table.
    const auto answer = validate_stored_file(c.data, c.type, c.name, c.size, c.metadata_only);
    // A mismatch does not end the loop, so one run reports each wrong case by its label.
    EXPECT_EQ(answer.value_or(""), c.expected) << c.what;
  }
}

// Lengths 0 to 9 meet each remainder of division by three at least three times, so endings with no
// pad, one pad and two pads are covered. Bytes from 0xF0 up would show a decoder that mishandles
// signed char.
TEST(StoredFile, StrictBase64RoundTripsEveryTailLength) {
  std::string bytes;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(decode_base64_strict(base64(bytes)), bytes) << i;
    bytes.push_back(static_cast<char>(0xF0 + i));
  }
  // The last two letters of the alphabet, 62 and 63, give the bits 111110 111111 111110 111111,
  // which regroup into FB FF BF.
  EXPECT_EQ(decode_base64_strict("+/+/"), "\xFB\xFF\xBF"s);
  EXPECT_FALSE(decode_base64_strict("QQ"));         // padding left off
  // With two pads the second letter carries four spare bits. R is 17, or 010001, so they are not
  // zero; "QQ==" is the one accepted spelling of "A".
  EXPECT_FALSE(decode_base64_strict("QR=="));       // unused bits set
  EXPECT_FALSE(decode_base64_strict("QUJD QUJD"));  // white space
}

// Several cases break more than one rule, and the expected text shows which is tested first. The
// 129 spaces are both blank and too long, and blank wins. The oversized content comes with an
// oversized template type, and content wins.
TEST(DocumentFields, LabelsAndLimitsInOrder) {
  struct Case {
    std::string corporation, name;
    // The validator takes a length and not the text, so the 16 MiB limit (16777216) can be tried
    // without building such a string.
    size_t content_length;
    std::string category;
    OptText template_type;
    std::string expected;
  };
  const std::string c128(128, 'c'), c129(129, 'c');
  // Both ends of the limits are here: 128 passes and 129 fails for the short fields, 512 and 513
  // for the name. An empty template type is accepted, while a blank name or category is not.
  const auto cases = std::vector<Case>{
      {"corp", std::string(512, 'n'), 16777216, c128, c128, ""},
      {"corp", "name", 0, "cat", "", ""},
      {std::string(129, ' '), "", 0, "", {}, "corporation ID cannot be empty"},
      {c129, "", 0, "", {}, "corporation ID is too large"},
      {"corp", "\xC2\xA0 ", 0, "", {}, "document name cannot be empty"},
      {"corp", std::string(513, 'n'), 0, "", {}, "document name is too large"},
      {"corp", "name", 0, "\n", {}, "category cannot be empty"},
      {"corp", "name", 0, c129, {}, "category is too large"},
      {"corp", "name", 16777217, "cat", c129, "document content is too large"},
      {"corp", "name", 0, "cat", c129, "template type is too large"},
  };
  for (const auto& c : cases) {
    const auto answer = validate_document_fields(c.corporation, c.name, c.content_length,
                                                 c.category, c.template_type, {}, {}, {}, {});
    EXPECT_EQ(answer.value_or(""), c.expected) << c.expected;
  }
  // The fields before the file are all valid here, so the call reaches the file rules, and a file
  // name on its own breaks the rule of presence.
  EXPECT_EQ(validate_document_fields("corp", "name", 0, "cat", {}, {}, {}, "a.pdf", {}), kPresence);
}

// The two texts are joined with no separator, content first. Stored hashes depend on that order
// and on the data URL being hashed as text, not as decoded bytes.
TEST(DocumentHash, CoversContentThenFileData) {
  EXPECT_EQ(document_hash("abc", std::nullopt), sha256_hex("abc"));
  EXPECT_EQ(document_hash("abc", "data:x"), sha256_hex("abcdata:x"));
  EXPECT_EQ(document_hash("abc", ""), sha256_hex("abc"));  // empty data counts but adds nothing
  // The published SHA-256 value for "abc" is written out because the lines above compare hashing
  // code with hashing code and would not notice an error common to both. It also fixes lower-case
  // digits.
  EXPECT_EQ(compute_hash("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Runs the document commands with JSON arguments against a database that holds one corporation,
// 'c1'. The helpers wrap the arguments, and the tests change rows through sql when they need a
// state that the commands would refuse.
class DocumentsTest : public CommandTest {
 protected:
  void SetUp() override {
    // The base set-up must come first, since the insert needs its database. Without the 'c1' row
    // each create would fail on the foreign key.
    CommandTest::SetUp();
    sql("INSERT INTO corporations (id, name, registration_number, incorporation_date, "
        "jurisdiction, created_at, updated_at) VALUES ('c1', 'Acme', 'R1', '2020-01-01', "
        "'Ontario, Canada', 't', 't')");
  }
  // The clock is shared by the whole process, so a fixed time left in place would carry over into
  // later tests.
  void TearDown() override { set_clock_for_tests(nullptr); }

  // Time stands still until the next call, so stamps can be compared exactly. Second 0 is
  // 2023-11-14T22:13:20 UTC, and set_time(10) gives 22:13:30.
  void set_time(int seconds) {
    set_clock_for_tests(
        [seconds] { return SystemTime(std::chrono::seconds(1700000000 + seconds)); });
  }

  OrderedJson create(const OrderedJson& input) {
    return ok("create_document", dump_compact(OrderedJson{{"input", input}}));
  }
  // Leaves out the template type and the file fields, so the result shows what the command fills
  // in for them.
  OrderedJson text_doc(const std::string& name = "Bylaws", const std::string& content = "Text") {
    return create(
        {{"corporationId", "c1"}, {"name", name}, {"content", content}, {"category", "Bylaws"}});
  }
  // Keys left out of the input keep their stored values, so a test sends just what it wants to
  // change.
  OrderedJson update(const std::string& id, const OrderedJson& input) {
    return ok("update_document", dump_compact(OrderedJson{{"id", id}, {"input", input}}));
  }
  std::string update_fails(const std::string& id, const OrderedJson& input) {
    return fails("update_document", dump_compact(OrderedJson{{"id", id}, {"input", input}}));
  }
  OrderedJson versions(const std::string& id) {
    return ok("get_document_versions", dump_compact(OrderedJson{{"documentId", id}}));
  }
  // Returns the raw answer, because one test reads "true", "false" and an error text from the same
  // command.
  Answer verify(const std::string& id) {
    return call("verify_document", dump_compact(OrderedJson{{"id", id}}));
  }
  // Data and metadata have to arrive together for a document without a file, so the four fields
  // are built as a set. The size is that of the decoded bytes, 67, not of the base64 text.
  OrderedJson png_fields() {
    return {{"fileData", data_url("image/png", kPng)},
            {"fileType", "image/png"},
            {"fileName", "seal.png"},
            {"fileSize", kPng.size()}};
  }
};

TEST_F(DocumentsTest, CreateStoresRecordFirstVersionAndAuditEntry) {
  set_time(0);
  const auto d = text_doc("Bylaws", "Article 1");
  std::vector<std::string> keys;
  // This JSON type keeps keys in the order they were written, so the comparison fixes the order of
  // the output and not just the set of names.
  for (const auto& [key, value] : d.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "corporationId", "name", "content", "category",
                                      "templateType", "version", "hash", "createdAt", "updatedAt",
                                      "fileData", "fileType", "fileName", "fileSize"}));
  EXPECT_EQ(d["templateType"], "");
  EXPECT_EQ(d["version"], 1);
  EXPECT_EQ(d["hash"], sha256_hex("Article 1"));
  EXPECT_EQ(d["createdAt"], "2023-11-14T22:13:20+00:00");
  // Both stamps come from the same fixed clock reading, so a new document shows no later update.
  EXPECT_EQ(d["updatedAt"], d["createdAt"]);
  // The keys are present with null as their value, as the key list above requires; they are not
  // left out.
  for (const char* key : {"fileData", "fileType", "fileName", "fileSize"})
    EXPECT_TRUE(d[key].is_null());

  const auto id = d["id"].get<std::string>();
  // Reading the record back has to give the same JSON as creating it, so nothing in the answer may
  // exist in the reply alone.
  EXPECT_EQ(ok("get_document", R"({"id":")" + id + R"("})"), d);
  // Creating a document also writes version 1 with the same content, hash and time, so the history
  // is complete from the start.
  const auto v = versions(id);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0]["documentId"], id);
  EXPECT_EQ(v[0]["version"], 1);
  EXPECT_EQ(v[0]["content"], "Article 1");
  EXPECT_EQ(v[0]["hash"], d["hash"]);
  EXPECT_EQ(v[0]["createdAt"], d["createdAt"]);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE corporation_id = 'c1' AND action = "
                  "'CREATE' AND entity = 'Document' AND details = 'Created document: Bylaws'"),
            1);
}

// The ending in capitals, "a.JPG", and the empty content are both accepted. Each successful create
// adds one row to three tables, which gives the counts of 4 that the refusals must leave alone.
TEST_F(DocumentsTest, CreateWithEachRealFileAndRefusalsWriteNothing) {
  const std::vector<std::tuple<std::string, std::string, std::string>> files = {
      {"image/png", "a.png", kPng},
      {"image/jpeg", "a.JPG", kJpeg},
      {"image/gif", "a.gif", kGif},
      {"application/pdf", "a.pdf", kPdf}};
  for (const auto& [type, name, bytes] : files) {
    const auto d = create({{"corporationId", "c1"},
                           {"name", name},
                           {"content", ""},
                           {"category", "Files"},
                           {"templateType", "Uploaded File"},
                           {"fileData", data_url(type, bytes)},
                           {"fileType", type},
                           {"fileName", name},
                           {"fileSize", bytes.size()}});
    EXPECT_EQ(d["fileSize"], bytes.size());
    // The content is empty, so the hash covers the data URL alone, including its prefix.
    EXPECT_EQ(d["hash"], sha256_hex(data_url(type, bytes)));
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 4);

  const auto forged_input = OrderedJson{{"input",
                                         {{"corporationId", "c1"},
                                          {"name", "x"},
                                          {"content", ""},
                                          {"category", "Files"},
                                          {"fileData", data_url("image/png", forged(kPng))},
                                          {"fileType", "image/png"},
                                          {"fileName", "x.png"},
                                          {"fileSize", kPng.size()}}}};
  EXPECT_EQ(fails("create_document", dump_compact(forged_input)), kContents);
  // All the fields are well formed, so this one gets as far as the insert and returns the
  // database's own text.
  EXPECT_EQ(fails("create_document",
                  R"({"input":{"corporationId":"nope","name":"x","content":"","category":"c"}})"),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(fails("create_document",
                  R"({"input":{"corporationId":"c1","name":" ","content":"","category":"c"}})"),
            "document name cannot be empty");
  // Counted after three refusals, two by validation and one by the database, so neither kind
  // leaves a row behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 4);
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_versions"), 4);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 4);
}

TEST_F(DocumentsTest, InputReadingTexts) {
  const auto wrap = [](const std::string& reason) {
    return "invalid args `input` for command `create_document`: " + reason;
  };
  // The input may be an object or an array of nine fields in fixed order. The first four are
  // required, so an array of 3 is too short and one of 10 too long. Key names are matched by case:
  // "Name" leaves `name` missing. The case with content 5 has no name either, yet the wrong type
  // is met first and is what gets reported.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"input":"x"})",
       wrap(R"(invalid type: string "x", expected struct CreateDocumentInput)")},
      {R"({"input":["c1","n","t"]})",
       wrap("invalid length 3, expected struct CreateDocumentInput with 9 elements")},
      {R"({"input":["c1","n","t","c",null,null,null,null,null,1]})",
       wrap("invalid length 10, expected fewer elements in array")},
      {R"({"input":{"corporationId":"c1","content":5,"category":"c"}})",
       wrap("invalid type: integer `5`, expected a string")},
      {R"({"input":{"corporationId":"c1","Name":"n","content":"","category":"c"}})",
       wrap("missing field `name`")},
      {R"({"input":{"corporationId":"c1","name":"n","content":"","category":"c","fileSize":2.0}})",
       wrap("invalid type: floating point `2.0`, expected i64")},
      {R"({})", wrap("command create_document missing required key input")},
  };
  for (const auto& [args, expected] : cases) EXPECT_EQ(fails("create_document", args), expected);
  // Four elements are enough; the optional fields after them count as not given.
  const auto d = ok("create_document", R"({"input":["c1","Array form","t","c"]})");
  EXPECT_EQ(d["name"], "Array form");
  EXPECT_EQ(d["templateType"], "");
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 1);
}

// Version and hash follow content and file data. Other fields change the record and its update
// time but add no version row. The versions run 1, 1, 1, 2, 3, 3, 4, 4 over the eight updates.
TEST_F(DocumentsTest, UpdateRaisesVersionOnlyWhenContentOrFileChanges) {
  set_time(0);
  const auto id = text_doc("Minutes", "v1")["id"].get<std::string>();
  const auto first_hash = sha256_hex("v1");

  set_time(10);
  // An update with no fields still succeeds and moves updatedAt, while createdAt stays.
  auto d = update(id, OrderedJson::object());
  EXPECT_EQ(d["version"], 1);
  EXPECT_EQ(d["hash"], first_hash);
  EXPECT_EQ(d["updatedAt"], "2023-11-14T22:13:30+00:00");
  EXPECT_EQ(d["createdAt"], "2023-11-14T22:13:20+00:00");

  d = update(id, {{"content", "v1"}, {"name", "Renamed"}, {"templateType", ""}});
  EXPECT_EQ(d["version"], 1);
  EXPECT_EQ(d["name"], "Renamed");
  // A null has the same effect as a missing key: the stored name remains.
  d = update(id, {{"name", nullptr}, {"category", "Minutes"}});
  EXPECT_EQ(d["name"], "Renamed");
  EXPECT_EQ(d["category"], "Minutes");
  EXPECT_EQ(versions(id).size(), 1u);

  set_time(20);
  d = update(id, {{"content", "v2"}});
  EXPECT_EQ(d["version"], 2);
  EXPECT_EQ(d["hash"], sha256_hex("v2"));

  // Attaching a file is a change too, and the hash then covers content and data.
  auto attach = png_fields();
  d = update(id, attach);
  EXPECT_EQ(d["version"], 3);
  EXPECT_EQ(d["hash"], sha256_hex("v2" + data_url("image/png", kPng)));
  // The type, name and size are taken from the stored record, so the data may be sent alone here.
  // It equals what is stored, so the version does not rise.
  d = update(id, {{"fileData", data_url("image/png", kPng)}});  // same data again
  EXPECT_EQ(d["version"], 3);
  d = update(id, {{"content", "v4"}});
  EXPECT_EQ(d["version"], 4);
  EXPECT_EQ(d["hash"], sha256_hex("v4" + data_url("image/png", kPng)));
  // The new name is checked together with the stored type and data, and since neither content nor
  // data changes, the version stays at 4.
  d = update(id, {{"fileName", "other.png"}});
  EXPECT_EQ(d["version"], 4);
  EXPECT_EQ(d["fileName"], "other.png");

  const auto list = versions(id);
  std::vector<int> numbers;
  for (const auto& v : list) numbers.push_back(v["version"].get<int>());
  // The newest version comes first, so index 2 below is version 2, written at second 20, which is
  // 22:13:40.
  ASSERT_EQ(numbers, (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(list[0]["content"], "v4");
  EXPECT_EQ(list[0]["hash"], d["hash"]);
  EXPECT_EQ(list[2]["createdAt"], "2023-11-14T22:13:40+00:00");
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_versions WHERE document_id = '" + id + "'"), 4);
  // Eight updates ran, but the first came before the renaming and its entry says 'Minutes', which
  // leaves seven.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'UPDATE' AND details = "
                  "'Updated document: Renamed' AND corporation_id = 'c1'"),
            7);
}

TEST_F(DocumentsTest, UpdateRefusals) {
  const auto id = text_doc()["id"].get<std::string>();
  // The document has no stored metadata to complete the data, so the merged record is refused.
  EXPECT_EQ(update_fails(id, {{"fileData", data_url("image/png", kPng)}}), kPresence);
  EXPECT_EQ(update_fails(id, {{"category", ""}}), "category cannot be empty");
  EXPECT_EQ(update_fails("missing", OrderedJson::object()), "Query returned no rows");

  // A document restored without its file keeps type, name and size; updating it needs the data.
  sql("UPDATE documents SET file_type = 'image/png', file_name = 'a.png', file_size = 67 WHERE "
      "id = '" +
      id + "'");
  // The checks run on the stored record merged with the input, so even a change of content is
  // refused while the data is absent. Sending the whole set of file fields, as below, gets past
  // this.
  EXPECT_EQ(update_fails(id, {{"content", "new"}}), kPresence);
  EXPECT_EQ(update(id, png_fields())["version"], 2);

  // Changing the type alone leaves the data URL naming the old one.
  EXPECT_EQ(update_fails(id, {{"fileType", "image/gif"}, {"fileName", "a.gif"}}), kPrefix);
  // Creation and the one successful update account for the two versions; the refused updates leave
  // no version and no audit entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_versions"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'UPDATE'"), 1);
}

// The stored hash covers "Sealed" followed by the data URL. Each step changes the row directly, so
// no command can bring the hash up to date on the way.
TEST_F(DocumentsTest, VerifyDetectsChangesBehindItsBack) {
  const auto id = create({{"corporationId", "c1"},
                          {"name", "Seal"},
                          {"content", "Sealed"},
                          {"category", "Files"},
                          {"fileData", data_url("image/png", kPng)},
                          {"fileType", "image/png"},
                          {"fileName", "seal.png"},
                          {"fileSize", kPng.size()}})["id"]
                      .get<std::string>();
  const auto where = " WHERE id = '" + id + "'";
  EXPECT_EQ(verify(id).text, "true");

  sql("UPDATE documents SET content = 'Sealed.'" + where);
  EXPECT_EQ(verify(id).text, "false");
  // Restoring the old text makes the document valid again, so the answer depends on the present
  // values and not on the fact that there was a change.
  sql("UPDATE documents SET content = 'Sealed'" + where);
  EXPECT_EQ(verify(id).text, "true");
  sql("UPDATE documents SET file_data = file_data || 'AAAA'" + where);
  EXPECT_EQ(verify(id).text, "false");
  sql("UPDATE documents SET file_data = NULL" + where);
  EXPECT_EQ(verify(id).text, "false");
  // With the data gone, the hash of the content alone is the right one, so the missing file is no
  // error in itself.
  sql("UPDATE documents SET hash = '" + sha256_hex("Sealed") + "'" + where);
  EXPECT_EQ(verify(id).text, "true");
  // The comparison is exact, so the same digits in capitals do not match.
  sql("UPDATE documents SET hash = upper(hash)" + where);
  EXPECT_EQ(verify(id).text, "false");

  EXPECT_EQ(fails("verify_document", R"({"id":"missing"})"), "Query returned no rows");
  sql("UPDATE documents SET hash = NULL" + where);
  // A missing hash gives an error and not "false". The index is 1 here and 7 in the other two
  // commands because it counts the columns of each query.
  EXPECT_EQ(verify(id).text, "Invalid column type Null at index: 1, name: hash");
  EXPECT_EQ(fails("list_documents", R"({"corporationId":"c1"})"),
            "Invalid column type Null at index: 7, name: hash");
  EXPECT_EQ(fails("get_document", R"({"id":")" + id + R"("})"),
            "Invalid column type Null at index: 7, name: hash");
  // Deleting still works on a row that the reading commands cannot return.
  ok("delete_document", R"({"id":")" + id + R"("})");
}

TEST_F(DocumentsTest, ListGetAndDelete) {
  text_doc("b");
  const auto a = text_doc("a")["id"].get<std::string>();
  text_doc("B");
  std::vector<std::string> names;
  for (const auto& d : ok("list_documents", R"({"corporationId":"c1"})")) {
    names.push_back(d["name"].get<std::string>());
  }
  // Sorting is by byte value, so the capital B (0x42) comes before a (0x61).
  EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_EQ(ok("list_documents", R"({"corporationId":"none"})"), OrderedJson::array());
  // The rows go straight into the table with no version rows or audit entries, so the later counts
  // are not disturbed. The hash is filled because listing fails on a null one.
  sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
      "INSERT INTO documents (id, corporation_id, name, content, category, template_type, hash, "
      "created_at, updated_at) SELECT 'bulk' || i, 'c1', 'z' || i, '', 'c', '', 'h', 't', 't' FROM "
      "n");
  // There are 1003 documents at this point, so the answer is cut off at 1000.
  EXPECT_EQ(ok("list_documents", R"({"corporationId":"c1"})").size(), 1000u);
  sql("DELETE FROM documents WHERE id LIKE 'bulk%'");
  // An unknown id gives null here, while the update and verify commands fail for it.
  EXPECT_EQ(ok("get_document", R"({"id":"none"})"), nullptr);
  EXPECT_EQ(versions("none"), OrderedJson::array());

  EXPECT_EQ(ok("delete_document", R"({"id":")" + a + R"("})"), nullptr);
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 2);
  // Three documents had one version each, so the deleted document's version row went with it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM document_versions"), 2);
  EXPECT_EQ(ok("delete_document", R"({"id":"none"})"), nullptr);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'DELETE' AND corporation_id = "
                  "'c1' AND details = 'Deleted document: a'"),
            1);
  // Deleting an unknown id succeeds and is still recorded, with no corporation. The test has to be
  // IS NULL, as a comparison with = is not true for a null.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'DELETE' AND corporation_id IS "
                  "NULL AND details = 'Deleted document: Unknown'"),
            1);
}

// ABORT undoes just the failing statement and leaves an open transaction standing, so the document
// row disappears only if the command rolls back its whole work.
TEST_F(DocumentsTest, ADocumentIsStoredWithItsFirstVersionOrNotAtAll) {
  // With the version-row insert failing, the document row goes too.
  sql("CREATE TRIGGER refuse BEFORE INSERT ON document_versions BEGIN SELECT RAISE(ABORT, "
      "'version rows refused'); END");
  EXPECT_EQ(fails("create_document",
                  R"({"input":{"corporationId":"c1","name":"n","content":"","category":"c"}})"),
            "version rows refused");
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);
}

TEST_F(DocumentsTest, VersionAtTheTopOfItsRangeIsNotRaised) {
  const auto id = text_doc()["id"].get<std::string>();
  // This is the largest 32-bit signed value, so one more would overflow. The update is refused
  // before anything is written, and the old content stays.
  sql("UPDATE documents SET version = 2147483647");
  EXPECT_EQ(update_fails(id, {{"content", "changed"}}), "document version is too large");
  EXPECT_EQ(ok("get_document", R"({"id":")" + id + R"("})")["content"], "Text");
  sql("UPDATE documents SET version = 2147483648");
  // The value no longer fits the type it is read into, so even an update with no fields fails,
  // already when the row is read.
  EXPECT_EQ(update_fails(id, OrderedJson::object()), "Integer 2147483648 out of range at index 6");
}

TEST_F(DocumentsTest, ArgumentsNestedTooDeeplyAreRefused) {
  // The object around the 200 arrays adds a level, which makes 201 against a limit of 128. The
  // brackets are balanced, so depth is the one thing wrong with the JSON.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  const auto text = fails("create_document", R"({"input":)" + deep + "}");
  // The refusal comes from the JSON reader, before the fields are looked at, so it lacks the
  // "invalid args" opening of the other texts. Just the start is compared.
  EXPECT_EQ(text.rfind("invalid JSON arguments: JSON nesting deeper than 128 levels", 0), 0u)
      << text;
}

}  // namespace
}  // namespace quillstack::testing
