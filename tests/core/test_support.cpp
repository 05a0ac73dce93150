#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace quillstack::testing {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("quillstack-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int run_shell(const std::string& command) { return std::system(command.c_str()); }

void CommandTest::SetUp() {
  db_ = Database::open(dir_.path() / "data");
  context_.db = db_.get();
}

Answer CommandTest::call(std::string_view command, std::string_view args) {
  return route_command(context_, Invocation{command, args, false});
}

OrderedJson CommandTest::ok(std::string_view command, std::string_view args) {
  const Answer a = call(command, args);
  EXPECT_EQ(a.status, Answer::Status::Ok) << command << " " << args << " -> " << a.text;
  if (a.status != Answer::Status::Ok) return nullptr;
  return OrderedJson::parse(a.text);
}

std::string CommandTest::fails(std::string_view command, std::string_view args) {
  const Answer a = call(command, args);
  EXPECT_NE(a.status, Answer::Status::Ok)
      << command << " " << args << " unexpectedly -> " << a.text;
  return a.text;
}

void CommandTest::sql(const std::string& statement) {
  auto conn = db_->conn();
  conn->execute_batch(statement);
}

int64_t CommandTest::count(const std::string& query) {
  auto conn = db_->conn();
  Statement st(*conn, query);
  EXPECT_TRUE(st.step());
  return st.i64(0);
}

}  // namespace quillstack::testing
