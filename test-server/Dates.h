#pragma once
// Dates as the real server writes them: UTC, "Z", and a fraction of 7 digits when the milliseconds are
// zero, else the fraction with trailing zeros trimmed. Times are kept as ticks of 100 ns since the Unix
// epoch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::testserver {

constexpr int64_t kTicksPerSecond = 10'000'000;

std::string formatServerDate(int64_t ticks);
/// Parses ISO 8601 (any fraction length, "Z" or an offset, or no zone meaning UTC) and the
/// "yyyyMMddHHmmss" form the played-items route accepts. None when the text is neither.
std::optional<int64_t> parseServerDate(std::string_view text);
int64_t nowTicks();
/// Ticks of midnight UTC on the given civil date.
int64_t ticksOfDate(int year, int month, int day);

} // namespace sorvel::testserver
