/*
 * Decides whether a signature in the minisign format vouches for an update. The texts are decoded
 * and checked for shape and key id first, then the Ed25519 signatures are verified, and last the
 * signed comment must name the version and platform on offer. The comment can be checked alone,
 * before there is a file, or together with the file's bytes. Success is a plain return; each
 * refusal throws an UpdateError whose text says which step failed.
 */
#include "platform/update_signature.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/shell_ops.h"

namespace quillstack {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// The length of an Ed25519 signature in bytes.
constexpr size_t kSignatureLength = 64;

// The lines of a key or signature text. Each ends with a line feed (the last one may lack it);
// a carriage return before it is tolerated. Empty lines are not.
std::optional<std::vector<std::string_view>> text_lines(std::string_view text) {
  // The lines are views into the given text, which must outlive them. "a\r\nb" gives "a" and "b",
  // "a\n\nb" gives nullopt, and an empty text gives an empty list that the callers' line counts
  // refuse.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return std::nullopt;
    lines.push_back(line);
  }
  return lines;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The deleters let the OpenSSL objects be freed on every way out, the throwing ones included.
struct PkeyDeleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

// False means that the signature does not match; a check that could not be set up throws instead,
// so the two are not confused.
bool ed25519_verifies(const UpdatePublicKey& key, std::string_view message,
                      std::string_view signature) {
  std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  if (!pkey || !ctx) throw UpdateError("The update signature could not be checked");
  // Ed25519 hashes internally, so OpenSSL wants no digest type here and takes the whole message in
  // a single call.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    throw UpdateError("The update signature could not be checked");
  }
  // The call can also return zero or a negative value; comparing with 1 makes both count as not
  // verified.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                          signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

std::string blake2b512(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_blake2b512(), nullptr) != 1) {
    throw UpdateError("The update signature could not be checked");
  }
  // The digest is returned as raw bytes, not as hexadecimal text, because these bytes are the
  // signed message.
  return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace

std::string key_id_text(const std::array<unsigned char, 8>& key_id) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // The id is printed from its last byte to its first, as a little-endian number: the bytes 01 02
  // 03 04 05 06 07 08 give "0807060504030201". Testing before the decrement lets the unsigned
  // index reach 0 without wrapping.
  for (size_t i = key_id.size(); i-- > 0;) {
    text += kDigits[key_id[i] >> 4];
    text += kDigits[key_id[i] & 0x0F];
  }
  return text;
}

// The text is Base64 twice over: the outer layer holds a comment line and a key line, and the key
// line is Base64 again.
UpdatePublicKey parse_update_public_key(std::string_view base64_text) {
  const UpdateError malformed("The configured update public key is malformed");
  const auto text = decode_base64(base64_text);
  if (!text) throw malformed;
  const auto lines = text_lines(*text);
  if (!lines || lines->size() != 2 || !starts_with((*lines)[0], kUntrustedPrefix)) throw malformed;
  const auto packed = decode_base64((*lines)[1]);
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key; the copies below rely
  // on this length.
  if (!packed || packed->size() != 42 || packed->substr(0, 2) != "Ed") throw malformed;
  UpdatePublicKey key;
  std::copy_n(packed->begin() + 2, 8, key.key_id.begin());
  std::copy_n(packed->begin() + 10, 32, key.key.begin());
  return key;
}

