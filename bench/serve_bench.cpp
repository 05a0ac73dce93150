// Large calls through `quillstack --serve`, each against its baseline in the same run:
// - the restore of generated backups of about 10, 25 and 40 MiB, timed against the sqlite3
//   command loading the same rows into the same schema, with the server's peak memory;
// - set_setting with one 40 MiB string and with an array of 800,000 small objects: time and
//   the server's peak memory.
// - a token holder's calls while another local process floods the port with 3,000 connections
//   (idle, sending a byte a second, or half-closed after the start of a head) and reopens each
//   one closed, the server limited to 1,024 open files: on new connections and on one kept
//   alive, median and worst (goal: new 1 s, kept-alive 500 ms at the worst).
// Both the program under test and the previous one (--baseline) are measured.
// Usage: serve_bench [--new PATH] [--baseline PATH] [--only floods]
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/migration.h"
#include "commands/settings.h"
#include "db/database.h"
#include "json/scanner.h"

using namespace quillstack;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Runs two builds of the server, the one under test and a baseline, through the same heavy calls
// and prints their times and memory side by side. Server starts a process and posts to it; measure
// gives each large call a fresh server and data directory, so memory peaks do not carry over;
// under_flood times small calls while run_flood holds the port in a forked child. The backup from
// make_backup feeds both the HTTP body and the SQL script, so the two must describe the same rows.
// A server has to end before its directory is deleted.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

fs::path scratch_dir(const std::string& name) {
  std::random_device rd;
  fs::path dir =
      fs::temp_directory_path() / ("quillstack-serve-bench-" + name + "-" + std::to_string(rd()));
  fs::create_directories(dir);
  return dir;
}

// One running `quillstack --serve` on its own data directory.
class Server {
 public:
  // Starts the program with its standard output on a pipe and blocks until the first line arrives,
  // which carries the address and the token. The object is ready for calls as soon as the
  // constructor ends.
  Server(const std::string& binary, const fs::path& data_dir) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      setenv("XDG_DATA_HOME", data_dir.c_str(), 1);
      execl(binary.c_str(), binary.c_str(), "--serve", static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied from
      // the parent, which would otherwise run or print a second time.
      _exit(127);
    }
    // Without this the parent would itself hold a write end, and the read below would never see
    // the end of the pipe if the child died before printing a newline.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const auto at = line.find("127.0.0.1:");
    const auto token = line.find("#token=");
    if (at == std::string::npos || token == std::string::npos) {
      throw std::runtime_error("the server did not start: " + line);
    }
    // The slash is searched from the address on, so the two slashes of the scheme do not count and
    // base_ keeps address and port without a path. The token starts 7 characters after the
    // marker's position, the length of #token=.
    base_ = "http://" + line.substr(at, line.find('/', at) - at);
    token_ = line.substr(token + 7);
  }
  ~Server() {
    // SIGTERM asks the server to end, and waitpid blocks until it is gone and reaped, so a caller
    // may delete the data directory afterwards.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

  pid_t pid() const { return pid_; }
  const std::string& base() const { return base_; }

  // Posts one call; answers the time it took and checks that it succeeded. On `kept`, the
  // connection of the calls before is used again, if it is still open.
  double call(const std::string& command, const std::string& body, CURL* kept = nullptr) {
    // A handle made here serves one request and is freed below; a kept one belongs to the caller
    // and carries its open connection into the next call. The options that point at locals are set
    // again on each call, because the pointers left in a kept handle are dead once this method
    // ends.
    CURL* curl = kept ? kept : curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    if (!kept) curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    std::string answer;
    const std::string url = base_ + "/invoke/" + command;
    const std::string header = "X-QuillStack-Token: " + token_;
    curl_slist* headers = curl_slist_append(nullptr, header.c_str());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps this pointer and does not copy the body, so body must stay alive until
    // curl_easy_perform is over. The size on the next line makes the length independent of a
    // terminator.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    // curl_easy_setopt takes variable arguments, so the plus sign is needed to turn the lambda
    // into a plain function pointer. Answering fewer bytes than were given would make libcurl
    // abort the transfer.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
          static_cast<std::string*>(out)->append(data, size * n);
          return size * n;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    const auto start = Clock::now();
    const CURLcode rc = curl_easy_perform(curl);
    const double took = seconds_since(start);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    if (!kept) curl_easy_cleanup(curl);
    if (rc != CURLE_OK || status != 200) {
      throw std::runtime_error(command + " failed: " + std::to_string(status) + " " +
                               answer.substr(0, 300));
    }
    return took;
  }

  // The server's peak resident memory so far, in bytes.
  double peak_bytes() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      // The kernel gives this high-water mark in kB: a value of 2048 becomes 2,097,152 bytes. It
      // does not fall when memory is freed, so a second large call on the same server would hide
      // behind the first. stod skips the blanks before the number and stops at the unit.
      if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024;
    }
    return 0;
  }

 private:
  pid_t pid_ = -1;
  std::string base_;
  std::string token_;
};

