#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "db/database.h"

namespace quillstack {

struct LoopbackOptions {
  int port = 0;                       // 0 picks a free port
  std::filesystem::path save_dir;     // where the save dialog stand-in writes
};

// Serves the router (and the embedded interface) on 127.0.0.1 until the process ends.
// Prints one line "QuillStack serving at http://127.0.0.1:PORT/#token=TOKEN" when ready.
// Answers a non-zero exit status when the port cannot be opened.
int serve_loopback(Database& db, const LoopbackOptions& options);

}  // namespace quillstack
