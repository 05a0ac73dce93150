/*
 * Registers the document commands, from creating and listing to versions and verification. Each
 * handler reads its arguments, runs one command function on the context's database and turns the
 * outcome into the answer.
 */
#include "commands/documents.h"
#include "router/router.h"

namespace quillstack {

void add_document_routes(RouteTable& table) {
  table.add("create_document", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto input = args.required<CreateDocumentInput>("input");
    return answer(create_document(*ctx.db, input));
  });
  // Keep the id first: when both arguments are bad, the one read first is the one reported.
  table.add("update_document", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    const auto input = args.required<UpdateDocumentInput>("input");
    return answer(update_document(*ctx.db, id, input));
  });
  table.add("delete_document", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    return answer(delete_document(*ctx.db, id));
  });
  table.add("get_document", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    return answer(get_document(*ctx.db, id));
  });
  // Selects by corporation, so the key differs from the plain id that the single-document commands
  // take.
  table.add("list_documents", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto corporation_id = args.required<std::string>("corporationId");
    return answer(list_documents(*ctx.db, corporation_id));
  });
  // Here the document is named by documentId; a call sending {"id":"d1"} is refused for a missing
  // key.
  table.add("get_document_versions", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto document_id = args.required<std::string>("documentId");
    return answer(get_document_versions(*ctx.db, document_id));
  });
  table.add("verify_document", [](const CommandContext& ctx, const CommandArgs& args) {
    const auto id = args.required<std::string>("id");
    return answer(verify_document(*ctx.db, id));
  });
}

}  // namespace quillstack
