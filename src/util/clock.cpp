/*
 * Supplies the current time from a replaceable source and turns counts since 1970 into RFC 3339
 * text. Both public formatters split their count into whole seconds and a remainder that is never
 * negative, then hand these to `format_parts`, which takes the day and the time of day from the
 * seconds. The source is shared state under `clock_mutex`.
 */
#include "util/clock.h"

#include <cstdio>
#include <mutex>

namespace quillstack {
namespace {

std::mutex clock_mutex;
std::function<SystemTime()> clock_source;

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  // Counts from 0000-03-01 instead, so that a leap day ends its year. Day 0 becomes 719468, which
  // is era 4 with 135080 days left over.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += (m <= 2);
}

// Rounds towards negative infinity: -1 over 86400 gives -1, where plain division gives 0, so a
// moment before 1970 falls on the day before.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::string format_parts(int64_t seconds, int64_t nanos) {
  const int64_t days = floor_div(seconds, 86400);
  const int64_t rem = seconds - days * 86400;
  int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  char year[32];
  if (y >= 0 && y <= 9999) {
    std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(y));
  } else {
    std::snprintf(year, sizeof year, "%+05lld", static_cast<long long>(y));
  }
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s-%02u-%02uT%02d:%02d:%02d", year, m, d,
                static_cast<int>(rem / 3600), static_cast<int>(rem % 3600 / 60),
                static_cast<int>(rem % 60));
  std::string out = buf;
  if (nanos != 0) {
    char frac[32];
    // 500000000 ns gives ".500"; the coarsest unit that divides evenly wins.
    if (nanos % 1000000 == 0) {
      std::snprintf(frac, sizeof frac, ".%03lld", static_cast<long long>(nanos / 1000000));
    } else if (nanos % 1000 == 0) {
      std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(nanos / 1000));
    } else {
      std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(nanos));
    }
    out += frac;
  }
  return out + "+00:00";
}

}  // namespace

SystemTime now_utc() {
  std::lock_guard lock(clock_mutex);
  // The source runs with the lock held, so it must not call `now_utc` or `set_clock_for_tests`
  // itself.
  if (clock_source) return clock_source();
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

void set_clock_for_tests(std::function<SystemTime()> source) {
  std::lock_guard lock(clock_mutex);
  clock_source = std::move(source);
}

std::string format_rfc3339(SystemTime t) {
  const int64_t ns = t.time_since_epoch().count();
  const int64_t seconds = floor_div(ns, 1000000000);
  return format_parts(seconds, ns - seconds * 1000000000);
}

std::string now_rfc3339() { return format_rfc3339(now_utc()); }

std::optional<std::string> rfc3339_from_millis(int64_t millis) {
  // Dates beyond about 262,000 years either side of the epoch are not representable.
  constexpr int64_t limit_ms = 8210266876799999LL;  // +262143-12-31T23:59:59.999
  if (millis > limit_ms || millis < -limit_ms) return std::nullopt;
  const int64_t seconds = floor_div(millis, 1000);
  return format_parts(seconds, (millis - seconds * 1000) * 1000000);
}

}  // namespace quillstack
