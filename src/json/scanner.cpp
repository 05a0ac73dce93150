/*
 * Moves a cursor from p_ to end_ over JSON text, checking the text as it goes, and yields decoded
 * scalars or the compact stored form. raw_string and number check a token and return a view of the
 * source; decode and write_string rely on that check and do not repeat it. The first byte after
 * white space picks the kind of value, and containers recurse with a depth count. A refusal is
 * thrown as QuickReadDeclined from wherever it arises, so output appended up to then is partial
 * and has to be dropped, as quick_canonical_text does when it answers nullopt.
 */
#include "json/scanner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numeric>

#include "json/writer.h"
#include "util/text.h"

namespace quillstack {
namespace {

// Deeper text is left to the exact reader, which refuses nesting beyond kMaxJsonDepth.
constexpr size_t kQuickDepth = 100;

// The -1 for a byte that is no hex digit lies outside 0 to 15, so hex4 can tell it from the digit
// 0.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at `p` as a number, or -1.
int hex4(const char* p, const char* end) {
  // The length is tested first so that the loop cannot read past `end`. Four digits reach 0xFFFF
  // at most, so a valid result is never negative: "20AC" grows as 0x2, 0x20, 0x20A, 0x20AC.
  if (end - p < 4) return -1;
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = hex_digit(p[i]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

// Picks the shortest UTF-8 form by range. U+20AC takes the three-byte branch: 0xE0 | 0x2, 0x80 |
// 0x02, 0x80 | 0x2C, giving E2 82 AC. Surrogates must not get here; raw_string refuses lone ones
// and decode joins the pairs.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// False leaves the value in place for another reader. Once an 'n' is seen there is no way back:
// text such as "nul" declines instead of answering false.
bool JsonScanner::consume_null() {
  if (peek() != 'n') return false;
  literal("null");
  return true;
}

void JsonScanner::literal(std::string_view word) {
  // The length test guards the memcmp against reading past the end. What follows the word is not
  // looked at: in "nullx" the 'x' is left for the caller's next expect, consume or at_end to trip
  // over.
  if (static_cast<size_t>(end_ - p_) < word.size() ||
      std::memcmp(p_, word.data(), word.size()) != 0) {
    decline();
  }
  p_ += word.size();
}

// Returns a view into the source text, so it lives only as long as that text. The cursor ends up
// after the closing quote, while the view leaves both quotes out. Escapes are checked here but
// stay undecoded.
std::string_view JsonScanner::raw_string(bool& escaped) {
  if (peek() != '"') decline();
  const char* start = ++p_;
  escaped = false;
  for (;;) {
    // Eight plain bytes at a time: none a quote, a backslash, a control or a non-ASCII byte.
    while (end_ - p_ >= 8) {
      uint64_t w;
      std::memcpy(&w, p_, 8);
      constexpr uint64_t kOnes = 0x0101010101010101ULL;
      constexpr uint64_t kHigh = 0x8080808080808080ULL;
      const uint64_t quote = w ^ (kOnes * '"');
      const uint64_t slash = w ^ (kOnes * '\\');
      // XOR turns a matching byte into zero, and (x - 1) & ~x sets the top bit of a zero byte.
      // Subtracting 0x20 does the same for control bytes, and `w` itself brings in the top bit of
      // non-ASCII ones. A borrow can only start at a byte that already matches, so a plain word is
      // never stopped.
      const uint64_t special =
          ((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash) | (w - kOnes * 0x20) | w;
      if (special & kHigh) break;
      p_ += 8;
    }
    // Reached with fewer than eight bytes left or a special byte in the next eight; the code below
    // takes one character or escape, then the wide loop is tried again. Running out of text here
    // means the string was never closed.
    if (p_ >= end_) decline();
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      const std::string_view raw(start, static_cast<size_t>(p_ - start));
      ++p_;
      return raw;
    }
    if (c < 0x20) decline();
    if (c == '\\') {
      escaped = true;
      // A backslash as the last byte of the text has no escape letter, and reading p_[1] would go
      // past the end.
      if (end_ - p_ < 2) decline();
      const char e = p_[1];
      if (e == 'u') {
        const int cp = hex4(p_ + 2, end_);
        // A low surrogate may only follow a high one, so meeting it first declines, as do bad or
        // missing digits.
        if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) decline();
        p_ += 6;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (end_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u') decline();
          const int low = hex4(p_ + 2, end_);
          if (low < 0xDC00 || low > 0xDFFF) decline();
          p_ += 6;
        }
        continue;
      }
      // strchr counts the terminating NUL as part of its list and would accept a NUL byte, hence
      // the separate test.
      if (std::strchr("\"\\/bfnrt", e) == nullptr || e == '\0') decline();
      p_ += 2;
      continue;
    }
    if (c >= 0x80) {
      // The sequence is measured against the rest of the whole text, so one cut off at the end is
      // refused. Stepping over it whole keeps its continuation bytes from being judged alone.
      const size_t len =
          utf8_sequence_length(std::string_view(p_, static_cast<size_t>(end_ - p_)), 0);
      if (len == 0) decline();
      p_ += len;
      continue;
    }
    ++p_;
  }
}

// Needs text that raw_string has accepted: it reads the bytes after a backslash without bounds
// tests of its own. Runs between escapes are copied in one go, with `plain` marking where the
// current run starts. No escape decodes to more bytes than it takes up, so the one reserve is
// enough.
void JsonScanner::decode(std::string_view raw, std::string& out) {
  out.clear();
  out.reserve(raw.size());
  size_t plain = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') continue;
    out.append(raw.data() + plain, i - plain);
    const char e = raw[i + 1];
    switch (e) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        // raw_string has checked the digits and the pairing of surrogates.
        uint32_t cp = static_cast<uint32_t>(hex4(raw.data() + i + 2, raw.data() + raw.size()));
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          const auto low = static_cast<uint32_t>(hex4(raw.data() + i + 8, raw.data() + raw.size()));
          // Each surrogate carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600. The second escape starts six bytes after the first, which is why its digits
          // are at i + 8.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        append_utf8(out, cp);
        i += 4;
        break;
      }
      default:  // '"', '\\' and '/'
        out += e;
    }
    ++i;
    plain = i + 1;
  }
  out.append(raw.data() + plain, raw.size() - plain);
}

