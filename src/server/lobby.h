#pragma once
// The open connections and their admission. A connection waits in the lobby, on one thread
// that watches every socket at once, while it is idle or its request's head is arriving; once
// the head is complete (or refused) it is handed to a worker, and after its answer it waits
// here again. A connection that idles past its time, or whose head does not arrive whole in
// time, is closed here; one whose request has begun is answered first. When every place is
// taken, a connection that has not shown the token makes room at once: the oldest waiting
// here (answered 503 if its head is arriving), those that have had a moment for their head
// before the newest, else one at a worker. A connection that showed the token is never closed
// to make room.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "server/answers.h"
#include "server/connection_limits.h"
#include "server/deadline_stream.h"

namespace quillstack {

struct ClientConnection {
  using Clock = std::chrono::steady_clock;
  ClientConnection(int socket, uint64_t arrival, size_t buffer_bytes)
      : socket(socket), arrival(arrival), stream(socket, buffer_bytes) {}

  const int socket;
  const uint64_t arrival;  // the order of admission: the lower, the older
  DeadlineStream stream;
  // Written with the lobby's mutex held.
  bool trusted = false;
  bool at_worker = false;
  bool evicted = false;
  Clock::time_point waiting_since = Clock::now();
  // The first byte of the request whose head is arriving, if any.
  std::optional<Clock::time_point> request_began;
  // The worker's own.
  bool close_after_answer = false;
  size_t served = 0;
};

class Lobby {
 public:
  // Called, with the lobby's mutex held, for each connection whose head is complete or refused.
  using HandOver = std::function<void(ClientConnection&)>;

  Lobby(const ConnectionLimits& limits, HandOver hand_over);
  ~Lobby();
  Lobby(const Lobby&) = delete;
  Lobby& operator=(const Lobby&) = delete;

  // On the accepting thread: the connection takes a place, made at once when all are taken;
  // when every open one has shown the token, it is closed instead.
  void admit(int socket);
  // From the connection's worker, after an answer: it waits for its next request here.
  void wait_again(ClientConnection& connection);
  // From the connection's worker: it ends.
  void close(ClientConnection& connection);
  void trust(ClientConnection& connection);
  bool evicted(ClientConnection& connection);

  // Ends the lobby's thread and closes every connection waiting in it; those at a worker are
  // closed once their answer is sent.
  void stop();
  // Connections holding a place, and sockets open (the evicted at a worker besides).
  size_t admitted();
  size_t open_sockets();

 private:
  using Clock = ClientConnection::Clock;
  void watch();
  // Takes in what arrived on a waiting connection, handing it over once its head is complete.
  // With the mutex held.
  void take_in(ClientConnection& connection, Clock::time_point now);
  // Closes the idle and the late among the waiting. With the mutex held.
  void expire(Clock::time_point now);
  // Closes one connection without the token to make room; false when none is left to close.
  bool make_room();
  // Closes a waiting connection, answering `refusal` first, if any. With the mutex held.
  void close_waiting(ClientConnection& connection, const std::optional<HeadRefusal>& refusal);
  void forget(ClientConnection& connection);

  const ConnectionLimits limits_;
  const HandOver hand_over_;
  std::mutex mutex_;
  std::map<uint64_t, std::unique_ptr<ClientConnection>> open_;  // oldest first
  size_t admitted_ = 0;
  uint64_t next_arrival_ = 1;  // 0 marks the stop event
  bool stopping_ = false;
  int poll_ = -1;  // epoll set of the waiting connections' sockets and `stop_`
  int stop_ = -1;  // an eventfd
  std::thread thread_;
};

}  // namespace quillstack
