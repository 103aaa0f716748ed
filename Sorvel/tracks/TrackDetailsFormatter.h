#pragma once
// The texts of the track detail sheet: each value with whether its row shows disabled. Absent values
// read "-".

#include "Sorvel/model/Entities.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace sorvel::tracks {

struct DetailValue {
    QString text;
    bool disabled = false;
    bool operator==(const DetailValue&) const = default;
};

class TrackDetailsFormatter {
public:
    explicit TrackDetailsFormatter(const QLocale& locale = {}) : m_locale(locale) {}

    /// Kilobits per second, the remainder dropped, grouped as the locale groups: "1,411 kbps". Zero or
    /// less reads "-"; only zero is disabled.
    DetailValue bitrate(qint64 bitsPerSecond) const;
    /// The shortest text that reads back as the same float, with ".0" when it has no point or exponent,
    /// then " dB".
    static DetailValue gain(std::optional<float> decibels);
    /// Bytes as decimal megabytes (1 MB = 1,000,000 bytes).
    QString megabytes(qint64 bytes) const;
    /// The date and the time, short, in the local time zone.
    DetailValue date(const model::OptDate& when) const;
    static DetailValue text(const model::OptText& value);
    /// A codec or container as formats are written ("FLAC", "AAC"); the server names them in lower case.
    static DetailValue format(const model::OptText& value);

private:
    QLocale m_locale;
};

} // namespace sorvel::tracks
