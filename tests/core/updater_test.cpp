// Self-update: signatures, the release description, versions, the install step, and the
// whole check and download against an HTTPS server of the test's own on 127.0.0.1.
#include "platform/updater.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/config.h"
#include "platform/shell_ops.h"
#include "test_support.h"

namespace quillstack::testing {
namespace {

namespace fs = std::filesystem;

// Encodes on one line without line breaks. EVP_EncodeBlock writes four characters per started
// group of three bytes and then a terminating NUL, hence the extra byte in the buffer: 5 bytes
// need 4 * ((5 + 2) / 3) + 1 = 9.
std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  // The returned length leaves out the NUL, so this cuts it off; 5 bytes end as 8 characters.
  out.resize(static_cast<size_t>(n));
  return out;
}

// The stream is a temporary, so it is flushed and closed by the end of the statement and the file
// can be read as soon as this returns. An existing file is overwritten from its start.
void write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A minisign-style key pair made for the test, signing as a release pipeline would.
class Signer {
 public:
  // `key_id` is the raw id, eight bytes in these tests, and not its hex text. The key itself is
  // freshly generated, so two signers with the same id still have different keys.
  explicit Signer(std::string key_id) : key_id_(std::move(key_id)) {
    key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  }
  ~Signer() { EVP_PKEY_free(key_); }
  // The signer owns `key_`; a copy would make two destructors free the same key.
  Signer(const Signer&) = delete;
  Signer& operator=(const Signer&) = delete;

  // The public key as the configuration carries it.
  std::string public_key() const {
    // An Ed25519 public key is 32 bytes. With the two letters and an eight-byte id in front, the
    // packed form is 2 + 8 + 32 = 42 bytes.
    unsigned char raw[32];
    size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_, raw, &length);
    const std::string packed = "Ed" + key_id_ + std::string(reinterpret_cast<char*>(raw), length);
    // Base64 is applied twice: once to the packed key, which forms the second line, and once to
    // the whole two-line text, so that it fits a single configuration value.
    return base64("untrusted comment: minisign public key\n" + base64(packed) + "\n");
  }

  // The Base64 signature text; `prehashed` as minisign signs by default.
  std::string sign(std::string_view data, bool prehashed = true,
                   std::string trusted = "version:1.0.3 platform:linux-x86_64",
                   std::string key_id = "") const {
    std::string message(data);
    // The prehashed form signs the 64-byte BLAKE2b-512 digest in place of the data; the plain form
    // signs the data itself. The letters packed below, "ED" or "Ed", tell the verifier which of
    // the two to repeat.
    if (prehashed) {
      unsigned char digest[64];
      unsigned int n = 0;
      EVP_Digest(data.data(), data.size(), digest, &n, EVP_blake2b512(), nullptr);
      message.assign(reinterpret_cast<char*>(digest), n);
    }
    const std::string signature = raw_sign(message);
    // The global signature covers the raw 64 signature bytes followed by the comment text, without
    // the "trusted comment: " label. A change to either part therefore breaks it, even when the
    // signature over the data still holds.
    const std::string global = raw_sign(signature + trusted);
    // A `key_id` argument changes only the id that the signature claims; the signing is still done
    // with this signer's own key. That is how a test forges a signature under somebody else's id.
    // The packed form is 2 + 8 + 64 = 74 bytes.
    const std::string packed =
        (prehashed ? "ED" : "Ed") + (key_id.empty() ? key_id_ : key_id) + signature;
    return base64("untrusted comment: signature from minisign secret key\n" + base64(packed) +
                  "\ntrusted comment: " + trusted + "\n" + base64(global) + "\n");
  }

  // Ed25519 hashes internally and takes its message in one piece, so no digest is named at the
  // start and the one-shot EVP_DigestSign is used instead of update and final calls.
  std::string raw_sign(std::string_view message) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
    unsigned char out[64];
    // Goes in as the room in `out` and comes back as the number of bytes written, 64 for Ed25519.
    size_t length = sizeof out;
    EVP_DigestSign(ctx, out, &length, reinterpret_cast<const unsigned char*>(message.data()),
                   message.size());
    EVP_MD_CTX_free(ctx);
    return std::string(reinterpret_cast<char*>(out), length);
  }

 private:
  std::string key_id_;
  EVP_PKEY* key_ = nullptr;
};

// The release the test signatures are made for, as their default trusted comment names it.
const SignedRelease kRelease{"1.0.3", "linux-x86_64"};

// Turns a refusal into a text that can be compared, with "(no failure)" for success, so that
// tables can list accepted and refused cases side by side. An exception of a type other than
// UpdateError passes through to the test runner.
std::string failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const UpdateError& e) {
    return e.what();
  }
  return "(no failure)";
}

