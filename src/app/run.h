#pragma once

namespace quillstack {

// Builds the application from the command line and runs it until it ends.
int run(int argc, char** argv);

}  // namespace quillstack
