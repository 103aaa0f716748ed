/*
 * Turns a playback position into whole seconds and then into label text, and tells whether an
 * artist string has anything visible to draw.
 */
#include "NowPlayingBar/BarFormat.h"

#include <cmath>

namespace nowplayingbar {

QString formatMinutesSeconds(std::int64_t seconds)
{
    const std::int64_t minutes = seconds / 60;
    const std::int64_t rest = seconds - 60 * minutes;
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

// Cuts, never rounds: 59.9 gives 59.
std::int64_t wholeSeconds(double position) { return std::isnormal(position) ? std::int64_t(std::trunc(position)) : 0; }

bool artistLineShown(const QString& artists) { return !artists.trimmed().isEmpty(); }

} // namespace nowplayingbar