TEST(UpdateSignature, OnlyTheSignedBytesVerifyAndOnlyWithTheConfiguredKey) {
  const Signer signer("\x01\x02\x03\x04\x05\x06\x07\x08");
  const UpdatePublicKey key = parse_update_public_key(signer.public_key());
  // The id is printed as a little-endian number, so the bytes 01 to 08 read from last to first.
  EXPECT_EQ(key_id_text(key.key_id), "0807060504030201");
  // The literal is split because a hex escape takes in every hex digit that follows: written
  // together, the E of "ELF" would become part of the escape.
  const std::string data =
      "\x7f"
      "ELF release build";

  EXPECT_NO_THROW(verify_update_signature(data, signer.sign(data), key, kRelease));
  EXPECT_NO_THROW(verify_update_signature(data, signer.sign(data, false), key, kRelease));

  EXPECT_EQ(
      failure_of([&] { verify_update_signature(data + "!", signer.sign(data), key, kRelease); }),
      "The update's signature does not match the downloaded file");
  // A prehashed signature is not accepted as a plain one, nor the other way round.
  std::string flipped = *decode_base64(signer.sign(data));
  // Four Base64 characters hold exactly three bytes: the two algorithm letters and the first id
  // byte, 01. Only "ED" turns into "Ed"; the key id and the signature keep their bytes, so the
  // refusal can come from nothing but the changed algorithm.
  flipped.replace(flipped.find('\n') + 1, 4,
                  base64("Ed" + std::string("\x01\x02", 2)).substr(0, 4));
  EXPECT_EQ(failure_of([&] { verify_update_signature(data, base64(flipped), key, kRelease); }),
            "The update's signature does not match the downloaded file");

  const Signer other("\x11\x12\x13\x14\x15\x16\x17\x18");
  EXPECT_EQ(failure_of([&] { verify_update_signature(data, other.sign(data), key, kRelease); }),
            "The update is signed with another key (1817161514131211, expected 0807060504030201)");
  // Another key that claims our key id.
  EXPECT_EQ(failure_of([&] {
              // The claimed id passes the id comparison, so the signature itself has to fail. The
              // comment "c" names neither version nor platform, yet the signature's failure is the
              // one expected, which fixes the order in which the two are reported.
              verify_update_signature(
                  data, other.sign(data, true, "c", "\x01\x02\x03\x04\x05\x06\x07\x08"), key,
                  kRelease);
            }),
            "The update's signature does not match the downloaded file");

  // The trusted comment edited after signing.
  std::string text = *decode_base64(signer.sign(data, true, "timestamp:1"));
  // The replacement has the same 11 characters in length and leaves both signatures as they were.
  // The data signature still matches, so only the global signature can notice the edit.
  text.replace(text.find("timestamp:1"), 11, "timestamp:2");
  EXPECT_EQ(failure_of([&] { verify_update_signature(data, base64(text), key, kRelease); }),
            "The update signature's trusted comment does not verify");

  EXPECT_EQ(failure_of([&] { verify_update_signature(data, "", key, kRelease); }),
            "The update is not signed");
  const std::string good = *decode_base64(signer.sign(data));
  const auto line_end = [&](int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) at = good.find('\n', at) + 1;
    return at;
  };
  // Covers both layers of encoding and the exact four-line layout, extra lines included.
  // "ED12345678short" has valid letters and room for an id, but decodes to 15 bytes where a packed
  // signature has 74.
  for (const std::string& bad : {
           std::string("not base64!"),
           base64("hello"),
           base64(good.substr(0, line_end(3))),                    // no global signature
           base64("untrusted: x" + good.substr(good.find('\n'))),  // wrong first line
           base64(good.substr(0, line_end(1)) + "\n" + good.substr(line_end(1))),  // empty line
           base64(good.substr(0, line_end(1)) + base64("ED12345678short") + "\n" +
                  good.substr(line_end(2))),
           base64(good + "extra line\n"),
       }) {
    EXPECT_EQ(failure_of([&] { verify_update_signature(data, bad, key, kRelease); }),
              "The update signature is malformed")
        << bad;
  }
  std::string unknown = good;
  // Swaps the same three bytes as the flip above. Length, layout and key id stay right, so the
  // text is well formed and only the letters "Xx" are unknown.
  unknown.replace(line_end(1), 4, base64("Xx" + std::string("\x01\x02", 2)).substr(0, 4));
  EXPECT_EQ(failure_of([&] { verify_update_signature(data, base64(unknown), key, kRelease); }),
            "The update signature uses an unknown algorithm");
}

