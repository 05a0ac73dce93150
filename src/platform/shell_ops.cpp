/*
 * Runs the operations a page may ask of the shell, from a name and a JSON text to one answer. A
 * call passes the allow-list first, then its arguments are parsed and a handler is chosen by name;
 * handlers report bad input by throwing, and the dispatcher turns that into a failure answer.
 * Saving takes two calls that share the session: the dialog grants one path, and the write is
 * accepted for that path alone. Updating asks the configured endpoint both at the check and at the
 * install. A process-wide flag then blocks further installs until the restart.
 */
#include "platform/shell_ops.h"

#include <unistd.h>

#include <atomic>

#include "json/value.h"
#include "platform/file_names.h"
#include "platform/file_write.h"
#include "platform/updater.h"

namespace quillstack {
namespace {

// A blank body counts as no arguments. The text "null" or a list parses but is refused, since the
// handlers look their arguments up by key.
Json parse_arguments(std::string_view body) {
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return Json::object();
  Json args = Json::parse(body);
  if (!args.is_object()) throw std::runtime_error("the arguments must be a JSON object");
  return args;
}

// JSON null counts as absent. A value of another type is refused even when the argument is
// optional, so an empty result means absent, null or an empty string.
std::string text_argument(const Json& args, const char* key, bool required) {
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) {
    if (required) throw std::runtime_error(std::string("missing argument `") + key + "`");
    return {};
  }
  if (!it->is_string())
    throw std::runtime_error(std::string("argument `") + key + "` must be a string");
  return it->get<std::string>();
}

// Accepts 1 to 16 letters or digits, so dots, separators and wildcards cannot enter the dialog's
// filter: "pdf" passes, "tar.gz" and "*" do not.
bool plain_extension(const std::string& ext) {
  if (ext.empty() || ext.size() > 16) return false;
  // The unsigned type matters: std::isalnum is undefined for the negative values a plain char can
  // have.
  for (unsigned char c : ext) {
    if (!std::isalnum(c)) return false;
  }
  return true;
}

// All arguments are checked before the dialog opens, so a bad request throws without touching the
// path granted earlier.
Answer save_dialog(ShellSession& session, const Json& args) {
  SaveDialogRequest request;
  request.default_name = bare_file_name(text_argument(args, "defaultName", false));
  request.filter_name = text_argument(args, "filterName", false);
  if (const auto it = args.find("extensions"); it != args.end() && !it->is_null()) {
    if (!it->is_array()) throw std::runtime_error("argument `extensions` must be a list");
    for (const auto& ext : *it) {
      if (!ext.is_string() || !plain_extension(ext.get<std::string>())) {
        throw std::runtime_error("an extension must be letters and digits only");
      }
      request.extensions.push_back(ext.get<std::string>());
    }
  }
  const SaveDialogChoice choice = session.show_save_dialog(request);
  switch (choice.kind) {
    // A cancelled dialog is a normal outcome and answers JSON null, which the page can tell from a
    // path string.
    case SaveDialogChoice::Kind::Cancelled:
      return Answer::ok("null");
    case SaveDialogChoice::Kind::Url:
      return Answer::failed("Invalid path");
    case SaveDialogChoice::Kind::Path:
      break;
  }
  return Answer::ok(dump_compact(Json(choice.value)));
}

// Needs an earlier save dialog in the same session. The grant is not used up by a write, so the
// page may write the same path again until the next dialog replaces or clears it.
Answer write_file(ShellSession& session, const Json& args) {
  const std::string path = text_argument(args, "path", true);
  const auto bytes = decode_base64(text_argument(args, "data", true));
  if (!bytes) throw std::runtime_error("argument `data` must be Base64");
  if (!session.may_write(path)) {
    return Answer::failed("Only the file chosen in the last save dialog can be written");
  }
  write_chosen_file(path, *bytes, session.granted_new_file());
  return Answer::ok("null");
}

InstallationKind running_installation_kind(const AppConfig& config) {
  return installation_kind(running_executable_path(), config.package_name, config.package_database);
}

// The kind of installation chooses the release description's entry: the executable for a copy
// that updates itself, the Debian package for one that the package manager keeps.
UpdaterSettings updater_settings(const AppConfig& config, InstallationKind kind) {
  // The executable is left unset here because a mere check does not need it; install_update fills
  // it in before downloading.
  UpdaterSettings settings;
  settings.endpoints = config.update_endpoints;
  settings.public_key = config.update_public_key;
  settings.current_version = config.version;
  settings.platform = update_platform_key(kind);
  settings.ca_file = config.update_ca_file;
  return settings;
}

// What the page reads of an offer: `version`, and `installedBy`, which tells it whether the
// install button can install it; the rest is for display.
Json offer_json(const ReleaseDescription& release, const AppConfig& config, InstallationKind kind) {
  // Any kind other than the package manager is reported as "self".
  return Json{
      {"version", release.version},
      {"currentVersion", config.version},
      {"notes", release.notes},
      {"pubDate", release.pub_date},
      {"installedBy", kind == InstallationKind::PackageManager ? "package-manager" : "self"}};
}

// JSON null tells the page that nothing newer is offered. A check that fails throws instead and
// reaches the page as a failure text.
Answer check_update(const AppConfig& config) {
  const InstallationKind kind = running_installation_kind(config);
  const auto offer = check_for_update(updater_settings(config, kind));
  if (!offer) return Answer::ok("null");
  return Answer::ok(dump_compact(offer_json(*offer, config, kind)));
}

Json event_json(const UpdateEvent& e) {
  switch (e.kind) {
    case UpdateEvent::Kind::Started:
      // The total length may be unknown; the page then gets null for it.
      return {{"event", "Started"},
              {"data", {{"contentLength", e.length ? Json(*e.length) : Json()}}}};
    case UpdateEvent::Kind::Progress:
      // A progress event must carry a length, as it is read here without a test.
      return {{"event", "Progress"}, {"data", {{"chunkLength", *e.length}}}};
    case UpdateEvent::Kind::Finished:
      break;
  }
  return {{"event", "Finished"}};
}

// The program may replace its file only where it may write the folder (for the rename).
void check_writable(const std::filesystem::path& executable) {
  // A rename changes the folder's entries, so the permission that counts is the folder's and not
  // the file's.
  const auto folder = executable.parent_path();
  if (::access(folder.c_str(), W_OK) != 0) {
    throw UpdateError("Could not install the update: " + folder.string() +
                      " may not be written by this user; install the new version the way this "
                      "copy was installed");
  }
}

// An installed update takes effect at the relaunch; until then nothing is installed twice.
std::atomic<bool> update_installed{false};

// The page names the version it saw offered; where to download it from is asked of the
// configured endpoint again, never taken from the page.
Answer install_update(const AppConfig& config, const Json& args, const ShellCall& call) {
  const std::string wanted = text_argument(args, "version", false);
  if (update_installed) {
    return Answer::failed("An update is already installed; restart QuillStack to use it");
  }
  const InstallationKind kind = running_installation_kind(config);
  UpdaterSettings settings = updater_settings(config, kind);
  // An offer may have changed since the page saw it. An empty wanted version accepts whatever is
  // offered now; otherwise the texts must be equal.
  const auto offer = check_for_update(settings);
  if (!offer) return Answer::failed("No newer version is offered");
  if (!wanted.empty() && offer->version != wanted) {
    return Answer::failed("The update on offer is now version " + offer->version + ", not " +
                          wanted + "; check for updates again");
  }
  settings.executable = running_executable();
  // Refused only after the offer is known, because the message names its version and package
  // address.
  if (kind == InstallationKind::PackageManager) {
    return Answer::failed("QuillStack " + offer->version + " is available as a Debian package (" +
                          offer->url +
                          "); this installation is updated by the system's package manager");
  }
  // Checked before the download, so a user without the permission learns it without waiting for
  // the transfer.
  check_writable(settings.executable);
  UpdateEventSink on_event;
  // The sink holds the call by reference, which is valid while this function runs. With no
  // listener it stays empty.
  if (call.emit)
    on_event = [&call](const UpdateEvent& e) { call.emit(dump_compact(event_json(e))); };
  download_and_install(settings, *offer, on_event);
  // Set only after the installation returned; one that throws leaves the flag false, and the page
  // can try again.
  update_installed = true;
  return Answer::ok("null");
}

}  // namespace

