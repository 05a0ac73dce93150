#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillstack {

// Replaces every byte sequence that is not valid UTF-8 with U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The byte offset of the first sequence that is not valid UTF-8, or nullopt for valid text.
std::optional<size_t> first_invalid_utf8(std::string_view bytes);

// The length of the valid UTF-8 sequence starting at byte `i`, or 0 when it is not one.
size_t utf8_sequence_length(std::string_view bytes, size_t i);

// Decodes the UTF-8 sequence starting at byte `i` into `code_point`; answers its length, or 0
// when it is not a valid sequence (`code_point` is then unspecified).
size_t utf8_decode(std::string_view bytes, size_t i, char32_t& code_point);

// The start of the UTF-8 sequence that holds byte `i`: `i` less the continuation bytes before
// it, at most three.
size_t utf8_sequence_start(std::string_view bytes, size_t i);

// True when `code_point` lies in one of the closed `ranges`.
template <size_t N>
constexpr bool in_ranges(char32_t code_point, const std::pair<char32_t, char32_t> (&ranges)[N]) {
  for (const auto& [first, last] : ranges) {
    if (code_point >= first && code_point <= last) return true;
  }
  return false;
}

// Unicode White_Space.
bool is_white_space(char32_t code_point);

// Format characters (general category Cf: zero-width spaces and joiners, direction marks, the
// byte order mark, soft hyphens, tags) and the line and paragraph separators (Zl, Zp): drawn
// as nothing, or not at all.
bool is_invisible_format(char32_t code_point);

// True when the text is empty or holds only Unicode White_Space characters.
bool is_blank(std::string_view text);

// The text without Unicode White_Space at either end (for tests of blankness and length).
std::string_view trim_unicode(std::string_view text);

}  // namespace quillstack