// The trusted comment, covered by the global signature, binds the signature to the version and
// the platform entry on offer: a correctly signed older build offered as a newer version, or a
// build for another entry, is refused, before its download as after it.
TEST(UpdateSignature, TheTrustedCommentMustNameTheOfferedVersionAndPlatform) {
  const Signer signer("\x01\x02\x03\x04\x05\x06\x07\x08");
  const UpdatePublicKey key = parse_update_public_key(signer.public_key());
  const std::string data =
      "\x7f"
      "ELF release build";
  const std::string missing =
      "The update signature does not name the version and platform it was released for";
  // The comment is read as name:value fields separated by spaces or tabs, in which other fields
  // may stand. Values must match exactly: "1.0.3+rebuilt" is refused although build metadata does
  // not count when versions are ordered, and "linux-x86_64-deb" is not accepted for its beginning.
  // An empty value counts as missing, and a repeated field is refused even when its first value is
  // right.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"version:1.0.3 platform:linux-x86_64", "(no failure)"},
      {"timestamp:1700000000\tfile:quillstack\tversion:1.0.3\tplatform:linux-x86_64",
       "(no failure)"},
      {"version:1.0.1 platform:linux-x86_64",
       "The update signature is for version 1.0.1, but version 1.0.3 is offered"},
      {"version:1.0.3+rebuilt platform:linux-x86_64",
       "The update signature is for version 1.0.3+rebuilt, but version 1.0.3 is offered"},
      {"version:1.0.3 platform:linux-aarch64",
       "The update signature is for linux-aarch64, but the download is offered for linux-x86_64"},
      {"version:1.0.3 platform:linux-x86_64-deb",
       "The update signature is for linux-x86_64-deb, but the download is offered for "
       "linux-x86_64"},
      {"version:1.0.3 version:1.0.1 platform:linux-x86_64",
       "The update signature names its version twice"},
      {"timestamp:1700000000\tfile:quillstack", missing},
      {"version:1.0.3", missing},
      {"platform:linux-x86_64", missing},
      {"version: platform:linux-x86_64", missing},
      {"release 1.0.3 for linux-x86_64", missing},
  };
  for (const auto& [comment, expected] : cases) {
    const std::string signature = signer.sign(data, true, comment);
    // This check is given no file bytes, so it can run before a download. It has to answer with
    // the same text as the full verification below.
    EXPECT_EQ(failure_of([&] { verify_signed_release(signature, key, kRelease); }), expected)
        << comment;
    EXPECT_EQ(failure_of([&] { verify_update_signature(data, signature, key, kRelease); }),
              expected)
        << comment;
  }
}

TEST(UpdateSignature, TheShippedKeyReadsWithTheIdItsCommentNames) {
  const std::string configured = build_app_config().update_public_key;
  const std::string text = *decode_base64(configured);
  // The key's comment line ends in its id as 16 hex digits. Comparing them with the id inside the
  // packed key catches a configured key whose comment and key bytes come from different pairs.
  const std::string comment = text.substr(0, text.find('\n'));
  EXPECT_EQ(key_id_text(parse_update_public_key(configured).key_id),
            comment.substr(comment.size() - 16));

  // Covers text that does not decode, a missing key line, a packed key that stops after its id
  // ("Ed12345678" is 10 bytes, not 42), and the real key line under a first line without the
  // "untrusted" label.
  for (const std::string& bad :
       {std::string(""), std::string("!!"), base64("untrusted comment: x\n"),
        base64("untrusted comment: x\n" + base64("Ed12345678") + "\n"),
        base64("comment: x\n" + text.substr(text.find('\n') + 1))}) {
    EXPECT_EQ(failure_of([&] { parse_update_public_key(bad); }),
              "The configured update public key is malformed");
  }
}

TEST(ReleaseDescription, ReadStrictlyForThisSystem) {
  // Both platforms are present, so the result shows that the entry is picked by the requested name
  // and not by its position.
  const auto release = parse_release_description(
      R"({"version":"1.1.0","notes":"Fixes","pub_date":"2025-01-01T00:00:00Z","platforms":{
          "linux-x86_64":{"url":"https://example.test/q","signature":"c2ln"},
          "windows-x86_64":{"url":"https://example.test/q.exe","signature":"c2ln"}}})",
      "linux-x86_64");
  EXPECT_EQ(release.version, "1.1.0");
  EXPECT_EQ(release.notes, "Fixes");
  EXPECT_EQ(release.pub_date, "2025-01-01T00:00:00Z");
  EXPECT_EQ(release.url, "https://example.test/q");
  EXPECT_EQ(release.signature, "c2ln");

  // A valid entry to splice into the cases, so that each of them fails for the one defect it is
  // about.
  const std::string entry = R"("linux-x86_64":{"url":"https://h/q","signature":"c2ln"})";
  const std::string v = "The update description is not valid: ";
  // Repeated keys are refused at the top level and inside a platform entry, since JSON parsers
  // commonly keep one of the two silently. A missing and an empty signature give the same answer,
  // and a missing platform entry has a text of its own, without the "not valid" opening.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{", v + "not JSON ("},
      {"[]", v + "the description must be an object"},
      {R"({"platforms":{)" + entry + "}}", v + "`version` is missing"},
      {R"({"version":1,"platforms":{)" + entry + "}}", v + "`version` must be a text"},
      {R"({"version":"1.1","platforms":{)" + entry + "}}",
       v + "the version \"1.1\" is not a semantic version"},
      {R"({"version":"1.1.0","version":"9.0.0","platforms":{)" + entry + "}}",
       v + "the description has the key \"version\" twice"},
      {R"({"version":"1.1.0","notes":5,"platforms":{)" + entry + "}}",
       v + "`notes` must be a text"},
      {R"({"version":"1.1.0"})", v + "`platforms` is missing"},
      {R"({"version":"1.1.0","platforms":[]})", v + "`platforms` must be an object"},
      {R"({"version":"1.1.0","platforms":{"windows-x86_64":{}}})",
       "The update offers no download for this system (linux-x86_64)"},
      {R"({"version":"1.1.0","platforms":{"linux-x86_64":{"url":"http://h/q","signature":"c2ln"}}})",
       v + "the download address must be an HTTPS address"},
      {R"({"version":"1.1.0","platforms":{"linux-x86_64":{"url":"https://h/q"}}})",
       "The update is not signed"},
      {R"({"version":"1.1.0","platforms":{"linux-x86_64":{"url":"https://h/q","signature":""}}})",
       "The update is not signed"},
      {R"({"version":"1.1.0","platforms":{"linux-x86_64":{"url":"https://h/q","signature":"a",
          "signature":"b"}}})",
       v + "the entry for linux-x86_64 has the key \"signature\" twice"},
  };
  for (const auto& [json, expected] : cases) {
    // A name of the lambda's own: clang before 16 cannot capture a structured binding.
    const std::string text = failure_of(
        [&description = json] { parse_release_description(description, "linux-x86_64"); });
    // Only the beginning is compared, because the JSON parser's own wording follows "not JSON (".
    EXPECT_EQ(text.substr(0, expected.size()), expected) << json;
  }
}