// ---- generated backups ----------------------------------------------------------------------

std::string id_of(const char* kind, int i) {
  // For the kind corp and index 3 the id begins corp-00000003. The zero padding keeps ids of one
  // kind equally long, so the size of a backup grows evenly with its units.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s-%08d-0000-4000-8000-000000000000", kind, i);
  return buf;
}

const std::string kText =
    "Resolved that the board approves the annual financial statements, appoints the auditors "
    "for the coming year and authorises any director to sign the documents that this requires.";

// About `units` tenths of the records: per unit one director, three meetings, two
// resolutions, one document with its version and two audit entries.
LocalStorageExport make_backup(int units) {
  // With 1,000 units this makes 10,000 records plus the 20 corporations. The content depends on
  // the index alone, so both programs and the sqlite3 command get the same rows.
  LocalStorageExport b;
  b.backup_metadata = BackupMetadata{2, "2024-06-01T00:00:00+00:00", false};
  b.corporations.emplace();
  for (int c = 0; c < 20; ++c) {
    LegacyCorporation r;
    r.id = id_of("corp", c);
    r.name = "Corporation " + std::to_string(c);
    r.registration_number = "R-" + std::to_string(c);
    r.incorporation_date = "2020-01-01";
    r.jurisdiction = "Ontario, Canada";
    r.email = "office@example.com";
    r.created_at = r.updated_at = "2024-01-01T00:00:00+00:00";
    b.corporations->push_back(r);
  }
  auto corp = [](int i) { return id_of("corp", i % 20); };
  const std::string at = "2024-01-01T00:00:00+00:00";
  b.directors.emplace();
  b.meetings.emplace();
  b.resolutions.emplace();
  b.documents.emplace();
  b.document_versions.emplace();
  b.audit_logs.emplace();
  for (int u = 0; u < units; ++u) {
    b.directors->push_back(LegacyDirector{id_of("dir", u), corp(u), "Director " + std::to_string(u),
                                          "Director", "d@example.com", "555-0100", "2021-02-03",
                                          std::nullopt, 10.5, "Active", at});
    for (int k = 0; k < 3; ++k) {
      // Unit 2 makes meetings 6, 7 and 8, so ids stay unique across units; the pairs below use u *
      // 2 + k in the same way.
      const int i = u * 3 + k;
      b.meetings->push_back(LegacyMeeting{id_of("meet", i), corp(i), "2024-03-04",
                                          "A. Smith, B. Jones, C. Lee",
                                          "Meeting " + std::to_string(i) + ": " + kText, at});
    }
    for (int k = 0; k < 2; ++k) {
      const int i = u * 2 + k;
      b.resolutions->push_back(LegacyResolution{id_of("res", i), corp(i), "2024-03-04",
                                                "Resolution " + std::to_string(i), kText, "Passed",
                                                at, at});
    }
    LegacyDocument d;
    d.id = id_of("doc", u);
    d.corporation_id = corp(u);
    d.name = "Document " + std::to_string(u);
    d.content = kText + " " + kText;
    d.category = "general";
    d.template_type = "";
    d.version = 1;
    d.hash = std::string(64, 'a');
    d.created_at = d.updated_at = at;
    // Has to come before the next statement, which moves d away and leaves its strings with
    // unspecified content.
    b.document_versions->push_back(
        DocumentVersion{id_of("ver", u), d.id, 1, *d.content, *d.hash, at});
    b.documents->push_back(std::move(d));
    for (int k = 0; k < 2; ++k) {
      const int i = u * 2 + k;
      b.audit_logs->push_back(AuditLog{id_of("audit", i), corp(i), at, "CREATE", "Meeting",
                                       "Created meeting " + std::to_string(i),
                                       std::string(64, 'b')});
    }
  }
  return b;
}

