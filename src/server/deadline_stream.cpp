#include "server/deadline_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillstack {

bool wait_for(int socket, short events, std::chrono::milliseconds timeout) {
  pollfd p{socket, events, 0};
  const int ms = static_cast<int>(std::max<int64_t>(0, timeout.count()));
  int rc;
  do {
    rc = ::poll(&p, 1, ms);
  } while (rc < 0 && errno == EINTR);
  return rc > 0;
}

namespace {

template <class Query>
void address_of(int socket, Query query, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  ip.clear();
  port = 0;
  if (query(socket, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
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

}  // namespace

DeadlineStream::DeadlineStream(int socket, size_t buffer_bytes)
    : socket_(socket), buffer_(buffer_bytes) {}

bool DeadlineStream::receive_available() {
  while (end_ < buffer_.size()) {
    const ssize_t n = ::recv(socket_, buffer_.data() + end_, buffer_.size() - end_, MSG_DONTWAIT);
    if (n > 0) {
      end_ += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

HeadScan DeadlineStream::scan_head(const ConnectionLimits& limits) {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const HeadScan scan = scan_head_of(std::string_view(buffer_.data(), end_), limits);
  if (scan.head == Head::Complete) head_end_ = scan.bytes;
  return scan;
}

void DeadlineStream::start_request(Clock::time_point deadline, size_t max_bytes) {
  deadline_ = deadline;
  allowance_ = max_bytes;
  head_left_ = 0;
  chunks_.start(0);
  keep_alive_ = nullptr;
}

void DeadlineStream::start_reading_request(size_t max_body_bytes,
                                           std::function<std::string()> keep_alive) {
  head_left_ = head_end_ - begin_;
  chunks_.start(max_body_bytes);
  body_verdict_ = ChunkTally::Verdict::Fine;
  keep_alive_ = std::move(keep_alive);
}

void DeadlineStream::keep_values_as_sent() {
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

bool DeadlineStream::is_readable() const {
  return has_buffered() || (Clock::now() < deadline_ && wait_for(socket_, POLLIN, remaining()));
}

bool DeadlineStream::is_writable() const { return wait_for(socket_, POLLOUT, kWriteTimeout); }

ssize_t DeadlineStream::read(char* ptr, size_t size) {
  if (!has_buffered()) {
    begin_ = end_ = 0;
    if (!fill(buffer_.size())) return end_of_stream_ ? 0 : -1;
  }
  const size_t n = std::min(size, end_ - begin_);
  std::memcpy(ptr, buffer_.data() + begin_, n);
  begin_ += n;
  const size_t head = std::min(head_left_, n);
  head_left_ -= head;
  body_verdict_ = chunks_.pass(std::string_view(ptr + head, n - head));
  return body_verdict_ == ChunkTally::Verdict::Fine ? static_cast<ssize_t>(n) : -1;
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
  const std::string_view bytes(ptr, size);
  // The library writes an answer's head in one piece, its Keep-Alive line naming its own
  // settings rather than what this server does with the connection: that line says the
  // server's.
  const size_t head_end = keep_alive_ ? bytes.find("\r\n\r\n") : std::string_view::npos;
  if (head_end != std::string_view::npos) {
    const std::string value = keep_alive_();
    keep_alive_ = nullptr;
    constexpr std::string_view kLine = "\r\nKeep-Alive: ";
    const size_t line = bytes.substr(0, head_end).find(kLine);
    if (line != std::string_view::npos) {
      const size_t line_end = bytes.find("\r\n", line + 2);
      std::string head(bytes.substr(0, line));
      if (!value.empty()) head += std::string(kLine) + value;
      head += bytes.substr(line_end);
      return send_all(head) ? static_cast<ssize_t>(size) : -1;
    }
  }
  if (!is_writable()) return -1;
  ssize_t n;
  do {
    n = ::send(socket_, ptr, size, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n;
}

bool DeadlineStream::send_all(std::string_view bytes) {
  while (!bytes.empty()) {
    if (!is_writable()) return false;
    const ssize_t n = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  address_of(socket_, ::getpeername, ip, port);
}

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const {
  address_of(socket_, ::getsockname, ip, port);
}

std::chrono::milliseconds DeadlineStream::remaining() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
}

bool DeadlineStream::fill(size_t capacity) {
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

}  // namespace quillstack
