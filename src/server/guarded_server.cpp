#include "server/guarded_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

namespace quillstack {
namespace {

using Clock = std::chrono::steady_clock;

// Waits until the socket is ready for `events` or the time is up; false on time-out or error.
bool wait_for(int socket, short events, std::chrono::milliseconds timeout) {
  pollfd p{socket, events, 0};
  const int ms = static_cast<int>(std::max<int64_t>(0, timeout.count()));
  int rc;
  do {
    rc = ::poll(&p, 1, ms);
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

// A socket stream whose reads end at a deadline: a caller that sends its request one byte at
// a time gets no more than that time, however steadily the bytes come.
class DeadlineStream : public httplib::Stream {
 public:
  explicit DeadlineStream(int socket) : socket_(socket) {}

  void set_deadline(Clock::time_point deadline) { deadline_ = deadline; }
  bool has_buffered() const { return begin_ < end_; }

  bool is_readable() const override {
    return has_buffered() || wait_for(socket_, POLLIN, remaining());
  }
  bool is_writable() const override { return wait_for(socket_, POLLOUT, kWriteTimeout); }

  ssize_t read(char* ptr, size_t size) override {
    if (!has_buffered()) {
      if (!wait_for(socket_, POLLIN, remaining())) return -1;
      ssize_t n;
      do {
        n = ::recv(socket_, buffer_, sizeof buffer_, 0);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) return n;
      begin_ = 0;
      end_ = static_cast<size_t>(n);
    }
    const size_t n = std::min(size, end_ - begin_);
    std::copy(buffer_ + begin_, buffer_ + begin_ + n, ptr);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    do {
      n = ::send(socket_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address(::getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address(::getsockname, ip, port);
  }
  socket_t socket() const override { return socket_; }

 private:
  static constexpr std::chrono::milliseconds kWriteTimeout{5000};

  std::chrono::milliseconds remaining() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
  }

  template <class Query>
  void address(Query query, std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    ip.clear();
    port = 0;
    if (query(socket_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
    char text[INET6_ADDRSTRLEN] = {0};
    if (addr.ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
      ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
      port = ntohs(in->sin_port);
    } else if (addr.ss_family == AF_INET6) {
      const auto* in = reinterpret_cast<const sockaddr_in6*>(&addr);
      ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
      port = ntohs(in->sin6_port);
    }
    ip = text;
  }

  int socket_;
  Clock::time_point deadline_ = Clock::now();
  char buffer_[16384];
  size_t begin_ = 0;
  size_t end_ = 0;
};

// One thread per connection, so no connection waits for a worker held by another.
class ThreadPerConnection : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      ++running_;
    }
    try {
      std::thread([this, fn = std::move(fn)] {
        fn();
        std::lock_guard lock(mutex_);
        if (--running_ == 0) done_.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: serve it on the accepting thread rather than drop it.
      fn();
      std::lock_guard lock(mutex_);
      if (--running_ == 0) done_.notify_all();
    }
  }
  void shutdown() override {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  size_t running_ = 0;
};

}  // namespace

thread_local GuardedServer::Connection* GuardedServer::current_ = nullptr;
thread_local GuardedServer* GuardedServer::current_server_ = nullptr;

GuardedServer::GuardedServer(ConnectionLimits limits) : limits_(limits) {
  new_task_queue = [] { return new ThreadPerConnection(); };
}

GuardedServer::~GuardedServer() = default;

void GuardedServer::trust_current_connection() {
  if (!current_ || !current_server_) return;
  std::lock_guard lock(current_server_->mutex_);
  current_->trusted = true;
}

void GuardedServer::close_current_connection() {
  if (current_) current_->close_after_answer = true;
}

bool GuardedServer::admit(std::list<Connection>::iterator self) {
  if (open_.size() <= limits_.max_connections) return true;
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if (it == self || it->trusted || it->evicted) continue;
    // Its thread wakes from its wait or read and ends the connection.
    it->evicted = true;
    ::shutdown(it->socket, SHUT_RDWR);
    return true;
  }
  return false;
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  std::list<Connection>::iterator self;
  bool admitted;
  {
    std::lock_guard lock(mutex_);
    self = open_.insert(open_.end(), Connection{sock});
    admitted = admit(self);
  }
  if (admitted) serve(*self);
  {
    std::lock_guard lock(mutex_);
    open_.erase(self);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return true;
}

void GuardedServer::serve(Connection& connection) {
  DeadlineStream stream(connection.socket);
  current_ = &connection;
  current_server_ = this;
  bool drain = false;
  for (size_t served = 0; served < limits_.max_requests_per_connection; ++served) {
    bool trusted;
    {
      std::lock_guard lock(mutex_);
      trusted = connection.trusted;
    }
    const auto idle = trusted ? limits_.trusted_idle : limits_.untrusted_idle;
    if (!stream.has_buffered() && !wait_for(connection.socket, POLLIN, idle)) break;
    stream.set_deadline(Clock::now() + limits_.request_deadline);
    bool closed = false;
    const bool last = served + 1 == limits_.max_requests_per_connection;
    const bool ok = process_request(stream, last, closed, {});
    std::lock_guard lock(mutex_);
    if (connection.evicted) break;
    if (!ok || connection.close_after_answer) {
      drain = true;
      break;
    }
    if (closed) break;
  }
  current_ = nullptr;
  current_server_ = nullptr;
  if (!drain) return;
  // Let the answer reach a caller whose unread body is still arriving: stop sending, then
  // take in (and drop) what follows for a moment, so closing does not reset the connection
  // before the answer is read.
  ::shutdown(connection.socket, SHUT_WR);
  stream.set_deadline(Clock::now() + std::chrono::milliseconds(500));
  char sink[4096];
  for (size_t dropped = 0; dropped < (size_t{64} << 20);) {
    const ssize_t n = stream.read(sink, sizeof sink);
    if (n <= 0) break;
    dropped += static_cast<size_t>(n);
  }
}

}  // namespace quillstack