TEST(SemanticVersions, ParsedStrictlyAndOrderedByPrecedence) {
  // Includes leading zeros in a number ("01.0.0") and in a numeric pre-release part ("1.0.0-01"),
  // empty parts ("a..b"), a letter outside ASCII, and a 20-digit number that does not fit in 64
  // bits and must be refused instead of wrapping round.
  for (const char* bad :
       {"", "1", "1.0", "1.0.0.0", "v1.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0-a..b", "1.0.0+",
        "1.0.x", " 1.0.0", "1.0.0-é", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
  }
  // Each is lower than the next.
  const std::vector<std::string> ordered = {
      "0.9.9",      "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",
      "1.0.0",      "1.0.2",        "1.0.10",        "1.2.0",
      "10.0.0",
  };
  // Compares each neighbouring pair in both directions, which also shows that the sign flips with
  // the arguments. The pairs cover a number ranking below a word (alpha.1 < alpha.beta), numbers
  // compared as numbers (beta.2 < beta.11, 1.0.2 < 1.0.10) and a pre-release below its release.
  for (size_t i = 0; i + 1 < ordered.size(); ++i) {
    const auto a = *parse_semantic_version(ordered[i]);
    const auto b = *parse_semantic_version(ordered[i + 1]);
    EXPECT_LT(compare_versions(a, b), 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_GT(compare_versions(b, a), 0) << ordered[i + 1] << " > " << ordered[i];
  }
  // Build metadata after "+" has no part in the order, so the two versions are equal and a rebuild
  // alone is not an update.
  EXPECT_EQ(
      compare_versions(*parse_semantic_version("1.0.2+build.7"), *parse_semantic_version("1.0.2")),
      0);
}

// Gives each test a folder that holds nothing but an old executable, so that its entries show
// whether an install left something behind.
class InstallTest : public ::testing::Test {
 protected:
  // 0751 is an unusual mode on purpose: a new file created with common defaults would not have it,
  // so finding it afterwards proves that it was carried over.
  void SetUp() override {
    write_bytes(target_, old_);
    ::chmod(target_.c_str(), 0751);
  }
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename());
    return names;
  }

  // Must stay ahead of `target_`, whose initializer uses its path; members are initialized in the
  // order of their declaration.
  TempDir dir_;
  fs::path target_ = dir_.path() / "quillstack";
  std::string old_ = std::string(
      "\x7f"
      "ELF old build");
};

TEST_F(InstallTest, TheNewExecutableReplacesTheOldOneWithItsMode) {
  const std::string fresh = std::string(
                                "\x7f"
                                "ELF new build") +
                            std::string(100000, 'x');
  install_executable(target_, fresh);
  EXPECT_EQ(read_all(target_), fresh);
  struct stat st {};
  ASSERT_EQ(::stat(target_.c_str(), &st), 0);
  // The mask drops the file-type bits of st_mode and keeps the permissions with setuid, setgid and
  // sticky.
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"quillstack"});

  // A script lacks the ELF signature at its start and is refused although a shell could run it.
  EXPECT_EQ(failure_of([&] { install_executable(target_, "#!/bin/sh\nrm -rf ~\n"); }),
            "The downloaded update is not a program for this system");
  EXPECT_EQ(failure_of([&] { install_executable(dir_.path(), fresh); }),
            "Could not install the update: " + dir_.path().string() + " is not the program's file");
  // Neither of the two refusals touched the executable installed above.
  EXPECT_EQ(read_all(target_), fresh);
}

