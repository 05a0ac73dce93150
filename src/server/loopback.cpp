#include "server/loopback.h"

#include <httplib.h>

#include <iostream>
#include <memory>

#include "platform/file_names.h"
#include "platform/shell_ops.h"
#include "router/router.h"
#include "util/crypto.h"

namespace quillstack {
namespace {

constexpr const char* kTokenHeader = "X-QuillStack-Token";

bool constant_time_equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Answers go out uncompressed: compressing a list of a thousand records costs far more time
// than sending its bytes over the loopback. Content of known length from a provider is sent
// as it is.
void send_answer(const Answer& answer, httplib::Response& res) {
  if (answer.status == Answer::Status::Ok) {
    res.status = 200;
    auto text = std::make_shared<const std::string>(answer.text);
    res.set_content_provider(text->size(), "application/json",
                             [text](size_t offset, size_t length, httplib::DataSink& sink) {
                               return sink.write(text->data() + offset, length);
                             });
  } else {
    res.status = 400;
    res.set_content(answer.text, "text/plain; charset=utf-8");
  }
}

// The stand-in for the save dialog: the proposed name in the save folder, with a number added
// when that name is taken.
SaveDialog save_folder_dialog(const std::filesystem::path& folder) {
  return [folder](const SaveDialogRequest& request) {
    const auto path = reserve_new_file(folder, bare_file_name(request.default_name));
    return SaveDialogChoice{SaveDialogChoice::Kind::Path, path.string()};
  };
}

}  // namespace

int serve_loopback(Database& db, const AppConfig& config, const LoopbackOptions& options) {
  httplib::Server server;
  // An answer leaves at once rather than waiting on the acknowledgement of the one before.
  server.set_tcp_nodelay(true);
  const std::string token = random_hex(32);
  int port = 0;

  // Every request must name this server as its host and come from its own page, if anywhere.
  server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    const std::string host = req.get_header_value("Host");
    const std::string suffix = ":" + std::to_string(port);
    if (host != "127.0.0.1" + suffix && host != "localhost" + suffix) {
      res.status = 403;
      res.set_content("Forbidden host", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Origin")) {
      const std::string origin = req.get_header_value("Origin");
      if (origin != "http://" + host) {
        res.status = 403;
        res.set_content("Forbidden origin", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    if (req.path.rfind("/invoke/", 0) == 0 || req.path.rfind("/shell/", 0) == 0) {
      if (!constant_time_equal(req.get_header_value(kTokenHeader), token)) {
        res.status = 401;
        res.set_content("Missing or wrong token", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  ShellSession session(save_folder_dialog(options.save_dir));
  const ShellServices services;  // no relaunch: the page would lose its address and token
  CommandContext context;
  context.db = &db;
  context.save_dialog = session.command_dialog();

  server.Post(R"(/invoke/([^/]+))", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    const bool bytes =
        req.get_header_value("Content-Type").rfind("application/octet-stream", 0) == 0;
    send_answer(route_command(context, Invocation{name, req.body, bytes}), res);
  });

  // The shell's operations, against the same allow-list as the window "main".
  server.Post(R"(/shell/([^/]+))", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    send_answer(call_shell_operation(config, session, services,
                                     ShellCall{name, req.body, config.window.label, true}),
                res);
  });

  // The embedded interface, with the page's policy; its one connect source is this origin.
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
    res.set_header("Cache-Control", "no-cache");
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
      res.set_content(embedded_file_bytes(*file), type);
    }
  });

  port = options.port == 0 ? server.bind_to_any_port("127.0.0.1")
                           : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
  if (port <= 0) {
    std::cerr << "Failed to open a loopback port" << std::endl;
    return 1;
  }
  std::cout << "QuillStack serving at http://127.0.0.1:" << port << "/#token=" << token
            << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}

}  // namespace quillstack
