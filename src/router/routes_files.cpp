#include "router/router.h"

namespace quillstack {

void add_file_routes(RouteTable&) {}

}  // namespace quillstack
