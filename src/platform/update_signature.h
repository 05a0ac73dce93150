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

// Verifies `data` against `signature`, the standard Base64 of a four-line minisign signature
// text (untrusted comment, signature, trusted comment, global signature). Both the signature of
// the data and the one over the trusted comment must verify with `key`. Throws UpdateError with
// the reason: unsigned, malformed, another key, or not matching.
void verify_update_signature(std::string_view data, std::string_view signature,
                             const UpdatePublicKey& key);

}  // namespace quillstack
