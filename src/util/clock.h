#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quillstack {

using SystemTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// The current UTC time. Tests replace the source to make timestamps predictable.
SystemTime now_utc();
void set_clock_for_tests(std::function<SystemTime()> source);

// RFC 3339 in UTC with "+00:00": no fraction for whole seconds, else 3, 6 or 9 digits,
// the fewest that show the sub-second part exactly.
std::string format_rfc3339(SystemTime t);
std::string now_rfc3339();

// Milliseconds since the epoch as RFC 3339 text; nullopt when the date cannot be shown.
std::optional<std::string> rfc3339_from_millis(int64_t millis);

}  // namespace quillstack
