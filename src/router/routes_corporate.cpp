/*
 * Registers the commands for corporations, directors and officers. Each handler reads its
 * arguments by key into locals, calls one command function with the context's database, and wraps
 * the result or its error as the answer. The context must therefore carry a database whenever one
 * of these commands is called.
 */
#include "commands/corporations.h"
#include "commands/directors.h"
#include "commands/officers.h"
#include "router/router.h"

namespace quillstack {

void add_corporate_routes(RouteTable& table) {
  // Takes no arguments, so any keys in the body are ignored.
  table.add("list_corporations", [](const CommandContext& ctx, const CommandArgs&) {
    return answer(list_corporations(*ctx.db));
  });
  table.add("get_corporation", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    return answer(get_corporation(*ctx.db, id));
  });
  // A fault inside the input object is reported under the key "input", since the whole object is
  // read as one argument.
  table.add("create_corporation", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto input = args.required<CreateCorporationInput>("input");
    return answer(create_corporation(*ctx.db, input));
  });
  // The id is read before the input, so a body of {} is refused for the missing id and says
  // nothing of the input.
  table.add("update_corporation", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    const auto input = args.required<UpdateCorporationInput>("input");
    return answer(update_corporation(*ctx.db, id, input));
  });
  table.add("delete_corporation", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    return answer(delete_corporation(*ctx.db, id));
  });

  table.add("list_directors", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto corporation_id = args.required<std::string>("corporationId");
    return answer(list_directors(*ctx.db, corporation_id));
  });
  // Unlike the listing, no separate corporationId is read; the command function gets the input
  // object alone.
  table.add("create_director", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto input = args.required<CreateDirectorInput>("input");
    return answer(create_director(*ctx.db, input));
  });
  table.add("update_director", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    const auto input = args.required<UpdateDirectorInput>("input");
    return answer(update_director(*ctx.db, id, input));
  });
  table.add("delete_director", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    return answer(delete_director(*ctx.db, id));
  });

  // The key is spelled corporationId in the call; a body using corporation_id would be refused as
  // missing it.
  table.add("list_officers", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto corporation_id = args.required<std::string>("corporationId");
    return answer(list_officers(*ctx.db, corporation_id));
  });
  table.add("create_officer", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto input = args.required<CreateOfficerInput>("input");
    return answer(create_officer(*ctx.db, input));
  });
  // A call with a good id but no input is refused before the database is touched, as both reads
  // come before the update.
  table.add("update_officer", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    const auto input = args.required<UpdateOfficerInput>("input");
    return answer(update_officer(*ctx.db, id, input));
  });
  table.add("delete_officer", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    return answer(delete_officer(*ctx.db, id));
  });
}

}  // namespace quillstack
