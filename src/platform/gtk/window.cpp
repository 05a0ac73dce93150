#include "platform/window.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "app/setup.h"
#include "json/value.h"
#include "platform/file_names.h"
#include "platform/gtk/automation.h"
#include "platform/report_fonts.h"
#include "platform/shell_ops.h"
#include "router/router.h"

namespace quillstack {
namespace {

constexpr const char* kHandlerName = "quillstack";
constexpr const char* kHost = "localhost";

struct Shell {
  const AppConfig* config = nullptr;
  const WindowOptions* options = nullptr;
  std::string page_origin;  // scheme://localhost
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::unique_ptr<Database> db;
  std::unique_ptr<ShellSession> session;
  CommandContext commands;
  ShellServices services;
  bool relaunch = false;
  bool probed = false;
  std::vector<GtkNativeDialog*> open_dialogs;  // save dialogs now waiting for the user
  std::string fatal_text;                      // why the start failed, once it has
  GtkWidget* fatal_dialog = nullptr;           // that text, shown to the user
};

// Closing the application cancels a save dialog that is still open, so that its waiting call
// returns and the event loop can end.
void cancel_open_dialogs(Shell& shell) {
  for (GtkNativeDialog* dialog : shell.open_dialogs) gtk_native_dialog_hide(dialog);
}

template <class T>
struct GFreeDeleter {
  void operator()(T* p) const { g_free(p); }
};
using GText = std::unique_ptr<char, GFreeDeleter<char>>;

bool is_own_page_uri(const Shell& shell, const char* uri) {
  if (!uri) return false;
  const std::string prefix = shell.page_origin + "/";
  return std::string_view(uri).substr(0, prefix.size()) == prefix;
}

// ---- The embedded files, served under the custom scheme ----

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The fixed system font files the reports draw other scripts with.
void serve_report_font(WebKitURISchemeRequest* request, const char* path) {
  auto font = read_report_font(path);
  if (!font) {
    finish_not_found(request);
    return;
  }
  auto* bytes = new std::string(std::move(font->bytes));
  GBytes* body = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, font->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", font->content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

void finish_with_text(WebKitURISchemeRequest* request, guint status, const std::string& text) {
  GBytes* body = g_bytes_new(text.data(), text.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(text.size()));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, "text/plain; charset=utf-8");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

// The report thread has no script-message handler: it writes the file the save dialog chose by
// posting the operation's arguments to /shell/fs.write_file under the page's own scheme, as it
// does to the loopback server, so a large report never passes through the page's thread. The
// answer is the loopback server's: the result's JSON, or the failure text with status 400.
void serve_thread_write(Shell& shell, WebKitURISchemeRequest* request) {
  std::string args;
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
    char chunk[1 << 16];
    gssize got = 0;
    while ((got = g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr)) > 0) {
      args.append(chunk, static_cast<size_t>(got));
    }
    g_object_unref(body);
  }
  // As for the page's own calls: only while the window shows the application's page.
  const bool local = shell.view && is_own_page_uri(shell, webkit_web_view_get_uri(shell.view));
  const std::string name = "fs.write_file";
  if (!shell_operation_granted(*shell.config, name, shell.config->window.label, local)) {
    finish_with_text(request, 400, shell_refusal_text(name));
    return;
  }
  const Answer answer =
      call_shell_operation(*shell.config, *shell.session, shell.services,
                           ShellCall{name, args, shell.config->window.label, local, {}});
  finish_with_text(request, answer.status == Answer::Status::Ok ? 200 : 400, answer.text);
}

void serve_embedded_file(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (!is_own_page_uri(*shell, webkit_uri_scheme_request_get_uri(request))) {
    finish_not_found(request);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && std::string_view(method) == "POST") {
    if (path && std::string_view(path) == "/shell/fs.write_file") {
      serve_thread_write(*shell, request);
    } else {
      finish_not_found(request);
    }
    return;
  }
  if (is_report_font_path(path)) {
    serve_report_font(request, path);
    return;
  }
  const EmbeddedFile* file = find_embedded_file(*shell->config, path);
  if (!file) {
    finish_not_found(request);
    return;
  }
  std::string bytes;
  try {
    bytes = embedded_file_bytes(*file);
  } catch (const std::exception& e) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, e.what());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GBytes* body = g_bytes_new(bytes.data(), bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes.size()));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  const std::string type(file->content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (type == "text/html") {
    const std::string policy = content_security_policy(
        *shell->config, shell->config->bridge_sources, file->script_digests);
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

// ---- The bridge: script messages with a reply ----

std::string envelope(const Answer& answer) {
  if (answer.status == Answer::Status::Ok) return "{\"ok\":true,\"value\":" + answer.text + "}";
  return "{\"ok\":false,\"error\":" + dump_compact(Json(answer.text)) + "}";
}

void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const Answer& answer) {
  JSCValue* value = jsc_value_new_string(context, envelope(answer).c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

std::string string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string out;
  if (value && jsc_value_is_string(value)) {
    GText text(jsc_value_to_string(value));
    if (text) out = text.get();
  }
  if (value) g_object_unref(value);
  return out;
}

// The text of a native dialog's message argument.
std::string message_text(const std::string& args) {
  try {
    const Json j = Json::parse(args.empty() ? "{}" : args);
    if (j.is_object() && j.contains("message") && j["message"].is_string()) {
      return j["message"].get<std::string>();
    }
  } catch (const std::exception&) {
  }
  return {};
}

// Modal and transient for the main window: while a question is open the window takes no input,
// so nothing typed there can change what the answer then acts on.
GtkWidget* message_dialog(Shell& shell, GtkMessageType type, GtkButtonsType buttons,
                          const std::string& text) {
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_WINDOW(shell.window),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type, buttons,
      "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), shell.config->product_name.c_str());
  return dialog;
}

// The message's lines can be selected and copied, to pass the folder and the technical line on;
// the OK button keeps the focus, so Return still closes the dialog.
void let_text_be_copied(GtkMessageDialog* dialog) {
  GList* lines =
      gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(dialog)));
  for (GList* line = lines; line; line = line->next) {
    if (GTK_IS_LABEL(line->data)) gtk_label_set_selectable(GTK_LABEL(line->data), TRUE);
  }
  g_list_free(lines);
  GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  if (ok) gtk_widget_grab_focus(ok);
}

