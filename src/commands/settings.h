#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "json/value.h"
#include "util/result.h"

namespace quillstack {

struct Setting {
  std::string key;
  Json value;
};

OrderedJson to_json(const Setting& setting);

// The stored form of a setting: compact JSON, object members in ascending key order.
std::string setting_text(const Json& value);

Result<Json> get_setting(Database& db, const std::string& key);
// The stored value's JSON text as the interface receives it.
Result<std::string> get_setting_text(Database& db, const std::string& key);
Result<Unit> set_setting(Database& db, const std::string& key, const Json& value);
// Stores `text`, which is already in the stored form (see setting_text).
Result<Unit> set_setting_text(Database& db, const std::string& key, std::string_view text);
Result<Unit> delete_setting(Database& db, const std::string& key);
Result<std::vector<Setting>> get_all_settings(Database& db);

}  // namespace quillstack