TEST_F(InstallTest, AFailedWriteLeavesTheOldExecutableAndNoTemporaryFile) {
  // The file-size limit makes the write of the new file fail half-way, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default, exceeding the limit raises SIGXFSZ, which would kill the test process. Ignored, it
  // lets the write fail with EFBIG, the "File too large" expected below.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
  // again. 4096 bytes are far less than the roughly 100,000 to be written, so the write fails
  // after it has begun.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string text = failure_of([&] {
    install_executable(target_,
                       "\x7f"
                       "ELF" +
                           std::string(100000, 'y'));
  });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and signal handling belong to the whole process, so both are restored before the
  // expectations, whose reports may themselves be written to a file. The limit goes first, so that
  // no write meets it with the default signal action in force.
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(text.rfind("Could not install the update: File too large", 0), 0u) << text;
  // The old file is intact byte for byte, which rules out writing the new one over it in place.
  EXPECT_EQ(read_all(target_), old_);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"quillstack"});
}

// A self-signed certificate for 127.0.0.1, written as PEM files.
void make_certificate(const fs::path& cert_path, const fs::path& key_path) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // The field counts from zero, so 2 means X.509 version 3, the version that allows the extensions
  // added below.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Validity starts a minute in the past, so that a small clock difference does not make the
  // certificate not yet valid, and ends an hour from now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  // Points into the certificate, which keeps ownership; it must not be freed here.
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name, as a self-signed certificate requires.
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  // The extension values below are given as plain text, so no OpenSSL configuration database is
  // needed. The certificate is passed as both issuer and subject of the context.
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  // The client connects by address, so the address must stand in the subject alternative name as
  // an IP entry. CA:TRUE lets the certificate act as its own trust anchor when it is given as the
  // CA file.
  for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                   std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    // X509_add_ext stores a copy, so the extension made here is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing comes after every field and extension is set, because the signature covers them all.
  X509_sign(cert, key, EVP_sha256());
  FILE* f = std::fopen(cert_path.c_str(), "w");
  PEM_write_X509(f, cert);
  std::fclose(f);
  f = std::fopen(key_path.c_str(), "w");
  // No cipher and no passphrase: the server has to load the key without being asked for one.
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(cert);
  // The certificate holds a reference of its own to the key, so each is freed once here.
  EVP_PKEY_free(key);
}