struct PendingConfirm {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

void on_confirm_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingConfirm*>(data);
  reply_with(pending->reply, pending->context,
             Answer::ok(response == GTK_RESPONSE_OK ? "true" : "false"));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// A question closed without an answer (its window went away) counts as declined.
void on_confirm_destroyed(GtkWidget*, gpointer data) {
  auto* pending = static_cast<PendingConfirm*>(data);
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  delete pending;
}

// The updater's network work runs on a worker thread, so the window keeps repainting while
// it checks or downloads; the answer is handed back on the main thread.
struct PendingShellCall {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  Answer answer;
};

gboolean deliver_shell_answer(gpointer data) {
  auto* pending = static_cast<PendingShellCall*>(data);
  reply_with(pending->reply, pending->context, pending->answer);
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  delete pending;
  return G_SOURCE_REMOVE;
}

// An event for the page during a call: dispatched on the main thread as a DOM event
// "quillstack-shell-event" whose detail names the call's channel. Events and the call's answer
// go through the same queue, so the page has every event before the answer.
struct PendingShellEvent {
  Shell* shell;
  std::string channel;
  std::string payload;  // JSON text
};

gboolean deliver_shell_event(gpointer data) {
  std::unique_ptr<PendingShellEvent> pending(static_cast<PendingShellEvent*>(data));
  if (!pending->shell->view) return G_SOURCE_REMOVE;
  static constexpr std::string_view kDispatch =
      "window.dispatchEvent(new CustomEvent('quillstack-shell-event', "
      "{ detail: { channel, payload: JSON.parse(payload) } }));";
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "channel", "s", pending->channel.c_str());
  g_variant_dict_insert(&arguments, "payload", "s", pending->payload.c_str());
  webkit_web_view_call_async_javascript_function(
      pending->shell->view, kDispatch.data(), static_cast<gssize>(kDispatch.size()),
      g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
  return G_SOURCE_REMOVE;
}

void run_off_main_thread(Shell& shell, const std::string& name, const std::string& args, bool local,
                         const std::string& channel, WebKitScriptMessageReply* reply,
                         JSCContext* context) {
  auto* pending = new PendingShellCall{webkit_script_message_reply_ref(reply),
                                       JSC_CONTEXT(g_object_ref(context)), Answer::ok("null")};
  std::thread([&shell, pending, name, args, local, channel] {
    // One updater call at a time: a check and an install never overlap.
    static std::mutex updater_mutex;
    std::lock_guard lock(updater_mutex);
    ShellCall call{name, args, shell.config->window.label, local, {}};
    if (!channel.empty()) {
      call.emit = [&shell, channel](const std::string& payload) {
        g_idle_add(deliver_shell_event, new PendingShellEvent{&shell, channel, payload});
      };
    }
    pending->answer = call_shell_operation(*shell.config, *shell.session, shell.services, call);
    g_idle_add(deliver_shell_answer, pending);
  }).detach();
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  JSCContext* context = jsc_value_get_context(message);
  // Only the application's own page reaches the core or the shell.
  const bool local = shell->view && is_own_page_uri(*shell, webkit_web_view_get_uri(shell->view));
  std::string kind, name, args, channel;
  if (jsc_value_is_string(message)) {
    // The page's calls come as one string, which WebKit carries faster than an object: a
    // first line with the JSON array [kind, name, channel or null], then the arguments' JSON.
    GText text(jsc_value_to_string(message));
    const std::string_view whole = text ? std::string_view(text.get()) : std::string_view();
    size_t end = whole.find('\n');
    try {
      const Json head = Json::parse(whole.substr(0, end));
      kind = head.at(0).get<std::string>();
      name = head.at(1).get<std::string>();
      if (head.at(2).is_string()) channel = head.at(2).get<std::string>();
    } catch (const Json::exception&) {
      end = std::string_view::npos;
    }
    if (end == std::string_view::npos) {
      reply_with(reply, context, Answer::failed("malformed bridge message"));
      return TRUE;
    }
    args = whole.substr(end + 1);
  } else if (jsc_value_is_object(message)) {
    kind = string_property(message, "kind");
    name = string_property(message, "name");
    args = string_property(message, "args");
    channel = string_property(message, "channel");
  } else {
    reply_with(reply, context, Answer::failed("malformed bridge message"));
    return TRUE;
  }

  if (kind == "invoke") {
    if (!local) {
      reply_with(reply, context,
                 Answer::failed("Commands are only served to the application's page"));
      return TRUE;
    }
    reply_with(reply, context, route_command(shell->commands, Invocation{name, args, false}));
    return TRUE;
  }
  if (kind != "shell") {
    reply_with(reply, context, Answer::failed("malformed bridge message"));
    return TRUE;
  }
  if (!shell_operation_granted(*shell->config, name, shell->config->window.label, local)) {
    reply_with(reply, context, Answer::failed(shell_refusal_text(name)));
    return TRUE;
  }
  if (shell->options->automation && (name == "dialog.message" || name == "dialog.confirm")) {
    reply_with(reply, context, automation_dialog_answer(name, message_text(args)));
    return TRUE;
  }
  if (name == "dialog.message") {
    GtkWidget* dialog =
        message_dialog(*shell, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, message_text(args));
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
    reply_with(reply, context, Answer::ok("null"));  // the page does not wait for it
    return TRUE;
  }
  if (name == "dialog.confirm") {
    GtkWidget* dialog =
        message_dialog(*shell, GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, message_text(args));
    auto* pending = new PendingConfirm{webkit_script_message_reply_ref(reply),
                                       JSC_CONTEXT(g_object_ref(context))};
    g_signal_connect(dialog, "response", G_CALLBACK(on_confirm_response), pending);
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_confirm_destroyed), pending);
    // The page asks before a deletion or a replacement: the dialog opens on Cancel, and Enter
    // answers Cancel until the user moves to OK.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    gtk_widget_show(dialog);
    gtk_widget_grab_focus(
        gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL));
    return TRUE;
  }
  if (name.rfind("updater.", 0) == 0) {
    run_off_main_thread(*shell, name, args, local, channel, reply, context);
    return TRUE;
  }
  const Answer answer =
      call_shell_operation(*shell->config, *shell->session, shell->services,
                           ShellCall{name, args, shell->config->window.label, local, {}});
  reply_with(reply, context, answer);
  return TRUE;
}

