#pragma once
#include <functional>

#include "app/config.h"

namespace quillstack {

// Builds the application from the command line and runs it until it ends. `adjust_config`
// changes the built configuration before anything uses it; only test builds pass one.
int run(int argc, char** argv, const std::function<void(AppConfig&)>& adjust_config = {});

}  // namespace quillstack
