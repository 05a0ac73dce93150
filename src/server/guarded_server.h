#pragma once
// The loopback server's connection handling. The library's own serves connections from a
// fixed pool of eight workers, each waiting up to 5 s per read, so a few callers that trickle
// their bytes or sit idle keep every other request waiting; and it reads a request's head
// without a bound on its size. Here a connection waits in a lobby, one thread watching every
// socket, while it idles or its head arrives into one fixed buffer of its own; only a complete
// head gets one of a fixed set of workers, as many as the connection places, started with the
// server and joined when it stops. The whole request must arrive within a few seconds of its
// first byte however steadily its bytes come, a connection that has not shown the token is
// closed after a short idle time, and when every place is taken the oldest of those without
// the token is closed at once to make room. Whatever a local process opens, the server then
// holds its workers, the lobby's thread and the accepting one, and about twice its limit of
// sockets.
#include <httplib.h>

#include "server/connection_limits.h"
#include "server/lobby.h"
#include "server/worker_pool.h"

namespace quillstack {

class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(ConnectionLimits limits = {});
  ~GuardedServer() override;

  // Binds to 127.0.0.1 (`port` 0: any free port) and listens with a backlog that holds a burst
  // of connections, handed over once their first bytes have come (or a second later); the
  // port, or -1.
  int bind_loopback(int port);

  // The connections taken in and not yet closed: in the lobby or at a worker.
  size_t connections_held() { return lobby_.admitted(); }

  // Called from a request handler: this connection has shown the token, so it may stay open
  // between requests and is never closed to make room.
  static void trust_current_connection();
  // Called from a request handler: close this connection once the answer is sent.
  static void close_current_connection();
  // Called from a request handler whose chunked body broke off: whether its chunk lines had
  // declared more than `max_body_bytes` in all, or broke the grammar of a chunk line.
  static bool current_body_declared_too_large();
  static bool current_body_chunk_line_malformed();

 private:
  // On the accepting thread: the connection takes its place in the lobby.
  bool process_and_close_socket(socket_t sock) override;
  // On a worker: answers the requests whose heads are complete, then gives the connection
  // back to the lobby or closes it.
  void serve(ClientConnection& connection);
  void stop_serving();

  static thread_local ClientConnection* current_;
  static thread_local GuardedServer* current_server_;

  ConnectionLimits limits_;
  WorkerPool workers_;
  Lobby lobby_;
};

}  // namespace quillstack
