#include "router/router.h"

namespace quillstack {

void add_governance_routes(RouteTable&) {}

}  // namespace quillstack
