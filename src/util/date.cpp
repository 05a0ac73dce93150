/*
 * Checks, reads and writes calendar dates and moves a month by a count of months. Parsing goes
 * from the shape to the digits to `is_valid_date`, which leaves month range and leap day to
 * `days_in_month`. `shift_month` works on one running count of months since year 0, so crossing a
 * year needs no case of its own.
 */
#include "util/date.h"

#include <cstdio>

namespace quillstack {
namespace {

bool read_digits(std::string_view text, size_t from, size_t count, int64_t& out) {
  int64_t value = 0;
  // The caller must have checked that `text` holds these positions.
  for (size_t i = from; i < from + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

bool is_leap_year(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

uint32_t days_in_month(int64_t year, uint32_t month) {
  static constexpr uint32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return kLengths[month - 1];
}

bool is_valid_date(const CalendarDate& date) {
  // A month outside 1 to 12 has 0 days, so no day from 1 up passes.
  return date.year >= kMinCalendarYear && date.year <= kMaxCalendarYear && date.day >= 1 &&
         date.day <= days_in_month(date.year, date.month);
}

std::optional<CalendarDate> parse_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int64_t year = 0, month = 0, day = 0;
  if (!read_digits(text, 0, 4, year) || !read_digits(text, 5, 2, month) ||
      !read_digits(text, 8, 2, day)) {
    return std::nullopt;
  }
  const CalendarDate date{year, static_cast<uint32_t>(month), static_cast<uint32_t>(day)};
  if (!is_valid_date(date)) return std::nullopt;
  return date;
}

std::string format_iso_date(const CalendarDate& date) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(date.year), date.month,
                date.day);
  return buf;
}

std::optional<YearMonth> shift_month(int64_t year, uint32_t month, int64_t months) {
  if (month < 1 || month > 12) return std::nullopt;
  int64_t total = 0;
  if (__builtin_mul_overflow(year, int64_t{12}, &total) ||
      __builtin_add_overflow(total, static_cast<int64_t>(month) - 1, &total) ||
      __builtin_add_overflow(total, months, &total)) {
    return std::nullopt;
  }
  // 2024 month 1 moved by -1 gives a total of 24287, hence year 2023 and, from the remainder 11,
  // month 12.
  const int64_t target_year = floor_div(total, 12);
  if (target_year < kMinCalendarYear || target_year > kMaxCalendarYear) return std::nullopt;
  return YearMonth{target_year, static_cast<uint32_t>(total - target_year * 12 + 1)};
}

}  // namespace quillstack
