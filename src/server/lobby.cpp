#include "server/lobby.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace quillstack {
namespace {

// How often the lobby looks for connections past their time when no socket stirs.
constexpr int kTickMilliseconds = 50;

// The moment a new connection has for its head to arrive before it is among the first to make
// room.
constexpr std::chrono::milliseconds kLobbyGrace{50};

// Bytes the peer has sent that are not read yet.
bool has_unread_bytes(int socket) {
  int pending = 0;
  return ::ioctl(socket, FIONREAD, &pending) == 0 && pending > 0;
}

}  // namespace

Lobby::Lobby(const ConnectionLimits& limits, HandOver hand_over)
    : limits_(limits),
      hand_over_(std::move(hand_over)),
      poll_(::epoll_create1(EPOLL_CLOEXEC)),
      stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  epoll_event stop{};
  stop.events = EPOLLIN;
  stop.data.u64 = 0;
  ::epoll_ctl(poll_, EPOLL_CTL_ADD, stop_, &stop);
  thread_ = std::thread([this] { watch(); });
}

Lobby::~Lobby() {
  stop();
  std::lock_guard lock(mutex_);
  for (auto& [arrival, connection] : open_) ::close(connection->socket);
  open_.clear();
  ::close(poll_);
  ::close(stop_);
}

void Lobby::stop() {
  if (!thread_.joinable()) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(stop_, &one, sizeof one);
  thread_.join();
  std::lock_guard lock(mutex_);
  stopping_ = true;
  for (auto it = open_.begin(); it != open_.end();) {
    ClientConnection& connection = *(it++)->second;
    if (!connection.at_worker) close_waiting(connection, std::nullopt);
  }
}

void Lobby::admit(int socket) {
  std::lock_guard lock(mutex_);
  if (stopping_ || (admitted_ >= limits_.max_connections && !make_room())) {
    ::close(socket);
    return;
  }
  const uint64_t arrival = next_arrival_++;
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP;
  event.data.u64 = arrival;
  if (::epoll_ctl(poll_, EPOLL_CTL_ADD, socket, &event) != 0) {
    ::close(socket);
    return;
  }
  auto& connection = open_[arrival] =
      std::make_unique<ClientConnection>(socket, arrival, limits_.max_head_bytes);
  ++admitted_;
  // A caller's request is often here by now: it is taken in at once, so that it does not
  // wait as the newest of the lobby while others make room.
  take_in(*connection, Clock::now());
}

bool Lobby::make_room() {
  // The connection that goes: of those waiting without the token, one that has had its moment
  // first (sent nothing since it came, or its head is arriving for long, a trickle), then the
  // newest; those that sent nothing before those whose head is arriving; the oldest first
  // within each. A caller's new connection, whose head arrives at once, thus outlasts any
  // crowd of others. Only when none waits, one at a worker goes.
  const auto now = Clock::now();
  for (size_t looked = 0;; ++looked) {
    ClientConnection* chosen = nullptr;
    std::pair<int, Clock::time_point> chosen_rank{};
    ClientConnection* busy = nullptr;
    for (auto& [arrival, connection] : open_) {
      if (connection->trusted || connection->evicted) continue;
      if (connection->at_worker) {
        if (!busy) busy = connection.get();
        continue;
      }
      // As the lobby has taken its bytes in: asking the kernel of each would slow every
      // admission under a flood.
      const bool began = connection->request_began.has_value();
      const Clock::time_point since =
          connection->request_began ? *connection->request_began : connection->waiting_since;
      const bool had_its_moment = now - since >= kLobbyGrace;
      const std::pair rank{(had_its_moment ? 0 : 2) + (began ? 1 : 0), since};
      if (!chosen || rank < chosen_rank) {
        chosen = connection.get();
        chosen_rank = rank;
      }
    }
    if (chosen) {
      const bool taken_in = chosen->request_began.has_value();
      if (!taken_in && has_unread_bytes(chosen->socket) && looked < limits_.max_connections) {
        // Its request came before the lobby's thread reached it (admissions keep that thread
        // waiting under a flood): a caller's whole head is taken in now and goes to a worker,
        // and the next in line is looked at instead.
        take_in(*chosen, now);
        if (admitted_ < limits_.max_connections) return true;
        continue;
      }
      // A request under way is answered before its connection goes.
      close_waiting(*chosen, taken_in || has_unread_bytes(chosen->socket)
                                 ? std::optional(eviction_refusal())
                                 : std::nullopt);
      return true;
    }
    if (!busy) return false;
    // Its worker sees the connection end and gives the socket back.
    busy->evicted = true;
    --admitted_;
    ::shutdown(busy->socket, SHUT_RDWR);
    return true;
  }
}

