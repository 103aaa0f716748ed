/*
 * Parses and writes the server's timestamps. Both parseServerDate() overloads share one template,
 * which checks the fixed-width part by position, then reads the fraction and zone, whose lengths
 * vary, and converts to UTC once the ranges are checked.
 */
#include "server-client/ServerDate.h"

namespace sorvel::client {
namespace {

// Reads exactly `count` ASCII digits at `pos`.
template <class View>
bool digits(View text, qsizetype pos, int count, int& out)
{
    // Checked before any indexing, so a text that ends early is rejected.
    if (pos + count > text.size())
        return false;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    out = value;
    return true;
}

template <class View>
bool at(View text, qsizetype pos, char c)
{
    return pos < text.size() && text[pos] == QLatin1Char(c);
}

template <class View>
std::optional<QDateTime> parse(View text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(text, 0, 4, year) || !at(text, 4, '-') || !digits(text, 5, 2, month) || !at(text, 7, '-') || !digits(text, 8, 2, day)
        || !at(text, 10, 'T') || !digits(text, 11, 2, hour) || !at(text, 13, ':') || !digits(text, 14, 2, minute) || !at(text, 16, ':')
        || !digits(text, 17, 2, second) || !at(text, 19, '.'))
        return std::nullopt;

    qsizetype pos = 20;
    int msec = 0;
    int fractionDigits = 0;
    while (pos < text.size() && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9')) {
        // Later digits are only counted: "2500000" gives msec 250 and fractionDigits 7.
        if (fractionDigits < 3)
            msec = msec * 10 + (text[pos].unicode() - '0');
        ++fractionDigits;
        ++pos;
    }
    if (fractionDigits < 1 || fractionDigits > 9)
        return std::nullopt;
    // Scales a short fraction to milliseconds: "25" was read as 25 and becomes 250.
    for (int i = fractionDigits; i < 3; ++i)
        msec *= 10;

    int offsetSeconds = 0;
    if (at(text, pos, 'Z')) {
        ++pos;
    } else if (at(text, pos, '+') || at(text, pos, '-')) {
        const int sign = at(text, pos, '-') ? -1 : 1;
        int offsetHours = 0, offsetMinutes = 0;
        if (!digits(text, pos + 1, 2, offsetHours) || !at(text, pos + 3, ':') || !digits(text, pos + 4, 2, offsetMinutes)
            || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        // Sign, two digits, colon and two digits make six characters.
        pos += 6;
    } else {
        return std::nullopt;
    }
    // Text after the zone rejects the whole date.
    if (pos != text.size())
        return std::nullopt;

    const QDate date{year, month, day};
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // The offset is subtracted to reach UTC: +02:00 is 7200 seconds, so 12:30:05 becomes 10:30:05.
    return QDateTime{date, QTime{hour, minute, second, msec}, Qt::UTC}.addSecs(-offsetSeconds);
}

} // namespace

std::optional<QDateTime> parseServerDate(QStringView text) { return parse(text); }

std::optional<QDateTime> parseServerDate(QLatin1StringView text) { return parse(text); }

QString formatServerDate(const QDateTime& date)
{
    // Converted first, because the appended "Z" is plain text and would mislabel a local time.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

} // namespace sorvel::client
