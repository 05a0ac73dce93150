/*
 * Registers save_file, which is given the context's save dialog and the input, and no database.
 */
#include "commands/files.h"
#include "router/router.h"

namespace quillstack {

void add_file_routes(RouteTable& table) {
  table.add("save_file", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto input = args.required<SaveFileInput>("input");
    return answer(save_file(ctx.save_dialog, input));
  });
}

}  // namespace quillstack
