/*
 * Finds, checks and installs a newer signed release of the running program. A check downloads the
 * JSON description from the configured endpoints in turn, parses it strictly, compares versions
 * and tests the signature's own claims before it offers anything. An install repeats that
 * signature test, downloads the body into memory, verifies it against the signature and only then
 * replaces the executable. Both go through one blocking HTTPS GET, whose libcurl callbacks share a
 * Transfer that enforces the size limit and produces progress events. Failures in these steps
 * surface as UpdateError, which lets the check move on to the next endpoint.
 */
#include "platform/updater.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>

#include "json/value.h"
#include "platform/file_write.h"

namespace quillstack {
namespace fs = std::filesystem;

namespace {

// ---- Versions ----

bool all_of_chars(std::string_view text, bool (*accept)(char)) {
  // std::all_of is true for an empty range, so without the first test an empty identifier, as in
  // "1.0.0-" or "1..2", would be accepted.
  return !text.empty() && std::all_of(text.begin(), text.end(), accept);
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// A numeric identifier: digits without a leading zero, small enough for 64 bits.
std::optional<uint64_t> numeric(std::string_view text) {
  // The limit of 19 digits keeps the loop below from overflowing: 9999999999999999999 still fits
  // in 64 bits, while some 20-digit numbers do not. Those that would fit are refused as well.
  if (!all_of_chars(text, is_digit) || (text.size() > 1 && text[0] == '0') || text.size() > 19) {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (char c : text) value = value * 10 + static_cast<uint64_t>(c - '0');
  return value;
}

// Keeps empty parts, so n dots give n + 1 parts: "1..2" becomes "1", "" and "2", and an empty text
// gives one empty part. Callers rely on this to reject stray dots. The views point into `text`.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// ---- The release description ----

std::string json_text(std::string_view text) { return dump_compact(Json(std::string(text))); }

// Being [[noreturn]] lets callers use a value right after the check that calls this, such as a
// pointer they have just tested for null.
[[noreturn]] void invalid(const std::string& what) {
  throw UpdateError("The update description is not valid: " + what);
}

// An object's members by key; a key given twice makes the description ambiguous.
std::vector<std::pair<std::string_view, const JsonValue*>> members_of(const JsonValue& object,
                                                                      const std::string& name) {
  if (!object.is_object()) invalid(name + " must be an object");
  std::set<std::string_view> seen;
  std::vector<std::pair<std::string_view, const JsonValue*>> members;
  for (const auto& [key, value] : object.members) {
    if (!seen.insert(key).second) invalid(name + " has the key " + json_text(key) + " twice");
    // The key view and the pointer both refer into `object`, which must outlive the returned list.
    members.emplace_back(key, &value);
  }
  return members;
}

const JsonValue* member(const std::vector<std::pair<std::string_view, const JsonValue*>>& members,
                        std::string_view key) {
  // A linear search is enough for these short lists, and members_of has already ruled out
  // duplicates, so the first match is the only one.
  for (const auto& [k, v] : members) {
    if (k == key) return v;
  }
  return nullptr;
}

// A text member; nullopt when it is absent or null and `optional`.
std::optional<std::string> text_member(
    const std::vector<std::pair<std::string_view, const JsonValue*>>& members, std::string_view key,
    bool optional) {
  const JsonValue* value = member(members, key);
  // A JSON null counts as absent, but a number or object under an optional key is still an error.
  if (!value || value->is_null()) {
    if (optional) return std::nullopt;
    invalid("`" + std::string(key) + "` is missing");
  }
  if (value->kind != JsonValue::Kind::String) {
    invalid("`" + std::string(key) + "` must be a text");
  }
  return value->text;
}

// ---- HTTPS ----

void init_curl_once() {
  static std::once_flag once;
  // When the callable throws, std::call_once leaves the flag unset, so a later request tries the
  // initialisation again instead of going on without it.
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw UpdateError("The network library could not be started");
    }
  });
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Pieces of a download are joined into events of at least this size or age, so that a large
// download does not send thousands of events and a slow one still shows it moving.
constexpr uint64_t kEventBytes = 256 * 1024;
constexpr auto kEventInterval = std::chrono::milliseconds(100);

// State of one request. https_get owns it on its stack and hands its address to both callbacks,
// which curl_easy_perform runs on the calling thread, so no locking is needed.
struct Transfer {
  CURL* curl = nullptr;
  std::string body;
  size_t limit = 0;
  bool too_large = false;
  // Progress events, only for a download that asks for them.
  bool with_events = false;
  const UpdateEventSink* sink = nullptr;
  std::vector<UpdateEvent> events;
  bool started = false;
  uint64_t pending = 0;
  std::chrono::steady_clock::time_point last_event;