std::string restore_body(const LocalStorageExport& b) {
  return "{\"data\":" + dump_compact(to_json(b)) + "}";
}

// ---- the same rows for the sqlite3 command ----------------------------------------------------

std::string quoted(const std::string& s) {
  // SQL escapes a quote inside a literal by doubling it: O'Neil becomes 'O''Neil'.
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}
std::string quoted(const std::optional<std::string>& s) { return s ? quoted(*s) : "NULL"; }

// Writes the rows of make_backup as SQL text, in one transaction and with corporations ahead of
// the records that name them. Columns that make_backup leaves empty are fixed as NULL, and its
// share percentage 10.5 and version 1 are repeated as literals, so a change to make_backup has to
// be made here as well or the two loads differ.
std::string load_script(const LocalStorageExport& b) {
  std::string sql = "BEGIN;\n";
  auto row = [&](const char* table_and_columns, std::initializer_list<std::string> values) {
    sql += "INSERT INTO ";
    sql += table_and_columns;
    sql += " VALUES(";
    bool first = true;
    for (const auto& v : values) {
      if (!first) sql += ',';
      first = false;
      sql += v;
    }
    sql += ");\n";
  };
  const std::string null = "NULL";
  for (const auto& c : *b.corporations) {
    row("corporations (id, name, registration_number, incorporation_date, jurisdiction, logo, "
        "email, phone, website, fiscal_year_end, registered_address, mailing_address, tax_info, "
        "created_at, updated_at)",
        {quoted(c.id), quoted(c.name), quoted(c.registration_number), quoted(c.incorporation_date),
         quoted(c.jurisdiction), null, quoted(c.email), null, null, null, null, null, null,
         quoted(c.created_at), quoted(c.updated_at)});
  }
  for (const auto& d : *b.directors) {
    row("directors (id, corporation_id, name, position, email, phone, appointment_date, "
        "resignation_date, shareholding_percentage, status, created_at)",
        {quoted(d.id), quoted(d.corporation_id), quoted(d.name), quoted(d.position),
         quoted(d.email), quoted(d.phone), quoted(d.appointment_date), null, "10.5",
         quoted(d.status), quoted(d.created_at)});
  }
  for (const auto& m : *b.meetings) {
    row("meetings (id, corporation_id, date, attendees, summary, created_at)",
        {quoted(m.id), quoted(m.corporation_id), quoted(m.date), quoted(m.attendees),
         quoted(m.summary), quoted(m.created_at)});
  }
  for (const auto& r : *b.resolutions) {
    row("resolutions (id, corporation_id, date, title, description, status, created_at, "
        "updated_at)",
        {quoted(r.id), quoted(r.corporation_id), quoted(r.date), quoted(r.title),
         quoted(r.description), quoted(r.status), quoted(r.created_at), quoted(r.updated_at)});
  }
  for (const auto& d : *b.documents) {
    row("documents (id, corporation_id, name, content, category, template_type, version, hash, "
        "file_data, file_type, file_name, file_size, created_at, updated_at)",
        {quoted(d.id), quoted(d.corporation_id), quoted(d.name), quoted(d.content),
         quoted(d.category), quoted(d.template_type), "1", quoted(d.hash), null, null, null, null,
         quoted(d.created_at), quoted(d.updated_at)});
  }
  for (const auto& v : *b.document_versions) {
    row("document_versions (id, document_id, version, content, hash, created_at)",
        {quoted(v.id), quoted(v.document_id), "1", quoted(v.content), quoted(v.hash),
         quoted(v.created_at)});
  }
  for (const auto& a : *b.audit_logs) {
    row("audit_logs (id, corporation_id, timestamp, action, entity, details, hash)",
        {quoted(a.id), quoted(a.corporation_id), quoted(a.timestamp), quoted(a.action),
         quoted(a.entity), quoted(a.details), quoted(a.hash)});
  }
  return sql + "COMMIT;\n";
}

