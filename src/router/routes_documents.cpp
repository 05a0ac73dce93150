#include "router/router.h"

namespace quillstack {

void add_document_routes(RouteTable&) {}

}  // namespace quillstack
