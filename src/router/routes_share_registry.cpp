/*
 * Registers the commands for shareholdings and share transactions. Shareholdings can be created,
 * updated and deleted in two ways: by a plain command, or by a "with_ledger" command that also
 * takes a transaction date and calls a separate command function. As elsewhere in the router,
 * arguments become locals first, and the command function's result or error becomes the answer.
 */
#include "commands/share_transactions.h"
#include "commands/shareholdings.h"
#include "router/router.h"

namespace quillstack {

void add_share_registry_routes(RouteTable& table) {
  table.add("list_shareholdings", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto corporation_id = args.required<std::string>("corporationId");
    return answer(list_shareholdings(*ctx.db, corporation_id));
  });
  table.add("create_shareholding", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto input = args.required<CreateShareholdingInput>("input");
    return answer(create_shareholding(*ctx.db, input));
  });
  // The plain update needs only id and input; no corporation or date is asked for.
  table.add("update_shareholding", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    const auto input = args.required<UpdateShareholdingInput>("input");
    return answer(update_shareholding(*ctx.db, id, input));
  });
  table.add("delete_shareholding", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    return answer(delete_shareholding(*ctx.db, id));
  });
  // Takes the same input type as the plain creation, plus a date. The date stays a string here, so
  // this adapter does not check its form.
  table.add("create_shareholding_with_ledger",
            [](const CommandContext& ctx, const CommandArgs& args) {
              const auto input = args.required<CreateShareholdingInput>("input");
              const auto transaction_date = args.required<std::string>("transactionDate");
              return answer(create_shareholding_with_ledger(*ctx.db, input, transaction_date));
            });
  // Four arguments are read in a fixed order. A call of {"id":"s1","input":{}} is refused for
  // corporationId, although transactionDate is missing too, since the first failed read ends the
  // handler.
  table.add(
      "update_shareholding_with_ledger", [](const CommandContext& ctx, const CommandArgs& args) {
        const auto id = args.required<std::string>("id");
        const auto corporation_id = args.required<std::string>("corporationId");
        const auto input = args.required<UpdateShareholdingInput>("input");
        const auto transaction_date = args.required<std::string>("transactionDate");
        return answer(
            update_shareholding_with_ledger(*ctx.db, id, corporation_id, input, transaction_date));
      });
  // There is no input object here, but the corporation and the date are still required beside the
  // id, where the plain deletion takes the id alone.
  table.add("delete_shareholding_with_ledger", [](const CommandContext& ctx,
                                                  const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    const auto corporation_id = args.required<std::string>("corporationId");
    const auto transaction_date = args.required<std::string>("transactionDate");
    return answer(delete_shareholding_with_ledger(*ctx.db, id, corporation_id, transaction_date));
  });
  // Lists by corporation, not by shareholding.
  table.add("list_share_transactions", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto corporation_id = args.required<std::string>("corporationId");
    return answer(list_share_transactions(*ctx.db, corporation_id));
  });
  table.add("create_share_transaction", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto input = args.required<CreateShareTransactionInput>("input");
    return answer(create_share_transaction(*ctx.db, input));
  });
  // Works on one transaction by its own id, through a different command function from the
  // "with_ledger" updates.
  table.add("update_share_transaction", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    const auto input = args.required<UpdateShareTransactionInput>("input");
    return answer(update_share_transaction(*ctx.db, id, input));
  });
  table.add("delete_share_transaction", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    return answer(delete_share_transaction(*ctx.db, id));
  });
}

}  // namespace quillstack
