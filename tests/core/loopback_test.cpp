// The loopback server, driven black-box as a separate process.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "test_support.h"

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
