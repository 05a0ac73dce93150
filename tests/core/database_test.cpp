// Opening the database: file modes, connection settings, schema of new and old files.
#include <sys/stat.h>

#include <fstream>

#include "db/schema.h"
#include "test_support.h"

namespace quillstack::testing {
namespace {

// The mask drops the file type bits that st_mode also carries, so a directory compares as 0700. A
// failed stat is reported without stopping the test, and the zeroed struct then gives mode 0.
mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

std::string pragma(Connection& c, const std::string& name) {
  Statement st(c, "PRAGMA " + name);
  EXPECT_TRUE(st.step());
  return st.column_type(0) == SQLITE_TEXT ? st.text(0) : std::to_string(st.i64(0));
}

// The table-valued form of table_info accepts a bound table name. Rows come in column order, so
// comparing lists checks positions as well as names; an unknown table gives an empty list.
std::vector<std::string> columns_of(Connection& c, const std::string& table) {
  return query_all<std::string>(
      c, "SELECT name FROM pragma_table_info(?1)", [](const Statement& r) { return r.text(0); },
      table);
}

// Indexes that SQLite makes itself for keys have names starting with sqlite_autoindex_, so the
// pattern leaves them out and counts those created by name.
int64_t count_of_indexes(Connection& c) {
  return query_one<int64_t>(
      c, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'",
      [](const Statement& r) { return r.i64(0); });
}

TEST(DatabaseOpen, NewDatabaseHasModesSettingsAndFullSchema) {
  TempDir dir;
  // Neither level exists yet, so open has to create the parent as well as the data directory.
  const auto data = dir.path() / "nested" / "app";
  auto db = Database::open(data);
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(data / "quillstack.db"), 0600u);

  auto conn = db->conn();
  // WAL mode is stored in the database file, while the four settings below belong to a connection
  // and have to be set on each new one. For synchronous, 1 means NORMAL. The timeout is in
  // milliseconds, so 10 seconds. A negative cache_size counts KiB: -64000 is 62.5 MiB.
  EXPECT_EQ(pragma(*conn, "journal_mode"), "wal");
  EXPECT_EQ(pragma(*conn, "synchronous"), "1");
  EXPECT_EQ(pragma(*conn, "foreign_keys"), "1");
  EXPECT_EQ(pragma(*conn, "busy_timeout"), "10000");
  EXPECT_EQ(pragma(*conn, "cache_size"), "-64000");

  const auto tables = query_all<std::string>(
      *conn, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name",
      [](const Statement& r) { return r.text(0); });
  // Names sort by byte value, which puts "document_versions" before "documents": the underscore is
  // 0x5F and the "s" is 0x73.
  EXPECT_EQ(tables,
            (std::vector<std::string>{"audit_logs", "compliance_items", "corporations", "directors",
                                      "document_versions", "documents", "meetings", "officers",
                                      "recurring_events", "resolutions", "settings",
                                      "share_transactions", "shareholdings"}));
  EXPECT_EQ(count_of_indexes(*conn), 17);
  // Counted from zero, version stands at 6 and hash at 7, the same indexes that the read errors in
  // the document tests quote.
  EXPECT_EQ(
      columns_of(*conn, "documents"),
      (std::vector<std::string>{"id", "corporation_id", "name", "content", "category",
                                "template_type", "version", "hash", "created_at", "updated_at",
                                "file_data", "file_type", "file_name", "file_size"}));
  EXPECT_EQ(columns_of(*conn, "shareholdings"),
            (std::vector<std::string>{"id", "corporation_id", "shareholder_name", "shares",
                                      "share_type", "certificate_number", "issue_date",
                                      "consideration", "transferred_from", "created_at",
                                      "share_class", "dividend_rights", "voting_rights"}));
  // template_type of a new table has no default.
  const auto template_default = query_one<std::optional<std::string>>(
      *conn, "SELECT dflt_value FROM pragma_table_info('documents') WHERE name='template_type'",
      [](const Statement& r) { return r.opt_text(0); });
  EXPECT_FALSE(template_default.has_value());
}

TEST(DatabaseOpen, LooseModesAreTightenedAtEveryStart) {
  TempDir dir;
  const auto data = dir.path() / "app";
  { auto db = Database::open(data); }
  ::chmod(data.c_str(), 0755);
  ::chmod((data / "quillstack.db").c_str(), 0644);
  // Closing the last connection normally removes the WAL file, so one is made here by hand. Append
  // mode creates it when absent and would keep its content if it were still there.
  std::ofstream(data / "quillstack.db-wal", std::ios::app).close();
  ::chmod((data / "quillstack.db-wal").c_str(), 0666);
  auto db = Database::open(data);
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(data / "quillstack.db"), 0600u);
  // Read while db is still open, because a clean close could delete the file before its mode is
  // checked.
  EXPECT_EQ(mode_of(data / "quillstack.db-wal"), 0600u);
}

