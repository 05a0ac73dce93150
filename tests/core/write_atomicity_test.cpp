// Every writing command is all or nothing: a failure at its last step (the audit entry, or a
// disk that cannot take the commit) leaves every table exactly as it was, and a process killed
// in the middle of a command leaves the old or the new state, never a part of it.
#include <sqlite3.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>

#include "commands/stored_file.h"
#include "test_support.h"

namespace quillstack::testing {
namespace {

// ---------------------------------------------------------------------------------------------
// A disk that is full: while `disk_full` is set, every write that would make a file longer
// (the write-ahead log, the database) fails as the operating system's ENOSPC does, with
// SQLITE_FULL. Registered as the default file system for connections opened afterwards; it
// passes everything through otherwise.

bool disk_full = false;
sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs full_disk_vfs;
// The methods of each kind of file the real file system opens, with the growing calls
// replaced, and the way back from a replacement to the real methods.
std::map<const sqlite3_io_methods*, std::unique_ptr<sqlite3_io_methods>> replacements;
std::map<const sqlite3_io_methods*, const sqlite3_io_methods*> originals;

const sqlite3_io_methods* original_of(sqlite3_file* file) { return originals.at(file->pMethods); }

bool would_grow(sqlite3_file* file, sqlite3_int64 new_end) {
  sqlite3_int64 size = 0;
  if (original_of(file)->xFileSize(file, &size) != SQLITE_OK) return true;
  return new_end > size;
}

int full_disk_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  if (disk_full && would_grow(file, offset + amount)) return SQLITE_FULL;
  return original_of(file)->xWrite(file, data, amount, offset);
}

int full_disk_truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (disk_full && would_grow(file, size)) return SQLITE_FULL;
  return original_of(file)->xTruncate(file, size);
}

int full_disk_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                   int* out_flags) {
  const int rc = real_vfs->xOpen(real_vfs, name, file, flags, out_flags);
  if (rc != SQLITE_OK || file->pMethods == nullptr) return rc;
  auto& replacement = replacements[file->pMethods];
  if (!replacement) {
    replacement = std::make_unique<sqlite3_io_methods>(*file->pMethods);
    replacement->xWrite = full_disk_write;
    replacement->xTruncate = full_disk_truncate;
    originals[replacement.get()] = file->pMethods;
  }
  file->pMethods = replacement.get();
  return rc;
}

void install_full_disk_vfs() {
  if (real_vfs) return;
  real_vfs = sqlite3_vfs_find(nullptr);
  full_disk_vfs = *real_vfs;
  full_disk_vfs.zName = "full-disk";
  full_disk_vfs.xOpen = full_disk_open;
  ASSERT_EQ(sqlite3_vfs_register(&full_disk_vfs, 1), SQLITE_OK);
}

// ---------------------------------------------------------------------------------------------

struct WriteCase {
  std::string command;
  std::string args;
  // Refuses the command's last statement; by default the audit entry's insert.
  std::string fault = "BEFORE INSERT ON audit_logs";
};

