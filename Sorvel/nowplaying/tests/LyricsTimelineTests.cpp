// The current line of synchronised lyrics at a position, the rows' opacities and the tap's seek.

#include "Sorvel/nowplaying/LyricsModel.h"
#include "Sorvel/nowplaying/LyricsTimeline.h"
#include "testing/CapturedLog.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace sorvel;
using nowplaying::LyricsModel;
using nowplaying::LyricsTimeline;
using Row = client::TrackLyricsItem::TextRow;

namespace {

// Starts are counted in ticks, 10,000,000 to the second: 1.23456789 seconds become 12,345,678
// ticks in a case below.
constexpr qint64 kSecond = LyricsTimeline::kTicksPerSecond;

LyricsTimeline::Lines timedAt(std::initializer_list<std::optional<qint64>> seconds)
{
    LyricsTimeline::Lines lines;
    int n = 0;
    for (const auto& s : seconds)
        lines.push_back(Row{QStringLiteral("line %1").arg(n++), s ? std::optional<qint64>(*s * kSecond) : std::nullopt});
    return lines;
}

client::TrackLyricsItem itemOf(LyricsTimeline::Lines lines) { return client::TrackLyricsItem{std::move(lines)}; }

} // namespace

TEST(LyricsTimeline, CurrentLineAtAPosition)
{
    const auto three = timedAt({10, 20, 30});
    struct Case {
        const char* name;
        LyricsTimeline::Lines lines;
        double seconds;
        std::optional<int> previous;
        std::optional<int> expected;
    } cases[] = {
        {"before the first line", three, 5, std::nullopt, std::nullopt},
        {"at the first line's exact start", three, 10, std::nullopt, std::nullopt},
        {"just after the first line's start", three, 10.5, std::nullopt, 0},
        {"at the third line's exact start", three, 30, std::nullopt, 2},
        {"past the last line", three, 99, std::nullopt, 2},
        {"forward from the first line in one step", three, 25, 0, 1},
        {"before the first line again, at once", three, 5, 2, std::nullopt},
        {"untimed lyrics", timedAt({std::nullopt, std::nullopt}), 50, std::nullopt, std::nullopt},
        {"first line without a start", timedAt({std::nullopt, 10, 20}), 50, std::nullopt, std::nullopt},
        {"an untimed line inside counts as start 0", timedAt({10, std::nullopt, 30}), 20, std::nullopt, 1},
        {"no lines", {}, 5, std::nullopt, std::nullopt},
        {"a previous line past the end", three, 99, 7, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LyricsTimeline::update(c.lines, LyricsTimeline::ticksOf(c.seconds), c.previous), c.expected);
    }
}

TEST(LyricsTimeline, ABackwardSeekStepsBackOneLinePerTick)
{
    // Fifty lines, one a second from 1 s: from line 40 to a point inside line 10.
    LyricsTimeline::Lines lines;
    for (int i = 0; i < 50; ++i)
        lines.push_back(Row{QStringLiteral("line %1").arg(i), qint64(i + 1) * kSecond});
    std::optional<int> current = LyricsTimeline::update(lines, 41 * kSecond + 1, std::nullopt);
    ASSERT_EQ(current, 40);
    const qint64 insideLineTen = 11 * kSecond + kSecond / 2;
    std::vector<int> steps;
    for (int tick = 0; tick < 40 && current != 10; ++tick) {
        current = LyricsTimeline::update(lines, insideLineTen, current);
        steps.push_back(*current);
    }
    ASSERT_EQ(steps.size(), 30u) << "thirty ticks";
    // The first step gives 39 and the thirtieth 39 - 29 = 10.
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i], 39 - int(i)) << "one line per tick";
    EXPECT_EQ(LyricsTimeline::update(lines, insideLineTen, current), 10) << "and there it stays";
}

