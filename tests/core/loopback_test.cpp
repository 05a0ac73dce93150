// The loopback server, driven black-box as a separate process.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "app/config.h"
#include "server/guarded_server.h"
#include "test_support.h"
#include "util/text.h"

namespace quillstack::testing {
namespace {

using namespace std::chrono_literals;

// Starts `quillstack --serve` with its own data home, saving into its Downloads folder, and
// reads its one ready line.
class ServerProcess {
 public:
  explicit ServerProcess(const std::filesystem::path& data_home) {
    int out[2], err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
      ::setenv("XDG_DOWNLOAD_DIR", (data_home / "Downloads").c_str(), 1);
      ::execl(QUILLSTACK_BINARY, QUILLSTACK_BINARY, "--serve", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    stdout_ = ::fdopen(out[0], "r");
    stderr_fd_ = err[0];
    char line[512] = {0};
    if (std::fgets(line, sizeof line, stdout_)) ready_line = line;
  }
  ~ServerProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (stdout_) std::fclose(stdout_);
    ::close(stderr_fd_);
  }
  int wait_exit() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string error_output() {
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = ::read(stderr_fd_, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    return text;
  }

  pid_t pid() const { return pid_; }

  std::string ready_line;

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  FILE* stdout_ = nullptr;
  int stderr_fd_ = -1;
};

TEST(Loopback, ServesCommandsOnlyWithTokenHostAndOrigin) {
  TempDir dir;
  ServerProcess server(dir.path());
  std::smatch m;
  const std::regex ready(
      R"(QuillStack serving at http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64})\n)");
  ASSERT_TRUE(std::regex_match(server.ready_line, m, ready)) << server.ready_line;
  const int port = std::stoi(m[1]);
  const std::string token = m[2];
  const std::string host = "127.0.0.1:" + std::to_string(port);

  httplib::Client client("127.0.0.1", port);
  const httplib::Headers good{{"X-QuillStack-Token", token}};

  auto res = client.Post("/invoke/set_setting", good, R"({"key":"k","value":{"b":1,"a":2}})",
                         "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "null");
  res = client.Post("/invoke/get_setting", good, R"({"key":"k"})", "application/json");
  EXPECT_EQ(res->body, R"({"a":2,"b":1})");

  res = client.Post("/invoke/get_setting", good, "{}", "application/json");
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(
      res->body,
      "invalid args `key` for command `get_setting`: command get_setting missing required key key");
  res = client.Post("/invoke/nope", good, "{}", "application/json");
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(res->body, "Command nope not found");
  res = client.Post("/invoke/get_setting", good, "raw", "application/octet-stream");
  EXPECT_EQ(res->status, 400);
  EXPECT_NE(res->body.find("bytes payload"), std::string::npos);

  // Refusals run no command.
  const std::string write = R"({"key":"refused","value":1})";
  res = client.Post("/invoke/set_setting", write, "application/json");
  EXPECT_EQ(res->status, 401);
  res = client.Post("/invoke/set_setting", {{"X-QuillStack-Token", std::string(64, '0')}}, write,
                    "application/json");
  EXPECT_EQ(res->status, 401);
  res = client.Post("/invoke/set_setting",
                    {{"X-QuillStack-Token", token}, {"Host", "evil.example:80"}}, write,
                    "application/json");
  EXPECT_EQ(res->status, 403);
  res = client.Post("/invoke/set_setting",
                    {{"X-QuillStack-Token", token}, {"Origin", "http://evil.example"}}, write,
                    "application/json");
  EXPECT_EQ(res->status, 403);
  EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
  res = client.Post("/invoke/set_setting",
                    {{"X-QuillStack-Token", token}, {"Origin", "http://" + host}},
                    R"({"key":"allowed","value":1})", "application/json");
  EXPECT_EQ(res->status, 200);
  res = client.Post("/invoke/get_all_settings", good, "{}", "application/json");
  EXPECT_EQ(res->body.find("refused"), std::string::npos);
}

// The port and token of a started server.
struct Endpoint {
  int port = 0;
  std::string token;
};

Endpoint endpoint_of(const ServerProcess& server) {
  std::smatch m;
  const std::regex ready(
      R"(QuillStack serving at http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64})\n)");
  if (!std::regex_match(server.ready_line, m, ready)) return {};
  return {std::stoi(m[1]), m[2]};
}

// A plain TCP connection to the server, for callers that do not behave.
class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawConnection() { close(); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Sends give up after `timeout` without progress, so a sender never hangs on a server that
  // stopped reading.
  void set_send_timeout(std::chrono::seconds timeout) {
    timeval tv{static_cast<time_t>(timeout.count()), 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  }
  // Whether the server has sent something or closed the connection, without reading it.
  bool answered_or_closed() const {
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  struct Received {
    std::string bytes;
    bool closed = false;  // by the server (an orderly close or a reset), not by the time limit
  };
  // Everything the server sends until it closes the connection or `limit` has passed.
  Received receive_until_closed(std::chrono::steady_clock::time_point limit) {
    Received out;
    char buf[4096];
    while (std::chrono::steady_clock::now() < limit) {
      timeval tv{0, 200000};
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n > 0) {
        out.bytes.append(buf, static_cast<size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        out.closed = true;
        break;
      }
    }
    return out;
  }
  // One whole answer of known length on a kept-alive connection; "" when the connection ends.
  std::string receive_answer(std::chrono::seconds timeout) {
    timeval tv{static_cast<time_t>(timeout.count()), 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[4096];
    while (true) {
      const size_t head_end = pending_.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        std::smatch m;
        const std::string head = pending_.substr(0, head_end);
        const std::regex length("\r\nContent-Length: (\\d+)", std::regex::icase);
        const size_t body = std::regex_search(head, m, length) ? std::stoul(m[1]) : 0;
        if (pending_.size() >= head_end + 4 + body) {
          std::string answer = pending_.substr(0, head_end + 4 + body);
          pending_.erase(0, answer.size());
          return answer;
        }
      }
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return "";
      pending_.append(buf, static_cast<size_t>(n));
    }
  }
  // Everything the server sends until it closes or `timeout` passes.
  std::string receive(std::chrono::seconds timeout) {
    timeval tv{static_cast<time_t>(timeout.count()), 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string pending_;
};

size_t thread_count(pid_t pid) { return entries_in("/proc/" + std::to_string(pid) + "/task"); }
size_t open_file_count(pid_t pid) { return entries_in("/proc/" + std::to_string(pid) + "/fd"); }

// Eight callers trickling their headers a byte at a time and fifty idle connections, none with
// the token, while an authorised call is made: it is answered (the generous bound is only
// there so that a server that never answers fails the test rather than hanging it).
TEST(Loopback, SlowAndIdleCallersNeverHoldUpAnAuthorisedCall) {
  TempDir dir;
  ServerProcess server(dir.path());
  const Endpoint ep = endpoint_of(server);
  ASSERT_NE(ep.port, 0) << server.ready_line;

  const size_t files_before = open_file_count(server.pid());
  std::atomic<bool> stop{false};
  std::vector<std::thread> tricklers;
  for (int i = 0; i < 8; ++i) {
    tricklers.emplace_back([&] {
      RawConnection c(ep.port);
      const std::string head =
          "POST /invoke/get_setting HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " +
          std::string(4000, 'a');
      for (size_t i = 0; i < head.size() && !stop; ++i) {
        if (!c.send(head.substr(i, 1))) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 50; ++i) idle.push_back(std::make_unique<RawConnection>(ep.port));
  // The server has taken all 58 in (a file each), or the idle ones have had the time after
  // which it closes them by design.
  wait_until([&] { return open_file_count(server.pid()) >= files_before + 58; },
             ConnectionLimits{}.untrusted_idle);

  httplib::Client client("127.0.0.1", ep.port);
  client.set_connection_timeout(5);
  client.set_read_timeout(5);
  const httplib::Headers good{{"X-QuillStack-Token", ep.token}};
  for (int i = 0; i < 3; ++i) {
    auto res = client.Post("/invoke/get_setting", good, R"({"key":"k"})", "application/json");
    ASSERT_TRUE(res) << "call " << i << ": " << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "null");
  }
  stop = true;
  for (auto& t : tricklers) t.join();
}

// A body beyond what any call can need is refused on its stated length, with a clear text,
// before the server reads it; a body that is not exactly one JSON text (a raw NUL inside) is
// refused; a failure text quoting invalid UTF-8 comes back as valid UTF-8.
TEST(Loopback, OversizedNulAndInvalidUtf8Bodies) {
  TempDir dir;
  ServerProcess server(dir.path());
  const Endpoint ep = endpoint_of(server);
  ASSERT_NE(ep.port, 0) << server.ready_line;
  const std::string host = "127.0.0.1:" + std::to_string(ep.port);

  RawConnection big(ep.port);
  ASSERT_TRUE(big.connected());
  big.send("POST /invoke/set_setting HTTP/1.1\r\nHost: " + host + "\r\nX-QuillStack-Token: " +
           ep.token + "\r\nContent-Type: application/json\r\nContent-Length: 209715200\r\n\r\n" +
           R"({"key":"k","value":")" + std::string(65536, 'x'));
  const std::string answer = big.receive(std::chrono::seconds(10));
  EXPECT_EQ(answer.rfind("HTTP/1.1 413 ", 0), 0u) << answer.substr(0, 200);
  EXPECT_NE(answer.find("Request body too large: a call may carry at most 67108864 bytes"),
            std::string::npos)
      << answer.substr(0, 400);

  httplib::Client client("127.0.0.1", ep.port);
  client.set_read_timeout(10);
  const httplib::Headers good{{"X-QuillStack-Token", ep.token}};
  using namespace std::string_literals;
  auto res = client.Post("/invoke/set_setting", good, R"({"key":"k","value":1})"s + "\0more"s,
                         "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(res->body.rfind("invalid JSON arguments: ", 0), 0u) << res->body;
  res = client.Post("/invoke/get_setting", good, R"({"key":"k"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "null");

  const struct {
    std::string path;
    std::string body;
  } echoes[] = {
      {"/invoke/get_setting", "{\"key\":\"\xc3\x28\"}"},
      {"/invoke/get_setting", "{\"key\":\xff}"},
      {"/invoke/list%FFdirectors", "{}"},
  };
  for (const auto& e : echoes) {
    res = client.Post(e.path, good, e.body, "application/json");
    ASSERT_TRUE(res) << e.path;
    EXPECT_EQ(res->status, 400) << e.path;
    EXPECT_EQ(first_invalid_utf8(res->body), std::nullopt) << res->body;
    EXPECT_NE(res->body.find("\xEF\xBF\xBD"), std::string::npos) << res->body;
  }
}

TEST(Loopback, SetupFailureIsFatalWithItsText) {
  TempDir dir;
  std::ofstream(dir.path() / "app.quillstack.desktop") << "a file, not a directory";
  ServerProcess server(dir.path());
  EXPECT_EQ(server.ready_line, "");
  EXPECT_NE(server.wait_exit(), 0);
  EXPECT_EQ(server.error_output().rfind("Failed to setup app: error encountered during setup hook: "
                                        "Failed to create app data dir: ",
                                        0),
            0u);
}

// A shell operation with events answers a stream of JSON lines that ends with the answer; it is
// guarded by the token like every other call.
TEST(Loopback, ShellCallsWithEventsEndWithTheirAnswer) {
  TempDir dir;
  ServerProcess server(dir.path());
  std::smatch m;
  const std::regex ready(
      R"(QuillStack serving at http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64})\n)");
  ASSERT_TRUE(std::regex_match(server.ready_line, m, ready)) << server.ready_line;
  httplib::Client client("127.0.0.1", std::stoi(m[1]));
  const httplib::Headers good{{"X-QuillStack-Token", m[2]}};

  EXPECT_EQ(client.Post("/shell-events/app.version", "{}", "application/json")->status, 401);
  auto res = client.Post("/shell-events/app.version", good, "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/x-ndjson");
  EXPECT_EQ(res->body, "{\"answer\":{\"ok\":true,\"value\":\"1.0.2\"}}\n");
  res = client.Post("/shell-events/fs.read_file", good, "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(
      res->body,
      "{\"answer\":{\"ok\":false,\"error\":\"Shell operation fs.read_file is not allowed\"}}\n");
}

// A request as a local process without scruples sends it: a head, then a piece, if any, sent
// `repeat` times (0: until the server closes the connection), then a tail. `{host}` and `{token}`
// stand for the server's.
struct HostileRequest {
  const char* name;
  std::string head;
  std::string piece;
  size_t repeat = 0;
  std::string tail;
  const char* status;      // the one answer expected
  bool or_closed = false;  // or the connection closed without one
};

// Every byte of `text` as %XX.
std::string percent_encoded(std::string_view text) {
  std::string out;
  char code[4];
  for (const unsigned char c : text) {
    std::snprintf(code, sizeof code, "%%%02X", c);
    out += code;
  }
  return out;
}

std::string with_endpoint(std::string text, const Endpoint& ep) {
  for (const auto& [name, value] :
       {std::pair<std::string, std::string>{"{host}", "127.0.0.1:" + std::to_string(ep.port)},
        {"{localhost}", "localhost:" + std::to_string(ep.port)},
        {"{token}", ep.token},
        {"{percent-token}", percent_encoded(ep.token)}}) {
    for (size_t at; (at = text.find(name)) != std::string::npos;)
      text.replace(at, name.size(), value);
  }
  return text;
}

std::string chunk(std::string_view data) {
  char size[20];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + std::string(data) + "\r\n";
}

// Each is cut off within the request deadline (10 s) with the answer expected, never carries a
// second request, stores nothing, and an authorised call made meanwhile is answered.
TEST(Loopback, HostileRequestsAreCutOffAndStoreNothing) {
  TempDir dir;
  ServerProcess server(dir.path());
  const Endpoint ep = endpoint_of(server);
  ASSERT_NE(ep.port, 0) << server.ready_line;

  const std::string call =
      "POST /invoke/set_setting HTTP/1.1\r\nHost: {host}\r\n"
      "X-QuillStack-Token: {token}\r\nContent-Type: application/json\r\n";
  const std::string smuggled_body = R"({"key":"hostile-smuggled","value":1})";
  const std::string smuggled =
      call + "Content-Length: " + std::to_string(smuggled_body.size()) + "\r\n\r\n" + smuggled_body;
  // `head` with `{n}` standing for the length of a whole call of its own, which stores `key`,
  // and that call, its lines ending in `eol`.
  const auto hiding = [&](std::string head, const std::string& key, std::string_view eol = "\r\n") {
    const std::string body = R"({"key":")" + key + R"(","value":1})";
    std::string hidden = with_endpoint(call, ep) +
                         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    for (size_t at = 0; (at = hidden.find("\r\n", at)) != std::string::npos; at += eol.size()) {
      hidden.replace(at, 2, eol);
    }
    if (const size_t at = head.find("{n}"); at != std::string::npos) {
      head.replace(at, 3, std::to_string(hidden.size()));
    }
    return head + hidden;
  };
  const std::string short_body = R"({"key":"hostile-length","value":1})";
  const std::string percent_body = R"({"key":"hostile-percent-length","value":1})";
  const std::string token_body = R"({"key":"hostile-percent-token","value":1})";
  const std::string chunked_body = chunk(R"({"key":"hostile-chunks","value":1})") + "0\r\n\r\n";
  const std::string gzip_body(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xab\x56\xca\x4e\xad\x54\xb2\x52\xca\xc8\x2f\x2e"
      "\xc9\xcc\x49\xd5\x4d\xaf\xca\x2c\x50\xd2\x51\x2a\x4b\xcc\x29\x4d\x55\xb2\x32\xac\x05\x00"
      "\xcd\x54\x3c\xee\x20\x00\x00\x00",
      52);  // {"key":"hostile-gzip","value":1}, gzip-compressed
  // A call with the token whose Host and Origin lines are `lines`, storing `key`.
  const auto with_lines = [](const std::string& lines, const std::string& key) {
    const std::string body = R"({"key":")" + key + R"(","value":1})";
    return "POST /invoke/set_setting HTTP/1.1\r\n" + lines +
           "X-QuillStack-Token: {token}\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const HostileRequest cases[] = {
      // Which host or origin a request means must be one line's (RFC 9112, section 3.2).
      {"two Host lines: this server's, then another",
       with_lines("Host: {host}\r\nHost: example.com\r\n", "hostile-host-other-last"), "", 0, "",
       "400"},
      {"two Host lines: another, then this server's",
       with_lines("Host: example.com\r\nHost: {host}\r\n", "hostile-host-other-first"), "", 0, "",
       "400"},
      {"two Host lines, both this server's",
       with_lines("Host: {host}\r\nHost: {localhost}\r\n", "hostile-host-both-local"), "", 0, "",
       "400"},
      {"two Host lines, the same",
       with_lines("Host: {host}\r\nhost: {host}\r\n", "hostile-host-same"), "", 0, "", "400"},
      {"two Origin lines: this page's, then another",
       with_lines("Host: {host}\r\nOrigin: http://{host}\r\nOrigin: http://example.com\r\n",
                  "hostile-origin-other-last"),
       "", 0, "", "400"},
      {"two Origin lines: another, then this page's",
       with_lines("Origin: http://example.com\r\nHost: {host}\r\nOrigin: http://{host}\r\n",
                  "hostile-origin-other-first"),
       "", 0, "", "400"},
      {"two Origin lines, both this page's",
       with_lines("Origin: http://{host}\r\nHost: {host}\r\nOrigin: http://{host}\r\n",
                  "hostile-origin-same"),
       "", 0, "", "400"},
      {"header lines without end, before any token",
       "POST /invoke/list_corporations HTTP/1.1\r\nHost: {host}\r\n", "X-Flood: 0123456789\r\n", 0,
       "", "431", true},
      {"a request line without end", "GET /", std::string(1024, 'a'), 0, "", "414", true},
      // A chunk whose declared size takes the body past the 64 MiB limit is refused on its
      // line: none of its bytes are sent, so the answer cannot wait for them.
      {"a chunk declared past the 64 MiB limit",
       call + "Transfer-Encoding: chunked\r\n\r\n" + "4000001\r\n", "", 0, "", "413"},
      {"chunks whose declared sizes add up past the 64 MiB limit",
       call + "Transfer-Encoding: chunked\r\n\r\n" +
           chunk(R"({"key":"hostile-chunked","value":")") + "3fffff0;note=last\r\n",
       "", 0, "", "413"},
      {"a chunk size beyond any number",
       call + "Transfer-Encoding: chunked\r\n\r\n" + std::string(40, 'f') + "\r\n", "", 0, "",
       "413"},
      {"a compressed body",
       call + "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(gzip_body.size()) +
           "\r\n\r\n" + gzip_body,
       "", 0, "", "415"},
      {"two different lengths",
       call + "Content-Length: " + std::to_string(short_body.size()) + "\r\nContent-Length: " +
           std::to_string(short_body.size() + smuggled.size()) + "\r\n\r\n" + short_body + smuggled,
       "", 0, "", "400"},
      {"a length and chunks",
       call + "Content-Length: " + std::to_string(chunked_body.size() + smuggled.size()) +
           "\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked_body + smuggled,
       "", 0, "", "400"},
      // Header lines the library would drop, each hiding a whole call of its own in the body:
      // the one answer is a refusal, or a reading of that call as the body.
      {"a length line ending in a bare LF",
       hiding(call + "Content-Length: {n}\n\r\n", "hostile-bare-lf"), "", 0, "", "400"},
      {"a space before the length's colon",
       hiding(call + "Content-Length : {n}\r\n\r\n", "hostile-space"), "", 0, "", "400"},
      {"a length line without a colon",
       hiding(call + "Content-Length {n}\r\n\r\n", "hostile-colon"), "", 0, "", "400"},
      {"a length line without a value", hiding(call + "Content-Length:\r\n\r\n", "hostile-empty"),
       "", 0, "", "400"},
      {"a length folded onto the next line (obs-fold)",
       hiding(call + "Content-Length:\r\n {n}\r\n\r\n", "hostile-fold"), "", 0, "", "400"},
      {"a bare CR before the length",
       hiding(call + "X-Note: a\rContent-Length: {n}\r\n\r\n", "hostile-cr"), "", 0, "", "400"},
      {"a space before Transfer-Encoding's colon",
       hiding(call + "Transfer-Encoding : chunked\r\n\r\n", "hostile-coding"), "", 0, "", "400"},
      {"every line ending in a bare LF",
       hiding("POST /invoke/set_setting HTTP/1.1\nHost: {host}\nX-QuillStack-Token: {token}\n"
              "Content-Type: application/json\nContent-Length: {n}\n\n",
              "hostile-all-lf", "\n"),
       "", 0, "", "400"},
      // Header values are read as sent, never URL-decoded.
      {"a percent-encoded length",
       call + "Content-Length: " + percent_encoded(std::to_string(percent_body.size())) +
           "\r\n\r\n" + percent_body,
       "", 0, "", "400"},
      {"a percent-encoded token",
       "POST /invoke/set_setting HTTP/1.1\r\nHost: {host}\r\nX-QuillStack-Token: {percent-token}"
       "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(token_body.size()) + "\r\n\r\n" + token_body,
       "", 0, "", "401"},
      {"an endless body without a length, without the token",
       "POST /index.html HTTP/1.1\r\nHost: {host}\r\n\r\n", std::string(65536, 'x'), 0, "", "404",
       true},
  };

  httplib::Client client("127.0.0.1", ep.port);
  client.set_read_timeout(10);
  const httplib::Headers good{{"X-QuillStack-Token", ep.token}};
  const auto settings = [&] {
    auto res = client.Post("/invoke/get_all_settings", good, "{}", "application/json");
    return res ? res->body : httplib::to_string(res.error());
  };
  // A request is cut off once its deadline from its first byte has passed: the whole exchange
  // ends well within half as much again, and is read for twice as long before it counts as hung.
  const auto deadline = ConnectionLimits{}.request_deadline;
  for (const HostileRequest& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stored_before = settings();
    const size_t files_before = open_file_count(server.pid());
    const auto start = std::chrono::steady_clock::now();
    const auto limit = start + 2 * deadline;
    RawConnection hostile(ep.port);
    ASSERT_TRUE(hostile.connected());
    hostile.set_send_timeout(std::chrono::seconds(1));
    std::atomic<bool> stop{false}, head_sent{false};
    std::thread sender([&] {
      if (!hostile.send(with_endpoint(c.head, ep))) return;
      head_sent = true;
      for (size_t i = 0; !c.piece.empty() && (c.repeat == 0 || i < c.repeat) && !stop; ++i) {
        if (std::chrono::steady_clock::now() > limit || !hostile.send(c.piece)) return;
      }
      hostile.send(c.tail);
    });
    // The hostile request under way: its head sent and its connection taken in, or already
    // answered and closed.
    wait_until(
        [&] {
          return head_sent &&
                 (open_file_count(server.pid()) > files_before || hostile.answered_or_closed());
        },
        deadline);
    auto res = client.Post("/invoke/get_setting", good, R"({"key":"k"})", "application/json");
    EXPECT_TRUE(res && res->status == 200) << httplib::to_string(res.error());

    const auto received = hostile.receive_until_closed(limit);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    stop = true;
    sender.join();
    EXPECT_TRUE(received.closed) << received.bytes.substr(0, 200);
    EXPECT_LT(elapsed, deadline * 3 / 2);
    if (!(c.or_closed && received.bytes.empty())) {
      EXPECT_EQ(received.bytes.substr(0, 12), std::string("HTTP/1.1 ") + c.status)
          << received.bytes.substr(0, 300);
    }
    size_t answers = 0;
    for (size_t at = 0; (at = received.bytes.find("HTTP/1.1 ", at)) != std::string::npos; ++at) {
      ++answers;
    }
    EXPECT_LE(answers, 1u) << received.bytes;

    EXPECT_EQ(settings(), stored_before);
  }
  EXPECT_EQ(settings().find("hostile"), std::string::npos) << settings();
}

// Other processes open and drop connections as fast as they can: the page's connection, which
// has shown the token, is kept open for call after call, its calls are answered throughout, new
// connections of the page's are answered too, and the server's threads go back down afterwards.
TEST(Loopback, AnAuthorisedKeptAliveConnectionOutlastsAConnectionChurn) {
  TempDir dir;
  ServerProcess server(dir.path());
  const Endpoint ep = endpoint_of(server);
  ASSERT_NE(ep.port, 0) << server.ready_line;
  const size_t threads_before = thread_count(server.pid());

  std::atomic<bool> stop{false};
  std::atomic<size_t> churned{0};
  std::vector<std::thread> churners;
  for (int i = 0; i < 4; ++i) {
    churners.emplace_back([&] {
      while (!stop) {
        RawConnection c(ep.port);
        if (c.connected()) ++churned;
      }
    });
  }
  // New connections of the page's, made beside the kept one so that it never sits idle
  // waiting for them (a connection idle past its time is closed, as it should be).
  std::vector<std::string> newcomer_failures;
  std::thread newcomer([&] {
    httplib::Client fresh("127.0.0.1", ep.port);
    fresh.set_keep_alive(false);
    fresh.set_connection_timeout(10);
    fresh.set_read_timeout(10);
    const httplib::Headers good{{"X-QuillStack-Token", ep.token}};
    for (int i = 0; i < 10; ++i) {
      auto res = fresh.Post("/invoke/get_setting", good, R"({"key":"k"})", "application/json");
      if (!res || res->status != 200) {
        newcomer_failures.push_back(res ? std::to_string(res->status)
                                        : httplib::to_string(res.error()));
      }
    }
  });
  RawConnection page(ep.port);
  const std::string request = with_endpoint(
      "POST /invoke/get_setting HTTP/1.1\r\nHost: {host}\r\nX-QuillStack-Token: {token}\r\n"
      "Content-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"key\":\"k\"}",
      ep);
  bool page_ok = page.connected();
  EXPECT_TRUE(page_ok);
  for (int i = 0; page_ok && i < 300; ++i) {
    page_ok = page.send(request);
    EXPECT_TRUE(page_ok) << "call " << i;
    if (!page_ok) break;
    const std::string answer = page.receive_answer(std::chrono::seconds(10));
    page_ok = answer.substr(0, 15) == "HTTP/1.1 200 OK";
    EXPECT_TRUE(page_ok) << "call " << i << ": " << answer;
    if (!page_ok) break;
    EXPECT_EQ(answer.substr(answer.size() - 4), "null");
    EXPECT_EQ(answer.find("Connection: close"), std::string::npos) << "call " << i;
  }
  // The newcomer's calls end while the churn goes on.
  newcomer.join();
  stop = true;
  for (auto& t : churners) t.join();
  EXPECT_TRUE(newcomer_failures.empty()) << newcomer_failures.front();
  EXPECT_GT(churned.load(), 1000u);

  // The churn leaves connections in the listen queue, taken in one by one after it stops. They
  // are taken in order, so once a new one is answered every one before it has been, and the
  // threads counted below are those still ending.
  httplib::Client after("127.0.0.1", ep.port);
  after.set_keep_alive(false);
  after.set_read_timeout(10);
  const auto answer = after.Post("/invoke/get_setting", {{"X-QuillStack-Token", ep.token}},
                                 R"({"key":"k"})", "application/json");
  EXPECT_TRUE(answer && answer->status == 200) << httplib::to_string(answer.error());
  wait_until([&] { return thread_count(server.pid()) <= threads_before + 2; }, 30s);
  EXPECT_LE(thread_count(server.pid()), threads_before + 2);
}

// What each connection of a flood does once open.
enum class FloodKind {
  Idle,        // sends nothing
  HalfClosed,  // sends the start of a head, then ends its sending side
};

// A local process that takes every place it can: it holds `count` plain connections to the port
// open and opens a new one for each the server closes, until it is stopped.
class ConnectionFlood {
 public:
  ConnectionFlood(int port, size_t count, FloodKind kind = FloodKind::Idle)
      : port_(port), kind_(kind), epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
    for (size_t i = 0; i < count; ++i) open_one();
    thread_ = std::thread([this] { run(); });
  }
  ~ConnectionFlood() { stop(); }
  ConnectionFlood(const ConnectionFlood&) = delete;
  ConnectionFlood& operator=(const ConnectionFlood&) = delete;

  // Ends the flood and closes every connection it holds.
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (const int fd : open_) ::close(fd);
    open_.clear();
    if (epoll_ >= 0) ::close(epoll_);
    epoll_ = -1;
  }
  size_t reopened() const { return reopened_; }

 private:
  void open_one() {
    const bool idle = kind_ == FloodKind::Idle;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (idle ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) {
      ++missing_;
      return;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // An idle one connects in the background; a connect that fails shows as a hang-up below.
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (!idle && connected) {
      constexpr std::string_view kStart = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
      ::send(fd, kStart.data(), kStart.size(), MSG_NOSIGNAL);
      ::shutdown(fd, SHUT_WR);
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    open_.insert(fd);
  }

  // Whatever the server closes is closed here too and opened again at once.
  void run() {
    epoll_event events[256];
    while (!stop_) {
      const int n = ::epoll_wait(epoll_, events, 256, 50);
      for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        open_.erase(fd);
        ++reopened_;
        open_one();
      }
      for (size_t missing = missing_; missing > 0; --missing) {
        --missing_;
        open_one();
      }
    }
  }

  int port_;
  FloodKind kind_;
  int epoll_;
  std::set<int> open_;
  size_t missing_ = 0;
  std::atomic<size_t> reopened_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string milliseconds_text(std::chrono::steady_clock::duration d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
}

class LoopbackFlood : public ::testing::TestWithParam<FloodKind> {};

// A local process holds 1,500 connections open (idle, or half-closed after the start of a
// head) and reopens each one the server closes, while the server may open no more than 1,024
// files (the usual desktop limit). Every file the page saves meanwhile is written, through its
// kept-alive connection and through new ones; the kept-alive connection's calls are answered
// within the untrusted idle time (2 s), a new connection's within two and a half times it. The
// server's threads are those it started with (its workers, one per connection place, the lobby's
// and the accepting one): never one more; its open files stay within twice its connection limit
// above those at rest; both are back to what they were once the flood ends.
TEST_P(LoopbackFlood, KeepsTheServersThreadsAndFilesBoundedAndEverySaveWritten) {
  // The flood's own connections need more than the usual open-file limit of this process.
  rlimit own{};
  ::getrlimit(RLIMIT_NOFILE, &own);
  own.rlim_cur = std::max<rlim_t>(own.rlim_cur, std::min<rlim_t>(own.rlim_max, 4096));
  ::setrlimit(RLIMIT_NOFILE, &own);
  ASSERT_GE(own.rlim_cur, 2048u);

  TempDir dir;
  ServerProcess server(dir.path());
  const Endpoint ep = endpoint_of(server);
  ASSERT_NE(ep.port, 0) << server.ready_line;
  const pid_t pid = server.pid();
  const rlimit desktop{1024, 1024};
  ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &desktop, nullptr), 0) << std::strerror(errno);
  const httplib::Headers good{{"X-QuillStack-Token", ep.token}};
  const auto save_args = [](const std::string& name) {
    return Json{
        {"input", {{"content", "saved as " + name}, {"defaultName", name}, {"fileType", "txt"}}}}
        .dump();
  };

  // What the server holds at rest, once a first save has opened what it keeps open.
  const size_t threads_at_rest = thread_count(pid);
  {
    httplib::Client first("127.0.0.1", ep.port);
    first.set_keep_alive(false);
    auto res = first.Post("/invoke/save_file", good, save_args("first.txt"), "application/json");
    ASSERT_TRUE(res && res->status == 200 && res->body == "true")
        << (res ? res->body : httplib::to_string(res.error()));
  }
  wait_until([&] { return thread_count(pid) <= threads_at_rest; }, 30s);
  const size_t files_at_rest = open_file_count(pid);
  const size_t files_bound = files_at_rest + 2 * ConnectionLimits{}.max_connections;

  std::mutex notes_mutex;
  std::vector<std::string> failures, saved;
  const auto note = [&](std::vector<std::string>& list, std::string text) {
    std::lock_guard lock(notes_mutex);
    list.push_back(std::move(text));
  };
  // The page's kept-alive connection, which has shown the token before the flood begins: one
  // save after another. False when the connection ends.
  RawConnection page(ep.port);
  ASSERT_TRUE(page.connected());
  // The kept-alive connection holds its place, so its calls wait for none: they are answered
  // before a flood connection would even be closed for idling. A new connection may wait for a
  // place until the server closes an idle one, then as long again and half for its answer.
  const auto kept_alive_bound = ConnectionLimits{}.untrusted_idle;
  const auto newcomer_bound = ConnectionLimits{}.untrusted_idle * 5 / 2;
  const auto save_kept_alive = [&](const std::string& name, std::chrono::milliseconds within) {
    const std::string body = save_args(name);
    const auto start = std::chrono::steady_clock::now();
    page.send(with_endpoint(
        "POST /invoke/save_file HTTP/1.1\r\nHost: {host}\r\nX-QuillStack-Token: {token}\r\n"
        "Content-Type: application/json\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body,
        ep));
    const std::string answer = page.receive_answer(std::chrono::seconds(10));
    const auto took = std::chrono::steady_clock::now() - start;
    if (answer.substr(0, 15) != "HTTP/1.1 200 OK" || answer.substr(answer.size() - 4) != "true") {
      note(failures, name + ": " + (answer.empty() ? "the kept-alive connection ended" : answer));
      return false;
    }
    note(saved, name);
    if (took > within) note(failures, name + " answered after " + milliseconds_text(took));
    return true;
  };
  ASSERT_TRUE(save_kept_alive("kept-0.txt", kept_alive_bound));

  // The server's threads and open files, sampled from the flood's start until the end.
  std::atomic<bool> sampling{true};
  std::atomic<size_t> peak_threads{0}, peak_files{0};
  std::thread sampler([&] {
    while (sampling) {
      peak_threads = std::max(peak_threads.load(), thread_count(pid));
      peak_files = std::max(peak_files.load(), open_file_count(pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });

  const auto flood_ends = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  ConnectionFlood flood(ep.port, 1500, GetParam());

  // New connections of the page's, one save each.
  std::thread newcomers([&] {
    for (int i = 0; std::chrono::steady_clock::now() < flood_ends; ++i) {
      const std::string name = "new-" + std::to_string(i) + ".txt";
      httplib::Client fresh("127.0.0.1", ep.port);
      fresh.set_keep_alive(false);
      fresh.set_connection_timeout(10);
      fresh.set_read_timeout(10);
      const auto start = std::chrono::steady_clock::now();
      auto res = fresh.Post("/invoke/save_file", good, save_args(name), "application/json");
      const auto took = std::chrono::steady_clock::now() - start;
      if (!res || res->status != 200 || res->body != "true") {
        note(failures, name + ": " + (res ? res->body : httplib::to_string(res.error())) +
                           " after " + milliseconds_text(took));
        continue;
      }
      note(saved, name);
      if (took > newcomer_bound) {
        note(failures, name + " answered after " + milliseconds_text(took));
      }
    }
  });
  for (int i = 1; std::chrono::steady_clock::now() < flood_ends; ++i) {
    if (!save_kept_alive("kept-" + std::to_string(i) + ".txt", kept_alive_bound)) break;
  }
  newcomers.join();
  const size_t reopened = flood.reopened();
  flood.stop();
  page.close();

  EXPECT_GT(reopened, 1000u);
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures, the first: " << failures.front();
  EXPECT_GT(saved.size(), 10u);
  const std::filesystem::path downloads = dir.path() / "Downloads";
  for (const std::string& name : saved) {
    EXPECT_EQ(read_all(downloads / name), "saved as " + name);
  }

  // Nothing is left once the flood's connections are gone. A connection the flood opened as it
  // stopped may still come from the kernel's queue a second later (a silent one is handed over
  // once the defer time has passed) and be closed at once, so the counts are read until they
  // are back at rest, not once.
  const bool at_rest = wait_until(
      [&] { return thread_count(pid) <= threads_at_rest && open_file_count(pid) <= files_at_rest; },
      60s);
  sampling = false;
  sampler.join();
  std::cout << "Under the flood: at most " << peak_threads << " threads and " << peak_files
            << " open files (at rest " << threads_at_rest << " and " << files_at_rest << "); "
            << reopened << " connections reopened, " << saved.size() << " saves" << std::endl;
  EXPECT_LE(peak_threads.load(), threads_at_rest);
  EXPECT_LE(peak_files.load(), files_bound);
  EXPECT_TRUE(at_rest) << "still " << thread_count(pid) << " threads and " << open_file_count(pid)
                       << " open files";
}

INSTANTIATE_TEST_SUITE_P(Loopback, LoopbackFlood,
                         ::testing::Values(FloodKind::Idle, FloodKind::HalfClosed),
                         [](const auto& info) {
                           return info.param == FloodKind::Idle ? "Idle" : "HalfClosed";
                         });

// The report fonts go out as the installed files are, the page's files to a caller without
// Brotli decompressed and whole, however many ask at once; nothing unlisted is served.
// A file named by its content is kept by the browser.
TEST(Loopback, FontsAndPageFilesAreSentWhole) {
  const std::filesystem::path font = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
  TempDir dir;
  ServerProcess server(dir.path());
  const Endpoint ep = endpoint_of(server);
  ASSERT_NE(ep.port, 0) << server.ready_line;
  const AppConfig config = build_app_config();
  const EmbeddedFile* largest = nullptr;
  for (const EmbeddedFile& file : config.files) {
    if (!largest || file.size > largest->size) largest = &file;
  }
  ASSERT_TRUE(largest);
  struct Download {
    std::string path;
    std::string bytes;
    std::string type;
  };
  std::vector<Download> expected = {
      {std::string(largest->path), embedded_file_bytes(*largest),
       std::string(largest->content_type)},
  };
  if (std::filesystem::exists(font)) {
    expected.push_back({"/fonts/NotoSans-Regular.ttf", read_all(font), "font/ttf"});
  }
  for (const Download& d : expected) {
    std::vector<std::thread> parallel;
    std::atomic<int> whole{0};
    for (int i = 0; i < 8; ++i) {
      parallel.emplace_back([&] {
        httplib::Client client("127.0.0.1", ep.port);
        auto res = client.Get(d.path, {{"Accept-Encoding", "gzip, deflate"}});
        if (res && res->status == 200 && res->body == d.bytes &&
            res->get_header_value("Content-Type") == d.type) {
          ++whole;
        }
      });
    }
    for (auto& t : parallel) t.join();
    EXPECT_EQ(whole.load(), 8) << d.path;
  }
  // A file named by its content is kept by the browser; the page and the bridge are asked for
  // again at every load.
  httplib::Client client("127.0.0.1", ep.port);
  std::map<std::string, std::string> kept;
  for (const EmbeddedFile& file : config.files) {
    const std::string path(file.path);
    auto answer = client.Get(path);
    ASSERT_TRUE(answer && answer->status == 200) << path;
    kept[path] = answer->get_header_value("Cache-Control");
  }
  EXPECT_EQ(kept["/index.html"], "no-cache");
  EXPECT_EQ(kept["/assets/bridge.js"], "no-cache");
  EXPECT_EQ(kept[std::string(largest->path)], "max-age=31536000, immutable") << largest->path;
  auto res = client.Get("/fonts/..%2F..%2F..%2Fetc%2Fpasswd");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
}

}  // namespace
}  // namespace quillstack::testing