// Every writing command, on the records of the sample minute book.
std::vector<WriteCase> write_cases() {
  const std::string png = kPngData;
  return {
      {"create_corporation",
       R"({"input":{"name":"New Co","registrationNumber":"R-9","incorporationDate":"2024-01-01",)"
       R"("jurisdiction":"Ontario, Canada"}})"},
      {"update_corporation", R"({"id":"c1","input":{"phone":"556"}})"},
      {"delete_corporation", R"({"id":"c1"})"},
      {"create_director", R"({"input":{"corporationId":"c1","name":"Dee","position":"Director",)"
                          R"("appointmentDate":"2024-01-01","status":"Active"}})"},
      {"update_director", R"({"id":"d1","input":{"name":"Ann B"}})"},
      {"delete_director", R"({"id":"d1"})"},
      {"create_officer", R"({"input":{"corporationId":"c1","name":"Eve","title":"Treasurer",)"
                         R"("appointmentDate":"2024-01-01"}})"},
      {"update_officer", R"({"id":"o1","input":{"title":"President"}})"},
      {"delete_officer", R"({"id":"o1"})"},
      {"create_shareholding",
       R"({"input":{"corporationId":"c1","shareholderName":"Fay","shares":10,)"
       R"("shareType":"Common"}})"},
      {"update_shareholding", R"({"id":"s1","input":{"shares":150}})"},
      {"delete_shareholding", R"({"id":"s1"})"},
      {"create_shareholding_with_ledger",
       R"({"input":{"corporationId":"c1","shareholderName":"Fay","shares":10,)"
       R"("shareType":"Common"},"transactionDate":"2024-05-01"})"},
      {"update_shareholding_with_ledger",
       R"({"id":"s1","corporationId":"c1","input":{"shares":150},)"
       R"("transactionDate":"2024-05-01"})"},
      {"delete_shareholding_with_ledger",
       R"({"id":"s1","corporationId":"c1","transactionDate":"2024-05-01"})"},
      {"create_share_transaction",
       R"({"input":{"corporationId":"c1","transactionType":"ALLOTMENT",)"
       R"("transactionDate":"2024-05-01","shareholderName":"Fay","shares":5,)"
       R"("shareType":"Common"}})"},
      {"update_share_transaction", R"({"id":"t1","input":{"notes":"Checked"}})"},
      {"delete_share_transaction", R"({"id":"t1"})"},
      {"create_meeting",
       R"({"input":{"corporationId":"c1","date":"2024-05-01","attendees":"Ann","summary":"S"}})"},
      {"update_meeting", R"({"id":"m1","input":{"summary":"Budget approved"}})"},
      {"delete_meeting", R"({"id":"m1"})"},
      {"create_resolution",
       R"({"input":{"corporationId":"c1","date":"2024-05-01","title":"T","description":"D",)"
       R"("status":"Draft"}})"},
      {"update_resolution", R"({"id":"r1","input":{"status":"Rejected"}})"},
      {"delete_resolution", R"({"id":"r1"})"},
      {"create_compliance_item",
       R"({"input":{"corporationId":"c1","requirement":"Filing","status":"Pending",)"
       R"("dueDate":"2024-09-30"}})"},
      {"update_compliance_item", R"({"id":"ci2","input":{"status":"Compliant"}})"},
      {"delete_compliance_item", R"({"id":"ci2"})"},
      {"create_recurring_event",
       R"({"input":{"name":"Audit","month":3,"day":31,"description":"Books"}})"},
      {"delete_recurring_event", R"({"id":"e1"})"},
      {"create_document",
       R"({"input":{"corporationId":"c1","name":"Scan 2","content":"","category":"scans",)"
       R"("templateType":"Uploaded File","fileData":")" +
           png + R"(","fileType":"image/png","fileName":"b.png","fileSize":8}})"},
      {"update_document", R"({"id":"doc1","input":{"content":"New minutes text"}})"},
      {"delete_document", R"({"id":"doc1"})"},
      {"clear_audit_logs", "{}", "BEFORE DELETE ON audit_logs WHEN OLD.id = 'a2'"},
      {"set_setting", R"({"key":"onboarding_completed","value":true})",
       "BEFORE INSERT ON settings"},
      {"delete_setting", R"({"key":"onboarding_completed"})", "BEFORE DELETE ON settings"},
  };
}

// A fresh copy of the sample minute book (with one setting), reached through the router.
class SeededStore {
 public:
  SeededStore() {
    install_full_disk_vfs();
    db_ = Database::open(dir_.path() / "data");
    context_.db = db_.get();
    sql("INSERT INTO settings (key, value_json) VALUES ('onboarding_completed', 'false')");
    auto conn = db_->conn();
    seed(*conn);
  }
  Answer call(const WriteCase& c) {
    return route_command(context_, Invocation{c.command, c.args, false});
  }
  void sql(const std::string& statement) {
    auto conn = db_->conn();
    conn->execute_batch(statement);
  }
  std::string dump() {
    auto conn = db_->conn();
    return snapshot(*conn);
  }

