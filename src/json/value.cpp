/*
 * Builds a JsonValue tree that keeps repeated keys and the source spelling of fractions, and turns
 * such values into library documents, error phrases and JSON strings. parse_json feeds the
 * library's parser events to TreeBuilder, which fills the tree through a stack of open containers.
 * The tree can then go to to_json_document, or to describe_unexpected when a reader refuses a
 * value. The string writers share one routine that escapes in a single pass and, if asked, checks
 * UTF-8 as well.
 */
#include "json/value.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "json/writer.h"
#include "util/text.h"

namespace quillstack {
namespace {

// Builds a JsonValue tree from the library's event parser, keeping every member.
class TreeBuilder : public nlohmann::json_sax<Json> {
 public:
  JsonValue root;
  // Says why parsing stopped. A handler that returns false ends the parse; parse_json puts a
  // general text in place of an empty one.
  std::string error;

  bool null() override { return put(JsonValue{}); }
  bool boolean(bool v) override {
    JsonValue j;
    j.kind = JsonValue::Kind::Bool;
    j.boolean = v;
    return put(std::move(j));
  }
  // The parser reports negative integers here and the others as unsigned, so the sign decides
  // between Int and Uint. An integer too large for 64 bits arrives as a float.
  bool number_integer(number_integer_t v) override {
    JsonValue j;
    j.kind = JsonValue::Kind::Int;
    j.integer = v;
    return put(std::move(j));
  }
  bool number_unsigned(number_unsigned_t v) override {
    JsonValue j;
    j.kind = JsonValue::Kind::Uint;
    j.unsigned_integer = v;
    return put(std::move(j));
  }
  bool number_float(number_float_t v, const string_t& raw) override {
    JsonValue j;
    j.kind = JsonValue::Kind::Float;
    j.number = v;
    // The double may have lost digits, so the text as written is kept too.
    j.text = raw;
    return put(std::move(j));
  }
  bool string(string_t& v) override {
    JsonValue j;
    j.kind = JsonValue::Kind::String;
    j.text = std::move(v);
    return put(std::move(j));
  }
  // JSON text has no binary values; false would end the parse.
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(JsonValue::Kind::Object); }
  bool key(string_t& k) override {
    // The member is added with an empty value, which the next event fills through slot(). Nothing
    // looks for an earlier member of the same name, so repeats stay in source order.
    stack_.back()->members.emplace_back(std::move(k), JsonValue{});
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(JsonValue::Kind::Array); }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& e) override {
    error = std::string(e.what()) + " (byte " + std::to_string(position) + ")";
    return false;
  }

 private:
  // The open containers, outermost first, as pointers into the tree. They stay valid because a
  // vector only grows while its owner is on top of the stack, when none of its elements is still
  // open.
  std::vector<JsonValue*> stack_;
  bool have_root_ = false;

  // Where the next value goes: the root if nothing is open, the member that key() just added in an
  // object, or a new last element in an array.
  JsonValue* slot() {
    if (stack_.empty()) {
      have_root_ = true;
      return &root;
    }
    JsonValue* parent = stack_.back();
    if (parent->kind == JsonValue::Kind::Object) return &parent->members.back().second;
    parent->items.emplace_back();
    return &parent->items.back();
  }
  bool put(JsonValue&& v) {
    *slot() = std::move(v);
    return true;
  }
  bool open(JsonValue::Kind kind) {
    // Tested before the new container is added, so exactly kMaxJsonDepth may be open at once and
    // one more is refused.
    if (stack_.size() >= kMaxJsonDepth) {
      error = "JSON nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    // The slot is emptied and its kind set in place, because the stack needs the address inside
    // the tree and not that of a temporary.
    JsonValue* target = slot();
    *target = JsonValue{};
    target->kind = kind;
    stack_.push_back(target);
    return true;
  }
};

std::string escape_debug(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

// Searches from the back, so the last of a repeated key wins, in line with to_json_document. The
// pointer leads into this value's own members and is null when the key is absent.
const JsonValue* JsonValue::find(std::string_view key) const {
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

JsonValue parse_json(std::string_view text) {
  // The library's reader takes a NUL byte for the end of the text, so "1" NUL "junk" would
  // pass as one JSON text; a raw NUL is never valid JSON anywhere.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    // The search gives an offset from 0 while the message counts bytes from 1.
    throw JsonParseError("syntax error: a NUL byte is not valid JSON (byte " +
                         std::to_string(nul + 1) + ")");
  }
  TreeBuilder builder;
  // The final true makes the parser insist that the text ends after one value, so trailing text is
  // an error.
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder,
                                  nlohmann::detail::input_format_t::json, true);
  if (!ok) throw JsonParseError(builder.error.empty() ? "invalid JSON" : builder.error);
  return std::move(builder.root);
}

Json to_json_document(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::Null:
      return nullptr;
    case JsonValue::Kind::Bool:
      return value.boolean;
    case JsonValue::Kind::Int:
      return value.integer;
    case JsonValue::Kind::Uint:
      return value.unsigned_integer;
    case JsonValue::Kind::Float:
      return value.number;
    case JsonValue::Kind::String:
      return value.text;
    case JsonValue::Kind::Array: {
      Json out = Json::array();
      for (const auto& item : value.items) out.push_back(to_json_document(item));
      return out;
    }
    case JsonValue::Kind::Object: {
      Json out = Json::object();
      // Assigning by key lets a later repeat overwrite an earlier one, so duplicates end here
      // though the tree keeps them.
      for (const auto& [k, v] : value.members) out[k] = to_json_document(v);
      return out;
    }
  }
  return nullptr;
}

