#pragma once
#include <chrono>
#include <cstddef>

namespace quillstack {

struct ConnectionLimits {
  // The whole request (line, headers and body) must arrive within this time of its first byte.
  std::chrono::milliseconds request_deadline{10000};
  // How long a connection may wait for its next request: with the token, and without it.
  std::chrono::milliseconds trusted_idle{5000};
  std::chrono::milliseconds untrusted_idle{2000};
  // Open connections; beyond this one without the token is closed. As many workers serve them.
  size_t max_connections = 64;
  // Requests a connection may carry before it has shown the token; with it there is no limit.
  size_t max_untrusted_requests = 100;
  // A request's head: the request line and the header lines, with their line ends. Past these
  // it is answered 414 (the request line) or 431 and the connection is closed.
  size_t max_head_bytes = 16384;
  size_t max_request_line_bytes = 8192;
  size_t max_header_lines = 100;
  // What one request may take off the connection after its head: its body with its framing.
  size_t max_body_bytes_on_wire = (size_t{64} << 20) + (size_t{1} << 20);
  // What the chunks of a chunked body may declare in all: the chunk line that passes it ends
  // the body's reading there, before that chunk's bytes arrive.
  size_t max_body_bytes = size_t{64} << 20;
};

}  // namespace quillstack