void JsonScanner::write_string(std::string_view raw, bool escaped, std::string& out) {
  if (!escaped) {
    // Checked text without escapes holds nothing that the stored form escapes.
    out.reserve(out.size() + raw.size() + 2);
    out += '"';
    out.append(raw);
    out += '"';
    return;
  }
  std::string decoded;
  decode(raw, decoded);
  append_json_string(out, decoded);
}

void JsonScanner::string(std::string& out) {
  bool escaped = false;
  const std::string_view raw = raw_string(escaped);
  if (escaped) {
    decode(raw, out);
  } else {
    out.assign(raw);
  }
}

// Checks the JSON grammar by hand, because from_chars alone would accept forms such as "01". The
// view returned covers sign, digits, fraction and exponent as written.
std::string_view JsonScanner::number(bool& integral) {
  skip_space();
  const char* start = p_;
  auto digits = [&] {
    const char* from = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ > from;
  };
  if (p_ < end_ && *p_ == '-') ++p_;
  // A leading zero stands alone. In "01" the token is "0", and the "1" left behind makes the
  // caller's next step fail.
  if (p_ < end_ && *p_ == '0') {
    ++p_;
  } else if (!digits()) {
    decline();
  }
  integral = true;
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    if (!digits()) decline();
    integral = false;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (!digits()) decline();
    integral = false;
  }
  return {start, static_cast<size_t>(p_ - start)};
}

namespace {

// Integers as the exact reader holds them: negative ones signed, the others unsigned; one
// out of range declines (the exact reader would take it as a fraction).
template <class I>
I integer_of(std::string_view raw) {
  I value{};
  const auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
  // Both tests are needed: `ec` reports a value out of range, and `end` shows whether the whole
  // token was used.
  if (ec != std::errc() || end != raw.data() + raw.size()) JsonScanner::decline();
  return value;
}

// A fraction beyond the largest double declines (the exact reader refuses it), and so does one
// too small to hold (the exact reader takes it as zero).
double float_of(std::string_view raw) {
  double value = 0;
  const auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
  if (ec != std::errc() || end != raw.data() + raw.size() || !std::isfinite(value)) {
    JsonScanner::decline();
  }
  return value;
}

// A number token as the exact reader holds it; whatever it would refuse, or hold other than
// the token says, declines.
struct Number {
  JsonValue::Kind kind;
  int64_t integer;
  uint64_t unsigned_integer;
  double number;
};

Number number_of(std::string_view raw, bool integral) {
  if (!integral) return {JsonValue::Kind::Float, 0, 0, float_of(raw)};
  // The sign picks the type, so "-0" is an Int of 0 while "0" is a Uint. Unsigned values run up to
  // 18446744073709551615, and the next integer declines.
  if (raw[0] == '-') return {JsonValue::Kind::Int, integer_of<int64_t>(raw), 0, 0};
  return {JsonValue::Kind::Uint, 0, integer_of<uint64_t>(raw), 0};
}

}  // namespace

