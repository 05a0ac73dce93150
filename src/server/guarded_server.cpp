#include "server/guarded_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quillstack {
namespace {

using Clock = std::chrono::steady_clock;

// Room in the kernel for connections not yet accepted. The library listens with a backlog of
// five: a burst of connections from other processes then leaves the page's own waiting a second
// or more for the kernel's retry of its handshake. The kernel holds these, not the server, so
// the room is large (the system may cap it lower).
constexpr int kListenBacklog = 4096;

// How long a connection in the lobby may wait for its first bytes before a new connection may
// take its place: a caller held up between its connect and its request keeps its place that
// long, and a flood of connections that send nothing is taken in no faster than the lobby's
// places every so long.
constexpr std::chrono::milliseconds kLobbyGrace{50};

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

enum class Head { Complete, Unfinished, RequestLineTooLong, TooLarge, BareLineFeed };

bool is_token_char(unsigned char c) {
  return std::isalnum(c) ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// Why a header line cannot be read as sent, or nullopt. The library drops such a line without a
// word (a name with blanks before its colon, a folded line, a line without a colon or a value),
// so a Content-Length or Transfer-Encoding in it would go unseen and its body would be read as
// the next request: each is refused instead (RFC 9112, section 5).
std::optional<std::string> field_line_fault(std::string_view line) {
  if (line.front() == ' ' || line.front() == '\t') {
    return "Bad request: a header line folded onto the next line is not accepted";
  }
  const size_t colon = line.find(':');
  const std::string_view name = line.substr(0, colon);
  if (colon == std::string_view::npos || name.empty() ||
      !std::all_of(name.begin(), name.end(), [](unsigned char c) { return is_token_char(c); })) {
    return "Bad request: a header line must be a field name directly followed by a colon";
  }
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty()) {
    return "Bad request: the header field " + std::string(name) + " has no value";
  }
  if (std::any_of(value.begin(), value.end(),
                  [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; })) {
    return "Bad request: the header field " + std::string(name) + " holds a control character";
  }
  return std::nullopt;
}

// Why a whole head (request line, header lines, empty line, each ending in CRLF) cannot be
// read one way only, or nullopt.
std::optional<std::string> head_fault(std::string_view head) {
  for (size_t at = head.find('\r'); at != std::string_view::npos; at = head.find('\r', at + 1)) {
    if (at + 1 == head.size() || head[at + 1] != '\n') {
      return "Bad request: a CR in the request's head is not followed by LF";
    }
  }
  for (size_t start = head.find("\r\n") + 2; start + 2 < head.size();) {
    const size_t end = head.find("\r\n", start);
    if (auto fault = field_line_fault(head.substr(start, end - start))) return fault;
    start = end + 2;
  }
  return std::nullopt;
}

// Whether a head declares its body in chunks, as the library reads it: the first
// Transfer-Encoding line's value is "chunked".
bool declares_chunks(std::string_view head) {
  for (size_t start = head.find("\r\n") + 2; start + 2 < head.size();) {
    const size_t end = head.find("\r\n", start);
    const std::string_view line = head.substr(start, end - start);
    start = end + 2;
    const size_t colon = line.find(':');
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (colon == std::string_view::npos || name != "transfer-encoding") continue;
    std::string value(line.substr(colon + 1));
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t");
    return first != std::string::npos && value.substr(first, last + 1 - first) == "chunked";
  }
  return false;
}

// Follows a chunked body's framing as its bytes go to the library, adding up the sizes its
// chunk lines declare: a chunk that takes the body past the limit is known from its size line,
// before any of its bytes have to arrive.
class ChunkTally {
 public:
  // Follows a new body: in chunks, or not at all (`limit` 0).
  void start(size_t limit) {
    limit_ = limit;
    state_ = limit > 0 ? State::Size : State::Done;
    declared_ = chunk_ = 0;
  }
  // False once the sizes declared pass the limit.
  bool pass(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size() && state_ != State::Done;) {
      const char c = bytes[i];
      switch (state_) {
        case State::Size:
          if (std::isxdigit(static_cast<unsigned char>(c))) {
            const int digit = std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : (std::tolower(c) - 'a') + 10;
            chunk_ = chunk_ * 16 + static_cast<size_t>(digit);
            if (chunk_ > limit_ - declared_) return false;
          } else {
            state_ = State::SizeLineEnd;
            continue;
          }
          break;
        case State::SizeLineEnd:  // chunk extensions, then LF
          if (c == '\n') {
            declared_ += chunk_;
            state_ = chunk_ == 0 ? State::Done : State::Data;
            data_left_ = chunk_;
            chunk_ = 0;
          }
          break;
        case State::Data: {
          const size_t n = std::min(data_left_, bytes.size() - i);
          data_left_ -= n;
          i += n;
          if (data_left_ == 0) state_ = State::DataEnd;
          continue;
        }
        case State::DataEnd:  // CRLF after the data
          if (c == '\n') state_ = State::Size;
          break;
        case State::Done:
          break;
      }
      ++i;
    }
    return true;
  }

