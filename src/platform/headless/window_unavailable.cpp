#include "platform/window.h"

namespace quillstack {

// Built where the window toolkit is missing: there is never a display for a window.
bool window_display_available() { return false; }

bool started_by_web_driver() { return false; }

int run_window(const AppConfig&, const WindowOptions&) { return 1; }

}  // namespace quillstack
