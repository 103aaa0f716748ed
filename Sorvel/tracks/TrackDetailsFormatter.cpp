/*
 * Turns a track's raw values into the sheet's texts, pairing an absent value with the placeholder
 * and a disabled row; numbers and dates follow the locale, gain does not.
 */
#include "Sorvel/tracks/TrackDetailsFormatter.h"

#include <charconv>

namespace sorvel::tracks {

namespace {
const QString kMissing = QStringLiteral("-");
}

DetailValue TrackDetailsFormatter::bitrate(qint64 bitsPerSecond) const
{
    if (bitsPerSecond <= 0)
        return {kMissing, bitsPerSecond == 0};
    return {m_locale.toString(bitsPerSecond / 1000) + QStringLiteral(" kbps"), false};
}

DetailValue TrackDetailsFormatter::gain(std::optional<float> decibels)
{
    if (!decibels)
        return {kMissing, true};
    char buffer[64];
    // The error code is not looked at because the shortest form of a float fits easily in 64
    // characters.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, *decibels).ptr;
    QString text = QString::fromLatin1(buffer, end - buffer);
    // The letters keep ".0" off exponents, "nan" and "inf": -3 becomes "-3.0 dB", while "inf"
    // stays as it is.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return {text + QStringLiteral(" dB"), false};
}

QString TrackDetailsFormatter::megabytes(qint64 bytes) const
{
    // 12,345,678 bytes read 12.3 MB in an English locale.
    return m_locale.toString(static_cast<double>(bytes) / 1'000'000.0, 'f', 1) + QStringLiteral(" MB");
}

DetailValue TrackDetailsFormatter::date(const model::OptDate& when) const
{
    if (!when || !when->isValid())
        return {kMissing, true};
    return {m_locale.toString(when->toLocalTime(), QLocale::ShortFormat), false};
}

DetailValue TrackDetailsFormatter::text(const model::OptText& value)
{
    if (!value)
        return {kMissing, true};
    return {*value, false};
}

DetailValue TrackDetailsFormatter::format(const model::OptText& value)
{
    DetailValue shown = text(value);
    if (!shown.disabled)
        shown.text = shown.text.toUpper();
    return shown;
}

} // namespace sorvel::tracks
