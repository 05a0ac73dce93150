#include "router/router.h"

namespace quillstack {

void add_backup_routes(RouteTable&) {}

}  // namespace quillstack