// ---- Native save dialog ----

// The folder a save dialog starts in: the user's Documents folder when it exists, else home.
std::string save_dialog_start_folder() {
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (documents && g_file_test(documents, G_FILE_TEST_IS_DIR)) return documents;
  return g_get_home_dir();
}

SaveDialogChoice native_save_dialog(Shell& shell, const SaveDialogRequest& request) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, shell.window ? GTK_WINDOW(shell.window) : nullptr,
                                  GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  const std::string start = save_dialog_start_folder();
  gtk_file_chooser_set_current_folder(chooser, start.c_str());
  if (!request.default_name.empty()) {
    // Proposed as it fits the folder the dialog opens in.
    const std::string name = fit_file_name(request.default_name, file_name_limit(start));
    gtk_file_chooser_set_current_name(chooser, name.c_str());
  }
  if (!request.extensions.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    for (const auto& ext : request.extensions) {
      gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
  SaveDialogChoice choice;
  shell.open_dialogs.push_back(GTK_NATIVE_DIALOG(dialog));
  const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog));
  std::erase(shell.open_dialogs, GTK_NATIVE_DIALOG(dialog));
  if (response == GTK_RESPONSE_ACCEPT) {
    GFile* file = gtk_file_chooser_get_file(chooser);
    if (file) {
      GText path(g_file_get_path(file));
      if (path) {
        choice = {SaveDialogChoice::Kind::Path, path.get()};
      } else {
        GText uri(g_file_get_uri(file));
        choice = {SaveDialogChoice::Kind::Url, uri ? uri.get() : ""};
      }
      g_object_unref(file);
    }
  }
  g_object_unref(dialog);
  return choice;
}