  void emit(UpdateEvent event) {
    // The listener is the page; its going away must not stop the download.
    try {
      if (sink && *sink) (*sink)(event);
    } catch (const std::exception&) {
    }
    // Recorded even when the listener threw, so the list returned to the caller stays complete.
    // The time noted next restarts the interval that flush measures.
    events.push_back(event);
    last_event = std::chrono::steady_clock::now();
  }
  void start() {
    // libcurl reports -1 when the server announced no length; the event then carries nullopt,
    // which a listener can tell apart from an announced length of 0.
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    started = true;
    emit({UpdateEvent::Kind::Started,
          length >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(length)) : std::nullopt});
  }
  void flush(bool due_only) {
    // on_transfer_info calls this repeatedly even when nothing has arrived; returning here avoids
    // Progress events of length 0.
    if (pending == 0) return;
    // With `due_only`, 100 KiB pending 40 ms after the last event keeps waiting; it goes out once
    // 256 KiB have gathered or 100 ms have passed. Without it, whatever remains is sent at once.
    if (due_only && pending < kEventBytes &&
        std::chrono::steady_clock::now() - last_event < kEventInterval) {
      return;
    }
    emit({UpdateEvent::Kind::Progress, pending});
    pending = 0;
  }
  // Only the body of the answer itself counts, not that of a redirect or an error.
  bool answer_is_ok() const {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status == 200;
  }
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Compared by subtraction so that no sum can wrap; the body never grows past `limit`, so the
  // difference cannot go below zero. With a limit of 1048576 and 1048000 bytes held, a piece of
  // 576 is taken and one of 577 is refused.
  if (n > transfer->limit - transfer->body.size()) {
    // The flag tells https_get that the write error libcurl will report came from the limit and
    // not from the network.
    transfer->too_large = true;
    return 0;  // ends the transfer with a write error
  }
  transfer->body.append(data, n);
  // The body of an error answer is collected under the same limit but raises no events, so a
  // listener does not hear Started for a download that ends in an HTTP error.
  if (transfer->with_events && transfer->answer_is_ok()) {
    if (!transfer->started) transfer->start();
    transfer->pending += n;
    transfer->flush(true);
  }
  return n;
}

// Called by the network library while it waits too: a slow server's last piece is not held back.
int on_transfer_info(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->with_events && transfer->started) transfer->flush(true);
  // Any other value would make libcurl abort the transfer.
  return 0;
}

bool is_https(std::string_view url) { return url.substr(0, 8) == "https://" && url.size() > 8; }

std::string size_text(size_t bytes) {
  // Only whole mebibytes are shortened: 268435456 gives "256 MiB", 1500000 gives "1500000 bytes".
  // The lower bound keeps 0, which also divides evenly, as "0 bytes".
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) {
    return std::to_string(bytes >> 20) + " MiB";
  }
  return std::to_string(bytes) + " bytes";
}

struct Fetched {
  std::string body;
  std::vector<UpdateEvent> events;  // when asked for
};

