#pragma once
// A real database file in a scratch folder for the fuzz targets, removed when the run ends.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "db/database.h"
#include "router/router.h"

namespace quillstack::fuzz {

class ScratchDatabase {
 public:
  ScratchDatabase() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillstack-fuzz-XXXXXX");
    if (!::mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    db_ = Database::open(dir_ / "data");
  }
  ~ScratchDatabase() {
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Database& db() { return *db_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Database> db_;
};

// The one database of a fuzzing run (a static, so it is closed and removed at exit).
inline Database& fuzz_database() {
  static ScratchDatabase scratch;
  return scratch.db();
}

// Every answer must be exactly one of the router's kinds, and valid UTF-8 as a failure text.
void check_answer(const Answer& answer);

// Answers the call through the router; a command with a quick reader is then answered once
// more the exact way, and the two must agree to the byte, as must the setting stored.
Answer answer_both_ways(const CommandContext& context, const Invocation& call);

// What the quick readers take, the exact reader must read to the same result: a JSON text's
// stored form, and a restore call's backup.
void check_quick_readers(std::string_view text);

}  // namespace quillstack::fuzz
