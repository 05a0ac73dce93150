#pragma once
// Self-update: ask the configured endpoint for the release description, compare its version
// with the running one, download the new executable over HTTPS, verify its signature with the
// configured public key and only then put it in place of the running executable.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/update_signature.h"

namespace quillstack {

// A semantic version: major.minor.patch, an optional pre-release and optional build metadata.
struct SemanticVersion {
  uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
};

std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence: negative, zero or positive. Build metadata does not count.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

// The name of this system in a release description's `platforms`, e.g. "linux-x86_64".
std::string_view update_platform();

// What the release description offers this platform.
struct ReleaseDescription {
  std::string version;
  std::string notes;     // empty when absent
  std::string pub_date;  // empty when absent
  std::string url;       // HTTPS address of the new executable
  std::string signature;
};

// Reads the description strictly: a JSON object with `version` (a semantic version), optional
// `notes` and `pub_date` texts and `platforms`, whose entry for `platform` has an HTTPS `url`
// and a `signature`. Throws UpdateError.
ReleaseDescription parse_release_description(std::string_view json, std::string_view platform);

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // tried in order until one answers
  std::string public_key;              // as configured (Base64 of the public-key text)
  std::string current_version;
  std::string platform{update_platform()};
  std::filesystem::path executable;  // the file that an install replaces
  // Trust anchors in place of the system's; only tests set it, for a server of their own.
  std::string ca_file;
  size_t max_description_bytes = 1 << 20;
  size_t max_download_bytes = size_t{256} << 20;
  long connect_timeout_seconds = 20;
  long description_timeout_seconds = 60;
  long download_timeout_seconds = 30 * 60;
  // A transfer slower than 1 KiB/s for this long is given up.
  long stall_seconds = 60;
};

// The newer release on offer, or nullopt when the endpoint offers none newer than the current
// version. Throws UpdateError, also for an offer whose signature download_and_install would
// refuse before its download, with the same text.
std::optional<ReleaseDescription> check_for_update(const UpdaterSettings& settings);

// One progress event of a download, in the order they happened.
struct UpdateEvent {
  enum class Kind { Started, Progress, Finished };
  Kind kind;
  std::optional<uint64_t> length;  // Started: the announced length; Progress: the chunk's
};

// Called on the downloading thread as each event happens.
using UpdateEventSink = std::function<void(const UpdateEvent&)>;

// Downloads `release`, verifies it and installs it over `settings.executable`. Nothing is
// written before the signature has verified; any failure leaves the executable as it was.
// `on_event` hears Started when the body begins, Progress as it arrives (pieces joined to at
// least 256 KiB or 100 ms) and Finished when it is complete, before the verification. Answers
// the same events. Throws UpdateError.
std::vector<UpdateEvent> download_and_install(const UpdaterSettings& settings,
                                              const ReleaseDescription& release,
                                              const UpdateEventSink& on_event = {});

// Who keeps this installation up to date: the program itself (the archive, a per-user copy),
// or the system's package manager (the Debian package), which the updater must leave alone.
enum class InstallationKind { SelfUpdating, PackageManager };

// PackageManager when dpkg lists `executable` among the files of `package`.
InstallationKind installation_kind(const std::filesystem::path& executable,
                                   std::string_view package,
                                   const std::filesystem::path& dpkg_info = "/var/lib/dpkg/info");

// The key of the release description's `platforms` for a kind of installation: the platform
// itself ("linux-x86_64", whose `url` is the new executable) or the platform with "-deb"
// ("linux-x86_64-deb", whose `url` is the Debian package).
std::string update_platform_key(InstallationKind kind);

// Replaces the executable at `target` with `bytes` through a temporary file beside it and a
// rename, keeping its permission bits. Throws UpdateError; the old file then stays as it was.
void install_executable(const std::filesystem::path& target, std::string_view bytes);

// The file of the running program. Throws UpdateError when it can no longer be found (it was
// already replaced or removed).
std::filesystem::path running_executable();

// Where the running program was started from, even when that file has since been replaced;
// empty when unknown.
std::filesystem::path running_executable_path();

}  // namespace quillstack