// An HTTPS release server on 127.0.0.1: /latest.json, the executable at /quillstack, a
// redirect to plain HTTP at /moved and a missing description at /missing.json.
class UpdateServerTest : public ::testing::Test {
 protected:
  // Registers the handlers, binds the port, starts the server thread and then fills the settings,
  // which need the port. It ends with a valid offer of 1.0.3 to an installed 1.0.2, so a test
  // changes only what it is about.
  void SetUp() override {
    make_certificate(cert_, dir_.path() / "key.pem");
    server_ =
        std::make_unique<httplib::SSLServer>(cert_.c_str(), (dir_.path() / "key.pem").c_str());
    ASSERT_TRUE(server_->is_valid());
    server_->Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      // Handlers run on the server's threads while a test may replace the offer, so both sides
      // take `mutex_`.
      std::lock_guard lock(mutex_);
      res.set_content(description_, "application/json");
    });
    server_->Get("/quillstack", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.set_content(payload_, "application/octet-stream");
    });
    // The payload in two halves; the second only once the test lets it go (or after 10 s).
    server_->Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // The provider below runs after this handler has returned and the lock is gone. It therefore
      // works on its own copy, and can take the mutex itself without locking it twice.
      const std::string body = payload_;
      res.set_content_provider(body.size(), "application/octet-stream",
                               [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                 const size_t half = body.size() / 2;
                                 // The first call, at offset 0, sends half the payload and
                                 // returns; the server then asks again from the offset reached,
                                 // which leads to the wait.
                                 if (offset == 0) return sink.write(body.data(), half);
                                 {
                                   std::unique_lock wait(mutex_);
                                   // The condition is checked before waiting as well, so a release
                                   // that came earlier is not missed. The 10 seconds keep a
                                   // failing test from hanging.
                                   second_half_cv_.wait_for(wait, std::chrono::seconds(10), [this] {
                                     return second_half_released_;
                                   });
                                   // Records whether the release or the timeout ended the wait:
                                   // after a timeout the flag is still false.
                                   second_half_sent_after_release_ = second_half_released_;
                                 }
                                 return sink.write(body.data() + offset, body.size() - offset);
                               });
    });
    server_->Get("/moved", [this](const httplib::Request&, httplib::Response& res) {
      // `port_` is read when a request arrives, so it does not matter that it is set only after
      // this handler is registered.
      res.set_redirect("http://127.0.0.1:" + std::to_string(port_) + "/latest.json");
    });
    // Binding is separate from listening so that the port picked by the system is known here,
    // before the thread starts and the addresses are built.
    port_ = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    base_ = "https://127.0.0.1:" + std::to_string(port_);

    settings_.endpoints = {base_ + "/latest.json"};
    settings_.public_key = signer_.public_key();
    settings_.current_version = "1.0.2";
    settings_.platform = "linux-x86_64";
    settings_.executable = target_;
    // Makes the client accept the test's self-signed certificate; without it the connection would
    // fail its certificate check.
    settings_.ca_file = cert_.string();
    settings_.connect_timeout_seconds = 5;
    settings_.description_timeout_seconds = 10;
    settings_.download_timeout_seconds = 10;
    write_bytes(target_, old_);
    ::chmod(target_.c_str(), 0755);
    offer("1.0.3", payload_, signer_.sign(payload_));
  }
  void TearDown() override {
    // Stopping makes the listening call return, which lets the thread be joined; destroying a
    // joinable std::thread would end the process. The check covers a SetUp that gave up before
    // starting the thread.
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  // Replaces payload and description together under the lock, so that a request cannot see one
  // without the other. It uses `base_` and the platform from the settings, which must be set
  // first. The signature is taken as given and need not fit the payload.
  void offer(const std::string& version, const std::string& payload, const std::string& sig) {
    std::lock_guard lock(mutex_);
    // SetUp passes `payload_` itself, which makes this a self-assignment; std::string allows that.
    payload_ = payload;
    description_ =
        Json{{"version", version},
             {"notes", "Faster reports"},
             {"pub_date", "2025-03-01T10:00:00Z"},
             {"platforms",
              {{settings_.platform, {{"url", base_ + "/quillstack"}, {"signature", sig}}}}}}
            .dump();
  }

  TempDir dir_;
  fs::path cert_ = dir_.path() / "cert.pem";
  fs::path target_ = dir_.path() / "quillstack";
  std::string old_ = std::string(
      "\x7f"
      "ELF installed 1.0.2");
  // 18 + 600 * 1024 = 614,418 bytes, enough for several progress events. Even its first half,
  // 307,209 bytes, is more than the 256 KiB step that the tests allow per event.
  std::string payload_ = std::string(
                             "\x7f"
                             "ELF release 1.0.3") +
                         std::string(600 * 1024, 'r');
  std::string description_;
  // Guards the payload, the description and the two second-half flags between the test and the
  // server's threads.
  std::mutex mutex_;
  std::condition_variable second_half_cv_;
  bool second_half_released_ = false;
  bool second_half_sent_after_release_ = false;
  // Printed as an id, these bytes are reversed and read D46BB0C1801753A7, the text expected in the
  // failures below.
  Signer signer_{"\xa7\x53\x17\x80\xc1\xb0\x6b\xd4"};
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::string base_;
  UpdaterSettings settings_;
};

TEST_F(UpdateServerTest, TheCheckOffersOnlyANewerVersion) {
  auto release = check_for_update(settings_);
  ASSERT_TRUE(release);
  EXPECT_EQ(release->version, "1.0.3");
  EXPECT_EQ(release->notes, "Faster reports");
  EXPECT_EQ(release->url, base_ + "/quillstack");

  // The same version and an older one on offer are both an empty answer, not a failure.
  for (const char* running : {"1.0.3", "1.1.0"}) {
    settings_.current_version = running;
    EXPECT_FALSE(check_for_update(settings_)) << running;
  }
  // A pre-release ranks below its release, so someone running 1.0.3-rc.1 is offered 1.0.3.
  settings_.current_version = "1.0.3-rc.1";
  EXPECT_TRUE(check_for_update(settings_));

  // An endpoint that fails gives way to the next; the last failure is the one reported.
  settings_.endpoints = {base_ + "/missing.json", base_ + "/latest.json"};
  EXPECT_TRUE(check_for_update(settings_));
  // With the working endpoint first, the missing one behind it does not spoil the result.
  settings_.endpoints = {base_ + "/latest.json", base_ + "/missing.json"};
  settings_.current_version = "1.0.2";
  EXPECT_TRUE(check_for_update(settings_));
  settings_.endpoints = {base_ + "/missing.json"};
  EXPECT_EQ(failure_of([&] { check_for_update(settings_); }),
            "The update server answered the request for the update description with HTTP status "
            "404");
}

