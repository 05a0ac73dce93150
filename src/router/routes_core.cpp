#include "commands/audit.h"
#include "commands/settings.h"
#include "router/router.h"

namespace quillstack {

void add_core_routes(RouteTable& table) {
  table.add("get_setting", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto key = args.required<std::string>("key");
    return answer(get_setting(*ctx.db, key));
  });
  table.add("set_setting", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto key = args.required<std::string>("key");
    const auto value = args.required<Json>("value");
    return answer(set_setting(*ctx.db, key, value));
  });
  table.add("delete_setting", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto key = args.required<std::string>("key");
    return answer(delete_setting(*ctx.db, key));
  });
  table.add("get_all_settings", [](const CommandContext& ctx, const CommandArgs&) {
    return answer(get_all_settings(*ctx.db));
  });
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
