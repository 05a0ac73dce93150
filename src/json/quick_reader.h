#pragma once
// Records read straight from the text by the quick scanner, with the same field readers as
// the exact reader: any refusal of theirs makes the scanner decline, so the exact reader is
// the one that words it.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "json/reader.h"
#include "json/scanner.h"

namespace quillstack {

// A record of scalar fields written as an object (the array form is left to the exact
// reader). `scratch` holds each field's value while its reader takes it.
template <class T>
T quick_read_record(JsonScanner& s, const RecordSpec<T>& spec, JsonValue& scratch) {
  static_assert(sizeof(uint64_t) * 8 >= 64);
  if (spec.fields.size() > 64) JsonScanner::decline();
  T out{};
  uint64_t seen = 0;
  s.members([&](const std::string& key) {
    size_t i = 0;
    while (i < spec.fields.size() && spec.fields[i].key != key) ++i;
    if (i == spec.fields.size()) return s.skip_value(1);
    if (seen & (uint64_t{1} << i)) JsonScanner::decline();
    seen |= uint64_t{1} << i;
    s.scalar(scratch);
    try {
      spec.fields[i].read(out, scratch);
    } catch (const ReadError&) {
      JsonScanner::decline();
    }
  });
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    if (spec.fields[i].required && !(seen & (uint64_t{1} << i))) JsonScanner::decline();
  }
  return out;
}

template <ReadableRecord T>
T quick_read_record(JsonScanner& s, JsonValue& scratch) {
  return quick_read_record(s, record_spec(std::type_identity<T>{}), scratch);
}

// An optional record: null has no value.
template <ReadableRecord T>
void quick_read_optional(JsonScanner& s, std::optional<T>& out, JsonValue& scratch) {
  if (s.consume_null()) return out.reset();
  out = quick_read_record<T>(s, scratch);
}

// An optional list of records, counted first so that it is allocated once.
template <ReadableRecord T>
void quick_read_optional(JsonScanner& s, std::optional<std::vector<T>>& out, JsonValue& scratch) {
  if (s.consume_null()) return out.reset();
  out.emplace();
  out->reserve(s.count_elements());
  s.expect('[');
  if (s.consume(']')) return;
  do {
    out->push_back(quick_read_record<T>(s, scratch));
  } while (s.consume(','));
  s.expect(']');
}

}  // namespace quillstack
