/*
 * Registers the commands that export a backup, restore one and report the migration status.
 * Restoring has two readers, one through the JSON tree and one straight from the text, and both
 * end in the same import call.
 */
#include "commands/migration.h"
#include "router/router.h"

namespace quillstack {

void add_backup_routes(RouteTable& table) {
  table.add("export_backup", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto include_files = args.required<bool>("includeFiles");
    return answer(export_backup(*ctx.db, include_files));
  });
  table.add("import_from_localstorage", [](const CommandContext& ctx, const CommandArgs& args) {
    auto data = args.required<LocalStorageExport>("data");
    return answer(import_from_localstorage(*ctx.db, std::move(data)));
  });
  // A backup is read straight into its records, with no document tree in between.
  table.add_quick("import_from_localstorage",
                  [](const CommandContext& ctx, std::string_view body) -> std::optional<Answer> {
                    // Reading finishes before the import starts, so a declined text has changed
                    // nothing when the exact handler takes over.
                    auto data = quick_read_restore_call(body);
                    if (!data) return std::nullopt;
                    return answer(import_from_localstorage(*ctx.db, std::move(*data)));
                  });
  // No argument is read, yet malformed JSON is still refused, because the body is parsed before
  // this handler runs.
  table.add("check_migration_status", [](const CommandContext& ctx, const CommandArgs&) {
    return answer(check_migration_status(*ctx.db));
  });
}

}  // namespace quillstack