// GET over HTTPS only (redirects included), with the peer's certificate and host name verified.
Fetched https_get(const UpdaterSettings& settings, const std::string& url, std::string_view what,
                  size_t limit, long timeout_seconds, const UpdateEventSink* on_event = nullptr) {
  if (!is_https(url)) {
    throw UpdateError("The address of " + std::string(what) + " must be an HTTPS address: " + url);
  }
  init_curl_once();
  // The owning pointer releases the handle on every way out, including the throws below.
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw UpdateError("The network library could not be started");
  CURL* c = curl.get();
  Transfer transfer;
  transfer.curl = c;
  transfer.limit = limit;
  // A non-null `on_event` asks for events even if the function it points to is empty; emit then
  // only records them.
  transfer.with_events = on_event != nullptr;
  transfer.sink = on_event;
  char error_text[CURL_ERROR_SIZE] = {};
  const std::string agent = "QuillStack/" + settings.current_version;

  // Results are gathered so that a single refused option, such as one that restricts protocols or
  // checks certificates, stops the request before it is sent. Among the options, NOPROGRESS must
  // be 0 or on_transfer_info is not called, and NOSIGNAL keeps libcurl from using signals, which
  // would disturb a program with several threads.
  bool set_ok = true;
  auto set = [&set_ok](CURLcode code) { set_ok = set_ok && code == CURLE_OK; };
  set(curl_easy_setopt(c, CURLOPT_URL, url.c_str()));
  set(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L));
  set(curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)));
  // Setting the file alone would leave libcurl's default certificate directory in use beside it;
  // clearing CAPATH makes the file's anchors the ones that count.
  if (!settings.ca_file.empty()) {
    set(curl_easy_setopt(c, CURLOPT_CAINFO, settings.ca_file.c_str()));
    set(curl_easy_setopt(c, CURLOPT_CAPATH, nullptr));
  }
  set(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, settings.connect_timeout_seconds));
  set(curl_easy_setopt(c, CURLOPT_TIMEOUT, timeout_seconds));
  set(curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1024L));
  set(curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, settings.stall_seconds));
  set(curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit)));
  set(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str()));
  set(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text));
  set(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body));
  set(curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer));
  set(curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_transfer_info));
  set(curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer));
  set(curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L));
  if (!set_ok) throw UpdateError("The network library could not be set up");

  const CURLcode code = curl_easy_perform(c);
  // The limit can be hit in two ways: libcurl refuses an announced length that is too large, or
  // on_body stops a body that outgrows it. This must come before the general error check, which
  // would report the second as a plain write error.
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) {
    // Capitalises `what` for the start of a sentence, so "the update" gives "The update is larger
    // than the 256 MiB allowed". `what` must not be empty.
    throw UpdateError(std::string(1, static_cast<char>(std::toupper(what[0]))) +
                      std::string(what.substr(1)) + " is larger than the " + size_text(limit) +
                      " allowed");
  }
  if (code != CURLE_OK) {
    // libcurl does not fill the buffer for every error; it starts zeroed, so an empty first
    // character means the generic text is needed.
    const std::string detail = error_text[0] ? error_text : curl_easy_strerror(code);
    throw UpdateError("Could not download " + std::string(what) + " from " + url + ": " + detail);
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // libcurl counts an answer such as 404 as a successful transfer, so the status is tested
  // separately. Redirects have been followed by now, and other success codes such as 204 are
  // refused too.
  if (status != 200) {
    throw UpdateError("The update server answered the request for " + std::string(what) +
                      " with HTTP status " + std::to_string(status));
  }
  if (transfer.with_events) {
    if (!transfer.started) transfer.start();  // an empty body
    // Sends the remainder however small or recent it is, so the Progress lengths add up to the
    // size of the body before Finished is emitted.
    transfer.flush(false);
    transfer.emit({UpdateEvent::Kind::Finished, std::nullopt});
  }
  return Fetched{std::move(transfer.body), std::move(transfer.events)};
}

// A function-local static is initialised on first use, even with several threads calling. The one
// mutex serves the whole process; it does not hold back another process.
std::mutex& install_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