// The lock is not held while the dialog waits for the user, so other threads can still query the
// grant and find it empty. If the dialog throws, it stays empty.
SaveDialogChoice ShellSession::show_save_dialog(const SaveDialogRequest& request) {
  {
    // A dialog that fails or is cancelled leaves nothing writable.
    std::lock_guard lock(mutex_);
    granted_.reset();
  }
  SaveDialogChoice choice;
  // Without a dialog the choice keeps its default, Cancelled, and the grant stays cleared.
  if (dialog_) choice = dialog_(request);
  std::lock_guard lock(mutex_);
  if (choice.kind == SaveDialogChoice::Kind::Path) {
    // The path and its new-file mark change under one lock. The mark has meaning only while a path
    // is granted, as clearing the grant does not reset it.
    granted_ = std::filesystem::path(choice.value);
    granted_new_file_ = choice.new_file;
  } else {
    granted_.reset();
  }
  return choice;
}

// The returned function points to this session, which must outlive it. An empty result preserves
// the fact that there is no dialog.
SaveDialog ShellSession::command_dialog() {
  if (!dialog_) return {};
  return [this](const SaveDialogRequest& request) { return show_save_dialog(request); };
}

bool ShellSession::may_write(const std::filesystem::path& path) const {
  std::lock_guard lock(mutex_);
  // Paths are compared by their elements, without asking the file system: "/a//b" equals "/a/b",
  // but "/a/./b" or a link to the same file does not.
  return granted_ && !path.empty() && *granted_ == path;
}

