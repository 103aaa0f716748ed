#pragma once
// The server's date form: year-month-dayThh:mm:ss, a fraction of the second, and a zone. Our own parser,
// because Qt's ISO reader accepts a missing fraction and reads a zone-less time as local time.

#include <QDateTime>
#include <QString>

#include <optional>

namespace sorvel::client {

/// Parses "2024-05-01T12:30:05.2500000Z" or "...05.25+02:00": a full date, "T", a full time with 1 to 9
/// fraction digits, and "Z" or a "±hh:mm" offset. Anything else (no fraction, no zone, a date alone,
/// out-of-range fields) gives none. The result is in UTC, to the millisecond (further digits are cut).
std::optional<QDateTime> parseServerDate(QStringView text);
/// The same over text as the reply's bytes; a byte outside ASCII is never part of a date.
std::optional<QDateTime> parseServerDate(QLatin1StringView text);

/// "2024-05-01T12:30:05.250Z": UTC, always three fraction digits and "Z".
QString formatServerDate(const QDateTime& date);

} // namespace sorvel::client
