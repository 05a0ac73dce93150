/*
 * Registers the settings and audit log commands. Reading and writing a setting each have a second,
 * quick reader that scans the call's text member by member and hands over to the tree-based
 * handler whenever the text is not exactly what it expects. A quick reader touches the database
 * only after its scan has succeeded, so a call passed on is never carried out twice.
 */
#include "commands/audit.h"
#include "commands/settings.h"
#include "json/scanner.h"
#include "router/router.h"

namespace quillstack {

void add_core_routes(RouteTable& table) {
  // Both get_setting readers share this, so they differ only in how they find the key. The stored
  // text becomes the answer as it is, without going through answer_text.
  auto answer_setting = [](Database& db, const std::string& key) {
    auto text = get_setting_text(db, key);
    return text.ok() ? Answer::ok(std::move(text.value())) : Answer::failed(text.error());
  };
  table.add("get_setting", [=](const CommandContext& ctx, const CommandArgs& args) {
    const auto key = args.required<std::string>("key");
    return answer_setting(*ctx.db, key);
  });
  // The most frequent call of all: its one argument is read without building a tree.
  table.add_quick("get_setting",
                  [=](const CommandContext& ctx, std::string_view body) -> std::optional<Answer> {
                    // Empty until the key has been seen, which tells a missing or repeated key
                    // apart from an empty string.
                    std::optional<std::string> key;
                    try {
                      JsonScanner s(body);
                      s.members([&](const std::string& name) {
                        if (name != "key") return s.skip_value(1);
                        // A repeated key is left to the exact reader, so that the rule for
                        // duplicates stays in one place.
                        if (key) JsonScanner::decline();
                        s.string(key.emplace());
                      });
                      // Text after the object or a missing key also declines: {} returns nullopt
                      // here, and the exact handler then words the refusal.
                      if (!s.at_end() || !key) return std::nullopt;
                    } catch (const QuickReadDeclined&) {
                      return std::nullopt;
                    }
                    return answer_setting(*ctx.db, *key);
                  });
  table.add("set_setting", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto key = args.required<std::string>("key");
    const auto value = args.required<Json>("value");
    return answer(set_setting(*ctx.db, key, value));
  });
  // A large value is written to its stored form straight from the call's text.
  table.add_quick("set_setting",
                  [](const CommandContext& ctx, std::string_view body) -> std::optional<Answer> {
                    std::optional<std::string> key;
                    std::optional<std::string_view> text;
                    // Lives outside the try block so that, should the canonical view point into
                    // it, the view still holds when the setting is written.
                    std::string storage;
                    try {
                      JsonScanner s(body);
                      s.members([&](const std::string& name) {
                        if (name != "key" && name != "value") return s.skip_value(1);
                        // Picks the "already seen" test for the member at hand: in
                        // {"key":"a","value":1,"key":"b"} the third member finds key filled and
                        // declines.
                        if (name == "key" ? key.has_value() : text.has_value()) {
                          JsonScanner::decline();
                        }
                        if (name == "key") {
                          s.string(key.emplace());
                        } else {
                          text = s.canonical_view(storage);
                        }
                      });
                      // Both members must be there and the text fully consumed before anything is
                      // written; a value without its key is passed on.
                      if (!s.at_end() || !key || !text) return std::nullopt;
                    } catch (const QuickReadDeclined&) {
                      return std::nullopt;
                    }
                    return answer(set_setting_text(*ctx.db, *key, *text));
                  });
  table.add("delete_setting", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto key = args.required<std::string>("key");
    return answer(delete_setting(*ctx.db, key));
  });
  table.add("get_all_settings", [](const CommandContext& ctx, const CommandArgs&) {
    return answer(get_all_settings(*ctx.db));
  });
  // Both arguments may be absent or null and then reach the listing as nullopt. The listing's
  // result is already answer text, so it is passed on unconverted.
  table.add("list_audit_logs", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto corporation_id = args.optional<std::string>("corporationId");
    const auto limit = args.optional<uint32_t>("limit");
    auto listed = list_audit_logs(*ctx.db, corporation_id, limit);
    return listed.ok() ? Answer::ok(std::move(listed.value())) : Answer::failed(listed.error());
  });
  table.add("clear_audit_logs", [](const CommandContext& ctx, const CommandArgs&) {
    return answer(clear_audit_logs(*ctx.db));
  });
}

}  // namespace quillstack