TEST(DatabaseOpen, FailureTexts) {
  TempDir dir;
  // An ordinary file where the data directory should be.
  std::ofstream(dir.path() / "file").put('x');
  try {
    Database::open(dir.path() / "file");
    FAIL();
  } catch (const SetupError& e) {
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // The rest of the text comes from the system and is left open.
    EXPECT_EQ(std::string(e.what()).rfind("Failed to create app data dir: ", 0), 0u) << e.what();
  }
  // A file that is not a database.
  const auto data = dir.path() / "app";
  std::filesystem::create_directories(data);
  std::ofstream(data / "quillstack.db") << std::string(4096, 'z');
  try {
    Database::open(data);
    FAIL();
  } catch (const SetupError& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to set pragmas: file is not a database");
  }
}

TEST(DatabaseOpen, OldDatabaseGainsColumnsAndRepairsRights) {
  TempDir dir;
  const auto data = dir.path() / "app";
  std::filesystem::create_directories(data);
  const auto file = (data / "quillstack.db").string();
  // The SQL stands in double quotes for the shell, so its own single-quoted literals pass through
  // unchanged. A failed set-up ends the test here, since the later checks need these rows.
  ASSERT_EQ(
      run_shell("sqlite3 '" + file +
                "' \""
                "CREATE TABLE shareholdings (id TEXT PRIMARY KEY, corporation_id TEXT NOT NULL,"
                " shareholder_name TEXT NOT NULL, shares INTEGER NOT NULL,"
                " share_type TEXT NOT NULL DEFAULT 'Common', created_at TEXT NOT NULL);"
                "INSERT INTO shareholdings VALUES ('h1','c1','Ann',10,'Common','t');"
                "CREATE TABLE documents (id TEXT PRIMARY KEY, corporation_id TEXT NOT NULL,"
                " name TEXT NOT NULL, content TEXT NOT NULL, category TEXT NOT NULL,"
                " version INTEGER NOT NULL DEFAULT 1, hash TEXT, created_at TEXT NOT NULL,"
                " updated_at TEXT NOT NULL);"
                "INSERT INTO documents VALUES ('d1','c1','N','C','Cat',1,NULL,'t','t');"
                "CREATE TABLE audit_logs (id TEXT PRIMARY KEY, timestamp INTEGER NOT NULL,"
                " action TEXT NOT NULL, entity TEXT NOT NULL, details TEXT NOT NULL,"
                " hash TEXT NOT NULL);"
                "INSERT INTO audit_logs VALUES ('a1', 1500, 'CREATE', 'X', 'old', 'h');\""),
      0);
  {
    // The block closes the connection and the database before the second start, so that start
    // reads what this one left on disk.
    auto db = Database::open(data);
    auto conn = db->conn();
    const auto rights = query_one<std::pair<int64_t, int64_t>>(
        *conn, "SELECT dividend_rights, voting_rights FROM shareholdings", [](const Statement& r) {
          return std::pair{r.i64(0), r.i64(1)};
        });
    EXPECT_EQ(rights, (std::pair<int64_t, int64_t>{1, 1}));
    EXPECT_EQ(query_one<std::string>(*conn, "SELECT template_type FROM documents",
                                     [](const Statement& r) { return r.text(0); }),
              "");
    // An entry written before the column existed has no known corporation, so it reads as NULL and
    // not as empty text.
    EXPECT_FALSE(
        query_one<std::optional<std::string>>(*conn, "SELECT corporation_id FROM audit_logs",
                                              [](const Statement& r) { return r.opt_text(0); })
            .has_value());
    // SQLite keeps text that it cannot convert, even in a numeric column, so 'no' is stored as
    // text. The integer 0 beside it shows that the repair goes by storage type and not by truth
    // value.
    execute(*conn, "UPDATE shareholdings SET voting_rights = 'no', dividend_rights = 0");
  }
  // Second start: rights stored as text become 1, the integer 0 stays.
  auto db = Database::open(data);
  auto conn = db->conn();
  const auto rights = query_one<std::pair<int64_t, int64_t>>(
      *conn, "SELECT dividend_rights, voting_rights FROM shareholdings", [](const Statement& r) {
        return std::pair{r.i64(0), r.i64(1)};
      });
  EXPECT_EQ(rights, (std::pair<int64_t, int64_t>{0, 1}));
}

// Two rows share the source 's', so the unique rule on that column cannot be set up. Opening then
// fails with the SQLite text and does not pick one row to drop.
TEST(DatabaseOpen, DuplicateRecurrenceSourcesStopStartUp) {
  TempDir dir;
  const auto data = dir.path() / "app";
  std::filesystem::create_directories(data);
  ASSERT_EQ(
      run_shell(
          "sqlite3 '" + (data / "quillstack.db").string() +
          "' \""
          "CREATE TABLE compliance_items (id TEXT PRIMARY KEY, corporation_id TEXT NOT NULL,"
          " requirement TEXT NOT NULL, status TEXT NOT NULL DEFAULT 'In Progress',"
          " due_date TEXT NOT NULL, notes TEXT, recurrence_source_id TEXT,"
          " created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
          "INSERT INTO compliance_items (id, corporation_id, requirement, due_date,"
          " recurrence_source_id, created_at, updated_at) VALUES"
          " ('a','c','r','2024-01-01','s','t','t'), ('b','c','r','2024-01-01','s','t','t');\""),
      0);
  try {
    Database::open(data);
    FAIL();
  } catch (const SetupError& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "Failed to create tables: UNIQUE constraint failed: compliance_items.recurrence_source_id");
  }
}

}  // namespace
}  // namespace quillstack::testing
