#pragma once
// Writing answers: records as objects in their own key order, absent values as null.
#include <optional>
#include <string>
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

}  // namespace quillstack
