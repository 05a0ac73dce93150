#pragma once
// A socket stream with one fixed buffer, whose reads end at a deadline and after a number of
// bytes: a caller that sends its request one byte at a time, or without end, gets no more than
// that time and that many bytes, however steadily the bytes come. The lobby fills its buffer
// with a request's head without waiting; a worker then hands the library the request from it.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/request_grammar.h"

namespace quillstack {

class DeadlineStream : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  DeadlineStream(int socket, size_t buffer_bytes);

  // Takes in, without waiting, what has arrived, while the buffer has room; false once the
  // peer has ended its side (or the connection failed).
  bool receive_available();
  bool has_buffered() const { return begin_ < end_; }
  // Where the head of the next request ends in the buffer, as far as it has arrived.
  HeadScan scan_head(const ConnectionLimits& limits);

  // The next request's bounds: its deadline and the bytes it may take off the connection.
  void start_request(Clock::time_point deadline, size_t max_bytes);
  // Once its head is complete (`scan_head`): the library reads the request from here on, its
  // chunk lines, if it is sent in chunks, adding up to at most `max_body_bytes` (0: not in
  // chunks); `keep_alive` gives the Keep-Alive value its answer carries.
  void start_reading_request(size_t max_body_bytes, std::function<std::string()> keep_alive);
  // How the chunk lines of the request read so far kept to the grammar and the limit.
  ChunkTally::Verdict body_verdict() const { return body_verdict_; }

  // The head that `scan_head` found complete, as it was sent.
  std::string_view head() const { return {buffer_.data() + begin_, head_end_ - begin_}; }
  // The library reads every header value as URL-encoded text ("%35" as "5"). Each '%' of a
  // value is written "%25" before it reads the head, so that it reads each value as sent.
  void keep_values_as_sent();

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

 private:
  static constexpr std::chrono::milliseconds kWriteTimeout{5000};

  std::chrono::milliseconds remaining() const;
  // Receives more bytes behind those buffered, up to `capacity`, waiting until the deadline;
  // false at the deadline, at the end of the request's allowance, at the end of the stream or
  // on an error.
  bool fill(size_t capacity);
  bool send_all(std::string_view bytes);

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
  ChunkTally::Verdict body_verdict_ = ChunkTally::Verdict::Fine;
  std::function<std::string()> keep_alive_;  // set until the answer's head is written
};

// Waits until the socket is ready for `events` or the time is up; false on time-out or error.
bool wait_for(int socket, short events, std::chrono::milliseconds timeout);

}  // namespace quillstack