bool ShellSession::granted_new_file() const {
  std::lock_guard lock(mutex_);
  return granted_new_file_;
}

std::string shell_refusal_text(std::string_view operation) {
  return "Shell operation " + std::string(operation) + " is not allowed";
}

Answer call_shell_operation(const AppConfig& config, ShellSession& session,
                            const ShellServices& services, const ShellCall& call) {
  // Comes before the body is parsed, so a caller without the grant gets the refusal even when its
  // JSON is malformed.
  if (!shell_operation_granted(config, call.operation, call.window_label, call.local_page)) {
    return Answer::failed(shell_refusal_text(call.operation));
  }
  try {
    const Json args = parse_arguments(call.body);
    const std::string_view op = call.operation;
    if (op == "app.version") return Answer::ok(dump_compact(Json(config.version)));
    if (op == "dialog.save") return save_dialog(session, args);
    if (op == "fs.write_file") return write_file(session, args);
    if (op == "process.relaunch") {
      if (!services.relaunch) return Answer::failed("This shell cannot relaunch the application");
      services.relaunch();
      return Answer::ok("null");
    }
    if (op == "updater.check") return check_update(config);
    if (op == "updater.download_and_install") return install_update(config, args, call);
    // Reached by a name that the allow-list grants but no branch above handles.
    return Answer::failed("Shell operation " + std::string(op) + " is not offered here");
  } catch (const std::exception& e) {
    return Answer::failed(e.what());
  }
}

// Empty text decodes to an empty string, which differs from nullopt. "TQ==" loses both padding
// signs, and its values 19 and 16 form 12 bits: the upper eight are 77, the letter M, and the last
// four are dropped.
std::optional<std::string> decode_base64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  size_t end = text.size();
  // At most two padding signs are removed, and only where the length allows them; one left
  // elsewhere fails the alphabet test below.
  if (end % 4 == 0 && end >= 1 && text[end - 1] == '=') --end;
  if (end % 4 == 3 && end >= 1 && text[end - 1] == '=') --end;
  // One character beyond full groups of four carries six bits, too few for a byte.
  if (end % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(end * 3 / 4);
  uint32_t buffer = 0;
  int bits = 0;
  for (size_t i = 0; i < end; ++i) {
    const int v = value(text[i]);
    if (v < 0) return std::nullopt;
    // Bits already written out may remain above and fall off the top of the unsigned value; the
    // mask below picks the current byte.
    buffer = (buffer << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace quillstack
