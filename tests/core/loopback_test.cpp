// The loopback server, driven black-box as a separate process.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "test_support.h"
#include "util/text.h"

namespace quillstack::testing {
namespace {

// Starts `quillstack --serve` with its own data home and reads its one ready line.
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
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool send(std::string_view bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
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
};

// Eight callers trickling their headers a byte at a time and fifty idle connections, none with
// the token, while an authorised call is made: it is answered (the generous bound is only
// there so that a server that never answers fails the test rather than hanging it).
TEST(Loopback, SlowAndIdleCallersNeverHoldUpAnAuthorisedCall) {
  TempDir dir;
  ServerProcess server(dir.path());
  const Endpoint ep = endpoint_of(server);
  ASSERT_NE(ep.port, 0) << server.ready_line;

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
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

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

}  // namespace
}  // namespace quillstack::testing