 private:
  TempDir dir_;
  std::unique_ptr<Database> db_;
  CommandContext context_;
};

// Both faults for every command: the refused last step, and a disk that cannot take the write.
TEST(WriteAtomicityTest, AFailedCommandLeavesEveryTableAsItWasAndTheRetryWorksOnce) {
  for (const bool full : {false, true}) {
    for (const auto& c : write_cases()) {
      SCOPED_TRACE(c.command + (full ? " on a full disk" : " with its last step refused"));
      SeededStore store;
      const std::string before = store.dump();
      if (full) {
        // An empty log: whatever the command writes must make a file grow.
        store.sql("PRAGMA wal_checkpoint(TRUNCATE)");
        disk_full = true;
      } else {
        store.sql("CREATE TRIGGER fault " + c.fault +
                  " BEGIN SELECT RAISE(ABORT, 'step refused'); END");
      }
      const Answer failed = store.call(c);
      disk_full = false;
      if (!full) store.sql("DROP TRIGGER fault");
      EXPECT_EQ(failed.status, Answer::Status::Failed);
      EXPECT_EQ(failed.text, full ? "database or disk is full" : "step refused");
      EXPECT_TRUE(store.dump() == before) << "the tables changed";

      // The cause gone, the same call succeeds, once.
      const Answer retried = store.call(c);
      EXPECT_EQ(retried.status, Answer::Status::Ok) << retried.text;
      EXPECT_FALSE(store.dump() == before) << "the retry changed nothing";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Killed at a random point: the commands with the most statements, each made slow enough
// (many cascaded rows, a large attached file) for the signal to land inside it.

struct CrashCase {
  std::string name;
  std::string prepare;  // SQL run on the seeded database first
  std::string command;
  std::string args;
  // Counts that tell the old state from the new one; any other value is a partial write.
  std::string fingerprint;
};

// The largest attached file allowed: a PNG signature and zero bytes, 5 MiB decoded.
std::string five_mib_png() {
  // "iVBORw0KGgoA" is the signature and one zero byte; each "AAAA" three more; "AAA=" two.
  const size_t groups = (kMaxFileBytes - 9 - 2) / 3;
  std::string b64 = "data:image/png;base64,iVBORw0KGgoA";
  b64.reserve(b64.size() + groups * 4 + 4);
  for (size_t i = 0; i < groups; ++i) b64 += "AAAA";
  return b64 + "AAA=";
}

std::vector<CrashCase> crash_cases() {
  const std::string counts =
      "SELECT (SELECT COUNT(*) FROM corporations) || ',' || (SELECT COUNT(*) FROM directors) || "
      "',' || (SELECT COUNT(*) FROM meetings) || ',' || (SELECT COUNT(*) FROM documents) || ',' "
      "|| (SELECT COUNT(*) FROM document_versions) || ',' || (SELECT COUNT(*) FROM "
      "compliance_items) || ',' || (SELECT COUNT(*) FROM audit_logs)";
  const std::string png = five_mib_png();
  return {
      {"delete of a corporation with 20000 records",
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
       "INSERT INTO directors SELECT 'dx' || i, 'c1', 'Name ' || i, 'Director', NULL, NULL, "
       "'2020-01-01', NULL, NULL, 'Active', '2024-01-01T00:00:00+00:00' FROM n;"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
       "INSERT INTO meetings SELECT 'mx' || i, 'c1', '2024-01-01', 'Ann', 'Summary ' || i, "
       "'2024-01-01T00:00:00+00:00' FROM n;",
       "delete_corporation", R"({"id":"c1"})", counts},
      {"document with a 5 MiB file", "", "create_document",
       R"({"input":{"corporationId":"c1","name":"Large scan","content":"","category":"scans",)"
       R"("templateType":"Uploaded File","fileData":")" +
           png + R"(","fileType":"image/png","fileName":"large.png","fileSize":5242880}})",
       counts},
      {"compliance item completed with its successor",
       "UPDATE compliance_items SET recurrence_source_id = NULL WHERE id = 'ci2';"
       "DELETE FROM compliance_items WHERE id = 'ci1';",
       "update_compliance_item", R"({"id":"ci2","input":{"status":"Compliant"}})", counts},
  };
}

