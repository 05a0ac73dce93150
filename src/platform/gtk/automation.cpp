/*
 * Lets a WebDriver session drive the application's existing window instead of opening one of its
 * own. allow_automation hooks the web context; when a session starts, the handler reports the
 * application's name and version, then waits for the session to ask for a view. One
 * AutomationState, attached to the context, is shared by these handlers.
 */
#include "platform/gtk/automation.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "json/value.h"
#include "platform/window.h"

namespace quillstack {
namespace {

struct AutomationState {
  // Not owned: the configuration must outlive the context.
  const AppConfig* config;
  // Asked only when a session wants a view, since run_window calls allow_automation before the
  // view exists.
  std::function<WebKitWebView*()> real_view;
  bool handed_out = false;
};

// The driver's "close window" (and the end of its session) closes the application's window.
void on_close_requested(WebKitWebView* view, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(window)) gtk_window_close(GTK_WINDOW(window));
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* state = static_cast<AutomationState*>(data);
  if (state->handed_out) return nullptr;  // the application has one window
  WebKitWebView* view = state->real_view();
  if (!view) return nullptr;
  // Set only once a view is found, so a request that comes too early does not use up the single
  // handover. It is never reset.
  state->handed_out = true;
  g_signal_connect(view, "close", G_CALLBACK(on_close_requested), nullptr);
  return view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* state = static_cast<AutomationState*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, state->config->product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // All three numbers are needed: "1.4.2" gives 1, 4 and 2, while "1.4" matches two and leaves the
  // version unset.
  if (std::sscanf(state->config->version.c_str(), "%u.%u.%u", &major, &minor, &micro) == 3) {
    webkit_application_info_set_version(info, static_cast<guint64>(major),
                                        static_cast<guint64>(minor), static_cast<guint64>(micro));
  }
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), state);
}

}  // namespace

bool started_by_web_driver() {
  // WebKitWebDriver starts the browser with the address of the inspector server it connects to.
  const char* address = std::getenv("WEBKIT_INSPECTOR_SERVER");
  return address && *address;
}

void allow_automation(WebKitWebContext* context, const AppConfig& config,
                      std::function<WebKitWebView*()> real_view) {
  // Owned by the context: freed with it.
  auto* state = new AutomationState{&config, std::move(real_view)};
  // Call this once per context: storing under the same key again would free the state that the
  // connected handlers still use.
  g_object_set_data_full(G_OBJECT(context), "quillstack-automation", state,
                         [](gpointer data) { delete static_cast<AutomationState*>(data); });
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), state);
}

Answer automation_dialog_answer(const std::string& operation, const std::string& text) {
  // JSON escaping keeps a text with line breaks on one line, and std::endl flushes it at once.
  std::cout << "DIALOG " << dump_compact(Json(text)) << std::endl;
  return Answer::ok(operation == "dialog.confirm" ? "true" : "null");
}

}  // namespace quillstack
