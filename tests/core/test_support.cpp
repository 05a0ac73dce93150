/*
 * Gives the tests their databases, temporary folders and command calls. A test fills a database
 * with seed and can compare its state before and after an operation as the text snapshot returns.
 * killed_during runs work on a database in a forked child and kills it partway, so that the parent
 * can then look at what is left in the folder. CommandTest opens a database in its own temporary
 * folder and sends commands through route_command, while its sql and count methods reach the same
 * database directly.
 */
#include "test_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "util/crypto.h"

namespace quillstack::testing {

// The order here is the order of the sections in a snapshot. The names are pasted into SQL
// unquoted, so each must be a plain identifier.
const char* const kTables[13] = {
    "corporations",      "directors",     "meetings", "resolutions",        "documents",
    "document_versions", "shareholdings", "officers", "share_transactions", "compliance_items",
    "recurring_events",  "audit_logs",    "settings"};

// Counts direct entries only, hidden ones and subfolders included. A missing folder throws.
size_t entries_in(const std::filesystem::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// The condition is tested before the clock, so one that already holds succeeds even with a zero
// bound. The bound is looked at only between calls, so a slow condition can overrun it.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto limit = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The statement is prepared but never stepped, so the count is right for a table without rows too.
int column_count(Connection& conn, const std::string& query) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(conn.handle(), query.c_str(), -1, &st, nullptr);
  const int n = sqlite3_column_count(st);
  sqlite3_finalize(st);
  return n;
}

// Each value is written as its storage class, a colon and its bytes, so NULL and empty text, or 1
// and '1', stay distinct. Bytes are not escaped: the text is for comparing, not for parsing.
std::string snapshot(Connection& conn, bool skip_migrate_entry) {
  std::string out;
  for (const char* table : kTables) {
    out += std::string("#") + table + "\n";
    std::string sql = std::string("SELECT * FROM ") + table;
    if (skip_migrate_entry && std::string_view(table) == "audit_logs") {
      sql += " WHERE NOT (action = 'MIGRATE' AND entity = 'System')";
    }
    // SQL promises no row order without this. The seeded versions go in as v2, v1, v3 and come out
    // as v1, v2, v3.
    sql += " ORDER BY 1";
    const int columns = column_count(conn, sql);
    Statement st(conn, sql);
    while (st.step()) {
      for (int i = 0; i < columns; ++i) {
        out += storage_class_name(st.column_type(i));
        out += ':';
        out += st.raw_bytes(i);
        out += '|';
      }
      out += '\n';
    }
  }
  return out;
}

// Fills every table in kTables but settings. Most inserts name no columns, so they depend on the
// schema's column count and order.
void seed(Connection& conn) {
  const std::string text_hash = sha256_hex("Minutes text");
  // For a document with a file, the hash covers the content followed directly by the stored file
  // data; its version row v3 carries the same hash.
  const std::string file_hash = sha256_hex(std::string("Scan") + kPngData);
  conn.execute_batch(
      "INSERT INTO corporations VALUES ('c1','Acme Ltd','R-1','2020-01-02','Ontario, Canada',"
      " 'data:image/png;base64,AA==','a@acme.test','555','acme.test','12-31',"
      " '{\"city\":\"Toronto\"}',NULL,'{\"bn\":\"1\"}','2024-01-01T00:00:00+00:00',"
      " '2024-01-02T00:00:00+00:00');"
      "INSERT INTO corporations VALUES ('c2','Beta Inc','','','United States',NULL,NULL,NULL,"
      " NULL,NULL,NULL,NULL,NULL,'2024-02-01T00:00:00+00:00','2024-02-01T00:00:00+00:00');"
      "INSERT INTO directors VALUES ('d1','c1','Ann','Chair',NULL,'123','2020-01-02',NULL,"
      " 12.5,'Active','2024-01-01T00:00:00+00:00');"
      "INSERT INTO directors VALUES ('d2','c2','Bob','Director','b@x','', '2021-01-01',"
      " '2023-01-01',NULL,'Resigned','2024-01-01T00:00:00+00:00');"
      "INSERT INTO meetings VALUES ('m1','c1','2024-03-01','Ann, Bob','Budget',"
      " '2024-03-01T10:00:00.123+00:00');"
      "INSERT INTO resolutions VALUES ('r1','c1','2024-03-02','Approve budget','Text',"
      " 'Approved','2024-03-02T00:00:00+00:00','2024-03-03T00:00:00+00:00');"
      "INSERT INTO documents (id, corporation_id, name, content, category, template_type,"
      " version, hash, created_at, updated_at, file_data, file_type, file_name, file_size)"
      " VALUES ('doc1','c1','Minutes','Minutes text','minutes','Board Minutes',2,'" +
      text_hash +
      "','2024-03-01T00:00:00+00:00','2024-03-05T00:00:00+00:00',NULL,NULL,NULL,NULL),"
      " ('doc2','c2','Scan','Scan','scans','Uploaded File',1,'" +
      file_hash + "','2024-04-01T00:00:00+00:00','2024-04-01T00:00:00+00:00','" + kPngData +
      "','image/png','scan.png',8);"
      "INSERT INTO document_versions VALUES ('v2','doc1',2,'Minutes text','" +
      text_hash +
      "','2024-03-05T00:00:00+00:00'),"
      " ('v1','doc1',1,'Old text','" +
      sha256_hex("Old text") +
      "','2024-03-01T00:00:00+00:00'),"
      " ('v3','doc2',1,'Scan','" +
      file_hash +
      "','2024-04-01T00:00:00+00:00');"
      "INSERT INTO shareholdings (id, corporation_id, shareholder_name, shares, share_type,"
      " certificate_number, issue_date, consideration, transferred_from, created_at,"
      " share_class, dividend_rights, voting_rights) VALUES ('s1','c1','Ann',100,'Preferred',"
      " 'PS-1','2020-01-02','$100',NULL,'2024-01-01T00:00:00+00:00','A',0,1);"
      "INSERT INTO officers VALUES ('o1','c1','Cy','Secretary',NULL,NULL,'2020-01-02',NULL,"
      " '2024-01-01T00:00:00+00:00');"
      "INSERT INTO share_transactions VALUES ('t1','c1','ALLOTMENT','2020-01-02','Ann',NULL,"
      " 100,'Preferred','A','PS-1','$100',NULL,'2024-01-01T00:00:00+00:00');"
      "INSERT INTO compliance_items VALUES ('ci1','c1','Annual return','Compliant','2024-06-30',"
      " NULL,1,'yearly',NULL,30,'2024-01-01T00:00:00+00:00','2024-06-30T00:00:00+00:00'),"
      " ('ci2','c1','Annual return','In Progress','2025-06-30','',1,'yearly','ci1',30,"
      " '2024-06-30T00:00:00+00:00','2024-06-30T00:00:00+00:00');"
      "INSERT INTO recurring_events VALUES ('e1','Year end',12,31,'Close the books');"
      "INSERT INTO audit_logs VALUES ('a1','c1','2024-01-01T00:00:00+00:00','CREATE',"
      " 'Corporation','Created corporation: Acme Ltd','h1'),"
      " ('a2',NULL,1500,'DELETE','Corporation','Deleted corporation: Old','h2');");
}

TempDir::TempDir() {
  std::random_device rd;
  // Two random numbers keep test processes running at once out of each other's folders.
  path_ = std::filesystem::temp_directory_path() /
          ("quillstack-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports a failed removal without throwing filesystem_error, which would
  // end the process if it left a destructor.
  std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// True when the child opened the database and was then either killed or had already finished with
// work returning true. Work that returns false before the kill gives false.
bool killed_during(const std::filesystem::path& data_dir, std::chrono::microseconds delay,
                   const std::function<bool(Database&)>& work) {
  int ready[2];
  if (pipe(ready) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(ready[0]);
    auto db = Database::open(data_dir);
    const char byte = 1;
    if (write(ready[1], &byte, 1) != 1) _exit(3);
    // _exit skips destructors and exit handlers, so the database object is not closed and the test
    // process's inherited cleanup does not run twice.
    _exit(work(*db) ? 0 : 2);
  }
  // With the parent's write end closed, a child that dies before sending its byte makes the read
  // return 0 instead of blocking forever.
  close(ready[1]);
  char byte = 0;
  const bool started = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  // The delay starts at the child's byte, so time spent opening the database does not count.
  if (started) std::this_thread::sleep_for(delay);
  // A child that has already exited stays unreaped until waitpid, so its process id cannot have
  // passed to another process.
  kill(child, SIGKILL);
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return started && (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
}

// Returns the raw wait status: on Linux an exit code of 1 arrives as 256, and 0 means success.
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
  // The failed expectation does not stop the test, so a JSON null is returned rather than parsing
  // an error message as JSON.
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
  // Declared after the connection, so it is destroyed first, while the connection is still held.
  Statement st(*conn, query);
  EXPECT_TRUE(st.step());
  return st.i64(0);
}

}  // namespace quillstack::testing