// The sqlite3 command loading the rows into a fresh database with the program's schema.
double sqlite3_load_seconds(const std::string& script) {
  const fs::path dir = scratch_dir("sqlite3");
  // Creates the file with its tables and closes it again, so that the sqlite3 command finds the
  // schema and no connection of this process in its way.
  Database::open(dir).reset();
  const fs::path sql = dir / "load.sql";
  // The temporary stream is flushed and closed at the end of this statement, so the script is
  // complete before the command reads it.
  std::ofstream(sql, std::ios::binary) << script;
  const std::string command =
      "sqlite3 '" + (dir / kDatabaseFileName).string() + "' < '" + sql.string() + "'";
  // The figure includes starting a shell and the sqlite3 process, and parsing the script.
  const auto start = Clock::now();
  const int rc = std::system(command.c_str());
  const double took = seconds_since(start);
  fs::remove_all(dir);
  if (rc != 0) throw std::runtime_error("the sqlite3 command failed");
  return took;
}

struct Measured {
  double seconds = 0;
  double peak = 0;
  double rise = 0;  // the peak above the server's own before the call
};

// Uses a new server for one call. With a peak of 30 MB before and 150 MB after, rise is 120 MB,
// which main divides by the size of the body. The inner block stops the server before its
// directory goes.
Measured measure(const std::string& binary, const std::string& command, const std::string& body) {
  const fs::path dir = scratch_dir("server");
  Measured m;
  {
    Server server(binary, dir);
    const double before = server.peak_bytes();
    m.seconds = server.call(command, body);
    m.peak = server.peak_bytes();
    m.rise = m.peak - before;
  }
  fs::remove_all(dir);
  return m;
}

constexpr double kMiB = 1024.0 * 1024.0;

// The loop stops once bytes is reached, so the result may be longer by up to one phrase and the
// two closing characters. The phrase holds no character that JSON would need escaped.
std::string big_string_body(size_t bytes) {
  std::string body = "{\"key\":\"bench_large\",\"value\":\"";
  const std::string words = "minute book entries of the corporation, signed and dated; ";
  while (body.size() < bytes) body += words;
  return body + "\"}";
}

std::string object_array_body(int count) {
  std::string body = "{\"key\":\"bench_large\",\"value\":[";
  for (int i = 0; i < count; ++i) {
    if (i) body += ',';
    body += "{\"name\":\"row " + std::to_string(i) + "\",\"id\":" + std::to_string(i) +
            ",\"active\":true}";
  }
  return body + "]}";
}

// In this process: the call's text read into the stored form by the quick reader, and by
// the exact reader (the tree, the sorted document, its text) that read every call before.
std::pair<double, double> parse_seconds(const std::string& body) {
  auto start = Clock::now();
  std::string storage;
  size_t stored = 0;
  JsonScanner s(body);
  s.members([&](const std::string& name) {
    if (name == "value") {
      stored = s.canonical_view(storage).size();
    } else {
      s.skip_value();
    }
  });
  const double quick = seconds_since(start);
  start = Clock::now();
  const JsonValue call = parse_json(body);
  const std::string exact = setting_text(to_json_document(*call.find("value")));
  const double tree = seconds_since(start);
  // Compares the lengths of the two stored forms, not their bytes, and stays outside both timings.
  if (exact.size() != stored) throw std::runtime_error("the two readers disagree");
  return {quick, tree};
}

// ---- floods -----------------------------------------------------------------------------------

enum class Flood { Idle, ByteASecond, HalfClosed };

const char* flood_name(Flood kind) {
  switch (kind) {
    case Flood::Idle:
      return "idle";
    case Flood::ByteASecond:
      return "a byte a second";
    default:
      return "half-closed";
  }
}