 private:
  enum class State { Size, SizeLineEnd, Data, DataEnd, Done };
  State state_ = State::Done;
  size_t limit_ = 0;
  size_t declared_ = 0;
  size_t chunk_ = 0;
  size_t data_left_ = 0;
};

// A socket stream with one fixed buffer, whose reads end at a deadline and after a number of
// bytes: a caller that sends its request one byte at a time, or without end, gets no more than
// that time and that many bytes, however steadily the bytes come.
class DeadlineStream : public httplib::Stream {
 public:
  // `body_too_large` is set when a chunked body declares more than its limit.
  DeadlineStream(int socket, size_t buffer_bytes, bool& body_too_large)
      : socket_(socket), buffer_(buffer_bytes), body_too_large_(body_too_large) {}

  // The next request's bounds: its deadline and the bytes it may take off the connection.
  void start_request(Clock::time_point deadline, size_t max_bytes) {
    deadline_ = deadline;
    allowance_ = max_bytes;
    head_left_ = 0;
    chunks_.start(0);
  }
  bool has_buffered() const { return begin_ < end_; }

  // Once its head is read: the library reads the request from here on, its chunk lines, if it
  // is sent in chunks, adding up to at most `max_body_bytes` (0: not in chunks).
  void start_reading_request(size_t max_body_bytes) {
    head_left_ = head_end_ - begin_;
    chunks_.start(max_body_bytes);
    body_too_large_ = false;
  }

  // Reads the next request's head (request line and header lines, up to its empty line) into
  // the buffer, where the library then reads it; the bytes that follow stay buffered. The
  // library skips a header line that ends in a bare LF, and never ends a head whose lines all
  // do: a bare LF is refused as soon as it arrives (RFC 9112, section 2.2).
  Head read_head(const ConnectionLimits& limits) {
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    const size_t capacity = std::min(limits.max_head_bytes, buffer_.size());
    size_t scanned = 0, line_start = 0, lines = 0;
    while (true) {
      for (; scanned < end_; ++scanned) {
        if (buffer_[scanned] != '\n') continue;
        if (scanned == line_start || buffer_[scanned - 1] != '\r') return Head::BareLineFeed;
        const size_t length = scanned + 1 - line_start;
        if (lines == 0 && length > limits.max_request_line_bytes) return Head::RequestLineTooLong;
        if (lines > 0 && length == 2) {
          head_end_ = scanned + 1;
          return Head::Complete;
        }
        if (++lines > limits.max_header_lines + 1) return Head::TooLarge;
        line_start = scanned + 1;
      }
      if (lines == 0 && end_ > limits.max_request_line_bytes) return Head::RequestLineTooLong;
      if (end_ >= capacity) return Head::TooLarge;
      if (!fill(capacity)) return Head::Unfinished;
    }
  }

  // The head that `read_head` found complete, as it was sent.
  std::string_view head() const { return {buffer_.data(), head_end_}; }

  // The library reads every header value as URL-encoded text ("%35" as "5"). Each '%' of a
  // value is written "%25" before it reads the head, so that it reads each value as sent.
  void keep_values_as_sent() {
    const std::string_view sent = head();
    size_t start = sent.find("\r\n") + 2;
    if (sent.find('%', start) == std::string_view::npos) return;
    std::string head(sent.substr(0, start));
    for (size_t end; start < sent.size(); start = end) {
      end = sent.find("\r\n", start) + 2;
      const std::string_view line = sent.substr(start, end - start);
      const size_t value = std::min(line.find(':'), line.size());
      head += line.substr(0, value);
      for (const char c : line.substr(value)) head += c == '%' ? "%25" : std::string_view(&c, 1);
    }
    std::vector<char> buffer(std::max(buffer_.size(), head.size() + end_ - head_end_));
    std::memcpy(buffer.data(), head.data(), head.size());
    std::memcpy(buffer.data() + head.size(), buffer_.data() + head_end_, end_ - head_end_);
    end_ = head.size() + end_ - head_end_;
    head_end_ = head.size();
    buffer_ = std::move(buffer);
  }

