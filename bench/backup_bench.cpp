// Export and restore of a generated backup (20 corporations, 100,000 records in all),
// measured against a baseline that inserts the same rows with the sqlite3 library in one
// transaction. The restore must stay under twice the baseline.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

#include "commands/migration.h"
#include "db/database.h"
#include "json/writer.h"
#include "router/router.h"
#include "util/crypto.h"

using namespace quillstack;
namespace fs = std::filesystem;

namespace {

// Builds one synthetic backup in memory and times how long the program takes to restore and export
// it, next to plain sqlite3 inserts of the same rows. generate fills the records, baseline_insert
// writes them through Raw, and millis measures a single piece of work. Each round opens one fresh
// database for the baseline and another for the program's steps, which must keep their order: the
// first restore needs empty tables, and the later steps need its rows. The fastest time over the
// rounds counts, and the ratio of first restore to baseline sets the exit status.
constexpr int kCorporations = 20;
constexpr int kRounds = 5;

// Owns a directory with a random suffix for as long as the object lives. Declare it before the
// database that uses it: locals are destroyed in reverse order, so the database is closed before
// its files are removed.
struct ScratchDir {
  fs::path path;
  ScratchDir() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("quillstack-bench-" + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Spreads records evenly by index: 37 % 20 is 17, so record 37 belongs to corp-17. The result is
// one of the ids that generate gives the corporations, so no record points at a missing one.
std::string corp_of(int i) { return "corp-" + std::to_string(i % kCorporations); }

// Builds the backup without random input, so two runs load identical rows. The collections add up
// to 100,000: eight of 10,000, 8,000 officers, 980 recurring events, 11,000 audit logs and the 20
// corporations. baseline_insert dereferences several of the optional fields set here, such as
// shareholding_percentage and version, so those must stay set.
LocalStorageExport generate() {
  const std::string time = "2024-01-01T00:00:00+00:00";
  LocalStorageExport b;
  b.corporations.emplace(kCorporations);
  for (int c = 0; c < kCorporations; ++c) {
    auto& r = (*b.corporations)[c];
    r.id = "corp-" + std::to_string(c);
    r.name = "Corporation " + std::to_string(c);
    r.registration_number = "R-" + std::to_string(c);
    r.incorporation_date = "2020-01-01";
    r.jurisdiction = "Ontario, Canada";
    r.email = "office@example.test";
    r.created_at = r.updated_at = time;
  }
  // Creates the collection with n default records, then hands make each record by reference with
  // its index and the index as text. An optional field that make leaves alone stays empty and
  // reaches the baseline as NULL.
  auto fill = [](auto& collection, int n, auto make) {
    collection.emplace(n);
    for (int i = 0; i < n; ++i) make((*collection)[i], i, std::to_string(i));
  };
  fill(b.directors, 10000, [&](LegacyDirector& r, int i, const std::string& n) {
    r.id = "dir-" + n;
    r.corporation_id = corp_of(i);
    r.name = "Director " + n;
    r.position = "Director";
    r.email = "d" + n + "@example.test";
    r.phone = "555-0100";
    r.appointment_date = "2021-01-01";
    r.shareholding_percentage = 1.5;
    r.status = "Active";
    r.created_at = time;
  });
  fill(b.meetings, 10000, [&](LegacyMeeting& r, int i, const std::string& n) {
    r.id = "meet-" + n;
    r.corporation_id = corp_of(i);
    r.date = "2024-03-01";
    r.attendees = "Ann, Bob, Cy";
    r.summary = std::string(300, 'm');
    r.created_at = time;
  });
  fill(b.resolutions, 10000, [&](LegacyResolution& r, int i, const std::string& n) {
    r.id = "res-" + n;
    r.corporation_id = corp_of(i);
    r.date = "2024-03-01";
    r.title = "Resolution " + n;
    r.description = std::string(200, 'r');
    r.status = "Approved";
    r.created_at = r.updated_at = time;
  });
  fill(b.documents, 10000, [&](LegacyDocument& r, int i, const std::string& n) {
    r.id = "doc-" + n;
    r.corporation_id = corp_of(i);
    r.name = "Document " + n;
    r.content = std::string(500, 'd');
    r.category = "minutes";
    r.template_type = "Board Minutes";
    r.version = 1;
    r.hash = sha256_hex(*r.content);
    r.created_at = r.updated_at = time;
  });
  // Version n belongs to document n and repeats its 500 characters, so both rows carry the same
  // hash. There must be at least as many documents as versions, or some versions would name a
  // document that does not exist.
  fill(b.document_versions, 10000, [&](LegacyDocumentVersion& r, int, const std::string& n) {
    r.id = "ver-" + n;
    r.document_id = "doc-" + n;
    r.version = 1;
    r.content = std::string(500, 'd');
    r.hash = sha256_hex(r.content);
    r.created_at = time;
  });
  fill(b.shareholdings, 10000, [&](LegacyShareholding& r, int i, const std::string& n) {
    r.id = "hold-" + n;
    r.corporation_id = corp_of(i);
    r.shareholder_name = "Holder " + n;
    r.shares = 100 + i;
    r.share_type = "Common";
    r.certificate_number = "C-" + n;
    r.issue_date = "2021-01-01";
    r.dividend_rights = true;
    r.voting_rights = i % 2 == 0;
    r.created_at = time;
  });
  fill(b.officers, 8000, [&](LegacyOfficer& r, int i, const std::string& n) {
    r.id = "off-" + n;
    r.corporation_id = corp_of(i);
    r.name = "Officer " + n;
    r.title = "Secretary";
    r.appointment_date = "2021-01-01";
    r.created_at = time;
  });
  fill(b.share_transactions, 10000, [&](LegacyShareTransaction& r, int i, const std::string& n) {
    r.id = "tx-" + n;
    r.corporation_id = corp_of(i);
    r.transaction_type = "ALLOTMENT";
    r.transaction_date = "2021-01-01";
    r.shareholder_name = "Holder " + n;
    r.shares = 100 + i;
    r.share_type = "Common";
    r.certificate_number = "C-" + n;
    r.created_at = time;
  });
  fill(b.compliance_items, 10000, [&](LegacyComplianceItem& r, int i, const std::string& n) {
    r.id = "comp-" + n;
    r.corporation_id = corp_of(i);
    r.requirement = "Annual return";
    r.status = "In Progress";
    r.due_date = "2025-06-30";
    r.notes = "File online";
    r.is_recurring = true;
    r.recurrence_type = "yearly";
    r.recurrence_anchor_day = 30;
    r.created_at = r.updated_at = time;
  });
  fill(b.recurring_events, 980, [&](LegacyRecurringEvent& r, int i, const std::string& n) {
    r.id = "event-" + n;
    r.name = "Event " + n;
    // Record 979 gets month 979 % 12 + 1 = 8 and, below, day 979 % 28 + 1 = 28. Days stop at 28,
    // so each pair is a date that exists in any year, February included.
    r.month = i % 12 + 1;
    r.day = i % 28 + 1;
    r.description = "Reminder";
  });
  fill(b.audit_logs, 11000, [&](LegacyAuditLog& r, int i, const std::string& n) {
    r.id = "audit-" + n;
    r.corporation_id = corp_of(i);
    r.timestamp = time;
    r.action = "CREATE";
    r.entity = "Director";
    r.details = "Created director: Director " + n;
    r.hash = sha256_hex(r.id);
  });
  return b;
}

// Adds up the sizes, with an absent collection counting as 0. A new collection in the backup has
// to be added here too, or the printed total falls short.
int64_t total_records(const LocalStorageExport& b) {
  auto n = [](const auto& c) { return c ? static_cast<int64_t>(c->size()) : 0; };
  return n(b.corporations) + n(b.directors) + n(b.meetings) + n(b.resolutions) + n(b.documents) +
         n(b.document_versions) + n(b.shareholdings) + n(b.officers) + n(b.share_transactions) +
         n(b.compliance_items) + n(b.recurring_events) + n(b.audit_logs);
}

// The baseline: the same rows with plain sqlite3 calls, one prepared statement per table,
// one transaction, nothing tested beforehand.
class Raw {
 public:
  // Compiles the statement once so that the rows reuse it. sqlite3 leaves st_ null when this
  // fails, and the destructor does not run for an object whose constructor throws, so nothing is
  // left to finalize.
  Raw(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) fail();
  }
  ~Raw() { sqlite3_finalize(st_); }
  // SQLITE_STATIC tells sqlite3 to keep the pointer and not copy the text. The string must
  // therefore live, unchanged, until run has stepped the statement. Fields of the backup do; a
  // temporary from an earlier statement would not.
  Raw& t(int i, const std::string& v) {
    sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    return *this;
  }
  // Binds an empty optional as NULL, which keeps a missing value distinct from an empty string.
  Raw& t(int i, const std::optional<std::string>& v) {
    if (v) return t(i, *v);
    sqlite3_bind_null(st_, i);
    return *this;
  }
  Raw& null(int i) {
    sqlite3_bind_null(st_, i);
    return *this;
  }
  Raw& n(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Raw& f(int i, double v) {
    sqlite3_bind_double(st_, i, v);
    return *this;
  }
  // An INSERT finishes in one step with SQLITE_DONE; anything else, such as a constraint failure,
  // throws. The reset is needed before the next row can be bound. It leaves the old values in
  // place, so a caller must bind each column again for every row, NULLs included.
  void run() {
    if (sqlite3_step(st_) != SQLITE_DONE) fail();
    sqlite3_reset(st_);
  }

 private:
  [[noreturn]] void fail() { throw std::runtime_error(sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

// Writes the tables in an order where a row's parent is already there: corporations first, and
// documents before document_versions. Each block gives its statement a scope of its own, so it is
// finalized before the next table begins. One transaction spans them, which spares a commit for
// each row. The collections must be present, since they are dereferenced directly.
void baseline_insert(sqlite3* db, const LocalStorageExport& b) {
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  {
    // Binding is by number, so the position in the column list, the placeholder and the first
    // argument of each call have to agree: website is the ninth column and goes to ?9.
    Raw s(db,
          "INSERT INTO corporations (id, name, registration_number, incorporation_date, "
          "jurisdiction, logo, email, phone, website, fiscal_year_end, registered_address, "
          "mailing_address, tax_info, created_at, updated_at) VALUES "
          "(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15)");
    for (const auto& r : *b.corporations) {
      s.t(1, r.id).t(2, r.name).t(3, r.registration_number).t(4, r.incorporation_date);
      s.t(5, r.jurisdiction).t(6, r.logo).t(7, r.email).t(8, r.phone).t(9, r.website);
      s.t(10, r.fiscal_year_end).t(11, r.registered_address).t(12, r.mailing_address);
      s.t(13, r.tax_info).t(14, r.created_at).t(15, r.updated_at).run();
    }
  }
  {
    Raw s(db,
          "INSERT INTO directors (id, corporation_id, name, position, email, phone, "
          "appointment_date, resignation_date, shareholding_percentage, status, created_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11)");
    for (const auto& r : *b.directors) {
      s.t(1, r.id).t(2, r.corporation_id).t(3, r.name).t(4, r.position).t(5, r.email);
      s.t(6, r.phone).t(7, r.appointment_date).t(8, r.resignation_date);
      s.f(9, *r.shareholding_percentage).t(10, r.status).t(11, r.created_at).run();
    }
  }
  {
    Raw s(db,
          "INSERT INTO meetings (id, corporation_id, date, attendees, summary, created_at) "
          "VALUES (?1,?2,?3,?4,?5,?6)");
    for (const auto& r : *b.meetings) {
      s.t(1, r.id).t(2, r.corporation_id).t(3, r.date).t(4, r.attendees).t(5, r.summary);
      s.t(6, r.created_at).run();
    }
  }
  {
    Raw s(db,
          "INSERT INTO resolutions (id, corporation_id, date, title, description, status, "
          "created_at, updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)");
    for (const auto& r : *b.resolutions) {
      s.t(1, r.id).t(2, r.corporation_id).t(3, r.date).t(4, r.title).t(5, r.description);
      s.t(6, r.status).t(7, r.created_at).t(8, r.updated_at).run();
    }
  }
  {
    Raw s(db,
          "INSERT INTO documents (id, corporation_id, name, content, category, template_type, "
          "version, hash, file_data, file_type, file_name, file_size, created_at, updated_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)");
    for (const auto& r : *b.documents) {
      s.t(1, r.id).t(2, r.corporation_id).t(3, r.name).t(4, r.content).t(5, r.category);
      s.t(6, r.template_type).n(7, *r.version).t(8, r.hash).t(9, r.file_data).t(10, r.file_type);
      // Column 12 is file_size, which generate leaves unset, so NULL is bound without looking at
      // the record.
      s.t(11, r.file_name).null(12).t(13, r.created_at);
      s.t(14, r.updated_at).run();
    }
  }
  {
    Raw s(db,
          "INSERT INTO document_versions (id, document_id, version, content, hash, created_at) "
          "VALUES (?1,?2,?3,?4,?5,?6)");
    for (const auto& r : *b.document_versions) {
      s.t(1, r.id).t(2, r.document_id).n(3, r.version).t(4, r.content).t(5, r.hash);
      s.t(6, r.created_at).run();
    }
  }
  {
    Raw s(db,
          "INSERT INTO shareholdings (id, corporation_id, shareholder_name, shares, share_type, "
          "share_class, certificate_number, issue_date, consideration, transferred_from, "
          "dividend_rights, voting_rights, created_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)");
    for (const auto& r : *b.shareholdings) {
      s.t(1, r.id).t(2, r.corporation_id).t(3, r.shareholder_name).n(4, *r.shares);
      s.t(5, r.share_type).t(6, r.share_class).t(7, r.certificate_number).t(8, r.issue_date);
      s.t(9, r.consideration).t(10, r.transferred_from).n(11, *r.dividend_rights);
      s.n(12, *r.voting_rights).t(13, r.created_at).run();
    }
  }
  {
    Raw s(db,
          "INSERT INTO officers (id, corporation_id, name, title, email, phone, "
          "appointment_date, resignation_date, created_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)");
    for (const auto& r : *b.officers) {
      s.t(1, r.id).t(2, r.corporation_id).t(3, r.name).t(4, r.title).t(5, r.email);
      s.t(6, r.phone).t(7, r.appointment_date).t(8, r.resignation_date).t(9, r.created_at).run();
    }
  }
  {
    Raw s(db,
          "INSERT INTO share_transactions (id, corporation_id, transaction_type, "
          "transaction_date, shareholder_name, from_shareholder, shares, share_type, "
          "share_class, certificate_number, consideration, notes, created_at) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)");
    for (const auto& r : *b.share_transactions) {
      s.t(1, r.id).t(2, r.corporation_id).t(3, r.transaction_type).t(4, r.transaction_date);
      s.t(5, r.shareholder_name).t(6, r.from_shareholder).n(7, r.shares).t(8, r.share_type);
      s.t(9, r.share_class).t(10, r.certificate_number).t(11, r.consideration).t(12, r.notes);
      s.t(13, r.created_at).run();
    }
  }
  {
    Raw s(db,
          "INSERT INTO compliance_items (id, corporation_id, requirement, status, due_date, "
          "notes, is_recurring, recurrence_type, recurrence_source_id, recurrence_anchor_day, "
          "created_at, updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)");
    for (const auto& r : *b.compliance_items) {
      s.t(1, r.id).t(2, r.corporation_id).t(3, r.requirement).t(4, r.status).t(5, r.due_date);
      s.t(6, r.notes).n(7, *r.is_recurring).t(8, r.recurrence_type);
      s.t(9, r.recurrence_source_id).n(10, *r.recurrence_anchor_day).t(11, r.created_at);
      s.t(12, r.updated_at).run();
    }
  }
  {
    Raw s(db,
          "INSERT INTO recurring_events (id, name, month, day, description) "
          "VALUES (?1,?2,?3,?4,?5)");
    for (const auto& r : *b.recurring_events) {
      s.t(1, r.id).t(2, r.name).n(3, *r.month).n(4, *r.day).t(5, r.description).run();
    }
  }
  {
    Raw s(db,
          "INSERT INTO audit_logs (id, corporation_id, timestamp, action, entity, details, hash) "
          "VALUES (?1,?2,?3,?4,?5,?6,?7)");
    for (const auto& r : *b.audit_logs) {
      s.t(1, r.id).t(2, r.corporation_id).t(3, r.timestamp).t(4, r.action).t(5, r.entity);
      s.t(6, r.details).t(7, r.hash).run();
    }
  }
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
}

// Uses steady_clock, which a change of the system time does not move. If work throws, the
// exception passes through and no time is reported, so a step that throws cannot pass for a fast
// one.
double millis(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main() {
  const LocalStorageExport backup = generate();
  std::printf("backup: %d corporations, %lld records in all\n", kCorporations,
              static_cast<long long>(total_records(backup)));

  double baseline = 1e300, restore = 1e300, replace = 1e300, routed = 1e300;
  double export_records = 1e300, export_routed = 1e300;
  size_t backup_bytes = 0;
  for (int round = 0; round < kRounds; ++round) {
    {
      // The baseline gets a database of its own, opened outside the timing, and the block closes
      // and deletes it before the program's steps start. Database::open supplies the tables that
      // the inserts rely on.
      ScratchDir dir;
      auto db = Database::open(dir.path / "data");
      auto conn = db->conn();
      baseline = std::min(baseline, millis([&] { baseline_insert(conn->handle(), backup); }));
    }
    ScratchDir dir;
    auto db = Database::open(dir.path / "data");
    // The restore takes its argument by move, so it gets a copy and backup stays whole for the
    // next step and round. Copying happens outside millis and is not counted.
    LocalStorageExport copy = backup;
    restore = std::min(restore, millis([&] {
                         if (!import_from_localstorage(*db, std::move(copy)).ok()) {
                           throw std::runtime_error("restore failed");
                         }
                       }));
    // A moved-from object may be assigned again. This second restore meets a database that already
    // holds the same ids, so it measures replacing records instead of filling empty tables.
    copy = backup;
    replace = std::min(replace, millis([&] {
                         if (!import_from_localstorage(*db, std::move(copy)).ok()) {
                           throw std::runtime_error("restore failed");
                         }
                       }));
    export_records = std::min(export_records, millis([&] {
                                if (!export_backup(*db, true).ok()) {
                                  throw std::runtime_error("export failed");
                                }
                              }));
    const CommandContext context{db.get(), {}};
    std::string text;
    export_routed = std::min(
        export_routed, millis([&] {
          text = route_command(context, {"export_backup", R"({"includeFiles":true})", false}).text;
        }));
    backup_bytes = text.size();
    // The exported text is already JSON and is spliced in as the value of data, so the routed
    // restore reads back what the export just wrote. The splice is built before the clock starts.
    const std::string args = "{\"data\":" + text + "}";
    routed = std::min(
        routed, millis([&] {
          const Answer a = route_command(context, {"import_from_localstorage", args, false});
          if (a.status != Answer::Status::Ok) throw std::runtime_error(a.text);
        }));
  }

  std::printf("backup text: %.1f MB\n", static_cast<double>(backup_bytes) / 1e6);
  std::printf("baseline (sqlite3, one transaction):   %8.1f ms\n", baseline);
  std::printf("restore into an empty database:        %8.1f ms\n", restore);
  std::printf("restore over the same records:         %8.1f ms\n", replace);
  std::printf("restore through the router (+ JSON):   %8.1f ms\n", routed);
  std::printf("export to records:                     %8.1f ms\n", export_records);
  std::printf("export through the router (+ JSON):    %8.1f ms\n", export_routed);
  const double ratio = restore / baseline;
  std::printf("ratio restore/baseline: %.2f (must stay under 2)\n", ratio);
  std::printf("ratio restore over records/baseline: %.2f\n", replace / baseline);
  // Only the restore into an empty database decides the exit status; 900 ms against a baseline of
  // 500 ms gives 1.80 and passes. The comparison uses the unrounded ratio, so 1.998 passes
  // although it prints as 2.00, while exactly 2 fails.
  return ratio < 2.0 ? 0 : 1;
}
