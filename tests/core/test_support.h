#pragma once
// Shared fixtures: a real database file in a fresh temporary directory, reached through
// the real router.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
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

// How many entries a folder holds.
size_t entries_in(const std::filesystem::path& dir);

// Reads `done` every 10 ms until it holds or `bound` has passed; answers whether it held. The
// bound only ends a wait whose condition never comes; a test that needs it to hold says so.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds bound);

// Runs a shell command (for the sqlite3 tool); answers its exit status.
int run_shell(const std::string& command);

// A PNG signature alone: the smallest file the attached-file checks accept.
inline constexpr const char* kPngData = "data:image/png;base64,iVBORw0KGgo=";

// The twelve record tables and the settings.
extern const char* const kTables[13];

int column_count(Connection& conn, const std::string& query);

// Every row of the twelve record tables and the settings, with each value's storage class,
// so that "unchanged" means unchanged to the byte. The restore's own MIGRATE entry (random id
// and time) can be left out and counted instead.
std::string snapshot(Connection& conn, bool skip_migrate_entry = false);

// The sample minute book of the tests, written with plain SQL: every table, NULLs where a
// column allows them, a document with a file and an audit entry with an integer timestamp.
void seed(Connection& conn);

// Runs `work` in a forked child on its own connection to the database in `data_dir` and kills
// the child with SIGKILL `delay` after the connection is open. True when the child was killed
// or finished its work successfully; the child never returns into the test runner.
bool killed_during(const std::filesystem::path& data_dir, std::chrono::microseconds delay,
                   const std::function<bool(Database&)>& work);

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