// `out` is meant to be reused: only the members that belong to the new kind are set, and others
// may still hold an earlier value. Readers must look at `kind` first. '{' and '[' fall through to
// number(), which declines them.
void JsonScanner::scalar(JsonValue& out) {
  switch (peek()) {
    case '"':
      out.kind = JsonValue::Kind::String;
      string(out.text);
      return;
    case 't':
      literal("true");
      out.kind = JsonValue::Kind::Bool;
      out.boolean = true;
      return;
    case 'f':
      literal("false");
      out.kind = JsonValue::Kind::Bool;
      out.boolean = false;
      return;
    case 'n':
      literal("null");
      out.kind = JsonValue::Kind::Null;
      return;
    default:
      break;
  }
  bool integral = false;
  const std::string_view raw = number(integral);
  const Number n = number_of(raw, integral);
  out.kind = n.kind;
  out.integer = n.integer;
  out.unsigned_integer = n.unsigned_integer;
  out.number = n.number;
  // A fraction keeps its source spelling next to the double, as the tree builder of the exact
  // reader does.
  if (n.kind == JsonValue::Kind::Float) out.text.assign(raw);
}

// Goes through the same checks as reading would, so malformed text inside an ignored member still
// declines. Repeated keys are not noticed here. The depth test bounds the recursion, and with it
// the use of the call stack.
void JsonScanner::skip_value(size_t depth) {
  if (depth > kQuickDepth) decline();
  bool escaped = false;
  switch (peek()) {
    case '{':
      ++p_;
      if (consume('}')) return;
      do {
        raw_string(escaped);
        expect(':');
        skip_value(depth + 1);
      } while (consume(','));
      expect('}');
      return;
    case '[':
      ++p_;
      if (consume(']')) return;
      do {
        skip_value(depth + 1);
      } while (consume(','));
      expect(']');
      return;
    case '"':
      raw_string(escaped);
      return;
    case 't':
      return literal("true");
    case 'f':
      return literal("false");
    case 'n':
      return literal("null");
    default: {
      // Its range too, not only its form: a number passed over is still one the exact
      // reader must be able to read.
      bool integral = false;
      const std::string_view raw = number(integral);
      number_of(raw, integral);
    }
  }
}

// Appends to `out` and leaves what is already there alone, which lets the recursion build one
// string. Callers that want a fresh text clear it first.
void JsonScanner::canonical(std::string& out, size_t depth) {
  if (depth > kQuickDepth) decline();
  bool escaped = false;
  switch (peek()) {
    case '{':
      return canonical_object(out, depth);
    case '[':
      ++p_;
      out += '[';
      if (!consume(']')) {
        do {
          canonical(out, depth + 1);
          out += ',';
        } while (consume(','));
        expect(']');
        // Each element was written with a comma behind it, so the last comma becomes the bracket:
        // "[1,2," turns into "[1,2]". The empty array takes the other branch, since it has no
        // comma to replace.
        out.back() = ']';
      } else {
        out += ']';
      }
      return;
    case '"': {
      const std::string_view raw = raw_string(escaped);
      return write_string(raw, escaped, out);
    }
    case 't':
      literal("true");
      out += "true";
      return;
    case 'f':
      literal("false");
      out += "false";
      return;
    case 'n':
      literal("null");
      out += "null";
      return;
    default:
      break;
  }
  bool integral = false;
  const std::string_view raw = number(integral);
  const Number n = number_of(raw, integral);
  if (integral) {
    // An integer is written back in its plain decimal form, which is the text itself except
    // for minus zero.
    if (n.kind == JsonValue::Kind::Int && n.integer == 0) {
      out += '0';
      return;
    }
    out.append(raw);
    return;
  }
  char buf[64];
  // The JSON library's own number writer is used so that fractions match the documents it dumps:
  // 1.50 becomes 1.5 and 1e2 becomes 100.0.
  const char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, n.number);
  out.append(buf, static_cast<size_t>(end - buf));
}