namespace {

// Owns copies of its parts, so it does not depend on the decoded text. The values are only parsed;
// they prove nothing until the signatures are verified.
struct ParsedSignature {
  std::string algorithm;  // "Ed" or "ED"
  std::string data_signature;
  std::string trusted_comment;
  std::string global_signature;
};

// Checks the shape, the algorithm and the key id, but verifies no signature; that is left to the
// callers.
ParsedSignature parse_signature(std::string_view signature, const UpdatePublicKey& key) {
  if (signature.empty()) throw UpdateError("The update is not signed");
  const UpdateError malformed("The update signature is malformed");
  const auto text = decode_base64(signature);
  if (!text) throw malformed;
  const auto lines = text_lines(*text);
  // The four lines are a free comment, the packed data signature, the trusted comment and the
  // signature over that comment. The first comment is not covered by either signature, and its
  // text is not used.
  if (!lines || lines->size() != 4 || !starts_with((*lines)[0], kUntrustedPrefix) ||
      !starts_with((*lines)[2], kTrustedPrefix)) {
    throw malformed;
  }
  const auto packed = decode_base64((*lines)[1]);
  const auto global = decode_base64((*lines)[3]);
  // The packed line has 2 + 8 + 64 = 74 bytes: algorithm, key id, signature.
  if (!packed || packed->size() != 2 + 8 + kSignatureLength || !global ||
      global->size() != kSignatureLength) {
    throw malformed;
  }
  // "Ed" signs the data itself, "ED" its BLAKE2b-512 digest (what minisign writes by default).
  ParsedSignature parsed;
  parsed.algorithm = packed->substr(0, 2);
  if (parsed.algorithm != "Ed" && parsed.algorithm != "ED") {
    throw UpdateError("The update signature uses an unknown algorithm");
  }
  std::array<unsigned char, 8> key_id{};
  std::copy_n(packed->begin() + 2, 8, key_id.begin());
  // Comparing the ids first gives a clear message for a changed key, where verification would
  // merely fail.
  if (key_id != key.key_id) {
    throw UpdateError("The update is signed with another key (" + key_id_text(key_id) +
                      ", expected " + key_id_text(key.key_id) + ")");
  }
  parsed.data_signature = packed->substr(10);
  parsed.trusted_comment = (*lines)[2].substr(kTrustedPrefix.size());
  parsed.global_signature = *global;
  return parsed;
}

// The trusted comment is bound to the data signature; a signature whose comment was edited is
// refused as a whole. Then the comment must name the release on offer.
void verify_trusted_comment(const ParsedSignature& parsed, const UpdatePublicKey& key,
                            const SignedRelease& release) {
  // The signed message is the 64 signature bytes followed directly by the comment without its
  // prefix. Nothing in the comment is read before this succeeds.
  if (!ed25519_verifies(key, parsed.data_signature + parsed.trusted_comment,
                        parsed.global_signature)) {
    throw UpdateError("The update signature's trusted comment does not verify");
  }
  std::optional<std::string_view> version, platform;
  std::string_view rest = parsed.trusted_comment;
  // Fields are separated by a space or a tab. In "version:1.2.0 platform:x" both are found;
  // unknown fields and the empty ones between doubled separators are passed over.
  while (!rest.empty()) {
    const size_t end = rest.find_first_of(" \t");
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Each name is paired with a pointer to its result, so one loop body fills both.
    for (auto [name, value] : {std::pair{std::string_view("version:"), &version},
                               std::pair{std::string_view("platform:"), &platform}}) {
      if (!starts_with(field, name)) continue;
      // A repeated field is refused, since taking either the first or the last would leave open
      // which one was meant.
      if (*value) {
        throw UpdateError("The update signature names its " +
                          std::string(name.substr(0, name.size() - 1)) + " twice");
      }
      *value = field.substr(name.size());
    }
  }
  // A bare "version:" sets an empty value and counts as not naming the version.
  if (!version || !platform || version->empty() || platform->empty()) {
    throw UpdateError(
        "The update signature does not name the version and platform it was released for");
  }
  // The texts must be identical; "1.2" does not stand for "1.2.0".
  if (*version != release.version) {
    throw UpdateError("The update signature is for version " + std::string(*version) +
                      ", but version " + release.version + " is offered");
  }
  if (*platform != release.platform) {
    throw UpdateError("The update signature is for " + std::string(*platform) +
                      ", but the download is offered for " + release.platform);
  }
}

}  // namespace

// Needs no file, so an offer can be refused before its download. It says nothing about the file's
// contents, which verify_update_signature checks.
void verify_signed_release(std::string_view signature, const UpdatePublicKey& key,
                           const SignedRelease& release) {
  verify_trusted_comment(parse_signature(signature, key), key, release);
}

void verify_update_signature(std::string_view data, std::string_view signature,
                             const UpdatePublicKey& key, const SignedRelease& release) {
  const ParsedSignature parsed = parse_signature(signature, key);
  // The algorithm comes from the signature text and selects what was signed: the 64-byte digest
  // for "ED", the data itself for "Ed".
  const bool data_ok = parsed.algorithm == "ED"
                           ? ed25519_verifies(key, blake2b512(data), parsed.data_signature)
                           : ed25519_verifies(key, data, parsed.data_signature);
  // The file is judged before the comment, so a damaged download is reported as such and not as a
  // wrong version.
  if (!data_ok) throw UpdateError("The update's signature does not match the downloaded file");
  verify_trusted_comment(parsed, key, release);
}

}  // namespace quillstack
