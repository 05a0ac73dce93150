#include "server/loopback.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>

#include "json/value.h"
#include "platform/file_names.h"
#include "platform/report_fonts.h"
#include "platform/shell_ops.h"
#include "router/router.h"
#include "server/guarded_server.h"
#include "util/crypto.h"

namespace quillstack {
namespace {

constexpr const char* kTokenHeader = "X-QuillStack-Token";

// The largest body a call may carry: the restore of the largest backup file the page accepts
// (50 MiB), written out again by the page as the call's arguments, with room to spare.
constexpr size_t kMaxBodyBytes = size_t{64} << 20;

std::string body_too_large_text() {
  return "Request body too large: a call may carry at most " + std::to_string(kMaxBodyBytes) +
         " bytes (64 MiB)";
}

// A refusal ends the connection once it is answered.
void refuse(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
  res.set_header("Connection", "close");
  GuardedServer::close_current_connection();
}

bool constant_time_equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// A page file whose name carries its content's hash (as the interface's build names them)
// never changes under that name: the browser keeps it rather than fetching and compiling it
// again at every load. The others, the page itself and the bridge, are asked for again.
bool named_by_content(const std::string& path) {
  static const std::regex hashed(R"(^/assets/[^/]+-[A-Za-z0-9_-]{8}\.(js|css)$)");
  return std::regex_match(path, hashed);
}

bool is_call_path(const std::string& path) {
  return path.rfind("/invoke/", 0) == 0 || path.rfind("/shell/", 0) == 0 ||
         path.rfind("/shell-events/", 0) == 0;
}

struct Refusal {
  int status;
  std::string text;
};

// A request's body must have one reading (RFC 9112, section 6): bytes that one reading takes as
// the body and another as a next request would let that request past every check. So a body is
// framed by one Content-Length or by chunks alone, never both, and never compressed: the page
// sends neither, and inflating would pass the size limit.
std::optional<Refusal> framing_refusal(const httplib::Request& req) {
  if (req.has_header("Content-Encoding")) {
    return Refusal{415, "Compressed request bodies are not accepted"};
  }
  const size_t codings = req.get_header_value_count("Transfer-Encoding");
  if (codings > 0) {
    std::string coding = req.get_header_value("Transfer-Encoding");
    std::transform(coding.begin(), coding.end(), coding.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (codings > 1 || coding != "chunked") {
      return Refusal{501, "Only the chunked transfer coding is accepted"};
    }
    if (req.has_header("Content-Length")) {
      return Refusal{400, "A request may not carry both Content-Length and Transfer-Encoding"};
    }
  }
  const size_t lengths = req.get_header_value_count("Content-Length");
  for (size_t i = 0; i < lengths; ++i) {
    const std::string length = req.get_header_value("Content-Length", i);
    const bool digits = !length.empty() && length.size() <= 19 &&
                        std::all_of(length.begin(), length.end(),
                                    [](unsigned char c) { return c >= '0' && c <= '9'; });
    if (!digits || length != req.get_header_value("Content-Length")) {
      return Refusal{400, "The request's Content-Length is invalid or given twice differently"};
    }
  }
  return std::nullopt;
}

bool declares_body(const httplib::Request& req) {
  return req.has_header("Transfer-Encoding") ||
         req.get_header_value<uint64_t>("Content-Length") > 0;
}

// Reads a call's body once: into a buffer of its stated length, or, sent in chunks, up to the
// same limit. Nullopt, with the refusal set, when it is larger or broken off.
std::optional<std::string> read_call_body(const httplib::Request& req, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
  std::string body;
  const bool chunked = req.has_header("Transfer-Encoding");
  // Without either header a request has no body (RFC 9112, section 6.3).
  if (!chunked && !req.has_header("Content-Length")) return body;
  // The stated length is at most the limit: a larger one was refused before routing.
  if (!chunked) body.reserve(req.get_header_value<uint64_t>("Content-Length"));
  bool too_large = false;
  const bool complete = reader([&](const char* data, size_t length) {
    if (length > kMaxBodyBytes - body.size()) {
      too_large = true;
      return false;
    }
    body.append(data, length);
    return true;
  });
  // Chunks that declare more than the limit are refused on their size line, before their
  // bytes arrive, however slowly the bytes before them came.
  if (too_large || (!complete && GuardedServer::current_body_declared_too_large())) {
    refuse(res, 413, body_too_large_text());
    return std::nullopt;
  }
  if (!complete && GuardedServer::current_body_chunk_line_malformed()) {
    refuse(res, 400,
           "Bad request: a chunk size line must be hexadecimal digits, with an optional "
           "extension after ';'");
    return std::nullopt;
  }
  if (!complete) {
    refuse(res, 400, "The request body did not arrive whole");
    return std::nullopt;
  }
  return body;
}

// A file sent piece by piece while its answer goes out: downloads share the system's cached
// pages of the file rather than each holding a copy, and nothing stays behind once they end.
class FileBody {
 public:
  explicit FileBody(int fd) : fd_(fd) {}
  ~FileBody() { ::close(fd_); }
  FileBody(const FileBody&) = delete;
  FileBody& operator=(const FileBody&) = delete;

  bool send(size_t offset, size_t length, httplib::DataSink& sink) const {
    char piece[64 * 1024];
    const ssize_t n =
        ::pread(fd_, piece, std::min(length, sizeof piece), static_cast<off_t>(offset));
    return n > 0 && sink.write(piece, static_cast<size_t>(n));
  }

 private:
  int fd_;
};

// The embedded files as a browser that takes no Brotli reads them: each decompressed once, on
// first request, and shared by every answer after, so that parallel requests of callers
// without the token hold no copy (nor a compressed one) of their own.
class DecompressedFiles {
 public:
  std::shared_ptr<const std::string> bytes(const EmbeddedFile& file) {
    std::lock_guard lock(mutex_);
    auto& bytes = files_[&file];
    if (!bytes) bytes = std::make_shared<const std::string>(embedded_file_bytes(file));
    return bytes;
  }

 private:
  std::mutex mutex_;
  std::map<const EmbeddedFile*, std::shared_ptr<const std::string>> files_;
};

// Answers go out uncompressed: compressing a list of a thousand records costs far more time
// than sending its bytes over the loopback. Content of known length from a provider is sent
// as it is.
void send_answer(Answer answer, httplib::Response& res) {
  if (answer.status == Answer::Status::Ok) {
    res.status = 200;
    auto text = std::make_shared<const std::string>(std::move(answer.text));
    res.set_content_provider(text->size(), "application/json",
                             [text](size_t offset, size_t length, httplib::DataSink& sink) {
                               return sink.write(text->data() + offset, length);
                             });
  } else {
    res.status = 400;
    res.set_content(answer.text, "text/plain; charset=utf-8");
  }
}

}  // namespace

int serve_loopback(Database& db, const AppConfig& config, const LoopbackOptions& options) {
  ConnectionLimits limits;
  // A body sent in chunks carries its chunk lines besides: room for them, and no more.
  limits.max_body_bytes_on_wire = kMaxBodyBytes + (size_t{1} << 20);
  limits.max_body_bytes = kMaxBodyBytes;
  GuardedServer server(limits);
  // An answer leaves at once rather than waiting on the acknowledgement of the one before.
  server.set_tcp_nodelay(true);
  // The library's own reading of a stated length keeps to the same limit.
  server.set_payload_max_length(kMaxBodyBytes);
  server.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // The library's own refusals (a malformed request) come without a text; they get one,
        // and the connection ends.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        refuse(res, res.status,
               res.status == 413 ? body_too_large_text()
                                 : "Request refused with status " + std::to_string(res.status));
        return httplib::Server::HandlerResponse::Handled;
      }));
  const std::string token = random_hex(32);
  int port = 0;

  // Every request must name this server as its host and come from its own page, if anywhere.
  server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    // One Host line (RFC 9112, section 3.2) and at most one Origin line: with two, which one
    // the request means cannot be told, so it is refused before either is read.
    for (const char* field : {"Host", "Origin"}) {
      if (req.get_header_value_count(field) > 1) {
        refuse(res, 400, std::string("Bad request: more than one ") + field + " header line");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    const std::string host = req.get_header_value("Host");
    const std::string suffix = ":" + std::to_string(port);
    if (host != "127.0.0.1" + suffix && host != "localhost" + suffix) {
      refuse(res, 403, "Forbidden host");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Origin")) {
      const std::string origin = req.get_header_value("Origin");
      if (origin != "http://" + host) {
        refuse(res, 403, "Forbidden origin");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    if (const auto refusal = framing_refusal(req)) {
      refuse(res, refusal->status, refusal->text);
      return httplib::Server::HandlerResponse::Handled;
    }
    const bool call = is_call_path(req.path);
    if (call) {
      if (!constant_time_equal(req.get_header_value(kTokenHeader), token)) {
        refuse(res, 401, "Missing or wrong token");
        return httplib::Server::HandlerResponse::Handled;
      }
      GuardedServer::trust_current_connection();
    }
    // Only a call is read with its body; elsewhere the library would read one without a bound
    // (a POST without a length to the end of the connection), or, for a GET, leave it to be
    // read as the next request.
    const bool read_with_body = call && req.method == "POST";
    if (!read_with_body && req.method != "GET" && req.method != "HEAD") {
      refuse(res, 404, "Not found");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!read_with_body && declares_body(req)) {
      refuse(res, 400, "A request body is not accepted here");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Refused on its stated length, before a byte of it is read.
    if (req.get_header_value<uint64_t>("Content-Length") > kMaxBodyBytes) {
      refuse(res, 413, body_too_large_text());
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  ShellSession session(save_folder_dialog(options.save_dir));
  const ShellServices services;  // no relaunch: the page would lose its address and token
  CommandContext context;
  context.db = &db;
  context.save_dialog = session.command_dialog();

  server.Post(R"(/invoke/([^/]+))", [&](const httplib::Request& req, httplib::Response& res,
                                        const httplib::ContentReader& reader) {
    const auto body = read_call_body(req, res, reader);
    if (!body) return;
    const std::string name = req.matches[1];
    const bool bytes =
        req.get_header_value("Content-Type").rfind("application/octet-stream", 0) == 0;
    send_answer(route_command(context, Invocation{name, *body, bytes}), res);
  });

  // The shell's operations, against the same allow-list as the window "main".
  server.Post(R"(/shell/([^/]+))", [&](const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& reader) {
    const auto body = read_call_body(req, res, reader);
    if (!body) return;
    const std::string name = req.matches[1];
    send_answer(call_shell_operation(config, session, services,
                                     ShellCall{name, *body, config.window.label, true, {}}),
                res);
  });

  // A shell operation whose events the page reads while it runs: the answer is a stream of
  // JSON lines, each event as {"event": ...} as it happens and last {"answer": {"ok": ...}}.
  server.Post(R"(/shell-events/([^/]+))", [&](const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& reader) {
    auto body = read_call_body(req, res, reader);
    if (!body) return;
    const std::string name = req.matches[1];
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_chunked_content_provider("application/x-ndjson", [&, name, body = std::move(*body)](
                                                                 size_t, httplib::DataSink& sink) {
      ShellCall call{name, body, config.window.label, true, {}};
      call.emit = [&sink](const std::string& event) {
        const std::string line = "{\"event\":" + event + "}\n";
        sink.write(line.data(), line.size());
      };
      const Answer answer = call_shell_operation(config, session, services, call);
      const std::string last =
          answer.status == Answer::Status::Ok
              ? "{\"answer\":{\"ok\":true,\"value\":" + answer.text + "}}\n"
              : "{\"answer\":{\"ok\":false,\"error\":" + dump_compact(Json(answer.text)) + "}}\n";
      sink.write(last.data(), last.size());
      sink.done();
      return true;
    });
  });

  // The fixed system font files the reports draw other scripts with; nothing else is served
  // from the disk.
  server.Get(R"(/fonts/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    const auto font = find_report_font(req.path);
    const int fd = font ? ::open(font->path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    auto file = fd >= 0 ? std::make_shared<const FileBody>(fd) : nullptr;
    struct stat st {};
    if (!file || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      res.status = 404;
      res.set_content("Not found", "text/plain; charset=utf-8");
      return;
    }
    res.status = 200;
    res.set_header("X-Content-Type-Options", "nosniff");
    // A provider of known length is sent as it is: plain content would be compressed per
    // request, which takes seconds for the 19 MB CJK collection and gains little on font data.
    res.set_content_provider(static_cast<size_t>(st.st_size), font->content_type,
                             [file](size_t offset, size_t length, httplib::DataSink& sink) {
                               return file->send(offset, length, sink);
                             });
  });

  // The embedded interface, with the page's policy; its one connect source is this origin.
  DecompressedFiles decompressed;
  server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    const EmbeddedFile* file = find_embedded_file(config, req.path);
    if (!file) {
      res.status = 404;
      res.set_content("Not found", "text/plain; charset=utf-8");
      return;
    }
    const std::string type(file->content_type);
    res.status = 200;
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control",
                   named_by_content(req.path) ? "max-age=31536000, immutable" : "no-cache");
    if (type == "text/html") {
      const std::string origin = "http://" + req.get_header_value("Host");
      res.set_header("Content-Security-Policy",
                     content_security_policy(config, {origin}, file->script_digests));
    }
    // The files are stored Brotli-compressed: hand those bytes over as they are to a browser
    // that takes them, rather than having them decompressed and compressed again per request.
    if (req.get_header_value("Accept-Encoding").find("br") != std::string::npos) {
      // A provider of known length is sent as it is; plain content would be compressed again.
      res.set_header("Content-Encoding", "br");
      const std::string_view bytes = file->brotli;
      res.set_content_provider(bytes.size(), type,
                               [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(bytes.data() + offset, length);
                               });
    } else {
      auto bytes = decompressed.bytes(*file);
      res.set_content_provider(bytes->size(), type,
                               [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(bytes->data() + offset, length);
                               });
    }
  });

  port = server.bind_loopback(options.port);
  if (port <= 0) {
    std::cerr << "Failed to open a loopback port" << std::endl;
    return 1;
  }
  std::cout << "QuillStack serving at http://127.0.0.1:" << port << "/#token=" << token
            << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}

}  // namespace quillstack