TEST_F(UpdateServerTest, OnlyHttpsIsFollowedAndAnswersAreBounded) {
  settings_.endpoints = {"http://127.0.0.1:" + std::to_string(port_) + "/latest.json"};
  EXPECT_EQ(
      failure_of([&] { check_for_update(settings_); }),
      "The address of the update description must be an HTTPS address: " + settings_.endpoints[0]);
  // The first address is HTTPS and passes the check above, so here it is the redirect to plain
  // HTTP that must be refused. Only the beginning is compared, as the transfer library's own
  // message follows.
  settings_.endpoints = {base_ + "/moved"};
  EXPECT_EQ(failure_of([&] {
              check_for_update(settings_);
            }).rfind("Could not download the update description from " + base_ + "/moved: ", 0),
            0u);

  settings_.endpoints = {base_ + "/latest.json"};
  settings_.max_description_bytes = 64;
  EXPECT_EQ(failure_of([&] { check_for_update(settings_); }),
            "The update description is larger than the 64 bytes allowed");
  // The description bound is lifted again, or the check needed for the next case would fail first.
  settings_.max_description_bytes = 1 << 20;

  // Description and download have separate bounds: the check still succeeds here, and only the
  // download, over 600 KiB, exceeds its 1024 bytes.
  settings_.max_download_bytes = 1024;
  const auto release = *check_for_update(settings_);
  EXPECT_EQ(failure_of([&] { download_and_install(settings_, release); }),
            "The update is larger than the 1024 bytes allowed");
  EXPECT_EQ(read_all(target_), old_);
}

TEST_F(UpdateServerTest, TheDownloadIsVerifiedBeforeItIsInstalled) {
  // Signed by another key, and signed for other bytes: nothing is written.
  const Signer stranger("\x01\x01\x01\x01\x01\x01\x01\x01");
  offer("1.0.3", payload_, stranger.sign(payload_));
  EXPECT_EQ(failure_of([&] { download_and_install(settings_, *check_for_update(settings_)); }),
            "The update is signed with another key (0101010101010101, expected D46BB0C1801753A7)");
  // Key id and trusted comment are in order, so the mismatch can show only once the downloaded
  // bytes are compared with the signature.
  offer("1.0.3", payload_, signer_.sign(payload_ + "tampered"));
  EXPECT_EQ(failure_of([&] { download_and_install(settings_, *check_for_update(settings_)); }),
            "The update's signature does not match the downloaded file");
  EXPECT_EQ(read_all(target_), old_);

  // A build signed for 1.0.1 offered as 1.0.9: a rollback, refused.
  offer("1.0.9", payload_, signer_.sign(payload_, true, "version:1.0.1 platform:linux-x86_64"));
  EXPECT_EQ(failure_of([&] { download_and_install(settings_, *check_for_update(settings_)); }),
            "The update signature is for version 1.0.1, but version 1.0.9 is offered");
  EXPECT_EQ(read_all(target_), old_);

  offer("1.0.3", payload_, signer_.sign(payload_));
  const auto events = download_and_install(settings_, *check_for_update(settings_));
  EXPECT_EQ(read_all(target_), payload_);
  // Started, at least one Progress and Finished.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().kind, UpdateEvent::Kind::Started);
  EXPECT_EQ(events.front().length, payload_.size());
  EXPECT_EQ(events.back().kind, UpdateEvent::Kind::Finished);
  uint64_t received = 0;
  // Leaves out the first and last events, checked above. Each Progress carries the size of its own
  // piece and not a running total, so the sum must be the whole payload.
  for (size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, UpdateEvent::Kind::Progress);
    received += *events[i].length;
  }
  EXPECT_EQ(received, payload_.size());
  // Limits how often progress is reported: one event per 256 KiB, one for the remainder, plus
  // Started and Finished. For 614,418 bytes that is 2 + 2 + 1 = 5 at most.
  EXPECT_LE(events.size(), 2 + payload_.size() / (256 * 1024) + 1);
}