// In a process of its own: holds `count` connections to the port, each doing what `kind` says,
// and opens a new one for each the server closes, until killed.
[[noreturn]] void run_flood(int port, size_t count, Flood kind) {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  // Thousands of sockets can exceed the soft limit on open files, so it is set to 8192, or to the
  // hard limit if that is lower. This runs in the forked child, and the parent's limit stays as it
  // was.
  files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
  ::setrlimit(RLIMIT_NOFILE, &files);
  const int poll = ::epoll_create1(EPOLL_CLOEXEC);
  // The blank line that would end the head is missing, so the server never has a complete request
  // to answer.
  const std::string_view head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  std::map<int, size_t> sent;  // each connection's bytes of `head` sent
  const auto open_one = [&] {
    // A non-blocking connect may come back before the connection stands, which suits the idle
    // kind, as it sends nothing. The half-closed kind needs the blocking form, because it sends
    // and shuts down its side right after connecting.
    const bool nonblocking = kind == Flood::Idle;
    const int fd =
        ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (kind == Flood::HalfClosed && connected) {
      ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
      ::shutdown(fd, SHUT_WR);
    }
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    ::epoll_ctl(poll, EPOLL_CTL_ADD, fd, &event);
    sent[fd] = 0;
  };
  for (size_t i = 0; i < count; ++i) open_one();
  auto next_byte = Clock::now();
  epoll_event events[256];
  while (true) {
    // Waits at most 50 ms, so the once-a-second bytes get their turn even when no connection
    // changes.
    const int n = ::epoll_wait(poll, events, 256, 50);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      ::epoll_ctl(poll, EPOLL_CTL_DEL, fd, nullptr);
      ::close(fd);
      // Must come before open_one: the new socket tends to get the number just closed, and erasing
      // afterwards would drop its fresh entry.
      sent.erase(fd);
      open_one();
    }
    while (sent.size() < count) open_one();
    if (kind == Flood::ByteASecond && Clock::now() >= next_byte) {
      // Steps from the planned time and not from now, so a slow pass does not lower the average
      // rate.
      next_byte += std::chrono::seconds(1);
      // head has 33 bytes, so after the last one the count wraps: 33 % 33 is 0 and the text starts
      // over, still without a blank line. MSG_DONTWAIT keeps one full send buffer from holding up
      // the others.
      for (auto& [fd, bytes] : sent) {
        ::send(fd, head.data() + bytes % head.size(), 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ++bytes;
      }
    }
  }
}

struct Spread {
  double median = 0;
  double worst = 0;
  int failed = 0;
};

// Takes the vector by value because it sorts it. For 20 times the median is element 10, the upper
// of the two middle ones. Without a single success the times stay 0 and only failed tells.
Spread spread_of(std::vector<double> times, int failed) {
  Spread s;
  s.failed = failed;
  if (times.empty()) return s;
  std::sort(times.begin(), times.end());
  s.median = times[times.size() / 2];
  s.worst = times.back();
  return s;
}

struct FloodFigures {
  Spread fresh;
  Spread kept;
};

