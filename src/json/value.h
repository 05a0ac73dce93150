#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillstack {

using Json = nlohmann::json;                 // objects sorted by key: stored settings
using OrderedJson = nlohmann::ordered_json;  // objects in insertion order: record answers

struct JsonMember;

// A JSON value exactly as it was written: object members keep their order and duplicates,
// and integers stay apart from numbers written with a fraction or exponent.
struct JsonValue {
  enum class Kind { Null, Bool, Int, Uint, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  int64_t integer = 0;
  uint64_t unsigned_integer = 0;
  double number = 0;
  std::string text;  // the string, or the number as written
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;

  bool is_null() const { return kind == Kind::Null; }
  bool is_object() const { return kind == Kind::Object; }
  bool is_array() const { return kind == Kind::Array; }
  // The last member with this key, or nullptr (a repeated argument key: the last one counts).
  const JsonValue* find(std::string_view key) const;
};

// One member of an object: its key and value (a class of its own rather than a pair, which
// could not hold the still incomplete JsonValue).
struct JsonMember {
  JsonMember() = default;
  JsonMember(std::string key, JsonValue value) : first(std::move(key)), second(std::move(value)) {}
  std::string first;
  JsonValue second;
};

class JsonParseError : public std::runtime_error {
 public:
  explicit JsonParseError(const std::string& text) : std::runtime_error(text) {}
};

// Nesting deeper than this is refused, so a hostile argument cannot exhaust the stack.
inline constexpr size_t kMaxJsonDepth = 128;

// Parses in linear time; throws JsonParseError with a message and its position.
JsonValue parse_json(std::string_view text);

// The value as a plain JSON document; of a key given twice the last value counts.
Json to_json_document(const JsonValue& value);

// How a reader names a value it did not expect: "string \"x\"", "integer `5`", "map" ...
std::string describe_unexpected(const JsonValue& value);

// Shortest text of a double that reads back the same, always with a decimal point.
std::string format_float(double value);

// Compact JSON text; invalid UTF-8 is replaced rather than refused.
template <class J>
std::string dump_compact(const J& value) {
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

}  // namespace quillstack
