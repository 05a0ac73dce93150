#include "router/router.h"

namespace quillstack {

void add_corporate_routes(RouteTable&) {}

}  // namespace quillstack
