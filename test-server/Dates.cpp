/*
 * Converts between ticks, date text and civil dates, working in whole days plus a remainder within
 * the day. Formatting splits ticks into days and time and turns the days into year, month and day;
 * parsing goes the other way through ticksOfDate. The two calendar helpers undo each other and
 * count days from 1970-01-01. Nothing here keeps state between calls.
 */
#include "test-server/Dates.h"

#include <chrono>
#include <cstdio>

namespace sorvel::testserver {

namespace {

// Howard Hinnant's civil calendar conversions.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years run from March so that the leap day falls at their end; January and February belong to
    // the year before. 1970-01-01 thus becomes year 1969 with era 4, yoe 369, doy 306 and doe
    // 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Subtracting 399 makes the truncating division round down for negative years, which keeps yoe
    // within 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // (153 * mp + 2) / 5 is the number of days before month mp, with March as 0: 31 for April, 61
    // for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out before dividing by 365. Without the last term the final day of an
    // era, 146096, would land in year 400 instead of 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    // January and February return to the calendar year they open, undoing the March shift.
    y += m <= 2;
}

// False when the text is too short or holds anything but digits in that range; out is not
// meaningful then.
bool digits(std::string_view text, size_t pos, size_t count, int& out)
{
    if (pos + count > text.size())
        return false;
    out = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

int64_t ticksOfDate(int year, int month, int day)
{
    return daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 * kTicksPerSecond;
}

int64_t nowTicks()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

std::string formatServerDate(int64_t ticks)
{
    int64_t days = ticks / (86400 * kTicksPerSecond);
    int64_t rest = ticks % (86400 * kTicksPerSecond);
    // Division truncates towards zero, so times before 1970 leave a negative rest. Tick -1 becomes
    // day -1 with 863,999,999,999 ticks, that is 1969-12-31T23:59:59.9999999Z.
    if (rest < 0) {
        rest += 86400 * kTicksPerSecond;
        --days;
    }
    int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    const int64_t seconds = rest / kTicksPerSecond;
    const int64_t fraction = rest % kTicksPerSecond;
    std::string out;
    // put() writes four year digits and no sign, so years outside this range go through snprintf.
    if (y >= 0 && y <= 9999) {
        // Written digit by digit: item lists write two or three dates per item.
        char buffer[28] = "0000-00-00T00:00:00.0000000";
        const auto put = [&buffer](size_t at, int64_t value, int width) {
            for (int i = width - 1; i >= 0; --i, value /= 10)
                buffer[at + size_t(i)] = char('0' + value % 10);
        };
        put(0, y, 4);
        put(5, m, 2);
        put(8, d, 2);
        put(11, seconds / 3600, 2);
        put(14, seconds / 60 % 60, 2);
        put(17, seconds % 60, 2);
        put(20, fraction, 7);
        out.assign(buffer, 27);
    } else {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%07lld", static_cast<long long>(y), m, d,
                      static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60), static_cast<long long>(fraction));
        out = buffer;
    }
    // Whole milliseconds of zero keep all seven digits; otherwise trailing zeros go.
    if (fraction / 10'000 != 0) {
        // 5,000,000 ticks turn "5000000" into "5", whereas 1,234 ticks stay "0001234". A nonzero
        // digit is certain here, so the loop stops before the point.
        while (out.back() == '0')
            out.pop_back();
    }
    out += 'Z';
    return out;
}

std::optional<int64_t> parseServerDate(std::string_view text)
{
    int year, month, day, hour = 0, minute = 0, second = 0;
    // Text of 14 characters that are not all digits falls through to the ISO form.
    if (text.size() == 14 && digits(text, 0, 4, year) && digits(text, 4, 2, month) && digits(text, 6, 2, day)
        && digits(text, 8, 2, hour) && digits(text, 10, 2, minute) && digits(text, 12, 2, second)) {
        return ticksOfDate(year, month, day) + ((hour * 60 + minute) * 60 + second) * kTicksPerSecond;
    }
    // The length is tested before single characters are read, so short text ends the chain early.
    if (!digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !digits(text, 5, 2, month) || text[7] != '-'
        || !digits(text, 8, 2, day) || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    int64_t ticks = ticksOfDate(year, month, day);
    size_t pos = 10;
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ')) {
        if (!digits(text, pos + 1, 2, hour) || pos + 3 >= text.size() || text[pos + 3] != ':' || !digits(text, pos + 4, 2, minute))
            return std::nullopt;
        pos += 6;
        // Seconds may be missing: "2024-01-02T03:04Z" is accepted.
        if (pos < text.size() && text[pos] == ':') {
            if (!digits(text, pos + 1, 2, second))
                return std::nullopt;
            pos += 3;
        }
        ticks += ((hour * 60 + minute) * 60 + second) * kTicksPerSecond;
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            // The first fraction digit is worth 1,000,000 ticks, so ".25" adds 2,000,000 +
            // 500,000. After seven digits scale is 0, and further ones are read but add nothing.
            int64_t scale = kTicksPerSecond / 10;
            size_t count = 0;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                ticks += (text[pos] - '0') * scale;
                scale /= 10;
                ++pos;
                ++count;
            }
            if (count == 0)
                return std::nullopt;
        }
    }
    if (pos == text.size())
        return ticks;
    if (text[pos] == 'Z' && pos + 1 == text.size())
        return ticks;
    // The offset has to end the text exactly, which also keeps text[pos + 3] within bounds.
    if ((text[pos] == '+' || text[pos] == '-') && pos + 6 == text.size() && text[pos + 3] == ':') {
        int oh, om;
        if (!digits(text, pos + 1, 2, oh) || !digits(text, pos + 4, 2, om))
            return std::nullopt;
        const int64_t offset = (oh * 60 + om) * 60 * kTicksPerSecond;
        // A zone ahead of UTC is subtracted: 12:00+02:00 is 10:00 UTC.
        return text[pos] == '+' ? ticks - offset : ticks + offset;
    }
    return std::nullopt;
}

} // namespace sorvel::testserver
