/*
 * Copies constant configuration data into an AppConfig that owns its strings, and answers later
 * questions from it: which embedded file a path means, what policy text a page gets, whether a
 * shell operation is granted. At start-up the copying runs on a helper thread, which hands its
 * result back through a StartupJob that is read after the join. The lookups take the config by
 * const reference and leave it unchanged. The file table stays a view, so its storage must outlive
 * the config.
 */
#include "app/config.h"

#include <brotli/decode.h>
#include <fnmatch.h>
#include <pthread.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>

namespace quillstack {
namespace {

// The braces pick the iterator-range constructor, which makes an owned string from each view.
std::vector<std::string> strings(std::span<const std::string_view> items) {
  return {items.begin(), items.end()};
}

constexpr size_t kStartupStackSize = 8 * 1024 * 1024;

// Lives on the starter's stack and is shared without a lock: the new thread writes it, and the
// starter reads it only after joining.
struct StartupJob {
  std::optional<AppConfig> config;
  bool failed = false;
};

// An exception leaving a thread's start routine would terminate the process, so it becomes a flag
// here.
void* build_on_thread(void* arg) {
  auto* job = static_cast<StartupJob*>(arg);
  try {
    job->config = build_app_config();
  } catch (...) {
    job->failed = true;
  }
  return nullptr;
}

}  // namespace

AppConfig build_app_config(const ConfigData& data) {
  AppConfig c;
  c.product_name = data.product_name;
  c.version = data.version;
  c.identifier = data.identifier;
  c.description = data.description;
  c.package_name = data.package_name;
  c.authors = strings(data.authors);
  c.window.label = data.window_label;
  c.window.page = data.window_page;
  c.window.title = data.window_title;
  c.window.width = data.window_width;
  c.window.height = data.window_height;
  c.window.min_width = data.window_min_width;
  c.window.min_height = data.window_min_height;
  c.window.resizable = data.window_resizable;
  c.window.maximized = data.window_maximized;
  c.window.fullscreen = data.window_fullscreen;
  c.window.create_at_startup = data.window_create_at_startup;
  c.window.icon_png = data.window_icon_png;
  c.scheme = data.scheme;
  c.bridge_sources = strings(data.bridge_sources);
  c.dev_sources = strings(data.dev_sources);
  for (const auto& d : data.policy)
    c.policy.push_back({std::string(d.name), std::string(d.sources)});
  c.shell_scripts = strings(data.shell_scripts);
  c.shell_script_digests = strings(data.shell_script_digests);
  for (const auto& g : data.allow_list) {
    c.allow_list.push_back({std::string(g.operation), strings(g.windows), g.local_only});
  }
  c.update_endpoints = strings(data.update_endpoints);
  c.update_public_key = data.update_public_key;
  c.files = data.files;
  return c;
}

AppConfig build_config_on_startup_thread() {
  StartupJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kStartupStackSize);
  pthread_t thread{};
  // Pthread calls return their error number instead of setting errno, so rc carries the first
  // failure to strerror below.
  if (rc == 0) rc = pthread_create(&thread, &attr, build_on_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << std::endl;
    std::exit(1);
  }
  // Must come before job is read or goes out of scope, because the thread writes into it.
  pthread_join(thread, nullptr);
  if (job.failed || !job.config) {
    std::cerr << "the generated application context failed during creation" << std::endl;
    std::exit(101);
  }
  return std::move(*job.config);
}

// Directives keep their configured order. With default-src 'self', connect-src @bridge, connect
// sources a and b and one digest D, the result is "default-src 'self'; connect-src a b; script-src
// 'self' D". Browsers ignore a repeated directive, so the digests count only while the configured
// policy has no script-src of its own.
std::string content_security_policy(const AppConfig& config,
                                    const std::vector<std::string>& connect_sources,
                                    std::span<const std::string_view> page_digests) {
  std::string out;
  auto add = [&](const std::string& directive) {
    if (!out.empty()) out += "; ";
    out += directive;
  };
  for (const auto& d : config.policy) {
    std::string sources = d.sources;
    // Only a value that is exactly "@bridge" is replaced.
    if (sources == "@bridge") {
      sources.clear();
      for (const auto& s : connect_sources) sources += (sources.empty() ? "" : " ") + s;
    }
    add(d.name + " " + sources);
  }
  // Digests let exactly these inline scripts run; without any, default-src alone decides.
  if (!config.shell_script_digests.empty() || !page_digests.empty()) {
    std::string scripts = "script-src 'self'";
    for (const auto& d : config.shell_script_digests) scripts += " " + d;
    for (const auto& d : page_digests) scripts += " " + std::string(d);
    add(scripts);
  }
  return out;
}

const EmbeddedFile* find_embedded_file(const AppConfig& config, std::string_view path) {
  // Declared outside the if because path may become a view of it.
  const std::string page = "/" + config.window.page;
  if (path == "/" || path.empty()) path = page;
  for (const auto& file : config.files) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

// The recorded size is the decoder's capacity going in, and the decoder overwrites it with the
// count it produced. For a recorded size of 100, a stream of 110 bytes fails for lack of room, and
// one of 90 succeeds but is caught by the size comparison.
std::string embedded_file_bytes(const EmbeddedFile& file) {
  std::string out(file.size, '\0');
  size_t size = out.size();
  const auto result = BrotliDecoderDecompress(file.brotli.size(),
                                              reinterpret_cast<const uint8_t*>(file.brotli.data()),
                                              &size, reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.size) {
    throw std::runtime_error("embedded file " + std::string(file.path) + " is damaged");
  }
  return out;
}

// Grants add up: one that doesn't fit is skipped, the first full match allows the call, and no
// match refuses it. A pattern "main*" fits the label "main-2".
bool shell_operation_granted(const AppConfig& config, std::string_view operation,
                             std::string_view window_label, bool local_page) {
  // fnmatch needs a null-terminated string, which a string_view does not promise.
  const std::string label(window_label);
  for (const auto& grant : config.allow_list) {
    if (grant.operation != operation) continue;
    if (grant.local_only && !local_page) continue;
    for (const auto& pattern : grant.windows) {
      if (::fnmatch(pattern.c_str(), label.c_str(), 0) == 0) return true;
    }
  }
  return false;
}

}  // namespace quillstack