  bool is_readable() const override {
    return has_buffered() || (Clock::now() < deadline_ && wait_for(socket_, POLLIN, remaining()));
  }
  bool is_writable() const override { return wait_for(socket_, POLLOUT, kWriteTimeout); }

  ssize_t read(char* ptr, size_t size) override {
    if (!has_buffered()) {
      begin_ = end_ = 0;
      if (!fill(buffer_.size())) return end_of_stream_ ? 0 : -1;
    }
    const size_t n = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_.data() + begin_, n);
    begin_ += n;
    const size_t head = std::min(head_left_, n);
    head_left_ -= head;
    if (!chunks_.pass(std::string_view(ptr + head, n - head))) {
      body_too_large_ = true;
      return -1;
    }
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

  // Receives more bytes behind those buffered, up to `capacity`; false at the deadline, at the
  // end of the request's allowance, at the end of the stream or on an error.
  bool fill(size_t capacity) {
    end_of_stream_ = false;
    const size_t room = std::min(capacity - end_, allowance_);
    if (room == 0 || Clock::now() >= deadline_ || !wait_for(socket_, POLLIN, remaining())) {
      return false;
    }
    ssize_t n;
    do {
      n = ::recv(socket_, buffer_.data() + end_, room, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      end_of_stream_ = n == 0;
      return false;
    }
    end_ += static_cast<size_t>(n);
    allowance_ -= static_cast<size_t>(n);
    return true;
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
  size_t allowance_ = 0;
  bool end_of_stream_ = false;
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  size_t head_end_ = 0;
  size_t head_left_ = 0;  // bytes of the head the library has still to read
  ChunkTally chunks_;
  bool& body_too_large_;
};

// A refusal of a request's head, sent before the connection is closed.
void refuse_head(DeadlineStream& stream, std::string_view status, const std::string& text) {
  const std::string answer = "HTTP/1.1 " + std::string(status) +
                             "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                             std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
  for (size_t sent = 0; sent < answer.size();) {
    const ssize_t n = stream.write(answer.data() + sent, answer.size() - sent);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// The refusal of a head that did not end well.
void refuse_head(DeadlineStream& stream, Head head, const ConnectionLimits& limits) {
  switch (head) {
    case Head::RequestLineTooLong:
      return refuse_head(stream, "414 URI Too Long",
                         "Request line too long: it may carry at most " +
                             std::to_string(limits.max_request_line_bytes) + " bytes");
    case Head::BareLineFeed:
      return refuse_head(stream, "400 Bad Request",
                         "Bad request: a line of the request's head ends in a bare LF, not CRLF");
    default:
      return refuse_head(stream, "431 Request Header Fields Too Large",
                         "Request header fields too large: a request's head may carry at most " +
                             std::to_string(limits.max_head_bytes) + " bytes in at most " +
                             std::to_string(limits.max_header_lines) + " header lines");
  }
}

// Bytes the peer has sent that are not read yet.
bool has_unread_bytes(int socket) {
  int pending = 0;
  return ::ioctl(socket, FIONREAD, &pending) == 0 && pending > 0;
}

// The peer has closed its side (or the connection is gone): nothing more will come.
bool peer_hung_up(int socket) {
  pollfd p{socket, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Each accepted connection is put in the lobby on the accepting thread
// (GuardedServer::process_and_close_socket); it gets a thread of its own there once its bytes
// come, so none waits for a worker held by another.
class AdmitOnAcceptingThread : public httplib::TaskQueue {
 public:
  explicit AdmitOnAcceptingThread(std::function<void()> wait_for_connections)
      : wait_for_connections_(std::move(wait_for_connections)) {}
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override { wait_for_connections_(); }

 private:
  std::function<void()> wait_for_connections_;
};

// A socket closed on both sides: every wait on it ends at once, a read reads the end of the
// stream and a write fails.
int closed_socket() {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  ::shutdown(pair[0], SHUT_RDWR);
  ::close(pair[1]);
  return pair[0];
}

}  // namespace

thread_local GuardedServer::Connection* GuardedServer::current_ = nullptr;
thread_local GuardedServer* GuardedServer::current_server_ = nullptr;

GuardedServer::GuardedServer(ConnectionLimits limits)
    : limits_(limits),
      closed_socket_(closed_socket()),
      lobby_poll_(::epoll_create1(EPOLL_CLOEXEC)),
      lobby_stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  epoll_event stop{};
  stop.events = EPOLLIN;
  stop.data.fd = lobby_stop_;
  ::epoll_ctl(lobby_poll_, EPOLL_CTL_ADD, lobby_stop_, &stop);
  lobby_thread_ = std::thread([this] { watch_lobby(); });
  new_task_queue = [this] {
    return new AdmitOnAcceptingThread([this] { wait_for_connections(); });
  };
}

GuardedServer::~GuardedServer() {
  stop_lobby();
  wait_for_connections();
  if (closed_socket_ >= 0) ::close(closed_socket_);
  ::close(lobby_poll_);
  ::close(lobby_stop_);
}

void GuardedServer::wait_for_connections() {
  stop_lobby();
  std::unique_lock lock(mutex_);
  thread_ended_.wait(lock, [this] { return open_.empty(); });
}

void GuardedServer::stop_lobby() {
  if (!lobby_thread_.joinable()) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(lobby_stop_, &one, sizeof one);
  lobby_thread_.join();
  std::lock_guard lock(lobby_mutex_);
  for (const Waiting& waiting : lobby_) ::close(waiting.socket);
  lobby_.clear();
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  std::unique_lock lock(lobby_mutex_);
  while (lobby_.size() >= limits_.max_connections) {
    // The oldest that has sent nothing goes, at once, once it has had a moment for its first
    // bytes; until then this connection waits in the kernel's listen queue, where its bytes
    // can come. When every one has sent, the lobby's thread is behind, and the oldest is
    // started here.
    const auto silent = std::find_if(lobby_.begin(), lobby_.end(),
                                     [](const Waiting& w) { return !has_unread_bytes(w.socket); });
    if (silent != lobby_.end() && Clock::now() < silent->since + kLobbyGrace) {
      lobby_changed_.wait_until(lock, silent->since + kLobbyGrace);
      continue;
    }
    const bool quiet = silent != lobby_.end();
    const auto gone = quiet ? silent : lobby_.begin();
    const int socket = gone->socket;
    ::epoll_ctl(lobby_poll_, EPOLL_CTL_DEL, socket, nullptr);
    lobby_.erase(gone);
    if (quiet) {
      ::close(socket);
    } else {
      lock.unlock();
      start(socket);
      lock.lock();
    }
  }
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP;
  event.data.fd = sock;
  if (::epoll_ctl(lobby_poll_, EPOLL_CTL_ADD, sock, &event) != 0) {
    lock.unlock();
    ::close(sock);
    return true;
  }
  lobby_.push_back({sock, Clock::now()});
  return true;
}

void GuardedServer::watch_lobby() {
  std::vector<epoll_event> events(limits_.max_connections + 1);
  while (true) {
    const int n = ::epoll_wait(lobby_poll_, events.data(), static_cast<int>(events.size()), 100);
    std::vector<int> ready;
    {
      std::lock_guard lock(lobby_mutex_);
      for (int i = 0; i < n; ++i) {
        if (events[i].data.fd == lobby_stop_) return;
        // The socket may have left the lobby since the event, and its number been reused by a
        // new connection: that one is then started a little early, which does no harm.
        const auto it = std::find_if(lobby_.begin(), lobby_.end(), [&](const Waiting& w) {
          return w.socket == events[i].data.fd;
        });
        if (it == lobby_.end()) continue;
        ::epoll_ctl(lobby_poll_, EPOLL_CTL_DEL, it->socket, nullptr);
        ready.push_back(it->socket);
        lobby_.erase(it);
      }
      if (!ready.empty()) lobby_changed_.notify_all();
      const auto too_old = Clock::now() - limits_.untrusted_idle;
      while (!lobby_.empty() && lobby_.front().since < too_old) {
        ::epoll_ctl(lobby_poll_, EPOLL_CTL_DEL, lobby_.front().socket, nullptr);
        ::close(lobby_.front().socket);
        lobby_.pop_front();
      }
    }
    for (const int sock : ready) {
      // A caller that hung up without a word needs no thread.
      if (peer_hung_up(sock) && !has_unread_bytes(sock)) {
        ::close(sock);
      } else {
        start(sock);
      }
    }
  }
}

int GuardedServer::bind_loopback(int port) {
  const int bound =
      port == 0 ? bind_to_any_port("127.0.0.1") : (bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound > 0 && ::listen(svr_sock_, kListenBacklog) != 0) return -1;
  return bound;
}

void GuardedServer::trust_current_connection() {
  if (!current_ || !current_server_) return;
  std::lock_guard lock(current_server_->mutex_);
  current_->trusted = true;
}

void GuardedServer::close_current_connection() {
  if (current_) current_->close_after_answer = true;
}

bool GuardedServer::current_body_declared_too_large() {
  return current_ && current_->body_declared_too_large;
}

bool GuardedServer::admit() {
  if (admitted_ < limits_.max_connections) return true;
  // First one whose peer has hung up with nothing left to read, then one that sits idle with
  // nothing sent, then any; the oldest first in each. A new connection of the page's has its
  // request on the way, and may be accepted a moment before its bytes arrive: connections that
  // callers dropped at once go before it, so that a crowd of them never pushes it out.
  Connection* idle = nullptr;
  Connection* any = nullptr;
  for (Connection& connection : open_) {
    if (connection.trusted || connection.evicted) continue;
    if (!any) any = &connection;
    if (connection.in_request || has_unread_bytes(connection.socket)) continue;
    if (peer_hung_up(connection.socket)) {
      evict(connection);
      return true;
    }
    if (!idle) idle = &connection;
  }
  Connection* chosen = idle ? idle : any;
  if (!chosen) return false;
  evict(*chosen);
  return true;
}

void GuardedServer::evict(Connection& connection) {
  connection.evicted = true;
  --admitted_;
  // The socket goes now, not when its thread next runs: shut down, it ends the thread's wait or
  // read on it, and its number is then given to the closed socket, which lets the socket go.
  // The thread reads that as the end of the connection and closes the number as it ends; until
  // then no socket accepted meanwhile can get the number.
  ::shutdown(connection.socket, SHUT_RDWR);
  if (closed_socket_ >= 0) ::dup3(closed_socket_, connection.socket, O_CLOEXEC);
}

void GuardedServer::start(int sock) {
  Place place;
  {
    std::unique_lock lock(mutex_);
    // Each thread holds at most one socket. Those of evicted connections end in a moment;
    // until then new connections wait in the kernel's listen queue, so that twice the limit of
    // threads is never passed.
    thread_ended_.wait(lock, [this] { return open_.size() < 2 * limits_.max_connections; });
    if (!admit()) {
      lock.unlock();
      ::close(sock);
      return;
    }
    place = open_.insert(open_.end(), Connection{sock});
    ++admitted_;
  }
  // Started without the lock, which the open connections' threads take at every request.
  try {
    std::thread([this, place] { run(place); }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the connection is closed rather than served on this thread.
    {
      std::lock_guard lock(mutex_);
      if (!place->evicted) --admitted_;
      open_.erase(place);
      thread_ended_.notify_all();
    }
    ::close(sock);
  }
}

void GuardedServer::run(Place place) {
  serve(*place);
  const int sock = place->socket;
  {
    std::lock_guard lock(mutex_);
    if (!place->evicted) --admitted_;
    open_.erase(place);
    thread_ended_.notify_all();
  }
  // Closed only once out of the list, so that no eviction can reach a number reused by then.
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

void GuardedServer::serve(Connection& connection) {
  DeadlineStream stream(connection.socket, limits_.max_head_bytes,
                        connection.body_declared_too_large);
  current_ = &connection;
  current_server_ = this;
  bool drain = false;
  for (size_t served = 0;; ++served) {
    bool trusted;
    {
      std::lock_guard lock(mutex_);
      connection.in_request = false;
      trusted = connection.trusted;
    }
    if (!trusted && served >= limits_.max_untrusted_requests) break;
    const auto idle = trusted ? limits_.trusted_idle : limits_.untrusted_idle;
    if (!stream.has_buffered() && !wait_for(connection.socket, POLLIN, idle)) break;
    {
      std::lock_guard lock(mutex_);
      if (connection.evicted) break;
      connection.in_request = true;
    }
    stream.start_request(Clock::now() + limits_.request_deadline,
                         limits_.max_head_bytes + limits_.max_body_bytes_on_wire);
    const Head head = stream.read_head(limits_);
    if (head == Head::Unfinished) break;
    if (head != Head::Complete) {
      refuse_head(stream, head, limits_);
      drain = true;
      break;
    }
    if (const auto fault = head_fault(stream.head())) {
      refuse_head(stream, "400 Bad Request", *fault);
      drain = true;
      break;
    }
    stream.keep_values_as_sent();
    stream.start_reading_request(declares_chunks(stream.head()) ? limits_.max_body_bytes : 0);
    bool closed = false;
    const bool last = !trusted && served + 1 >= limits_.max_untrusted_requests;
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
  // Let the answer reach a caller whose unread request is still arriving: stop sending, then
  // take in (and drop) what follows for a moment, so closing does not reset the connection
  // before the answer is read.
  ::shutdown(connection.socket, SHUT_WR);
  stream.start_request(Clock::now() + std::chrono::milliseconds(500), size_t{64} << 20);
  char sink[4096];
  while (stream.read(sink, sizeof sink) > 0) {
  }
}

}  // namespace quillstack
