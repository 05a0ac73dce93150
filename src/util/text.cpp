/*
 * Decodes UTF-8 strictly and builds searching, replacing and trimming on that. `decode` alone
 * judges a sequence, so these agree on what is valid. The scans advance by the length it returns;
 * on 0 each has its own answer: report the offset, put U+FFFD, or stop trimming.
 */
#include "util/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace quillstack {
namespace {

// Decodes one UTF-8 sequence at `i`; answers its length, or 0 when it is invalid.
size_t decode(std::string_view s, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t len;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    // Continuation bytes, 0xC0 and 0xC1 (which could begin only overlong forms) and bytes above
    // 0xF4 start no valid sequence.
    return 0;
  }
  // Must come before the loop, which reads `len` bytes from `i`.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past U+10FFFF: E0 80 80 decodes to 0, below
  // 0x800.
  if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
      (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
    return 0;
  }
  return len;
}

}  // namespace

bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

bool is_invisible_format(char32_t cp) {
  // Unicode 15's Cf ranges, with U+2028 and U+2029.
  static constexpr std::pair<char32_t, char32_t> ranges[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
      {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
      {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  return in_ranges(cp, ranges);
}

size_t utf8_decode(std::string_view bytes, size_t i, char32_t& code_point) {
  return decode(bytes, i, code_point);
}

size_t utf8_sequence_length(std::string_view bytes, size_t i) {
  char32_t cp;
  return decode(bytes, i, cp);
}

size_t utf8_sequence_start(std::string_view bytes, size_t i) {
  // In malformed text the result may itself be a continuation byte, so callers still have to
  // decode there.
  for (int back = 0; back < 3 && i > 0 && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80;
       ++back) {
    --i;
  }
  return i;
}

std::optional<size_t> first_invalid_utf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // ASCII eight bytes at a time.
    while (bytes.size() - i >= 8) {
      uint64_t w;
      std::memcpy(&w, bytes.data() + i, 8);
      // A set high bit means a byte outside ASCII among the eight; the single steps below then
      // walk up to it.
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= bytes.size()) break;
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    const size_t len = decode(bytes, i, cp);
    if (len == 0) return i;
    i += len;
  }
  return std::nullopt;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp;
    const size_t len = decode(bytes, i, cp);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // One byte is skipped, not the whole broken sequence: E4 B8 at the end of the text gives two
      // U+FFFD.
      ++i;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string_view trim_unicode(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    char32_t cp;
    const size_t len = decode(text, start, cp);
    if (len == 0 || !is_white_space(cp)) break;
    start += len;
  }
  size_t end = text.size();
  while (end > start) {
    const size_t k = std::max(start, utf8_sequence_start(text, end - 1));
    char32_t cp;
    const size_t len = decode(text, k, cp);
    // `k + len` must reach `end`: in C2 A0 80 the space ends one byte early, so the stray 80 stops
    // the trim.
    if (len == 0 || k + len != end || !is_white_space(cp)) break;
    end = k;
  }
  return text.substr(start, end - start);
}

bool is_blank(std::string_view text) { return trim_unicode(text).empty(); }

}  // namespace quillstack