// What the signature shows before the download is checked when the update is looked for: an
// offer the install would refuse is refused by the check, with the install's own text, and is
// never offered.
TEST_F(UpdateServerTest, TheCheckRefusesAnOfferTheInstallWouldRefuse) {
  const Signer stranger("\x01\x01\x01\x01\x01\x01\x01\x01");
  const struct {
    const char* version;
    std::string signature;
    const char* text;
  } cases[] = {
      {"1.0.9", signer_.sign(payload_, true, "version:1.0.1 platform:linux-x86_64"),
       "The update signature is for version 1.0.1, but version 1.0.9 is offered"},
      {"1.0.3", signer_.sign(payload_, true, "version:1.0.3 platform:linux-aarch64"),
       "The update signature is for linux-aarch64, but the download is offered for linux-x86_64"},
      {"1.0.3", signer_.sign(payload_, true, "timestamp:1700000000\tfile:quillstack"),
       "The update signature does not name the version and platform it was released for"},
      {"1.0.3", stranger.sign(payload_),
       "The update is signed with another key (0101010101010101, expected D46BB0C1801753A7)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    offer(c.version, payload_, c.signature);
    // Parses the served description directly, because the check would refuse it; this way the
    // install step gets the offer and its own refusal can be compared with the check's.
    const ReleaseDescription offered = parse_release_description(description_, settings_.platform);
    EXPECT_EQ(failure_of([&] { download_and_install(settings_, offered); }), c.text);
    EXPECT_EQ(failure_of([&] { check_for_update(settings_); }), c.text);
  }
  EXPECT_EQ(read_all(target_), old_);
}

TEST_F(UpdateServerTest, ProgressEventsArriveWhileTheDownloadRuns) {
  auto release = *check_for_update(settings_);
  // Only the address changes. /slow serves the same payload, so the signature from the description
  // still fits.
  release.url = base_ + "/slow";
  std::vector<UpdateEvent> heard;
  bool installed_before_progress = false;
  const auto events = download_and_install(settings_, release, [&](const UpdateEvent& event) {
    heard.push_back(event);
    // The first Progress event releases the server; later ones find the flag set and skip this.
    // The executable is read before the release, while half the download is still outstanding, so
    // any change to it would mean an install from incomplete data.
    if (event.kind == UpdateEvent::Kind::Progress && !second_half_released_) {
      installed_before_progress = read_all(target_) != old_;
      // The flag changes under the mutex the provider waits with, so the wake-up cannot fall
      // between its check and its wait.
      std::lock_guard lock(mutex_);
      second_half_released_ = true;
      second_half_cv_.notify_all();
    }
  });
  // The first half was reported while the server still held back the second.
  EXPECT_TRUE(second_half_sent_after_release_);
  EXPECT_FALSE(installed_before_progress);
  EXPECT_EQ(read_all(target_), payload_);

  ASSERT_EQ(heard.size(), events.size());
  // Started, one Progress or more for each half, and Finished.
  ASSERT_GE(heard.size(), 4u);
  EXPECT_EQ(heard.front().kind, UpdateEvent::Kind::Started);
  EXPECT_EQ(heard.front().length, payload_.size());
  EXPECT_EQ(heard.back().kind, UpdateEvent::Kind::Finished);
  uint64_t received = 0;
  for (size_t i = 1; i + 1 < heard.size(); ++i) {
    EXPECT_EQ(heard[i].kind, UpdateEvent::Kind::Progress);
    // The events heard during the download and the list returned at the end must agree piece by
    // piece, not only in number.
    EXPECT_EQ(heard[i].length, events[i].length);
    received += *heard[i].length;
  }
  EXPECT_EQ(received, payload_.size());
}

TEST(InstallationKinds, OnlyAFileOfTheDebianPackageIsLeftToThePackageManager) {
  TempDir dpkg;
  // Imitates the package manager's information folder, where <package>.list names the installed
  // paths, one per line.
  write_bytes(dpkg.path() / "quillstack.list",
              "/.\n/usr\n/usr/bin\n/usr/bin/quillstack\n/usr/share/applications\n");
  // This path belongs to another package, so the /opt case below must still count as
  // self-updating: only the list of the named package decides.
  write_bytes(dpkg.path() / "other.list", "/opt/quillstack/quillstack\n");
  const std::vector<std::pair<fs::path, InstallationKind>> cases = {
      {"/usr/bin/quillstack", InstallationKind::PackageManager},
      {"/usr/local/bin/quillstack", InstallationKind::SelfUpdating},
      {"/home/ada/.local/bin/quillstack", InstallationKind::SelfUpdating},
      {"/opt/quillstack/quillstack", InstallationKind::SelfUpdating},
  };
  for (const auto& [executable, kind] : cases) {
    EXPECT_EQ(installation_kind(executable, "quillstack", dpkg.path()), kind) << executable;
  }
  // No package installed at all.
  EXPECT_EQ(installation_kind("/usr/bin/quillstack", "quillstack", dpkg.path() / "none"),
            InstallationKind::SelfUpdating);

  // The "-deb" suffix gives package installations a platform entry of their own, so they are not
  // offered the bare executable; the signature tests above keep the two names apart as well.
  EXPECT_EQ(update_platform_key(InstallationKind::SelfUpdating), std::string(update_platform()));
  EXPECT_EQ(update_platform_key(InstallationKind::PackageManager),
            std::string(update_platform()) + "-deb");
}

TEST_F(UpdateServerTest, TheShellOperationsTrustOnlyTheSystemsCertificates) {
  // The shipped operations take the endpoint from the configuration and never a test's trust
  // anchors, so the test's self-signed server is refused before anything is downloaded. (Were
  // it not, the shipped key would still refuse the test's signature: the test binary itself is
  // never at risk.)
  AppConfig config = build_app_config();
  config.update_endpoints = {base_ + "/latest.json"};
  ShellSession session{SaveDialog{}};
  const ShellServices services;
  for (const char* op : {"updater.check", "updater.download_and_install"}) {
    // Both operations must fail already at fetching the description, so neither gets as far as a
    // signature or a download.
    const Answer answer =
        call_shell_operation(config, session, services, ShellCall{op, "{}", "main", true, {}});
    EXPECT_EQ(answer.status, Answer::Status::Failed) << op;
    // The text up to the certificate problem is enough to show why the connection failed; the TLS
    // library's details after it may differ between systems.
    EXPECT_EQ(answer.text.rfind("Could not download the update description from " + base_ +
                                    "/latest.json: SSL certificate problem",
                                0),
              0u)
        << answer.text;
  }
  EXPECT_EQ(read_all(target_), old_);
}

}  // namespace
}  // namespace quillstack::testing
