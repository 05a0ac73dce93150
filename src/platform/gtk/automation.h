#pragma once
// The driven window: WebKitWebDriver's session takes over the application's own window (its
// scheme, policy and bridge), and the native dialogs answer as the loopback server's stand-ins.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "app/config.h"
#include "router/router.h"

namespace quillstack {

// Allows the driver's automation on `context`. The session's one browsing context is the
// window's view that `real_view` answers; a second one (a new window) is refused.
void allow_automation(WebKitWebContext* context, const AppConfig& config,
                      std::function<WebKitWebView*()> real_view);

// The answer of the page's alert ("dialog.message") or confirm ("dialog.confirm") in the
// driven window: the alert is not waited for and every question is answered yes, as in the
// browser tests. Each text is printed as one line "DIALOG <json text>" on standard output.
Answer automation_dialog_answer(const std::string& operation, const std::string& text);

}  // namespace quillstack
