#include "server/guarded_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "server/answers.h"
#include "server/request_grammar.h"

namespace quillstack {
namespace {

using Clock = std::chrono::steady_clock;

// Room in the kernel for connections not yet accepted. The library listens with a backlog of
// five: a burst of connections from other processes then leaves the page's own waiting a second
// or more for the kernel's retry of its handshake. The kernel holds these, not the server, so
// the room is large (the system may cap it lower).
constexpr int kListenBacklog = 4096;

// A connection is handed to the server once its first bytes have come, or after this long
// silent. A caller sends its request as soon as it connects, so its connection arrives with its
// head and never waits among silent ones: under a flood of connections that send nothing, those
// are taken in only a second later, and a caller whose thread is slow to send (a busy machine)
// is never the oldest silent one that makes room.
constexpr int kDeferAcceptSeconds = 1;

// Each accepted connection is put in the lobby on the accepting thread
// (GuardedServer::process_and_close_socket); the workers take it from there.
class AdmitOnAcceptingThread : public httplib::TaskQueue {
 public:
  explicit AdmitOnAcceptingThread(std::function<void()> stop) : stop_(std::move(stop)) {}
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override { stop_(); }

 private:
  std::function<void()> stop_;
};

void refuse(DeadlineStream& stream, const HeadRefusal& refusal) {
  const std::string answer = refusal_answer(refusal);
  for (size_t sent = 0; sent < answer.size();) {
    const ssize_t n = stream.write(answer.data() + sent, answer.size() - sent);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

}  // namespace

thread_local ClientConnection* GuardedServer::current_ = nullptr;
thread_local GuardedServer* GuardedServer::current_server_ = nullptr;

GuardedServer::GuardedServer(ConnectionLimits limits)
    : limits_(limits),
      workers_(limits.max_connections),
      lobby_(limits, [this](ClientConnection& connection) {
        workers_.post([this, &connection] { serve(connection); });
      }) {
  new_task_queue = [this] { return new AdmitOnAcceptingThread([this] { stop_serving(); }); };
}

GuardedServer::~GuardedServer() { stop_serving(); }

void GuardedServer::stop_serving() {
  lobby_.stop();
  workers_.stop();
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  lobby_.admit(sock);
  return true;
}

int GuardedServer::bind_loopback(int port) {
  const int bound =
      port == 0 ? bind_to_any_port("127.0.0.1") : (bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound > 0 && ::listen(svr_sock_, kListenBacklog) != 0) return -1;
  if (bound > 0) {
    const int seconds = kDeferAcceptSeconds;
    ::setsockopt(svr_sock_, IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds);
  }
  return bound;
}

void GuardedServer::trust_current_connection() {
  if (current_ && current_server_) current_server_->lobby_.trust(*current_);
}

void GuardedServer::close_current_connection() {
  if (current_) current_->close_after_answer = true;
}

bool GuardedServer::current_body_declared_too_large() {
  return current_ && current_->stream.body_verdict() == ChunkTally::Verdict::TooLarge;
}

bool GuardedServer::current_body_chunk_line_malformed() {
  return current_ && current_->stream.body_verdict() == ChunkTally::Verdict::Malformed;
}

void GuardedServer::serve(ClientConnection& connection) {
  DeadlineStream& stream = connection.stream;
  current_ = &connection;
  current_server_ = this;
  bool keep = true;
  bool drain = false;
  while (true) {
    const HeadScan scan = stream.scan_head(limits_);
    if (scan.head == Head::Unfinished) break;
    keep = false;
    stream.start_request(connection.request_began.value_or(Clock::now()) + limits_.request_deadline,
                         limits_.max_body_bytes_on_wire);
    if (scan.head != Head::Complete) {
      refuse(stream, head_refusal(scan.head, limits_));
      drain = true;
      break;
    }
    if (const auto fault = head_fault(stream.head())) {
      refuse(stream, {"400 Bad Request", *fault});
      drain = true;
      break;
    }
    stream.keep_values_as_sent();
    stream.start_reading_request(declares_chunks(stream.head()) ? limits_.max_body_bytes : 0, [&] {
      return keep_alive_value(connection.trusted, connection.served, limits_);
    });
    bool closed = false;
    const bool last =
        !connection.trusted && connection.served + 1 >= limits_.max_untrusted_requests;
    const bool ok = process_request(stream, last, closed, {});
    ++connection.served;
    if (lobby_.evicted(connection)) break;
    if (!ok || connection.close_after_answer) {
      drain = true;
      break;
    }
    if (closed) break;
    keep = true;
    connection.request_began.reset();
  }
  current_ = nullptr;
  current_server_ = nullptr;
  if (drain) {
    // Let the answer reach a caller whose unread request is still arriving: stop sending, then
    // take in (and drop) what follows for a moment, so closing does not reset the connection
    // before the answer is read.
    ::shutdown(connection.socket, SHUT_WR);
    stream.start_request(Clock::now() + std::chrono::milliseconds(500), size_t{64} << 20);
    char sink[4096];
    while (stream.read(sink, sizeof sink) > 0) {
    }
  }
  if (keep) {
    lobby_.wait_again(connection);
  } else {
    lobby_.close(connection);
  }
}

}  // namespace quillstack
