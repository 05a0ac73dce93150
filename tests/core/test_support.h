#pragma once
// Shared fixtures: a real database file in a fresh temporary directory, reached through
// the real router.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "db/database.h"
#include "json/value.h"
#include "router/router.h"

namespace quillstack::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole contents of a file, as bytes.
std::string read_all(const std::filesystem::path& path);

// Runs a shell command (for the sqlite3 tool); answers its exit status.
int run_shell(const std::string& command);

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Calls a command with JSON arguments (text) and answers the router's answer.
  Answer call(std::string_view command, std::string_view args = "{}");
  // Calls a command that must succeed, answering its result parsed.
  OrderedJson ok(std::string_view command, std::string_view args = "{}");
  // Calls a command that must fail, answering its failure text.
  std::string fails(std::string_view command, std::string_view args = "{}");

  // Runs one SQL statement on the command database (for setting up and inspecting).
  void sql(const std::string& statement);
  int64_t count(const std::string& query);

  TempDir dir_;
  std::unique_ptr<Database> db_;
  CommandContext context_;
};

}  // namespace quillstack::testing
