#pragma once
// The loopback server's connection handling. The library's own serves connections from a
// fixed pool of eight workers, each waiting up to 5 s per read, so a few callers that trickle
// their bytes or sit idle keep every other request waiting; and it reads a request's head
// without a bound on its size. Here every connection has its own thread, a request's head is
// read into one fixed buffer of the connection's and must fit it, the whole request must arrive
// within a few seconds of its first byte however steadily its bytes come, a connection that has
// not shown the token is closed after a short idle time, and when too many are open one of
// those without the token is closed to make room. A connection gets its thread only once its
// first bytes arrive: until then it waits in a lobby of as many places, whose oldest silent one
// is closed, at once, when a new connection comes to a full lobby (after a moment's grace). A
// connection closed to make room gives its socket back at once too. Whatever a local process opens,
// the server then holds a few times its limit of sockets and at most twice its limit of threads.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>

namespace quillstack {

struct ConnectionLimits {
  // The whole request (line, headers and body) must arrive within this time of its first byte.
  std::chrono::milliseconds request_deadline{10000};
  // How long a connection may wait for its next request: with the token, and without it.
  std::chrono::milliseconds trusted_idle{5000};
  std::chrono::milliseconds untrusted_idle{2000};
  // Open connections; beyond this one without the token is closed.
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

class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(ConnectionLimits limits = {});
  ~GuardedServer() override;

  // Binds to 127.0.0.1 (`port` 0: any free port) and listens with a backlog that holds a burst
  // of connections; the port, or -1.
  int bind_loopback(int port);

  // Called from a request handler: this connection has shown the token, so it may stay open
  // between requests and is never closed to make room.
  static void trust_current_connection();
  // Called from a request handler: close this connection once the answer is sent.
  static void close_current_connection();
  // Called from a request handler whose chunked body broke off: whether its chunk lines had
  // declared more than `max_body_bytes` in all.
  static bool current_body_declared_too_large();

 private:
  struct Connection {
    int socket;
    bool trusted = false;
    bool close_after_answer = false;
    bool evicted = false;
    bool in_request = false;               // from a request's first byte until its answer is sent
    bool body_declared_too_large = false;  // of the request being answered
  };
  using Place = std::list<Connection>::iterator;
  struct Waiting {
    int socket;
    std::chrono::steady_clock::time_point since;
  };

  // On the accepting thread: the connection waits in the lobby.
  bool process_and_close_socket(socket_t sock) override;
  // The lobby's thread: hands each connection whose bytes have come to `start`, and closes
  // those that sent nothing within the idle time of a connection without the token.
  void watch_lobby();
  void stop_lobby();
  // Admits the connection and starts its thread, or closes it.
  void start(int sock);
  // The connection's thread.
  void run(Place place);
  void serve(Connection& connection);
  // Makes room for one more connection; false when every open one has shown the token and
  // the limit is reached. With `mutex_` held.
  bool admit();
  // Closes a connection to make room, with `mutex_` held.
  void evict(Connection& connection);
  // Waits until every connection's thread has ended.
  void wait_for_connections();

  static thread_local Connection* current_;
  static thread_local GuardedServer* current_server_;

  ConnectionLimits limits_;
  // A socket closed on both sides that takes the place of an evicted connection's socket.
  int closed_socket_ = -1;
  std::mutex mutex_;
  std::condition_variable thread_ended_;
  // One per connection thread, oldest first: the admitted, and the evicted until their thread
  // ends.
  std::list<Connection> open_;
  size_t admitted_ = 0;

  std::mutex lobby_mutex_;
  std::condition_variable lobby_changed_;
  std::list<Waiting> lobby_;  // oldest first
  int lobby_poll_ = -1;       // epoll set of the lobby's sockets and `lobby_stop_`
  int lobby_stop_ = -1;       // an eventfd
  std::thread lobby_thread_;
};

}  // namespace quillstack