// The token holder's calls under the flood: on new connections, and on one kept alive that
// made its first call before the flood began.
FloodFigures under_flood(const std::string& binary, Flood kind) {
  const fs::path dir = scratch_dir("flood");
  FloodFigures figures;
  {
    Server server(binary, dir);
    // Caps the running server at 1,024 open files, well below the 3,000 connections of the flood,
    // so it cannot hold them all at once.
    const rlimit desktop{1024, 1024};
    ::prlimit(server.pid(), RLIMIT_NOFILE, &desktop, nullptr);
    const std::string port_text = server.base().substr(server.base().rfind(':') + 1);
    CURL* kept = curl_easy_init();
    server.call("get_setting", R"({"key":"k"})", kept);
    const pid_t flood = ::fork();
    // The child never leaves run_flood, so it does not reach the code below or the destructor that
    // would stop the server.
    if (flood == 0) run_flood(std::stoi(port_text), 3000, kind);
    // The flood fills every place and reopens what is closed for a while before the calls.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::vector<double> fresh, kept_times;
    int fresh_failed = 0, kept_failed = 0;
    for (int i = 0; i < 20; ++i) {
      try {
        fresh.push_back(server.call("get_setting", R"({"key":"k"})"));
      } catch (const std::exception&) {
        ++fresh_failed;
      }
      try {
        kept_times.push_back(server.call("get_setting", R"({"key":"k"})", kept));
      } catch (const std::exception&) {
        ++kept_failed;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(flood, SIGKILL);
    ::waitpid(flood, nullptr, 0);
    curl_easy_cleanup(kept);
    figures.fresh = spread_of(fresh, fresh_failed);
    figures.kept = spread_of(kept_times, kept_failed);
  }
  fs::remove_all(dir);
  return figures;
}

void report_floods(const std::string& current, const std::string& baseline) {
  const auto text = [](const Spread& s) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "median %.0f ms, worst %.0f ms%s", s.median * 1000,
                  s.worst * 1000,
                  s.failed ? (", " + std::to_string(s.failed) + " failed").c_str() : "");
    return std::string(buf);
  };
  for (const Flood kind : {Flood::Idle, Flood::ByteASecond, Flood::HalfClosed}) {
    const FloodFigures now = under_flood(current, kind);
    const FloodFigures before = under_flood(baseline, kind);
    std::printf(
        "flood of 3,000 %s connections: new connection program %s | baseline %s (goal: worst "
        "1000 ms); kept alive program %s | baseline %s (goal: worst 500 ms)\n",
        flood_name(kind), text(now.fresh).c_str(), text(before.fresh).c_str(),
        text(now.kept).c_str(), text(before.kept).c_str());
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string current = "build/quillstack";
  std::string baseline = "/work/baseline/build/quillstack";
  std::string only;
  // Reads flags in pairs with their value, so a last flag without one is ignored, as is an unknown
  // flag along with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--new") current = argv[i + 1];
    if (arg == "--baseline") baseline = argv[i + 1];
    if (arg == "--only") only = argv[i + 1];
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::printf("program %s, baseline %s\n", current.c_str(), baseline.c_str());
  // The value floods runs this part alone, large skips it, and any other value or none runs
  // everything.
  if (only != "large") report_floods(current, baseline);
  if (only == "floods") {
    curl_global_cleanup();
    return 0;
  }

  // Units per MiB, from a small backup.
  const double unit_bytes = static_cast<double>(restore_body(make_backup(1000)).size()) / 1000;
  for (const int mib : {10, 25, 40}) {
    // If a unit took 2,500 bytes, 10 MiB would need 10,485,760 / 2,500 = 4,194 units, rounded
    // down.
    const LocalStorageExport backup = make_backup(static_cast<int>(mib * kMiB / unit_bytes));
    const std::string body = restore_body(backup);
    const double sqlite3_seconds = sqlite3_load_seconds(load_script(backup));
    const Measured now = measure(current, "import_from_localstorage", body);
    const Measured before = measure(baseline, "import_from_localstorage", body);
    std::printf(
        "restore %.1f MiB: sqlite3 %.2f s | program %.2f s = %.2fx sqlite3, peak %.0f MB, "
        "%.1fx body above its start | baseline %.2f s = %.2fx, peak %.0f MB, %.1fx (goal: "
        "1.0x, 3x body)\n",
        body.size() / kMiB, sqlite3_seconds, now.seconds, now.seconds / sqlite3_seconds,
        now.peak / 1e6, now.rise / body.size(), before.seconds, before.seconds / sqlite3_seconds,
        before.peak / 1e6, before.rise / body.size());
  }

  const std::pair<const char*, std::string> settings[] = {
      {"40 MiB string", big_string_body(static_cast<size_t>(40 * kMiB))},
      {"800k-object array", object_array_body(800000)},
  };
  for (const auto& [name, body] : settings) {
    // Runs in this process, so the figure holds neither HTTP nor the database, unlike the calls
    // that follow.
    const auto [quick, tree] = parse_seconds(body);
    std::printf(
        "set_setting %s: the call read and parsed into its stored form in %.0f ms (goal: 100 ms; "
        "the tree "
        "reader %.0f ms)\n",
        name, quick * 1000, tree * 1000);
    const Measured now = measure(current, "set_setting", body);
    const Measured before = measure(baseline, "set_setting", body);
    std::printf(
        "set_setting %s (%.1f MiB): program %.0f ms, peak %.0f MB, %.1fx body above its start "
        "| baseline %.0f ms, peak %.0f MB, %.1fx (goal: 100 ms, 3x body)\n",
        name, body.size() / kMiB, now.seconds * 1000, now.peak / 1e6, now.rise / body.size(),
        before.seconds * 1000, before.peak / 1e6, before.rise / body.size());
  }
  curl_global_cleanup();
  return 0;
}