std::string query_text(Connection& conn, const std::string& sql) {
  Statement st(conn, sql);
  return st.step() ? st.text(0) : std::string();
}

// Kills the case's command at random moments: each time the database holds the old state or the
// new one, whole.
void killed_command_leaves_the_old_or_the_new_state(const CrashCase& c) {
  SCOPED_TRACE(c.name);
  // The new state and the command's duration, from one undisturbed run.
  std::string new_fingerprint;
  std::chrono::microseconds duration{};
  {
    TempDir dir;
    auto db = Database::open(dir.path() / "data");
    {
      auto conn = db->conn();
      seed(*conn);
      conn->execute_batch(c.prepare);
    }
    CommandContext context;
    context.db = db.get();
    const auto start = std::chrono::steady_clock::now();
    const Answer answer = route_command(context, Invocation{c.command, c.args, false});
    duration = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(answer.status, Answer::Status::Ok) << answer.text;
    auto conn = db->conn();
    new_fingerprint = query_text(*conn, c.fingerprint);
  }

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int64_t> delay(0, duration.count() * 3);
  int old_outcomes = 0;
  int new_outcomes = 0;
  for (int round = 0; round < 8; ++round) {
    TempDir dir;
    std::string old_state;
    std::string old_fingerprint;
    {
      auto db = Database::open(dir.path() / "data");
      auto conn = db->conn();
      seed(*conn);
      conn->execute_batch(c.prepare);
      old_state = snapshot(*conn);
      old_fingerprint = query_text(*conn, c.fingerprint);
    }
    ASSERT_TRUE(killed_during(
        dir.path() / "data", std::chrono::microseconds(delay(random)), [&](Database& db) {
          CommandContext context;
          context.db = &db;
          return route_command(context, Invocation{c.command, c.args, false}).status ==
                 Answer::Status::Ok;
        }));

    auto db = Database::open(dir.path() / "data");
    auto conn = db->conn();
    EXPECT_EQ(query_text(*conn, "PRAGMA integrity_check"), "ok");
    const std::string fingerprint = query_text(*conn, c.fingerprint);
    if (fingerprint == old_fingerprint) {
      EXPECT_TRUE(snapshot(*conn) == old_state) << "round " << round;
      ++old_outcomes;
    } else {
      EXPECT_EQ(fingerprint, new_fingerprint) << "round " << round;
      ++new_outcomes;
    }
  }
  std::cout << "[ crash    ] " << c.name << ": " << duration.count() / 1000 << " ms; old "
            << old_outcomes << ", new " << new_outcomes << "\n";
}

// One test a case, so that a parallel run spreads them over its cores.
TEST(WriteCrashTest, AKilledCorporationDeleteLeavesTheOldOrTheNewState) {
  killed_command_leaves_the_old_or_the_new_state(crash_cases()[0]);
}

TEST(WriteCrashTest, AKilledLargeDocumentCreateLeavesTheOldOrTheNewState) {
  killed_command_leaves_the_old_or_the_new_state(crash_cases()[1]);
}

TEST(WriteCrashTest, AKilledComplianceCompletionLeavesTheOldOrTheNewState) {
  killed_command_leaves_the_old_or_the_new_state(crash_cases()[2]);
}

}  // namespace
}  // namespace quillstack::testing
