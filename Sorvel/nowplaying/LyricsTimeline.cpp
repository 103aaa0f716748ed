#include "Sorvel/nowplaying/LyricsTimeline.h"

#include <algorithm>
#include <cmath>

namespace sorvel::nowplaying {

bool LyricsTimeline::isTimed(const Lines& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const auto& line) { return line.start.has_value(); });
}

std::optional<int> LyricsTimeline::update(const Lines& lines, qint64 positionTicks, std::optional<int> previous)
{
    if (lines.empty() || !lines.front().start || !isTimed(lines))
        return std::nullopt;
    if (*lines.front().start >= positionTicks)
        return std::nullopt;
    const int count = int(lines.size());
    int next = std::clamp(previous.value_or(0), 0, count);
    // An untimed line counts as starting at 0, so it never ends the scan.
    while (next < count && lines[std::size_t(next)].start.value_or(0) <= positionTicks)
        ++next;
    // The first line has begun, so at least it is current.
    return std::max(next - 1, 0);
}

qint64 LyricsTimeline::ticksOf(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    return qint64(std::trunc(seconds * double(kTicksPerSecond)));
}

double LyricsTimeline::opacity(bool timed, std::optional<int> current, int row)
{
    // Only the line being sung reads in full; what is still to come steps back furthest.
    if (!timed || (current && row == *current))
        return 1.0;
    return current && row < *current ? kSungOpacity : kComingOpacity;
}

std::optional<qint64> LyricsTimeline::seekSeconds(const client::TrackLyricsItem::TextRow& line)
{
    if (!line.start)
        return std::nullopt;
    return *line.start / kTicksPerSecond;
}

} // namespace sorvel::nowplaying
