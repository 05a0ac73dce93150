#include "router/router.h"

namespace quillstack {

void add_share_registry_routes(RouteTable&) {}

}  // namespace quillstack