// ---- Navigation: the window only ever shows the embedded page ----

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
      !is_own_page_uri(*shell, webkit_uri_request_get_uri(request))) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// ---- The testing aid ----

void on_probe_done(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (error) {
    std::cout << "PROBE-ERROR " << error->message << std::endl;
    g_error_free(error);
    return;
  }
  GText json(jsc_value_to_json(value, 0));
  std::cout << "PROBE " << (json ? json.get() : "null") << std::endl;
  g_object_unref(value);
}

// A web process that ends leaves the window blank and drops the page's pending calls (a probe
// then answers "Unsupported result type"): said on the error stream, with why.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // the program's own doing
  std::cerr << "The window's web process ended: "
            << (reason == WEBKIT_WEB_PROCESS_CRASHED ? "it crashed"
                                                     : "it exceeded its memory limit")
            << std::endl;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (event != WEBKIT_LOAD_FINISHED || shell->probed || shell->options->probe_script.empty())
    return;
  shell->probed = true;
  std::ifstream in(shell->options->probe_script);
  std::stringstream body;
  body << in.rdbuf();
  const std::string script = body.str();
  webkit_web_view_call_async_javascript_function(view, script.c_str(),
                                                 static_cast<gssize>(script.size()), nullptr,
                                                 nullptr, nullptr, nullptr, on_probe_done, nullptr);
}

// ---- The window ----

void set_window_icon(GtkWindow* window, const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                              nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, icon);
  }
  g_object_unref(loader);
}

// The memory the web processes may hold before they release what they can: above a third of
// the limit they drop caches, above half of it they also collect garbage and return freed
// pages at once, so that what a large screen drew is let go soon after it closes. The idle
// window's web process (about 230 MiB with the GPU compositor) stays below both.
constexpr guint kWebMemoryLimitMiB = 1000;
constexpr gdouble kWebMemoryCheckSeconds = 5;

