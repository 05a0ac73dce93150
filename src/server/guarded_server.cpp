#include "server/guarded_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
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
// or more for the kernel's retry of its handshake.
constexpr int kListenBacklog = 1024;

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

// A socket stream with one fixed buffer, whose reads end at a deadline and after a number of
// bytes: a caller that sends its request one byte at a time, or without end, gets no more than
// that time and that many bytes, however steadily the bytes come.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(int socket, size_t buffer_bytes) : socket_(socket), buffer_(buffer_bytes) {}

  // The next request's bounds: its deadline and the bytes it may take off the connection.
  void start_request(Clock::time_point deadline, size_t max_bytes) {
    deadline_ = deadline;
    allowance_ = max_bytes;
  }
  bool has_buffered() const { return begin_ < end_; }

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

bool GuardedServer::admit(std::list<Connection>::iterator self) {
  if (open_.size() <= limits_.max_connections) return true;
  // First one whose peer has hung up with nothing left to read, then one that sits idle with
  // nothing sent, then any; the oldest first in each. A new connection of the page's has its
  // request on the way, and may be accepted a moment before its bytes arrive: connections that
  // callers dropped at once go before it, so that a crowd of them never pushes it out.
  enum class Pick { HungUp, Idle, Any };
  for (const Pick pick : {Pick::HungUp, Pick::Idle, Pick::Any}) {
    for (auto it = open_.begin(); it != open_.end(); ++it) {
      if (it == self || it->trusted || it->evicted) continue;
      const bool idle = !it->in_request && !has_unread_bytes(it->socket);
      if (pick != Pick::Any && !idle) continue;
      if (pick == Pick::HungUp && !peer_hung_up(it->socket)) continue;
      // Its thread wakes from its wait or read and ends the connection.
      it->evicted = true;
      ::shutdown(it->socket, SHUT_RDWR);
      return true;
    }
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
  DeadlineStream stream(connection.socket, limits_.max_head_bytes);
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