// Writes the members in source order first, noting where each one's text lies, and rearranges them
// only if the keys turn out not to be strictly ascending. Input already in order costs no extra
// copy.
void JsonScanner::canonical_object(std::string& out, size_t depth) {
  ++p_;  // '{'
  out += '{';
  if (consume('}')) {
    out += '}';
    return;
  }
  // Moving the list out matters for more than reuse: a nested object may resize members_, which
  // would invalidate a reference into it. The moved list keeps its capacity after clear().
  if (members_.size() <= depth) members_.resize(depth + 1);
  // The list of this level is taken out while the members' values use the deeper ones.
  std::vector<Member> members = std::move(members_[depth]);
  members.clear();
  // Just behind the '{', so a rearrangement can cut the output back to here and keep the brace.
  const size_t region = out.size();
  bool sorted = true;
  do {
    if (!members.empty()) out += ',';
    Member& m = members.emplace_back();
    m.begin = out.size();
    const std::string_view raw = raw_string(m.escaped);
    if (m.escaped) {
      decode(raw, m.decoded_key);
    } else {
      m.raw_key = raw;
    }
    write_string(raw, m.escaped, out);
    expect(':');
    out += ':';
    canonical(out, depth + 1);
    m.end = out.size();
    // Strictly less is required, so two equal neighbours also count as unsorted and the repeated
    // key gets dropped below. Comparing neighbours is enough to prove the whole list ascending.
    if (members.size() > 1 && !(members[members.size() - 2].key() < m.key())) sorted = false;
  } while (consume(','));
  expect('}');
  if (!sorted) {
    // Sorted by key; of a repeated key the last one counts.
    std::vector<size_t> order(members.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return members[a].key() < members[b].key(); });
    // One scratch text for every object: a level is arranged only after its members are.
    std::string& arranged = arranged_;
    arranged.clear();
    for (size_t i = 0; i < order.size(); ++i) {
      // The stable sort keeps equal keys in source order, so skipping all but the last of a run
      // keeps the latest value: {"b":1,"a":2,"b":3} becomes {"a":2,"b":3}.
      if (i + 1 < order.size() && members[order[i]].key() == members[order[i + 1]].key()) {
        continue;
      }
      if (!arranged.empty()) arranged += ',';
      const Member& m = members[order[i]];
      // begin and end leave out the separating comma, so commas are put in anew. The copy must be
      // complete before `out` is cut, because the pieces lie in the part to be removed.
      arranged.append(out, m.begin, m.end - m.begin);
    }
    out.resize(region);
    out += arranged;
  }
  out += '}';
  // Handed back so that the next object at this depth can use the same storage. The index is still
  // valid, as members_ never shrinks.
  members_[depth] = std::move(members);
}

// Runs a second scanner over the same text and leaves this one's cursor alone. The elements are
// scanned again when they are read, and the count saves repeated growth of the target. The closing
// bracket is left for that later read to check. Faulty elements decline here already.
size_t JsonScanner::count_elements() const {
  JsonScanner probe(std::string_view(p_, static_cast<size_t>(end_ - p_)));
  probe.expect('[');
  if (probe.consume(']')) return 0;
  size_t count = 0;
  do {
    probe.skip_value(1);
    ++count;
  } while (probe.consume(','));
  return count;
}

// The view points either into the source text or into `storage`, so it holds only while both stay
// unchanged. The peek has moved past white space, so p_ is at the opening quote, and the 2 added
// to the length covers the quotes.
std::string_view JsonScanner::canonical_view(std::string& storage) {
  if (peek() == '"') {
    const char* start = p_;
    bool escaped = false;
    const std::string_view raw = raw_string(escaped);
    if (!escaped) return {start, raw.size() + 2};
    storage.clear();
    write_string(raw, true, storage);
    return storage;
  }
  storage.clear();
  storage.reserve(static_cast<size_t>(end_ - p_));
  canonical(storage);
  return storage;
}

std::optional<std::string> quick_canonical_text(std::string_view text) {
  try {
    JsonScanner scanner(text);
    std::string out;
    out.reserve(text.size() + 2);
    scanner.canonical(out);
    // canonical stops after one value, so text left behind it, as in "1 2", has to be caught here.
    if (!scanner.at_end()) return std::nullopt;
    return out;
  } catch (const QuickReadDeclined&) {
    return std::nullopt;
  }
}

}  // namespace quillstack
