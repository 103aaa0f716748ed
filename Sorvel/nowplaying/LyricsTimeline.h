#pragma once
// Which line of synchronised lyrics is being sung at a position, how bright each line is drawn, and
// where a tap on a line seeks to. Pure functions over the lines; no Qt objects.

#include "server-client/ServerRecords.h"

#include <QtGlobal>

#include <optional>
#include <vector>

namespace sorvel::nowplaying {

struct LyricsTimeline {
    using Lines = std::vector<client::TrackLyricsItem::TextRow>;

    static constexpr qint64 kTicksPerSecond = 10'000'000;

    /// Whether any line carries a start time; only then does the list follow playback.
    static bool isTimed(const Lines& lines);

    /// The current line at `positionTicks`, given the one current before (`previous`). None before the
    /// first line has begun (at its exact start too), when the first line has no start, or when no line
    /// is timed. The scan resumes at `previous`: forward motion is found at once, while after a backward
    /// seek each call steps back one line, so the highlight walks back instead of jumping.
    static std::optional<int> update(const Lines& lines, qint64 positionTicks, std::optional<int> previous);

    /// The ticks of a position in seconds, truncated toward zero.
    static qint64 ticksOf(double seconds);

    /// Lines still to come (also every line before the first one begins) step back furthest: the
    /// secondary text's opacity, the least that keeps 4.5:1 over the window's material on any artwork in
    /// both palettes.
    static constexpr double kComingOpacity = 0.65;
    /// Lines already sung are dimmed a little, between the lines to come and the current one.
    static constexpr double kSungOpacity = 0.75;

    /// How opaque line `row` is drawn: the current line and every line of untimed lyrics in full, the
    /// lines to come at `kComingOpacity`, the lines sung at `kSungOpacity`.
    static double opacity(bool timed, std::optional<int> current, int row);

    /// The whole second at or before the line's start, where a tap on it seeks; none for an untimed line.
    static std::optional<qint64> seekSeconds(const client::TrackLyricsItem::TextRow& line);
};

} // namespace sorvel::nowplaying