void Lobby::take_in(ClientConnection& connection, Clock::time_point now) {
  const bool open = connection.stream.receive_available();
  if (connection.stream.has_buffered() && !connection.request_began) {
    connection.request_began = now;
  }
  const HeadScan scan = connection.stream.scan_head(limits_);
  if (scan.head != Head::Unfinished) {
    ::epoll_ctl(poll_, EPOLL_CTL_DEL, connection.socket, nullptr);
    connection.at_worker = true;
    hand_over_(connection);
  } else if (!open) {
    close_waiting(connection, connection.request_began ? std::optional(unfinished_refusal(false))
                                                       : std::nullopt);
  }
}

void Lobby::expire(Clock::time_point now) {
  for (auto it = open_.begin(); it != open_.end();) {
    ClientConnection& connection = *(it++)->second;
    if (connection.at_worker) continue;
    if (connection.request_began) {
      if (now >= *connection.request_began + limits_.request_deadline) {
        close_waiting(connection, unfinished_refusal(true));
      }
      continue;
    }
    const auto idle = connection.trusted ? limits_.trusted_idle : limits_.untrusted_idle;
    if (now < connection.waiting_since + idle) continue;
    // The next request's bytes have begun to arrive: it is taken in, never dropped.
    if (has_unread_bytes(connection.socket)) {
      take_in(connection, now);
    } else {
      close_waiting(connection, std::nullopt);
    }
  }
}

void Lobby::watch() {
  std::vector<epoll_event> events(256);
  while (true) {
    const int n =
        ::epoll_wait(poll_, events.data(), static_cast<int>(events.size()), kTickMilliseconds);
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    for (int i = 0; i < n; ++i) {
      // Copied out: the kernel's event structure is packed, its number not aligned.
      const uint64_t arrival = events[i].data.u64;
      if (arrival == 0) return;
      // The connection may have left the lobby since the event.
      const auto it = open_.find(arrival);
      if (it == open_.end() || it->second->at_worker) continue;
      take_in(*it->second, now);
    }
    expire(now);
  }
}

void Lobby::wait_again(ClientConnection& connection) {
  std::lock_guard lock(mutex_);
  if (connection.evicted || stopping_) {
    forget(connection);
    return;
  }
  connection.at_worker = false;
  connection.waiting_since = Clock::now();
  // Bytes of a next request sent behind the last one are its beginning.
  connection.request_began.reset();
  if (connection.stream.has_buffered()) connection.request_began = connection.waiting_since;
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP;
  event.data.u64 = connection.arrival;
  if (::epoll_ctl(poll_, EPOLL_CTL_ADD, connection.socket, &event) != 0) forget(connection);
}

void Lobby::close(ClientConnection& connection) {
  std::lock_guard lock(mutex_);
  forget(connection);
}

void Lobby::trust(ClientConnection& connection) {
  std::lock_guard lock(mutex_);
  connection.trusted = true;
}

bool Lobby::evicted(ClientConnection& connection) {
  std::lock_guard lock(mutex_);
  return connection.evicted;
}

size_t Lobby::admitted() {
  std::lock_guard lock(mutex_);
  return admitted_;
}

size_t Lobby::open_sockets() {
  std::lock_guard lock(mutex_);
  return open_.size();
}

void Lobby::close_waiting(ClientConnection& connection, const std::optional<HeadRefusal>& refusal) {
  ::epoll_ctl(poll_, EPOLL_CTL_DEL, connection.socket, nullptr);
  if (refusal) {
    send_without_waiting(connection.socket, refusal_answer(*refusal));
    ::shutdown(connection.socket, SHUT_WR);
  }
  forget(connection);
}

void Lobby::forget(ClientConnection& connection) {
  if (!connection.evicted) --admitted_;
  ::close(connection.socket);
  open_.erase(connection.arrival);
}

}  // namespace quillstack