std::string format_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Fixed notation writes no exponent, so the largest doubles need 309 digits before the point and
  // the smallest more than 300 behind it.
  char buf[512];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  std::string out = ec == std::errc() ? std::string(buf, end) : std::to_string(value);
  // Whole values get a fraction so that they still read as floating point: 100 becomes 100.0. NaN
  // and the infinities have returned earlier and get no such ending.
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

// Supplies the middle part of a refusal: a string "on" where a bool is wanted gives: invalid type:
// string "on", expected a boolean. Scalars show their value, while containers are only named,
// which keeps their contents out of the message.
std::string describe_unexpected(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::Null:
      return "null";
    case JsonValue::Kind::Bool:
      return std::string("boolean `") + (value.boolean ? "true" : "false") + "`";
    case JsonValue::Kind::Int:
      return "integer `" + std::to_string(value.integer) + "`";
    case JsonValue::Kind::Uint:
      return "integer `" + std::to_string(value.unsigned_integer) + "`";
    case JsonValue::Kind::Float:
      return "floating point `" + format_float(value.number) + "`";
    case JsonValue::Kind::String:
      return "string " + escape_debug(value.text);
    case JsonValue::Kind::Array:
      return "sequence";
    case JsonValue::Kind::Object:
      return "map";
  }
  return "value";
}

void JsonWriter::string(std::string_view text) {
  // Invalid UTF-8 is replaced, as dump_compact does.
  if (first_invalid_utf8(text)) {
    const std::string valid = utf8_lossy(text);
    return append_json_string(out_, valid);
  }
  // Valid text is written straight from the caller's bytes; a repaired copy is made only when it
  // is needed.
  append_json_string(out_, text);
}

namespace {

// Appends `text` as a JSON string; with `kCheck`, stops and answers false at the first byte
// sequence that is not valid UTF-8, so that one pass both checks and writes.
template <bool kCheck>
bool append_string(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  size_t plain = 0;  // start of the run of bytes copied as they are
  size_t i = 0;
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  while (i < text.size()) {
    // Eight bytes at a time while none is a quote, a backslash or a control byte (nor, when
    // checking, a non-ASCII byte).
    while (text.size() - i >= 8) {
      uint64_t w;
      std::memcpy(&w, text.data() + i, 8);
      const uint64_t quote = w ^ (kOnes * '"');
      const uint64_t slash = w ^ (kOnes * '\\');
      // The 0x20 test is masked with ~w because a byte of 0xA0 or more keeps its top bit after the
      // subtraction and would stop the loop. Non-ASCII bytes should do that only when checking,
      // through the last term.
      const uint64_t special = ((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash) |
                               ((w - kOnes * 0x20) & ~w) | (kCheck ? w : 0);
      if (special & kHigh) break;
      i += 8;
    }
    // The wide loop can end exactly at the end of the text, for instance after 16 plain bytes, and
    // then there is no byte to look at.
    if (i >= text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      if constexpr (kCheck) {
        const size_t len = utf8_sequence_length(text, i);
        if (len == 0) return false;
        i += len;
      } else {
        ++i;
      }
      continue;
    }
    ++i;
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // `i` is already past the special byte, so the run copied ends at i - 1. In a"b the quote is
    // at 1: "a" is copied, `plain` becomes 2, and "b" follows in the last append.
    out.append(text.data() + plain, i - 1 - plain);
    plain = i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      }
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
  return true;
}

}  // namespace

// Bytes from 0x80 up are copied unchecked, so valid UTF-8 is up to the caller.
void append_json_string(std::string& out, std::string_view text) {
  append_string<false>(out, text);
}

// On failure the output is cut back to its old length, removing the opening quote and the runs
// already written, so the caller can write something else in its place.
bool JsonWriter::string_if_valid(std::string_view text) {
  const size_t at = out_.size();
  if (append_string<true>(out_, text)) return true;
  out_.resize(at);
  return false;
}

}  // namespace quillstack