WebKitMemoryPressureSettings* web_memory_pressure_settings() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, kWebMemoryLimitMiB);
  webkit_memory_pressure_settings_set_poll_interval(settings, kWebMemoryCheckSeconds);
  return settings;
}

WebKitWebContext* make_web_context(const WindowOptions& options) {
  // The network process's settings are global and taken when the first data manager is made.
  WebKitMemoryPressureSettings* pressure = web_memory_pressure_settings();
  webkit_website_data_manager_set_memory_pressure_settings(pressure);
  WebKitWebsiteDataManager* manager = nullptr;
  if (options.web_data_dir.empty()) {
    manager = webkit_website_data_manager_new_ephemeral();
  } else {
    const std::string data = (options.web_data_dir / "data").string();
    const std::string cache = (options.web_data_dir / "cache").string();
    manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                              "base-cache-directory", cache.c_str(), nullptr);
  }
  auto* context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                      "memory-pressure-settings", pressure, nullptr));
  g_object_unref(manager);
  webkit_memory_pressure_settings_free(pressure);
  // Every file comes from the program itself: a memory cache of pages and resources would only
  // hold copies.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

gboolean close_on_signal(gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  cancel_open_dialogs(*shell);
  if (shell->window) gtk_window_close(GTK_WINDOW(shell->window));
  if (shell->fatal_dialog) gtk_dialog_response(GTK_DIALOG(shell->fatal_dialog), GTK_RESPONSE_OK);
  return G_SOURCE_CONTINUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  shell->window = nullptr;
  shell->view = nullptr;
  cancel_open_dialogs(*shell);
  gtk_main_quit();
}

void create_window(Shell& shell, WebKitWebContext* context) {
  const AppConfig& config = *shell.config;
  webkit_web_context_register_uri_scheme(context, config.scheme.c_str(), serve_embedded_file,
                                         &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, config.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config.scheme.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const auto& source : config.shell_scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  g_signal_connect(content,
                   (std::string("script-message-with-reply-received::") + kHandlerName).c_str(),
                   G_CALLBACK(on_script_message), &shell);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                         nullptr);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // A page of forms and lists: without the media, WebGL and storage features it never uses.
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_media(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, FALSE);
  webkit_settings_set_enable_mediasource(settings, FALSE);
  webkit_settings_set_enable_html5_database(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);

  shell.view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, "settings",
      settings, "is-controlled-by-automation", shell.options->automation, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(shell.view, "load-changed", G_CALLBACK(on_load_changed), &shell);
  g_signal_connect(shell.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   nullptr);

  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  shell.window = GTK_WIDGET(window);
  gtk_window_set_title(window, config.window.title.c_str());
  gtk_window_set_default_size(window, static_cast<gint>(config.window.width),
                              static_cast<gint>(config.window.height));
  GdkGeometry hints{};
  hints.min_width = static_cast<gint>(config.window.min_width);
  hints.min_height = static_cast<gint>(config.window.min_height);
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, config.window.resizable);
  set_window_icon(window, config.window.icon_png);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(shell.view));
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &shell);
  if (config.window.maximized) gtk_window_maximize(window);
  if (config.window.fullscreen) gtk_window_fullscreen(window);
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_window_present(window);

  const std::string page = shell.page_origin + "/" + config.window.page;
  webkit_web_view_load_uri(shell.view, page.c_str());
}

struct ReadyStep {
  Shell* shell;
  WebKitWebContext* context;
  int* status;
};

// The loop's ready event: the window first (its page starts loading), then the setup hook. The
// page's requests are served only after this returns, so the first command finds the database.
gboolean on_ready(gpointer data) {
  auto* step = static_cast<ReadyStep*>(data);
  Shell& shell = *step->shell;
  create_window(shell, step->context);
  try {
    shell.db = shell.options->setup();
  } catch (const std::exception& e) {
    shell.fatal_text = setup_failure_text(e.what());
    std::cerr << shell.fatal_text << std::endl;
    *step->status = 1;
    if (shell.window) gtk_widget_destroy(shell.window);
    return G_SOURCE_REMOVE;
  }
  shell.commands.db = shell.db.get();
  return G_SOURCE_REMOVE;
}