TEST(LyricsTimeline, OpacityAndSeekPerLine)
{
    // Untimed lyrics are fully opaque whatever the current line. For timed ones, rows before the
    // current line are sung, the row itself is at 1.0 and later rows are coming; without a current
    // line every row is coming.
    struct Case {
        bool timed;
        std::optional<int> current;
        int row;
        double opacity;
    } cases[] = {
        {false, std::nullopt, 0, 1.0},
        {false, 2, 5, 1.0},
        {true, std::nullopt, 0, LyricsTimeline::kComingOpacity},
        {true, std::nullopt, 4, LyricsTimeline::kComingOpacity},
        {true, 2, 0, LyricsTimeline::kSungOpacity},
        {true, 2, 1, LyricsTimeline::kSungOpacity},
        {true, 2, 2, 1.0},
        {true, 2, 3, LyricsTimeline::kComingOpacity},
    };
    EXPECT_LT(LyricsTimeline::kComingOpacity, LyricsTimeline::kSungOpacity) << "the lines to come step back furthest";
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "timed " << c.timed << " current " << c.current.value_or(-1) << " row " << c.row);
        EXPECT_DOUBLE_EQ(LyricsTimeline::opacity(c.timed, c.current, c.row), c.opacity);
    }
    // 125,000,000 ticks are 12.5 seconds and seek to 12. Just under one second gives 0, which is a
    // real seek target and differs from the empty result of a line without a start.
    EXPECT_EQ(LyricsTimeline::seekSeconds(Row{QString(), 125'000'000}), 12) << "the whole second before";
    EXPECT_EQ(LyricsTimeline::seekSeconds(Row{QString(), 9'999'999}), 0);
    EXPECT_EQ(LyricsTimeline::seekSeconds(Row{QString(), std::nullopt}), std::nullopt);
    // NaN has no defined conversion to an integer in C++, so it has to be caught before the cast.
    EXPECT_EQ(LyricsTimeline::ticksOf(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(LyricsTimeline::ticksOf(1.23456789), 12'345'678) << "truncated";
}

TEST(LyricsModel, FollowsTicksWithRowOpacitiesAndSeeksOnATap)
{
    // The starts are 10, 12, 12.5 and 20 seconds. The second line is empty, and the first and last
    // share a text, so the rows can be told apart only by index.
    LyricsModel model(itemOf({Row{"one", 10 * kSecond}, Row{"", 12 * kSecond}, Row{"three", 125'000'000}, Row{"one", 20 * kSecond}}),
                      {});
    ASSERT_TRUE(model.timed());
    // -1 stands for no current line, where LyricsTimeline has an empty optional.
    EXPECT_EQ(model.currentIndex(), -1);
    // Reads the opacities through data(), the way a view gets them.
    const auto opacities = [&] {
        std::vector<double> out;
        for (int row = 0; row < model.rowCount(); ++row)
            out.push_back(model.data(model.index(row), LyricsModel::OpacityRole).toDouble());
        return out;
    };
    constexpr double coming = LyricsTimeline::kComingOpacity, sung = LyricsTimeline::kSungOpacity;
    EXPECT_EQ(opacities(), (std::vector<double>{coming, coming, coming, coming})) << "all still to come";

    QSignalSpy changes(&model, &LyricsModel::currentIndexChanged);
    // The exact start of the third line. One tick jumps from no line to index 2, past two rows,
    // and emits a single change.
    model.tick(12.5);
    EXPECT_EQ(model.currentIndex(), 2);
    EXPECT_EQ(opacities(), (std::vector<double>{sung, sung, 1.0, coming})) << "only the current line reads in full";
    model.tick(12.6);
    EXPECT_EQ(changes.size(), 1) << "the same line changes nothing";
    // One second after the last line's start, so index 3 becomes current although row 0 has the
    // same text.
    model.tick(21);
    EXPECT_EQ(model.currentIndex(), 3) << "two lines with one text are two rows";
    EXPECT_EQ(model.data(model.index(1), LyricsModel::TextRole).toString(), QStringLiteral("♪"))
        << "an empty line is a row, marked as a pause in the singing";

    sorvel::testing::CapturedLog log;
    QSignalSpy seeks(&model, &LyricsModel::seekRequested);
    model.tap(2);
    ASSERT_EQ(seeks.size(), 1);
    // The line starts at 12.5 seconds but the seek goes to the whole second before it; the log
    // line has the same number.
    EXPECT_DOUBLE_EQ(seeks.at(0).at(0).toDouble(), 12.0);
    const auto lines = log.linesStartingWith("LyricsList", "seek to ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().text, "seek to 12");
    EXPECT_EQ(model.currentIndex(), 3) << "the next tick moves the line, not the tap";
}

TEST(LyricsModel, UntimedLyricsStayBrightAndIgnoreTapsAndTicks)
{
    // No line has a start, so there is nothing to follow and nothing to seek to: the tick and the
    // tap below leave the index, the signal count and the log as they were.
    LyricsModel model(itemOf({Row{"plain", std::nullopt}, Row{"text", std::nullopt}}), {});
    sorvel::testing::CapturedLog log;
    QSignalSpy seeks(&model, &LyricsModel::seekRequested);
    model.tick(30);
    model.tap(0);
    EXPECT_FALSE(model.timed());
    EXPECT_EQ(model.currentIndex(), -1);
    EXPECT_DOUBLE_EQ(model.data(model.index(1), LyricsModel::OpacityRole).toDouble(), 1.0);
    EXPECT_EQ(seeks.size(), 0);
    EXPECT_TRUE(log.linesStartingWith("LyricsList", "seek to").empty());

    // Timed lyrics whose first line has no start: nothing is current, timed lines still seek.
    LyricsModel firstUntimed(itemOf({Row{"intro", std::nullopt}, Row{"verse", 15 * kSecond}}), {});
    QSignalSpy firstSeeks(&firstUntimed, &LyricsModel::seekRequested);
    // 40 seconds is well past the verse's start at 15, yet the untimed first line keeps every line
    // from becoming current.
    firstUntimed.tick(40);
    EXPECT_EQ(firstUntimed.currentIndex(), -1);
    // The tap depends only on the start of the tapped line, not on whether a line is current.
    firstUntimed.tap(1);
    EXPECT_EQ(firstSeeks.size(), 1);
}
