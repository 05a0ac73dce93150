// Relocating the previous installation's database into the current data directory.
#include "db/relocation.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "test_support.h"

namespace quillstack::testing {
namespace {

namespace fs = std::filesystem;

// Both data directories sit side by side under one temporary root. The migration is handed only
// the current paths, so it has to reach the previous directory through their common parent.
class Relocation : public ::testing::Test {
 protected:
  fs::path root() const { return dir_.path() / "share"; }
  fs::path current() const { return root() / "app.quillstack.desktop"; }
  fs::path previous() const { return root() / kPreviousAppIdentifier; }

  // The statement is passed inside double quotes in a shell command, so it may use single quotes
  // for SQL strings but no double quotes or dollar signs. A failed ASSERT_EQ leaves only this
  // helper; the calling test carries on.
  void make_previous(const std::string& sql) {
    fs::create_directories(previous());
    ASSERT_EQ(
        run_shell("sqlite3 '" + (previous() / "quillstack.db").string() + "' \"" + sql + "\""), 0);
  }
  // Turns the outcome into text: an empty string means no SetupError, which covers both a finished
  // copy and nothing to copy. The 300 ms bound keeps the locked-source test short.
  std::string relocate() {
    try {
      migrate_legacy_database(current(), current() / "quillstack.db",
                              std::chrono::milliseconds(300));
      return "";
    } catch (const SetupError& e) {
      return e.what();
    }
  }
  TempDir dir_;
};

TEST_F(Relocation, CopiesThePreviousDatabaseOnce) {
  make_previous(
      "CREATE TABLE settings (key TEXT PRIMARY KEY, value_json TEXT NOT NULL);"
      "INSERT INTO settings VALUES ('k', '1');");
  const std::string before = read_all(previous() / "quillstack.db");
  EXPECT_EQ(relocate(), "");
  struct stat st {};
  ASSERT_EQ(::stat((current() / "quillstack.db").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds, leaving owner read and write only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_nlink, 1u);  // the temporary copy is gone
  EXPECT_EQ(read_all(previous() / "quillstack.db"), before);

  auto db = Database::open(current());
  CommandContext ctx{db.get(), {}};
  // Reading the row through the router shows that the copy is a usable database, not merely a file
  // of the right name.
  EXPECT_EQ(route_command(ctx, {"get_setting", R"({"key":"k"})"}).text, "1");
  for (const auto& entry : fs::directory_iterator(current())) {
    EXPECT_EQ(entry.path().filename().string().find("migrating"), std::string::npos);
  }
}

TEST_F(Relocation, NothingHappensWithoutPreviousOrWithCurrentDatabase) {
  EXPECT_EQ(relocate(), "");
  EXPECT_FALSE(fs::exists(current()));  // no directory made when there is nothing to copy

  // A directory in place of the previous file counts as missing.
  fs::create_directories(previous() / "quillstack.db");
  EXPECT_EQ(relocate(), "");
  EXPECT_FALSE(fs::exists(current()));
  fs::remove_all(previous());

  make_previous("CREATE TABLE t (x); INSERT INTO t VALUES (1);");
  fs::create_directories(current());
  // The text is not a valid database, so its survival shows that an existing current file is kept
  // whatever it holds. The temporary stream closes at the end of the statement, before the
  // migration looks.
  std::ofstream(current() / "quillstack.db") << "current";
  EXPECT_EQ(relocate(), "");
  EXPECT_EQ(read_all(current() / "quillstack.db"), "current");
}

TEST_F(Relocation, DamagedPreviousDatabaseFailsAndLeavesNoCurrentDatabase) {
  fs::create_directories(previous());
  // These bytes lack the SQLite file header, so the source exists as a regular file but cannot be
  // read as a database.
  std::ofstream(previous() / "quillstack.db") << std::string(8192, 'x');
  const std::string text = relocate();
  EXPECT_EQ(text.rfind("Failed to copy legacy QuillStack database: ", 0), 0u) << text;
  EXPECT_FALSE(fs::exists(current() / "quillstack.db"));
  // The next start tries again and fails the same way.
  EXPECT_EQ(relocate().rfind("Failed to copy legacy QuillStack database: ", 0), 0u);
}

TEST_F(Relocation, SourceThatStaysLockedFailsAfterTheBound) {
  make_previous("CREATE TABLE t (x); INSERT INTO t VALUES (1);");
  // Hold an exclusive lock on the previous database for the whole copy.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((previous() / "quillstack.db").c_str(), &holder), SQLITE_OK);
  // BEGIN EXCLUSIVE takes the lock at once rather than at the first write, so the copy cannot even
  // read the source.
  ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  const std::string text = relocate();
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_EQ(text, "Failed to copy legacy QuillStack database: database is locked");
  EXPECT_FALSE(fs::exists(current() / "quillstack.db"));
}

TEST_F(Relocation, NoParentDirectory) {
  try {
    // The root directory is its own parent, so there is no place to look for a sibling. FAIL is
    // reached only if no exception comes.
    migrate_legacy_database("/", "/nonexistent-quillstack.db");
    FAIL();
  } catch (const SetupError& e) {
    EXPECT_STREQ(e.what(), "Failed to locate the application data root");
  }
}

}  // namespace
}  // namespace quillstack::testing
