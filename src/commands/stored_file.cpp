/*
 * Decides whether a document's fields and attached file are acceptable, and computes the
 * document's SHA-256 digest. validate_document_fields tests the text fields and then hands over to
 * validate_stored_file, which checks the declared type, name and size against each other before it
 * decodes anything, then compares the decoded bytes with those claims. One table of file kinds
 * drives the type, extension and signature tests, so a new kind is added in a single place.
 * Refusals come back as text, while a failing digest throws.
 */
#include "commands/stored_file.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>

#include "util/crypto.h"
#include "util/text.h"

namespace quillstack {
namespace {

// Lies outside the 0 to 63 range of Base64 values, so one comparison recognises a character that
// is not in the alphabet.
constexpr unsigned char kInvalid = 0xFF;

// Inverts the alphabet at compile time: 'A' maps to 0, 'a' to 26, '0' to 52 and '/' to 63. '='
// stays invalid, which is how padding in a wrong place gets refused.
constexpr std::array<unsigned char, 256> make_decode_table() {
  std::array<unsigned char, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
  }
  return table;
}

constexpr auto kDecode = make_decode_table();

// A kind with one extension or signature leaves its second slot empty. The matching code must skip
// empty slots, because an empty text would match every name or content.
struct FileKind {
  std::string_view type;
  std::string_view extensions[2];
  std::string_view signatures[2];
};

// The four attachable kinds; anything else (SVG included, which can carry script) is refused.
constexpr FileKind kKinds[] = {
    {"application/pdf", {".pdf", {}}, {"%PDF-", {}}},
    {"image/jpeg", {".jpg", ".jpeg"}, {"\xFF\xD8\xFF", {}}},
    {"image/png", {".png", {}}, {std::string_view("\x89PNG\r\n\x1A\n", 8), {}}},
    {"image/gif", {".gif", {}}, {"GIF87a", "GIF89a"}},
};

// The comparison is exact and case-sensitive, so "image/PNG" finds nothing. The pointer refers to
// the static table and stays valid.
const FileKind* kind_of(std::string_view type) {
  for (const auto& kind : kKinds) {
    if (kind.type == type) return &kind;
  }
  return nullptr;
}

// The ending must already be lower case, since only the name's letters are folded.
bool ends_with_lower_ascii(std::string_view name, std::string_view ending) {
  if (ending.empty() || name.size() < ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

bool file_name_is_unsafe(std::string_view name) {
  // The explicit length 3 keeps the NUL character in the searched set; a plain literal would end
  // before it. The size limit is exclusive: 255 bytes pass, 256 do not.
  return is_blank(name) || name.size() >= kFileNameLimitBytes ||
         name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
         name == "." || name == "..";
}

// Unlike the file name limit, this one is inclusive: a value of exactly `limit` bytes passes.
std::optional<std::string> check_text_field(std::string_view value, std::string_view label,
                                            size_t limit) {
  if (is_blank(value)) return std::string(label) + " cannot be empty";
  if (value.size() > limit) return std::string(label) + " is too large";
  return std::nullopt;
}

}  // namespace

std::string compute_hash(std::string_view text) { return sha256_hex(text); }

std::string document_hash(std::string_view content, const std::optional<std::string>& file_data) {
  if (!file_data) return compute_hash(content);
  // The context is freed on every way out, including the throw below, and a null context is caught
  // before the first digest call.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), content.data(), content.size()) != 1 ||
      EVP_DigestUpdate(ctx.get(), file_data->data(), file_data->size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(length * 2, '0');
  // High half first: byte 0xA5 becomes "a5", so 32 digest bytes give 64 characters.
  for (unsigned int i = 0; i < length; ++i) {
    out[2 * i] = digits[digest[i] >> 4];
    out[2 * i + 1] = digits[digest[i] & 0xF];
  }
  return out;
}

std::optional<std::string> decode_base64_strict(std::string_view text) {
  // This also keeps the look at the second last character in bounds, since non-empty text now has
  // at least four. Empty text decodes to empty bytes.
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  const size_t groups = text.size() / 4;
  for (size_t g = 0; g < groups; ++g) {
    const bool last = g + 1 == groups;
    const size_t data_chars = last ? 4 - padding : 4;
    // Four 6-bit values fill 24 bits, first character highest, with padding adding zeros. "TWE="
    // gives 19, 22, 4 and 0, hence 0x4D6100 and the bytes "Ma". "TWF=" leaves 0x40 in the low byte
    // and is refused, so each byte sequence has one accepted spelling.
    uint32_t bits = 0;
    for (size_t k = 0; k < 4; ++k) {
      const auto c = static_cast<unsigned char>(text[g * 4 + k]);
      uint32_t value = 0;
      if (k < data_chars) {
        value = kDecode[c];
        if (value == kInvalid) return std::nullopt;
      }
      bits = (bits << 6) | value;
    }
    out.push_back(static_cast<char>(bits >> 16));
    if (data_chars == 4) {
      out.push_back(static_cast<char>(bits >> 8));
      out.push_back(static_cast<char>(bits));
    } else if (data_chars == 3) {
      if (bits & 0xFF) return std::nullopt;  // unused low bits of the last character
      out.push_back(static_cast<char>(bits >> 8));
    } else {
      // Two data characters carry 12 bits, of which the first byte uses 8; the other 4 must be
      // zero.
      if (bits & 0xFFFF) return std::nullopt;
    }
  }
  return out;
}

bool file_name_matches_type(std::string_view file_name, std::string_view file_type) {
  const FileKind* kind = kind_of(file_type);
  if (!kind) return false;
  for (const auto ending : kind->extensions) {
    if (ends_with_lower_ascii(file_name, ending)) return true;
  }
  return false;
}

bool bytes_match_type(std::string_view bytes, std::string_view file_type) {
  const FileKind* kind = kind_of(file_type);
  if (!kind) return false;
  for (const auto signature : kind->signatures) {
    if (!signature.empty() && bytes.starts_with(signature)) return true;
  }
  return false;
}

std::optional<std::string> validate_stored_file(const std::optional<std::string>& file_data,
                                                const std::optional<std::string>& file_type,
                                                const std::optional<std::string>& file_name,
                                                const std::optional<int64_t>& file_size,
                                                bool allow_metadata_only) {
  // No attachment at all is acceptable. A present but empty value counts as given and faces the
  // tests below.
  if (!file_data && !file_type && !file_name && !file_size) return std::nullopt;
  const bool complete = file_type && file_name && file_size;
  if (!complete || (!file_data && !allow_metadata_only)) {
    return "file data and metadata must be supplied together";
  }
  if (!kind_of(*file_type)) return "file type is not allowed";
  if (file_name_is_unsafe(*file_name)) return "file name is unsafe";
  if (!file_name_matches_type(*file_name, *file_type)) {
    return "file extension does not match its declared type";
  }
  // A negative size turns into a huge unsigned number and is refused here too.
  if (static_cast<uint64_t>(*file_size) > kMaxFileBytes) return "file size exceeds the 5 MB limit";
  if (!file_data) return std::nullopt;

  // The match is exact, so an extra parameter between the type and the Base64 marker is refused.
  const std::string prefix = "data:" + *file_type + ";base64,";
  if (!file_data->starts_with(prefix)) return "file data URL does not match its declared type";
  const std::string_view encoded = std::string_view(*file_data).substr(prefix.size());
  // Tested before decoding, so oversized text never costs a decode buffer.
  if (encoded.size() > kMaxEncodedFileBytes) return "encoded file exceeds the 5 MB limit";
  const auto bytes = decode_base64_strict(encoded);
  if (!bytes) return "file data is not valid base64";
  // Unpadded text at the encoded limit decodes to 5242881 bytes, one more than allowed, so the
  // decoded size needs its own test.
  if (bytes->size() > kMaxFileBytes || bytes->size() != static_cast<uint64_t>(*file_size)) {
    return "decoded file size does not match its metadata";
  }
  if (!bytes_match_type(*bytes, *file_type))
    return "file contents do not match their declared type";
  return std::nullopt;
}

std::optional<std::string> validate_document_fields(
    std::string_view corporation_id, std::string_view name, size_t content_length,
    std::string_view category, const std::optional<std::string>& template_type,
    const std::optional<std::string>& file_data, const std::optional<std::string>& file_type,
    const std::optional<std::string>& file_name, const std::optional<int64_t>& file_size) {
  if (auto e = check_text_field(corporation_id, "corporation ID", kMaxCorporationIdBytes)) return e;
  if (auto e = check_text_field(name, "document name", kMaxDocumentNameBytes)) return e;
  if (auto e = check_text_field(category, "category", kMaxCategoryBytes)) return e;
  if (content_length > kMaxContentBytes) return "document content is too large";
  if (template_type && template_type->size() > kMaxTemplateTypeBytes) {
    return "template type is too large";
  }
  return validate_stored_file(file_data, file_type, file_name, file_size, false);
}

}  // namespace quillstack
