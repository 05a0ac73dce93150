#pragma once
// Calendar dates in the "YYYY-MM-DD" form that the interface sends, read strictly by hand
// (the standard library here has no date parser), with the month arithmetic on top.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillstack {

// A day of the proleptic Gregorian calendar.
struct CalendarDate {
  int64_t year = 0;
  uint32_t month = 1;  // 1 to 12
  uint32_t day = 1;    // 1 to the month's length

  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// The years a date may have: those that the four-digit form can write.
inline constexpr int64_t kMinCalendarYear = 0;
inline constexpr int64_t kMaxCalendarYear = 9999;

bool is_leap_year(int64_t year);

// Days in `month` (1 to 12) of `year`; 0 for a month outside 1 to 12.
uint32_t days_in_month(int64_t year, uint32_t month);

// True when the date exists and its year lies within the supported years.
bool is_valid_date(const CalendarDate& date);

// Exactly four digits, "-", two digits, "-", two digits, naming a day that exists.
// Anything else (blanks, signs, one-digit parts, 2023-02-29) gives nullopt.
std::optional<CalendarDate> parse_iso_date(std::string_view text);

// "YYYY-MM-DD" with zero-padded parts; the date must be valid.
std::string format_iso_date(const CalendarDate& date);

struct YearMonth {
  int64_t year = 0;
  uint32_t month = 1;  // 1 to 12

  friend bool operator==(const YearMonth&, const YearMonth&) = default;
};

// The month `months` after (or before, when negative) the given one, counting whole months
// with floor division so that negative totals land in the right year. nullopt when the
// result leaves the supported years or the count overflows.
std::optional<YearMonth> shift_month(int64_t year, uint32_t month, int64_t months);

}  // namespace quillstack
