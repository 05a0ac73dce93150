#pragma once
// Writing answers: records as objects in their own key order, absent values as null.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/value.h"
#include "util/result.h"

namespace quillstack {

inline OrderedJson to_json(const std::string& v) { return v; }
inline OrderedJson to_json(bool v) { return v; }
inline OrderedJson to_json(int32_t v) { return v; }
inline OrderedJson to_json(int64_t v) { return v; }
inline OrderedJson to_json(double v) { return v; }
inline OrderedJson to_json(const Unit&) { return nullptr; }
inline OrderedJson to_json(const Json& v) { return OrderedJson::parse(v.dump()); }

template <class T>
OrderedJson to_json(const std::optional<T>& v) {
  if (!v) return nullptr;
  return to_json(*v);
}

template <class T>
OrderedJson to_json(const std::vector<T>& items) {
  OrderedJson out = OrderedJson::array();
  for (const auto& item : items) out.push_back(to_json(item));
  return out;
}

// Appends `text` (valid UTF-8) as a JSON string, escaped as dump_compact escapes it.
void append_json_string(std::string& out, std::string_view text);

// Compact JSON text written straight into one string, byte for byte as dump_compact would
// write the same values, without building a document first.
class JsonWriter {
 public:
  void null() { out_ += "null"; }
  void boolean(bool v) { out_ += v ? "true" : "false"; }
  void integer(int64_t v) { out_ += std::to_string(v); }
  void string(std::string_view text);
  // Writes the text when it is valid UTF-8 (checked in the same pass), else writes nothing
  // and answers false.
  bool string_if_valid(std::string_view text);
  // Text already checked to be valid UTF-8 (a column read through Statement::text_view).
  void checked_string(std::string_view text) { append_json_string(out_, text); }
  // A value already written as compact JSON text.
  void raw(std::string_view json) { out_ += json; }
  void begin_object() { out_ += '{'; }
  void end_object() { out_ += '}'; }
  void begin_array() { out_ += '['; }
  void end_array() { out_ += ']'; }
  void comma() { out_ += ','; }
  // A member's key and colon; the first member of an object takes no comma.
  void key(std::string_view name, bool first = false) {
    if (!first) out_ += ',';
    string(name);
    out_ += ':';
  }
  // A member whose key needs no escaping, given with its quotes, colon and any comma as it is
  // written: `,"action":`.
  void literal_key(std::string_view text) { out_ += text; }
  // Room for `bytes` more.
  void reserve(size_t bytes) { out_.reserve(out_.size() + bytes); }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// A value's JSON text: a record family may declare `write_json(JsonWriter&, const T&)` to
// write itself directly; every other value goes through its `to_json`.
template <class T>
concept DirectlyWritable = requires(JsonWriter& w, const T& v) {
  write_json(w, v);
};

template <class T>
void write_value(JsonWriter& w, const T& v) {
  if constexpr (DirectlyWritable<T>) {
    write_json(w, v);
  } else {
    w.raw(dump_compact(to_json(v)));
  }
}

template <class T>
void write_value(JsonWriter& w, const std::optional<T>& v) {
  if (!v) return w.null();
  write_value(w, *v);
}

template <class T>
void write_value(JsonWriter& w, const std::vector<T>& items) {
  // A list's text grows to a few hundred bytes a record; growing it by doubling would copy it
  // over and over.
  w.reserve(64 + 384 * items.size());
  w.begin_array();
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) w.comma();
    write_value(w, items[i]);
  }
  w.end_array();
}

inline void write_value(JsonWriter& w, const std::string& v) { w.string(v); }
inline void write_value(JsonWriter& w, const Unit&) { w.null(); }
inline void write_value(JsonWriter& w, bool v) { w.boolean(v); }
inline void write_value(JsonWriter& w, int32_t v) { w.integer(v); }
inline void write_value(JsonWriter& w, int64_t v) { w.integer(v); }
// A stored document (settings): its keys are sorted already, as the answer writes them.
inline void write_value(JsonWriter& w, const Json& v) { w.raw(dump_compact(v)); }

// The compact JSON text of a command's result.
template <class T>
std::string answer_text(const T& value) {
  JsonWriter w;
  write_value(w, value);
  return w.take();
}

}  // namespace quillstack
