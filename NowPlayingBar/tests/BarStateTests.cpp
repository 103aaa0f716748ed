// The bar's texts and its two sliders' states, without a window.

#include "NowPlayingBar/BarFormat.h"
#include "NowPlayingBar/ProgressState.h"
#include "NowPlayingBar/VolumeState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace nowplayingbar;

// Covers the single-digit padding (5), the step from 59 to 60, and the minutes running on past an
// hour: 3725 is 62 full minutes and 5 seconds.
TEST(BarText, MinutesAndSecondsWithoutAnHourField)
{
    const struct {
        std::int64_t seconds;
        const char* text;
    } rows[] = {
        {0, "0:00"}, {5, "0:05"}, {59, "0:59"}, {60, "1:00"}, {605, "10:05"}, {3600, "60:00"}, {3725, "62:05"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(formatMinutesSeconds(row.seconds), QLatin1String(row.text)) << row.seconds;
}

// The empty string and pure white space, line breaks included, both trim to nothing. The row " Art
// " shows that spaces around visible text do not hide the line.
TEST(BarText, AnArtistLineOfWhiteSpaceIsHiddenAndVisibleTextKeepsItsSpaces)
{
    const struct {
        const char* artists;
        bool shown;
    } rows[] = {
        {"", false},
        {"  \n\t", false},
        {" Art ", true},
        {"A", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(artistLineShown(QString::fromUtf8(row.artists)), row.shown) << row.artists;
}

// Two guards work together here: follow() turns NaN and the infinities into 0 before storing them,
// while the subnormal value is finite, is stored as it is, and becomes 0 only in wholeSeconds().
TEST(ProgressState, PositionsThatAreNotNormalNumbersShowZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double position;
        const char* label;
    } rows[] = {
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {inf, "0:00"},
        {-inf, "0:00"},
        {std::numeric_limits<double>::denorm_min(), "0:00"},
        {0.0, "0:00"},
        {0.999, "0:00"},
        {61.5, "1:01"},
        // Beyond the stored length the label still shows the player's position.
        {400.2, "6:40"},
    };
    for (const auto& row : rows) {
        ProgressState state;
        state.setDuration(300);
        // Moves the label to 0:12 first, so a row expecting 0:00 shows that the second position
        // was taken and not that the state was still at its start value.
        state.follow(12.0);
        state.follow(row.position);
        EXPECT_EQ(state.elapsedText(), QLatin1String(row.label)) << row.position;
        EXPECT_TRUE(std::isfinite(state.value())) << row.position;
    }
}

// The ticks arrive about 30 times a second, while the label's signal must come only when its text
// differs. Both spies are made before the first tick, so they count from the start value 0.
TEST(ProgressState, TheElapsedLabelChangesOnlyWithTheWholeSecond)
{
    ProgressState state;
    state.setDuration(200);
    QSignalSpy label(&state, &ProgressState::elapsedTextChanged);
    QSignalSpy value(&state, &ProgressState::valueChanged);
    for (double t = 0.033; t < 3.0; t += 0.033) // about three seconds of ticks
        state.follow(t);
    // The ticks stay below 3.0 and the start at 0:00 is no change, which leaves two crossings:
    // 1.023 and 2.013. The value itself changes on each of the 90 or so ticks.
    EXPECT_EQ(label.count(), 2); // 0:01, 0:02
    EXPECT_GT(value.count(), 80);
    EXPECT_EQ(state.elapsedText(), QStringLiteral("0:02"));
    EXPECT_EQ(state.totalText(), QStringLiteral("3:20"));
}

// Each row is a script of calls with the seeks it must cause and the value left at the end. In the
// drag row the ticks 10.5, 11 and 11.5 fall inside the hold and are dropped, the release stores 72
// and seeks there, and the tick 72.01 is followed again without a seek.
TEST(ProgressState, AHoldFollowsThePointerAndSeeksOnceWithTheReleaseValue)
{
    struct Step {
        enum { Tick, Press, Move, Release, Key } kind;
        double value;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<double> seeks;
        double shown;
    } rows[] = {
        {"a drag over several ticks",
         {{Step::Tick, 10},
          {Step::Press, 10},
          {Step::Move, 40},
          {Step::Tick, 10.5},
          {Step::Move, 70},
          {Step::Tick, 11},
          {Step::Tick, 11.5},
          {Step::Release, 72},
          {Step::Tick, 72.01}},
         {72},
         72.01},
        {"a click", {{Step::Tick, 5}, {Step::Press, 120}, {Step::Release, 120}}, {120}, 120},
        {"ticks alone", {{Step::Tick, 1}, {Step::Tick, 2}}, {}, 2},
        {"a release without a hold", {{Step::Tick, 3}, {Step::Release, 50}}, {}, 3},
        {"two presses, one release", {{Step::Press, 8}, {Step::Press, 9}, {Step::Release, 9}}, {9}, 9},
        {"a key step seeks at once, each", {{Step::Tick, 10}, {Step::Key, 15}, {Step::Key, 20}}, {15, 20}, 20},
        {"a key step while held does nothing", {{Step::Press, 10}, {Step::Key, 15}, {Step::Release, 10}}, {10}, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProgressState state;
        state.setDuration(180);
        std::vector<double> seeks;
        // Connected without a context object, the lambda runs directly inside the emit, so the
        // seeks are gathered in the order of the steps.
        QObject::connect(&state, &ProgressState::seekRequested, [&](double s) { seeks.push_back(s); });
        for (const Step& step : row.steps) {
            switch (step.kind) {
            case Step::Tick: state.follow(step.value); break;
            // The value given with a press is not stored; in the click row 120 reaches the slider
            // only with the release.
            case Step::Press: state.setPressed(true, step.value); break;
            case Step::Move: state.move(step.value); break;
            case Step::Release: state.setPressed(false, step.value); break;
            case Step::Key: state.seekTo(step.value); break;
            }
            // This works only if a tick inside a hold carries a value the slider does not already
            // show; a new row must keep to that, or the check fails although the tick was ignored.
            if (step.kind == Step::Tick && state.dragging()) {
                EXPECT_NE(state.value(), step.value) << "a tick wrote the held slider";
            }
        }
        EXPECT_EQ(seeks, row.seeks);
        EXPECT_DOUBLE_EQ(state.value(), row.shown);
        // Each script has to end with the knob let go.
        EXPECT_FALSE(state.dragging());
    }
}

// Zero and -5 fail the test for a positive length and NaN fails the one for a finite number, so
// all three store 0.
TEST(ProgressState, ALengthOfZeroOrLessIsZero)
{
    ProgressState state;
    for (double d : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        state.setDuration(d);
        EXPECT_EQ(state.duration(), 0.0);
        EXPECT_EQ(state.totalText(), QStringLiteral("0:00"));
    }
}

// Each row lists the values reported to the player apart from the value finally shown, since the
// two may differ: the row with an outside 0.25 shows it and reports nothing.
TEST(VolumeState, OnlyTheUsersChangesAreReported)
{
    struct Step {
        enum { Outside, Mute, Full, Move, Press, Release } kind;
        double value;
    };
    // The state starts at 1.0, which some rows lean on: in the clamping row the move to 1.7
    // becomes 1.0, equals the start value and is not reported, so only the 0 made from -1 is. The
    // value field is read for Outside and Move alone; in the other steps it is a filler.
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<double> reported;
        double shown;
    } rows[] = {
        {"mute at 0", {{Step::Outside, 0}, {Step::Mute, 0}}, {}, 0},
        {"mute at 0.4, then full", {{Step::Outside, 0.4}, {Step::Mute, 0}, {Step::Full, 0}}, {0, 1}, 1},
        {"full at 1", {{Step::Outside, 1}, {Step::Full, 0}}, {}, 1},
        {"an outside change moves the slider", {{Step::Outside, 0.25}}, {}, 0.25},
        {"a drag reports every value", {{Step::Press, 0}, {Step::Move, 0.5}, {Step::Move, 0.6}, {Step::Release, 0}}, {0.5, 0.6}, 0.6},
        {"the player's value while held waits for the release",
         {{Step::Press, 0},
          {Step::Move, 0.5},
          {Step::Outside, 0.5},
          {Step::Outside, 0.2},
          {Step::Move, 0.7},
          {Step::Outside, 0.7},
          {Step::Release, 0}},
         {0.5, 0.7},
         0.7},
        {"values outside 0 to 1 are clamped", {{Step::Move, 1.7}, {Step::Move, -1}}, {0}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        VolumeState state;
        std::vector<double> reported;
        QObject::connect(&state, &VolumeState::adjustRequested, [&](double v) { reported.push_back(v); });
        for (const Step& step : row.steps) {
            switch (step.kind) {
            case Step::Outside: state.follow(step.value); break;
            case Step::Mute: state.mute(); break;
            case Step::Full: state.full(); break;
            case Step::Move: state.move(step.value); break;
            // From here to the release, Outside steps are parked. In the row that waits for the
            // release 0.5, 0.2 and 0.7 replace one another, and the last equals the user's own
            // 0.7, so letting go changes nothing.
            case Step::Press: state.setPressed(true); break;
            case Step::Release: state.setPressed(false); break;
            }
        }
        // Compared as a whole list, so an extra, missing or reordered report fails as well.
        EXPECT_EQ(reported, row.reported);
        EXPECT_DOUBLE_EQ(state.value(), row.shown);
    }
}
