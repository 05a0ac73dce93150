#include "server/answers.h"

#include <sys/socket.h>

#include <cerrno>

namespace quillstack {

HeadRefusal head_refusal(Head head, const ConnectionLimits& limits) {
  switch (head) {
    case Head::RequestLineTooLong:
      return {"414 URI Too Long", "Request line too long: it may carry at most " +
                                      std::to_string(limits.max_request_line_bytes) + " bytes"};
    case Head::BareLineFeed:
      return {"400 Bad Request",
              "Bad request: a line of the request's head ends in a bare LF, not CRLF"};
    default:
      return {"431 Request Header Fields Too Large",
              "Request header fields too large: a request's head may carry at most " +
                  std::to_string(limits.max_head_bytes) + " bytes in at most " +
                  std::to_string(limits.max_header_lines) + " header lines"};
  }
}

HeadRefusal unfinished_refusal(bool deadline_passed) {
  if (deadline_passed) {
    return {"408 Request Timeout", "Request timeout: the request's head did not arrive in time"};
  }
  return {"400 Bad Request", "Bad request: the request's head broke off"};
}

HeadRefusal eviction_refusal() {
  return {"503 Service Unavailable",
          "Service unavailable: too many connections are open; the request was not read"};
}

std::string refusal_answer(const HeadRefusal& refusal) {
  return "HTTP/1.1 " + refusal.status +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
         std::to_string(refusal.text.size()) + "\r\nConnection: close\r\n\r\n" + refusal.text;
}

void send_without_waiting(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string keep_alive_value(bool trusted, size_t answered_before, const ConnectionLimits& limits) {
  const auto idle = trusted ? limits.trusted_idle : limits.untrusted_idle;
  std::string value = "timeout=" + std::to_string(idle.count() / 1000);
  if (!trusted) {
    const size_t left = limits.max_untrusted_requests - answered_before - 1;
    value += ", max=" + std::to_string(left);
  }
  return value;
}

}  // namespace quillstack
