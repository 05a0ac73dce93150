#pragma once
// The loopback server's connection handling. The library's own serves connections from a
// fixed pool of eight workers, each waiting up to 5 s per read, so a few callers that trickle
// their bytes or sit idle keep every other request waiting. Here every connection has its own
// thread, a request must arrive whole within a few seconds, a connection that has not shown
// the token is closed after its answer or after a short idle time, and when too many are open
// the oldest of those without the token is closed to make room.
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
  // Open connections; beyond this the oldest one without the token is closed.
  size_t max_connections = 64;
  size_t max_requests_per_connection = 100;
};

class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(ConnectionLimits limits = {});
  ~GuardedServer() override;

  // Called from a request handler: this connection has shown the token, so it may stay open
  // between requests and is never closed to make room.
  static void trust_current_connection();
  // Called from a request handler: close this connection once the answer is sent.
  static void close_current_connection();

 private:
  struct Connection {
    int socket;
    bool trusted = false;
    bool close_after_answer = false;
    bool evicted = false;
  };

  bool process_and_close_socket(socket_t sock) override;
  void serve(Connection& connection);
  // Makes room for one more connection; false when every open one has shown the token and
  // the limit is reached.
  bool admit(std::list<Connection>::iterator self);

  static thread_local Connection* current_;
  static thread_local GuardedServer* current_server_;

  ConnectionLimits limits_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::list<Connection> open_;  // oldest first
};

}  // namespace quillstack
