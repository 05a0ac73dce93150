#pragma once
// The one reader for every input record and argument: it turns a JsonValue into a plain
// record type and words its refusals the way the interface expects them.
#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "commands/patch.h"
#include "json/value.h"

namespace quillstack {

// A refusal of the reader, without the router's "invalid args" prefix.
class ReadError : public std::runtime_error {
 public:
  explicit ReadError(const std::string& text) : std::runtime_error(text) {}
};

[[noreturn]] inline void refuse_type(const JsonValue& found, std::string_view expected) {
  throw ReadError("invalid type: " + describe_unexpected(found) + ", expected " +
                  std::string(expected));
}

[[noreturn]] inline void refuse_value(const JsonValue& found, std::string_view expected) {
  throw ReadError("invalid value: " + describe_unexpected(found) + ", expected " +
                  std::string(expected));
}

template <class T>
struct FieldSpec {
  std::string_view key;
  bool required;
  std::function<void(T&, const JsonValue&)> read;
};

// How a record is read: its type name (for the texts), how many leading positions its
// array form must have, and its fields in declaration order.
template <class T>
struct RecordSpec {
  std::string_view name;
  size_t required_positions;
  std::vector<FieldSpec<T>> fields;
};

// A record type is readable when its family declares `record_spec(std::type_identity<T>)`.
template <class T>
concept ReadableRecord = requires {
  record_spec(std::type_identity<T>{});
};

template <class T, class Enable = void>
struct ValueReader;

template <class T>
T read_value(const JsonValue& v) {
  return ValueReader<T>::read(v);
}

template <>
struct ValueReader<std::string> {
  static constexpr bool optional = false;
  static std::string read(const JsonValue& v) {
    if (v.kind != JsonValue::Kind::String) refuse_type(v, "a string");
    return v.text;
  }
};

template <>
struct ValueReader<bool> {
  static constexpr bool optional = false;
  static bool read(const JsonValue& v) {
    if (v.kind != JsonValue::Kind::Bool) refuse_type(v, "a boolean");
    return v.boolean;
  }
};

template <class I>
inline constexpr const char* integer_name() {
  if constexpr (std::is_same_v<I, int32_t>) return "i32";
  if constexpr (std::is_same_v<I, int64_t>) return "i64";
  if constexpr (std::is_same_v<I, uint32_t>) return "u32";
  if constexpr (std::is_same_v<I, uint64_t>) return "u64";
}

template <class I>
struct ValueReader<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static constexpr bool optional = false;
  static I read(const JsonValue& v) {
    if (v.kind == JsonValue::Kind::Int) {
      if constexpr (std::is_signed_v<I>) {
        if (v.integer >= std::numeric_limits<I>::min() &&
            v.integer <= std::numeric_limits<I>::max()) {
          return static_cast<I>(v.integer);
        }
      } else {
        if (v.integer >= 0 && static_cast<uint64_t>(v.integer) <= std::numeric_limits<I>::max()) {
          return static_cast<I>(v.integer);
        }
      }
      refuse_value(v, integer_name<I>());
    }
    if (v.kind == JsonValue::Kind::Uint) {
      if (v.unsigned_integer <= static_cast<uint64_t>(std::numeric_limits<I>::max())) {
        return static_cast<I>(v.unsigned_integer);
      }
      refuse_value(v, integer_name<I>());
    }
    refuse_type(v, integer_name<I>());
  }
};

template <>
struct ValueReader<double> {
  static constexpr bool optional = false;
  static double read(const JsonValue& v) {
    switch (v.kind) {
      case JsonValue::Kind::Int:
        return static_cast<double>(v.integer);
      case JsonValue::Kind::Uint:
        return static_cast<double>(v.unsigned_integer);
      case JsonValue::Kind::Float:
        return v.number;
      default:
        refuse_type(v, "f64");
    }
  }
};

// Any JSON value, null included.
template <>
struct ValueReader<Json> {
  static constexpr bool optional = false;
  static Json read(const JsonValue& v) { return to_json_document(v); }
};

// An optional field: a missing key and null are alike.
template <class T>
struct ValueReader<std::optional<T>> {
  static constexpr bool optional = true;
  static std::optional<T> read(const JsonValue& v) {
    if (v.is_null()) return std::nullopt;
    return read_value<T>(v);
  }
};

// A three-state update field: missing key (never read) stays Absent, null is Null.
template <class T>
struct ValueReader<Patch<T>> {
  static constexpr bool optional = true;
  static Patch<T> read(const JsonValue& v) {
    if (v.is_null()) return Patch<T>::null();
    return Patch<T>::set(read_value<T>(v));
  }
};

template <class T>
struct ValueReader<std::vector<T>> {
  static constexpr bool optional = false;
  static std::vector<T> read(const JsonValue& v) {
    if (!v.is_array()) refuse_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.items.size());
    for (const auto& item : v.items) out.push_back(read_value<T>(item));
    return out;
  }
};

template <class T>
T read_record(const JsonValue& v, const RecordSpec<T>& spec) {
  T out{};
  if (v.is_object()) {
    // Members are examined in ascending byte order of their keys, as a sorted map would.
    std::vector<const JsonMember*> members;
    members.reserve(v.members.size());
    for (const auto& m : v.members) members.push_back(&m);
    std::stable_sort(members.begin(), members.end(),
                     [](const auto* a, const auto* b) { return a->first < b->first; });
    std::vector<bool> seen(spec.fields.size(), false);
    for (const auto* member : members) {
      for (size_t i = 0; i < spec.fields.size(); ++i) {
        if (spec.fields[i].key != member->first) continue;
        if (seen[i]) throw ReadError("duplicate field `" + member->first + "`");
        seen[i] = true;
        spec.fields[i].read(out, member->second);
        break;
      }
    }
    for (size_t i = 0; i < spec.fields.size(); ++i) {
      if (!seen[i] && spec.fields[i].required) {
        throw ReadError("missing field `" + std::string(spec.fields[i].key) + "`");
      }
    }
    return out;
  }
  if (v.is_array()) {
    const size_t count = spec.fields.size();
    for (size_t i = 0; i < count; ++i) {
      if (i >= v.items.size()) {
        if (i < spec.required_positions) {
          throw ReadError("invalid length " + std::to_string(i) + ", expected struct " +
                          std::string(spec.name) + " with " + std::to_string(count) + " elements");
        }
        break;
      }
      spec.fields[i].read(out, v.items[i]);
    }
    if (v.items.size() > count) {
      throw ReadError("invalid length " + std::to_string(v.items.size()) +
                      ", expected fewer elements in array");
    }
    return out;
  }
  refuse_type(v, "struct " + std::string(spec.name));
}

template <ReadableRecord T>
struct ValueReader<T> {
  static constexpr bool optional = false;
  static T read(const JsonValue& v) { return read_record(v, record_spec(std::type_identity<T>{})); }
};

// One field of a record: its key and the member it fills. Optional and Patch members are
// optional keys; every other member is required.
template <class T, class M>
FieldSpec<T> field(std::string_view key, M T::*member) {
  return FieldSpec<T>{key, !ValueReader<M>::optional,
                      [member](T& out, const JsonValue& v) { out.*member = read_value<M>(v); }};
}

}  // namespace quillstack
