// The loopback server's connection handling in this process: a GuardedServer with a few
// handlers of its own, driven over plain sockets.
#include "server/guarded_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace quillstack {
namespace {

using namespace std::chrono_literals;

// A server on a free port with two handlers: GET / answers "ok", POST /echo the size of the
// body it read (413 or 400 when the body cannot be read); either trusts its connection when
// the request carries X-Trust, as the token does.
class InProcessServer {
 public:
  explicit InProcessServer(ConnectionLimits limits = {}) : server_(limits) {
    server_.Get("/", [](const httplib::Request& req, httplib::Response& res) {
      if (req.has_header("X-Trust")) GuardedServer::trust_current_connection();
      res.set_content("ok", "text/plain");
    });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) {
      if (req.has_header("X-Trust")) GuardedServer::trust_current_connection();
      std::string body;
      const bool complete = reader([&](const char* data, size_t length) {
        body.append(data, length);
        return true;
      });
      if (!complete) {
        res.status = GuardedServer::current_body_declared_too_large() ? 413 : 400;
        res.set_header("Connection", "close");
        GuardedServer::close_current_connection();
        return;
      }
      res.set_content(std::to_string(body.size()), "text/plain");
    });
    port_ = server_.bind_loopback(0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~InProcessServer() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  // Waits until the server holds `count` connections: one that sends nothing is handed over
  // only a second after it connects.
  bool holds(size_t count) {
    for (int i = 0; i < 500 && server_.connections_held() != count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return server_.connections_held() == count;
  }

 private:
  GuardedServer server_;
  int port_ = 0;
  std::thread thread_;
};

// A plain client connection.
class Socket {
 public:
  explicit Socket(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Socket() { ::close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool connected() const { return connected_; }
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Whether the server has closed its side (or reset the connection) by now.
  bool closed_by_server() {
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char c;
    return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
  }
  // Waits up to `bound` for the server to close its side; true when it did.
  bool closed_within(std::chrono::milliseconds bound) {
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, static_cast<int>(bound.count())) <= 0) return false;
    return closed_by_server();
  }

  struct Answer {
    std::string status;  // "200", or "" when the connection ended first
    std::string head;
    std::string body;
  };
  // The next whole answer of known length, waiting up to `bound` (a server that never
  // answers fails rather than hangs the test).
  Answer receive_answer(std::chrono::milliseconds bound) {
    const auto limit = std::chrono::steady_clock::now() + bound;
    char buf[4096];
    while (true) {
      const size_t head_end = pending_.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        std::smatch m;
        const std::string head = pending_.substr(0, head_end + 2);
        const std::regex length("\r\nContent-Length: (\\d+)", std::regex::icase);
        const size_t body = std::regex_search(head, m, length) ? std::stoul(m[1]) : 0;
        if (pending_.size() >= head_end + 4 + body) {
          Answer answer{pending_.substr(9, 3), head, pending_.substr(head_end + 4, body)};
          pending_.erase(0, head_end + 4 + body);
          return answer;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          limit - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return {};
      pending_.append(buf, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
  bool connected_ = false;
  std::string pending_;
};

std::string header_value(const std::string& head, const std::string& name) {
  std::smatch m;
  const std::regex line("\r\n" + name + ": ([^\r]*)\r\n", std::regex::icase);
  return std::regex_search(head, m, line) ? std::string(m[1]) : "";
}

const std::string kChunkedEcho =
    "POST /echo HTTP/1.1\r\nHost: here\r\nTransfer-Encoding: chunked\r\n\r\n";
const std::string kGet = "GET / HTTP/1.1\r\nHost: here\r\n\r\n";
const std::string kTrustedGet = "GET / HTTP/1.1\r\nHost: here\r\nX-Trust: 1\r\n\r\n";

std::string times(const std::string& text, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += text;
  return out;
}

struct RequestCase {
  const char* name;
  std::string bytes;
  // The answers expected on the connection, in order: status, then the Keep-Alive value
  // ("-": not looked at, "": none).
  std::vector<std::pair<std::string, std::string>> answers;
};

// The grammar of a request's head and of its chunk size lines, and what the answers say of
// the connection: each case is answered as it arrives, long before the request deadline.
TEST(GuardedServer, RequestsAreAnsweredByTheirGrammarAtOnce) {
  ConnectionLimits limits;
  limits.request_deadline = 60s;  // an answer that waits for it fails the case
  limits.max_body_bytes = 1024;
  const auto refused = [](const char* status) {
    return std::vector<std::pair<std::string, std::string>>{{status, "-"}};
  };
  std::vector<std::pair<std::string, std::string>> trusted_answers, untrusted_answers;
  for (int i = 0; i < 8; ++i) {
    trusted_answers.push_back({"200", "timeout=5"});
    untrusted_answers.push_back({"200", "timeout=2, max=" + std::to_string(99 - i)});
  }
  const RequestCase cases[] = {
      // Chunk size lines: hexadecimal digits, then an optional extension after ';'.
      {"a chunk with an extension",
       kChunkedEcho + "5;name=value\r\nhello\r\n0\r\n\r\n",
       {{"200", "-"}}},
      {"a blank before the size", kChunkedEcho + " 4000001\r\n", refused("400")},
      {"a size written 0x", kChunkedEcho + "0x4000001\r\n", refused("400")},
      {"a size with a sign", kChunkedEcho + "+4000001\r\n", refused("400")},
      {"a size line without digits", kChunkedEcho + ";name\r\n", refused("400")},
      {"a size line ending in a bare LF", kChunkedEcho + "5\nhello\r\n0\r\n\r\n", refused("400")},
      {"a chunk longer than its size", kChunkedEcho + "2\r\nabc\r\n0\r\n\r\n", refused("400")},
      {"a size past the limit", kChunkedEcho + "401\r\n", refused("413")},
      {"sizes adding up past the limit",
       kChunkedEcho + "200\r\n" + std::string(512, 'x') + "\r\n201;last\r\n", refused("413")},
      {"a size beyond any number", kChunkedEcho + std::string(40, 'f') + "\r\n", refused("413")},
      // The head.
      {"a header line ending in a bare LF", "GET / HTTP/1.1\r\nHost: here\n\r\n", refused("400")},
      {"a blank before a colon", "GET / HTTP/1.1\r\nHost : here\r\n\r\n", refused("400")},
      {"a folded header line", "GET / HTTP/1.1\r\nHost: here\r\n folded\r\n\r\n", refused("400")},
      {"a bare CR", "GET / HTTP/1.1\r\nHost: here\rX: y\r\n\r\n", refused("400")},
      {"a request line too long", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n",
       refused("414")},
      {"too many header lines", "GET / HTTP/1.1\r\n" + times("X-Line: 1\r\n", 101) + "\r\n",
       refused("431")},
      // Keep-Alive says what the server does: with the token no limit of requests, without
      // it the requests left.
      {"eight requests in a row with the token", times(kTrustedGet, 8), trusted_answers},
      {"eight requests in a row without the token", times(kGet, 8), untrusted_answers},
  };
  InProcessServer server(limits);
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    Socket client(server.port());
    ASSERT_TRUE(client.connected());
    client.send(c.bytes);
    for (const auto& [status, keep_alive] : c.answers) {
      const Socket::Answer answer = client.receive_answer(5s);
      EXPECT_EQ(answer.status, status) << answer.head;
      if (keep_alive != "-") {
        EXPECT_EQ(header_value(answer.head, "Keep-Alive"), keep_alive);
      }
    }
  }
}

// When every place is taken, a new connection whose request has come is let in at once: of
// those waiting without the token, the oldest that sent nothing makes room, then one whose head
// is arriving (answered 503); one that showed the token never does, and when all have, the
// newcomer is closed.
TEST(GuardedServer, AFullLobbyMakesRoomAtOnceFromTheOldestWithoutTheToken) {
  ConnectionLimits limits;
  limits.max_connections = 4;
  limits.trusted_idle = limits.untrusted_idle = 60s;
  InProcessServer server(limits);
  const auto answered = [](Socket& s, const std::string& request) {
    s.send(request);
    return s.receive_answer(5s).status == "200";
  };
  Socket trusted(server.port());
  ASSERT_TRUE(answered(trusted, kTrustedGet));
  // Taken in one by one, so that their order is known.
  Socket quiet(server.port());
  ASSERT_TRUE(server.holds(2));
  Socket quiet_later(server.port());
  ASSERT_TRUE(server.holds(3));
  Socket arriving(server.port());
  arriving.send("GET / HTTP/1.1\r\n");
  ASSERT_TRUE(server.holds(4));

  Socket first(server.port());
  EXPECT_TRUE(answered(first, kTrustedGet));
  EXPECT_TRUE(quiet.closed_within(5s));
  EXPECT_FALSE(arriving.closed_by_server());
  EXPECT_FALSE(quiet_later.closed_by_server());
  Socket second(server.port());
  EXPECT_TRUE(answered(second, kTrustedGet));
  EXPECT_TRUE(quiet_later.closed_within(5s));
  EXPECT_FALSE(arriving.closed_by_server());

  Socket third(server.port());
  EXPECT_TRUE(answered(third, kGet));
  EXPECT_EQ(arriving.receive_answer(5s).status, "503");
  EXPECT_TRUE(arriving.closed_within(5s));
  Socket fourth(server.port());
  EXPECT_TRUE(answered(fourth, kTrustedGet));
  EXPECT_TRUE(third.closed_within(5s));

  Socket refused(server.port());
  EXPECT_TRUE(refused.closed_within(5s));
  for (Socket* kept : {&trusted, &first, &second, &fourth}) {
    EXPECT_TRUE(answered(*kept, kTrustedGet));
  }
}

// A kept-alive connection is closed at its idle time only while nothing of a next request has
// come, and never before the time its answers announce: callers that reuse their connections
// within it, as a client's pool does, never have a request dropped, and those that come later
// find the connection closed before they send.
TEST(GuardedServer, AKeptAliveConnectionIsNeverClosedOnARequestThatBegan) {
  ConnectionLimits limits;
  // Announced as one second: the callers' reuse at the end of it may come late on a busy
  // machine (a sanitizer build among other tests), by less than the close's 900 ms after it.
  limits.trusted_idle = 1900ms;
  InProcessServer server(limits);

  // The first bytes just before the idle time, the rest well after it.
  {
    Socket page(server.port());
    page.send(kTrustedGet);
    const Socket::Answer answer = page.receive_answer(5s);
    ASSERT_EQ(answer.status, "200");
    EXPECT_EQ(header_value(answer.head, "Keep-Alive"), "timeout=1");
    std::this_thread::sleep_for(limits.trusted_idle - 50ms);
    page.send(kTrustedGet.substr(0, 4));
    std::this_thread::sleep_for(limits.trusted_idle + 100ms);
    page.send(kTrustedGet.substr(4));
    EXPECT_EQ(page.receive_answer(5s).status, "200");
  }

  // Thirty connections, each reused again and again at the end of the announced time.
  std::atomic<int> dropped{0}, answered{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 30; ++c) {
    callers.emplace_back([&, c] {
      Socket page(server.port());
      for (int i = 0; i < 3; ++i) {
        if (i > 0)
          std::this_thread::sleep_for(1000ms - std::chrono::milliseconds((c + i) % 10 * 10));
        page.send(kTrustedGet);
        if (page.receive_answer(5s).status == "200") {
          ++answered;
        } else {
          ++dropped;
        }
      }
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(dropped.load(), 0);
  EXPECT_EQ(answered.load(), 90);
}

size_t own_threads() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// The workers are started together, serve every job however short, and are all joined at the
// end: their number never changes in between.
TEST(WorkerPool, AFixedSetOfThreadsJoinedAtStop) {
  const size_t before = own_threads();
  std::atomic<int> done{0};
  {
    WorkerPool pool(8);
    EXPECT_EQ(own_threads(), before + 8);
    for (int i = 0; i < 1000; ++i) pool.post([&] { ++done; });
    EXPECT_EQ(own_threads(), before + 8);
    pool.stop();
    EXPECT_EQ(done.load(), 1000);
    EXPECT_EQ(own_threads(), before);
    pool.post([&] { ++done; });
  }
  EXPECT_EQ(done.load(), 1000);
}

}  // namespace
}  // namespace quillstack
