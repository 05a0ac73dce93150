#pragma once
// A quick single-pass reader for large bodies (a restore, a large setting): it reads JSON
// straight into records or into the stored compact text, with no tree in between. It takes
// only plain, well-formed text of the expected shape; anything else (a syntax error, a value
// of another type, a repeated key, deep nesting, a number out of range) makes it decline, and
// the caller reads the text the exact way, which words the refusal as always.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace quillstack {

// Thrown by JsonScanner when it declines the text.
struct QuickReadDeclined {};

class JsonScanner {
 public:
  explicit JsonScanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // The next byte after white space, or '\0' at the end of the text.
  char peek() {
    skip_space();
    return p_ < end_ ? *p_ : '\0';
  }
  void expect(char c) {
    if (peek() != c) decline();
    ++p_;
  }
  bool consume(char c) {
    if (peek() != c) return false;
    ++p_;
    return true;
  }
  // The literal null at the cursor, consumed.
  bool consume_null();
  // True when only white space is left.
  bool at_end() { return peek() == '\0' && p_ == end_; }

  // A string at the cursor, decoded into `out` (its previous content is replaced).
  void string(std::string& out);
  // A scalar at the cursor as the exact reader would hold it; a container declines.
  void scalar(JsonValue& out);
  // An object at the cursor: `on_member(key)` is called with each decoded key and must
  // consume the member's value.
  template <class OnMember>
  void members(OnMember&& on_member) {
    expect('{');
    if (consume('}')) return;
    std::string key;
    do {
      string(key);
      expect(':');
      on_member(static_cast<const std::string&>(key));
    } while (consume(','));
    expect('}');
  }
  // The number of elements of the array at the cursor, without moving the cursor.
  size_t count_elements() const;
  // Skips one value of any kind.
  void skip_value(size_t depth = 0);
  // Appends the value's stored form: compact, object members in ascending byte order of
  // their keys, the last of a repeated key counting, strings and numbers written as the
  // stored documents write them.
  void canonical(std::string& out, size_t depth = 0);
  // The stored form of the value at the cursor: a string without escapes is its own stored
  // form and is answered in place, any other value is written into `storage`.
  std::string_view canonical_view(std::string& storage);

  [[noreturn]] static void decline() { throw QuickReadDeclined{}; }

 private:
  struct Member {
    std::string_view raw_key;  // the key as written, when it has no escapes
    std::string decoded_key;   // the key decoded, when it has
    bool escaped = false;
    size_t begin = 0;  // the member's text in the output
    size_t end = 0;
    std::string_view key() const { return escaped ? std::string_view(decoded_key) : raw_key; }
  };

  const char* p_;
  const char* end_;
  std::vector<std::vector<Member>> members_;  // one list per nesting level, reused
  std::string arranged_;

  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  void literal(std::string_view word);
  // The bytes between the quotes of the string at the cursor, checked; `escaped` tells
  // whether they hold a backslash.
  std::string_view raw_string(bool& escaped);
  static void decode(std::string_view raw, std::string& out);
  static void write_string(std::string_view raw, bool escaped, std::string& out);
  // A number token at the cursor; `integral` when it has no fraction and no exponent.
  std::string_view number(bool& integral);
  void canonical_object(std::string& out, size_t depth);
};

// The stored form of a JSON text, or nullopt when the quick reader declines it.
std::optional<std::string> quick_canonical_text(std::string_view text);

}  // namespace quillstack
