#pragma once
// Signatures of downloaded updates: the minisign format with Ed25519 keys. A release is signed
// outside the application; only the public half of the key pair is carried in the executable.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillstack {

// Any reason an update cannot be checked, fetched, verified or installed; the text is shown.
class UpdateError : public std::runtime_error {
 public:
  explicit UpdateError(const std::string& text) : std::runtime_error(text) {}
};

struct UpdatePublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

// The key as configured: standard Base64 of the two-line public-key text ("untrusted comment:"
// line, then Base64 of "Ed", the 8-byte key id and the 32-byte Ed25519 key). Throws UpdateError.
UpdatePublicKey parse_update_public_key(std::string_view base64_text);

// A key id as minisign shows it: the 8 bytes read as a little-endian number, 16 upper-case
// hexadecimal digits.
std::string key_id_text(const std::array<unsigned char, 8>& key_id);

// What a release's signature vouches for besides its bytes. Its trusted comment, which the
// global signature covers, names the version and the entry of the release description's
// `platforms` it was signed for: "version:1.0.3 platform:linux-x86_64", fields apart by blanks
// or tabs (minisign's own "timestamp:" and "file:" fields may stand beside them). A signed
// older build offered as a newer version, or one platform's file offered for another, is then
// refused.
struct SignedRelease {
  std::string version;
  std::string platform;
};

// Checks `signature`, the standard Base64 of a four-line minisign signature text (untrusted
// comment, signature, trusted comment, global signature), as far as it can be checked without
// the file: made with `key`, its trusted comment verifies and names `release`. Throws
// UpdateError with the reason: unsigned, malformed, another key, not verifying, or signed for
// another version or platform.
void verify_signed_release(std::string_view signature, const UpdatePublicKey& key,
                           const SignedRelease& release);

// Verifies `data` against `signature`: the signature of the data, the one over the trusted
// comment and the comment's version and platform, as above. Throws UpdateError.
void verify_update_signature(std::string_view data, std::string_view signature,
                             const UpdatePublicKey& key, const SignedRelease& release);

}  // namespace quillstack