// Whether the machine has a GPU that GL can drive: a DRM render node, or NVIDIA's own device.
bool gpu_device_present() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return std::filesystem::exists("/dev/nvidiactl", ec);
}

// Without a GPU, GL is Mesa's software rasteriser (llvmpipe), and WebKit's default of two GPU
// tile painting threads runs two of its contexts at once: the web process then crashes inside
// it on a large drawing (the Cap Table's chart of a thousand holdings), and each context holds
// some 45 MiB. Painting the tiles on the CPU is what software GL amounts to anyway, without
// either. A choice the user made in the environment stays.
void paint_tiles_on_cpu_without_gpu() {
  if (g_getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING") || g_getenv("WEBKIT_SKIA_GPU_PAINTING_THREADS"))
    return;
  if (!g_getenv("LIBGL_ALWAYS_SOFTWARE") && gpu_device_present()) return;
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

}  // namespace

bool window_display_available() {
  // Before the toolkit starts threads of its own: the web processes inherit this environment.
  paint_tiles_on_cpu_without_gpu();
  return gtk_init_check(nullptr, nullptr);
}

int run_window(const AppConfig& config, const WindowOptions& options) {
  // The program's file by name, taken before an update can replace it: /proc/self/exe would
  // still start the replaced (old) program.
  std::error_code ec;
  std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec || self.empty()) self = "/proc/self/exe";
  Shell shell;
  shell.config = &config;
  shell.options = &options;
  shell.page_origin = config.scheme + "://" + kHost;
  shell.session = std::make_unique<ShellSession>(
      options.automation ? save_folder_dialog(options.save_dir)
                         : SaveDialog([&shell](const SaveDialogRequest& request) {
                             return native_save_dialog(shell, request);
                           }));
  shell.commands.save_dialog = shell.session->command_dialog();
  shell.services.relaunch = [&shell] {
    shell.relaunch = true;
    if (shell.window) gtk_window_close(GTK_WINDOW(shell.window));
  };

  WebKitWebContext* context = make_web_context(options);
  if (options.automation) allow_automation(context, config, [&shell] { return shell.view; });
  int status = 0;
  ReadyStep step{&shell, context, &status};
  g_idle_add_full(G_PRIORITY_HIGH, on_ready, &step, nullptr);
  const guint term = g_unix_signal_add(SIGTERM, close_on_signal, &shell);
  const guint interrupt = g_unix_signal_add(SIGINT, close_on_signal, &shell);
  gtk_main();
  // Started from the application menu there is no terminal to read standard error in: the
  // failed start is told in a native message dialog too, once the window is gone. A driven
  // window answers its dialogs itself, and none would answer this one.
  if (!shell.fatal_text.empty() && !options.automation) {
    // What happened and to which folder first; the technical line below it.
    shell.fatal_dialog = message_dialog(shell, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK,
                                        start_failure_heading(options.data_dir));
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(shell.fatal_dialog), "%s",
                                             shell.fatal_text.c_str());
    let_text_be_copied(GTK_MESSAGE_DIALOG(shell.fatal_dialog));
    gtk_dialog_run(GTK_DIALOG(shell.fatal_dialog));
    gtk_widget_destroy(shell.fatal_dialog);
    shell.fatal_dialog = nullptr;
  }
  g_source_remove(term);
  g_source_remove(interrupt);
  if (shell.window) gtk_widget_destroy(shell.window);
  // Releasing the context ends the web processes in order, which writes out local storage.
  g_object_unref(context);
  shell.db.reset();

  if (shell.relaunch && status == 0) {
    std::vector<char*> argv;
    for (const auto& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(self.c_str(), argv.data());
    std::cerr << "Failed to relaunch: " << std::strerror(errno) << std::endl;
    return 1;
  }
  return status;
}

}  // namespace quillstack