// Cuts the text from the right: build metadata first, because it may itself contain '-', then the
// pre-release, then the three numbers. "1.2.3-rc.1+build.5" has "build.5" checked and dropped,
// stores "rc" and "1", and leaves "1.2.3".
std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  if (const size_t plus = text.find('+'); plus != std::string_view::npos) {
    for (const auto part : split_dots(text.substr(plus + 1))) {
      if (!all_of_chars(part, is_identifier_char)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  SemanticVersion version;
  if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
    for (const auto part : split_dots(text.substr(dash + 1))) {
      if (!all_of_chars(part, is_identifier_char)) return std::nullopt;
      // An all-digit identifier must also pass numeric(), so "rc.01" is refused while "rc.0a" is
      // fine. compare_versions relies on the absence of leading zeros. Build metadata has no such
      // rule, as it is never compared.
      if (all_of_chars(part, is_digit) && !numeric(part)) return std::nullopt;
      version.pre_release.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto core = split_dots(text);
  if (core.size() != 3) return std::nullopt;
  const auto major = numeric(core[0]), minor = numeric(core[1]), patch = numeric(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A release ranks above any of its pre-releases.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // Two releases with equal numbers are equal; otherwise the one without a pre-release wins, so
    // 1.0.0 ranks above 1.0.0-rc.1.
    return a.pre_release.empty() == b.pre_release.empty() ? 0 : (a.pre_release.empty() ? 1 : -1);
  }
  const size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string& x = a.pre_release[i];
    const std::string& y = b.pre_release[i];
    const bool x_num = all_of_chars(x, is_digit), y_num = all_of_chars(y, is_digit);
    if (x_num && y_num) {
      // No leading zeros, so the longer number is the larger one.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      // At equal length, text order of digits is numeric order. Together with the length test this
      // puts "9" before "10", where text order alone would not.
      if (x != y) return x < y ? -1 : 1;
    } else if (x_num != y_num) {
      // Numeric identifiers rank below those with letters or hyphens: 1.0.0-1 comes before
      // 1.0.0-alpha.
      return x_num ? -1 : 1;
    } else if (x != y) {
      // Plain byte order, in which upper case sorts before lower case: "RC" ranks below "alpha".
      return x < y ? -1 : 1;
    }
  }
  if (a.pre_release.size() == b.pre_release.size()) return 0;
  // When all shared identifiers match, the longer list ranks higher: 1.0.0-alpha comes before
  // 1.0.0-alpha.1.
  return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

// Chosen when the program is compiled, so it names the system the executable was built for. The
// result must match the key used in the description and the platform named in the signature.
std::string_view update_platform() {
#if defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__linux__) && defined(__i386__)
  return "linux-i686";
#elif defined(__linux__) && defined(__arm__)
  return "linux-armv7";
#else
  return "unknown";
#endif
}

ReleaseDescription parse_release_description(std::string_view json, std::string_view platform) {
  JsonValue root;
  try {
    root = parse_json(json);
  } catch (const JsonParseError& e) {
    invalid(std::string("not JSON (") + e.what() + ")");
  }
  const auto top = members_of(root, "the description");
  ReleaseDescription release;
  // The dereference cannot meet an empty optional: with `optional` false, text_member either
  // returns a text or throws.
  release.version = *text_member(top, "version", false);
  if (!parse_semantic_version(release.version)) {
    invalid("the version " + json_text(release.version) + " is not a semantic version");
  }
  release.notes = text_member(top, "notes", true).value_or("");
  release.pub_date = text_member(top, "pub_date", true).value_or("");

  const JsonValue* platforms = member(top, "platforms");
  if (!platforms || platforms->is_null()) invalid("`platforms` is missing");
  const auto entries = members_of(*platforms, "`platforms`");
  // Only the entry for `platform` is examined; a malformed entry for another system does not spoil
  // the description. An entry that is present but null passes the test below and is then refused
  // by members_of as not an object.
  const JsonValue* entry = member(entries, platform);
  if (!entry) {
    throw UpdateError("The update offers no download for this system (" + std::string(platform) +
                      ")");
  }
  const auto fields = members_of(*entry, "the entry for " + std::string(platform));
  release.url = *text_member(fields, "url", false);
  if (!is_https(release.url)) invalid("the download address must be an HTTPS address");
  // Read as optional so that an absent, null or empty signature gets the same plain message
  // instead of the one about a missing member.
  release.signature = text_member(fields, "signature", true).value_or("");
  if (release.signature.empty()) throw UpdateError("The update is not signed");
  return release;
}

std::optional<ReleaseDescription> check_for_update(const UpdaterSettings& settings) {
  const auto current = parse_semantic_version(settings.current_version);
  if (!current) throw UpdateError("The running version is not a semantic version");
  if (settings.endpoints.empty()) throw UpdateError("No update endpoint is configured");
  // Each endpoint in turn; the last one's failure is reported when none gives an answer.
  std::optional<UpdateError> failure;
  for (const auto& endpoint : settings.endpoints) {
    try {
      const Fetched fetched =
          https_get(settings, endpoint, "the update description", settings.max_description_bytes,
                    settings.description_timeout_seconds);
      ReleaseDescription release = parse_release_description(fetched.body, settings.platform);
      // An equal or older version is a full answer: the check ends here and later endpoints are
      // not asked. The dereference relies on parse_release_description having accepted the version
      // already.
      if (compare_versions(*parse_semantic_version(release.version), *current) <= 0) {
        return std::nullopt;
      }
      // What the install checks before its download is checked here too, so that an update
      // it would refuse is never offered.
      verify_signed_release(release.signature, parse_update_public_key(settings.public_key),
                            SignedRelease{release.version, settings.platform});
      return release;
    } catch (const UpdateError& e) {
      // Covers a failed download, a bad description and a refused signature alike; each sends the
      // loop to the next endpoint and replaces the earlier failure.
      failure = e;
    }
  }
  // Always set here: the list is not empty, and each pass that did not return has stored its
  // failure.
  throw *failure;
}

std::vector<UpdateEvent> download_and_install(const UpdaterSettings& settings,
                                              const ReleaseDescription& release,
                                              const UpdateEventSink& on_event) {
  // A second caller is refused at once instead of waiting to install the same update again. The
  // lock is held until the function returns, so it covers the download, the verification and the
  // replacement.
  std::unique_lock lock(install_mutex(), std::try_to_lock);
  if (!lock.owns_lock()) throw UpdateError("An update is already being installed");
  const UpdatePublicKey key = parse_update_public_key(settings.public_key);
  // The signature must name the version and entry on offer: an older signed build offered as
  // a newer one is refused before a byte of it is downloaded.
  const SignedRelease offered{release.version, settings.platform};
  verify_signed_release(release.signature, key, offered);
  const Fetched fetched =
      https_get(settings, release.url, "the update", settings.max_download_bytes,
                settings.download_timeout_seconds, &on_event);
  // Must stay between the download and the install: the earlier check saw only the signature's
  // text, and this is the first to tie it to the bytes received.
  verify_update_signature(fetched.body, release.signature, key, offered);
  install_executable(settings.executable, fetched.body);
  return fetched.events;
}

InstallationKind installation_kind(const fs::path& executable, std::string_view package,
                                   const fs::path& dpkg_info) {
  // dpkg keeps one list per package with a path on each line. If the list cannot be opened, the
  // loop reads nothing and the answer is SelfUpdating.
  std::ifstream list(dpkg_info / (std::string(package) + ".list"));
  std::string line;
  while (std::getline(list, line)) {
    // The paths are compared as written, without resolving symbolic links, so `executable` must be
    // spelled as dpkg lists it.
    if (!line.empty() && fs::path(line) == executable) return InstallationKind::PackageManager;
  }
  return InstallationKind::SelfUpdating;
}

std::string update_platform_key(InstallationKind kind) {
  std::string key(update_platform());
  if (kind == InstallationKind::PackageManager) key += "-deb";
  return key;
}

void install_executable(const fs::path& target, std::string_view bytes) {
  struct stat existing {};
  // stat follows symbolic links, so a link to a regular file passes. A missing target is an error,
  // since an install replaces a program and does not create one.
  if (target.empty() || ::stat(target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) {
    throw UpdateError("Could not install the update: " + target.string() +
                      " is not the program's file");
  }
  // The signature vouches for the bytes; this only catches a release that packed the wrong file.
  constexpr std::string_view kElfMagic =
      "\x7f"
      "ELF";
  // The magic is written as two adjacent literals because in "\x7fELF" the E would be read as
  // another hexadecimal digit. Data shorter than these four bytes fails the test too.
  if (!bytes.starts_with(kElfMagic)) {
    throw UpdateError("The downloaded update is not a program for this system");
  }
  try {
    // A write failure is rethrown as UpdateError so that callers of the updater have one type to
    // catch.
    write_file_replacing(target, bytes);
  } catch (const FileWriteError& e) {
    throw UpdateError(std::string("Could not install the update: ") + e.what());
  }
}

fs::path running_executable() {
  std::error_code ec;
  // Linux appends " (deleted)" to this link's target once the running file has been unlinked or
  // replaced by a rename. After an install the old process therefore sees the suffix and is told
  // to restart.
  const fs::path path = fs::read_symlink("/proc/self/exe", ec);
  constexpr std::string_view kGone = " (deleted)";
  const std::string text = path.string();
  if (ec || text.empty()) throw UpdateError("The program's own file could not be found");
  if (text.size() > kGone.size() && text.ends_with(kGone)) {
    throw UpdateError("QuillStack has already been updated; restart it to use the new version");
  }
  return path;
}

// Unlike running_executable, this strips the suffix and reports failure as an empty path:
// "/opt/app (deleted)" gives "/opt/app", where the new file now stands after an update.
fs::path running_executable_path() {
  std::error_code ec;
  std::string text = fs::read_symlink("/proc/self/exe", ec).string();
  constexpr std::string_view kGone = " (deleted)";
  if (ec) return {};
  if (text.ends_with(kGone)) text.resize(text.size() - kGone.size());
  return text;
}

}  // namespace quillstack
