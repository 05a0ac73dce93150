#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "app/config.h"
#include "db/database.h"

namespace quillstack {

struct LoopbackOptions {
  int port = 0;                    // 0 picks a free port
  std::filesystem::path save_dir;  // where the save dialog stand-in writes, never replacing
};

// Serves the router, the shell's allowed operations and the embedded interface on 127.0.0.1
// until the process ends. Prints one line "QuillStack serving at
// http://127.0.0.1:PORT/#token=TOKEN" when ready. Answers a non-zero exit status when the port
// cannot be opened.
int serve_loopback(Database& db, const AppConfig& config, const LoopbackOptions& options);

}  // namespace quillstack
