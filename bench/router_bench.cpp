// The router against the sqlite3 library on the same database file: a `get_setting` round
// trip against the library reading that row, and `list_audit_logs` of 500 entries answered as
// JSON against the library reading the same 500 rows, each through a statement the library
// prepared once and kept. The comparison is printed at the end,
// from the figures of this one run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

#include "commands/audit.h"
#include "db/database.h"
#include "router/router.h"

using namespace quillstack;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingQuery = "SELECT value_json FROM settings WHERE key = ?1";
constexpr const char* kAuditQuery =
    "SELECT id, corporation_id, timestamp, action, entity, details, hash FROM audit_logs "
    "ORDER BY timestamp DESC LIMIT ?1";

struct Fixture {
  fs::path dir;
  std::unique_ptr<Database> db;
  CommandContext context;
  sqlite3* library = nullptr;  // a plain connection of the library's own on the same file

  Fixture() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("quillstack-router-bench-" + std::to_string(rd()));
    db = Database::open(dir);
    context.db = db.get();
    call("set_setting", R"({"key":"theme","value":{"dark":true,"name":"slate"}})");
    const std::string corporation =
        Json::parse(call("create_corporation",
                         R"({"input":{"name":"Bench Corp","registrationNumber":"100",
                                                     "incorporationDate":"2020-01-01",
                                                     "jurisdiction":"Ontario"}})"))["id"];
    for (int i = 0; i < 600; ++i) {
      call("create_meeting", Json{{"input",
                                   {{"corporationId", corporation},
                                    {"date", "2024-01-01"},
                                    {"attendees", "A. Smith, B. Jones, C. Lee"},
                                    {"summary", "Board meeting " + std::to_string(i)}}}}
                                 .dump());
    }
    if (sqlite3_open_v2((dir / kDatabaseFileName).c_str(), &library, read_write_open_flags(),
                        nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot open the library connection");
    }
  }
  ~Fixture() {
    sqlite3_close(library);
    db.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string call(std::string_view name, std::string_view body) {
    const Answer a = route_command(context, Invocation{name, body});
    if (a.status != Answer::Status::Ok) throw std::runtime_error(std::string(name) + ": " + a.text);
    return a.text;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_RouterGetSetting(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    Answer a = route_command(f.context, Invocation{"get_setting", R"({"key":"theme"})"});
    benchmark::DoNotOptimize(a);
  }
}

// What a caller of the library does for one read: prepare, bind, step, copy the text, finish.
void BM_LibraryGetSetting(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(f.library, kSettingQuery, -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "theme", 5, SQLITE_STATIC);
    std::string value;
    if (sqlite3_step(st) == SQLITE_ROW) {
      value.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                   static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(value);
  }
}

// The same read through a statement prepared once and kept (the library at its fastest).
void BM_LibraryGetSettingKeptStatement(benchmark::State& state) {
  Fixture& f = fixture();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(f.library, kSettingQuery, -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, "theme", 5, SQLITE_STATIC);
    std::string value;
    if (sqlite3_step(st) == SQLITE_ROW) {
      value.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                   static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    }
    benchmark::DoNotOptimize(value);
  }
  sqlite3_finalize(st);
}

void BM_RouterListAuditLogs500(benchmark::State& state) {
  Fixture& f = fixture();
  size_t bytes = 0;
  for (auto _ : state) {
    Answer a = route_command(f.context, Invocation{"list_audit_logs", R"({"limit":500})"});
    bytes = a.text.size();
    benchmark::DoNotOptimize(a);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

// The library reading the same 500 rows, every column, without copying them anywhere.
void BM_LibraryListAuditLogs500(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(f.library, kAuditQuery, -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, 500);
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < 7; ++c) {
        benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        bytes += static_cast<size_t>(sqlite3_column_bytes(st, c));
      }
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(bytes);
  }
}

// The same 500 rows through a statement prepared once and kept.
void BM_LibraryListAuditLogs500KeptStatement(benchmark::State& state) {
  Fixture& f = fixture();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(f.library, kAuditQuery, -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, 500);
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < 7; ++c) {
        benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        bytes += static_cast<size_t>(sqlite3_column_bytes(st, c));
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  sqlite3_finalize(st);
}

BENCHMARK(BM_RouterGetSetting);
BENCHMARK(BM_LibraryGetSetting);
BENCHMARK(BM_LibraryGetSettingKeptStatement);
BENCHMARK(BM_RouterListAuditLogs500);
BENCHMARK(BM_LibraryListAuditLogs500);
BENCHMARK(BM_LibraryListAuditLogs500KeptStatement);

// Shows every run as usual and keeps the times for the comparison.
class ComparingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        ns_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double ns(const std::string& name) const {
    auto it = ns_.find(name);
    return it == ns_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ComparingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double router_get = reporter.ns("BM_RouterGetSetting");
  const double library_get = reporter.ns("BM_LibraryGetSetting");
  const double kept_get = reporter.ns("BM_LibraryGetSettingKeptStatement");
  const double router_list = reporter.ns("BM_RouterListAuditLogs500");
  const double library_list = reporter.ns("BM_LibraryListAuditLogs500");
  const double kept_list = reporter.ns("BM_LibraryListAuditLogs500KeptStatement");
  // The library at its fastest keeps its prepared statement: that is the baseline.
  if (router_get > 0 && kept_get > 0) {
    std::printf(
        "get_setting: router %.2f us, library with a kept statement %.2f us (prepared per call "
        "%.2f us): router costs %.2f us more (goal: at most 3 us)\n",
        router_get / 1000, kept_get / 1000, library_get / 1000, (router_get - kept_get) / 1000);
  }
  if (router_list > 0 && kept_list > 0) {
    std::printf(
        "list_audit_logs 500 rows: router %.1f us, library with a kept statement %.1f us "
        "(prepared per call %.1f us): ratio %.2f (goal: at most 2)\n",
        router_list / 1000, kept_list / 1000, library_list / 1000, router_list / kept_list);
  }
  return 0;
}
