/*
 * Registers the commands for compliance items, recurring events, resolutions and meetings. Three
 * helpers private to this code each fill in one group, and a single public function runs them on
 * the same table. The handlers share one pattern: read the arguments, call one command function on
 * the context's database, and turn its result into the answer.
 */
#include "commands/compliance.h"
#include "commands/meetings.h"
#include "commands/resolutions.h"
#include "router/router.h"

namespace quillstack {
namespace {

// Also carries the recurring events, which have commands to list, create and delete, but none to
// update.
void add_compliance_routes(RouteTable& table) {
  table.add("list_compliance_items", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto corporation_id = args.required<std::string>("corporationId");
    return answer(list_compliance_items(*ctx.db, corporation_id));
  });
  table.add("create_compliance_item", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto input = args.required<CreateComplianceItemInput>("input");
    return answer(create_compliance_item(*ctx.db, input));
  });
  // Arguments are read in the order id, input; swapping the lines would change which refusal a
  // call with two bad arguments gets.
  table.add("update_compliance_item", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    const auto input = args.required<UpdateComplianceItemInput>("input");
    return answer(update_compliance_item(*ctx.db, id, input));
  });
  table.add("delete_compliance_item", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    return answer(delete_compliance_item(*ctx.db, id));
  });
  // Not tied to a corporation: unlike the compliance item listing, it reads no corporationId.
  table.add("list_recurring_events", [](const CommandContext& ctx, const CommandArgs&) {
    return answer(list_recurring_events(*ctx.db));
  });
  table.add("create_recurring_event", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto input = args.required<CreateRecurringEventInput>("input");
    return answer(create_recurring_event(*ctx.db, input));
  });
  table.add("delete_recurring_event", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    return answer(delete_recurring_event(*ctx.db, id));
  });
}

// Private to this source, so a resolution command added here also needs its name in kCommandNames
// to be reachable.
void add_resolution_routes(RouteTable& table) {
  table.add("list_resolutions", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto corporation_id = args.required<std::string>("corporationId");
    return answer(list_resolutions(*ctx.db, corporation_id));
  });
  table.add("create_resolution", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto input = args.required<CreateResolutionInput>("input");
    return answer(create_resolution(*ctx.db, input));
  });
  // The update gets the id as its own argument beside the input, so {"input":{}} alone is refused
  // for the missing id.
  table.add("update_resolution", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    const auto input = args.required<UpdateResolutionInput>("input");
    return answer(update_resolution(*ctx.db, id, input));
  });
  table.add("delete_resolution", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    return answer(delete_resolution(*ctx.db, id));
  });
}

// The listing needs a corporationId even though null would count as present: null is handed to the
// string reader, not treated as absent.
void add_meeting_routes(RouteTable& table) {
  table.add("list_meetings", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto corporation_id = args.required<std::string>("corporationId");
    return answer(list_meetings(*ctx.db, corporation_id));
  });
  table.add("create_meeting", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto input = args.required<CreateMeetingInput>("input");
    return answer(create_meeting(*ctx.db, input));
  });
  // Both reads throw on failure, so update_meeting runs only with a complete pair of arguments.
  table.add("update_meeting", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    const auto input = args.required<UpdateMeetingInput>("input");
    return answer(update_meeting(*ctx.db, id, input));
  });
  table.add("delete_meeting", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    return answer(delete_meeting(*ctx.db, id));
  });
}

}  // namespace

// The order of these calls has no effect on lookups, because the three groups register different
// names.
void add_governance_routes(RouteTable& table) {
  add_compliance_routes(table);
  add_resolution_routes(table);
  add_meeting_routes(table);
}

}  // namespace quillstack
