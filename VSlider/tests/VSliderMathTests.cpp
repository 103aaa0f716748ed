// The vertical slider's maths and gesture, without a window.

#include "VSlider/VSliderMath.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

using namespace sorvel::vslider;

namespace {

constexpr double r = VSliderGeometry::kDrawRadius;

// Records the editingChanged arguments in order. The spy connects on construction, so a test must
// create it before press() or it misses the first signal.
struct Gesture {
    explicit Gesture(VSliderMath& math) : editing{&math, &VSliderMath::editingChanged} {}
    QList<bool> edits() const
    {
        QList<bool> out;
        for (const auto& args : editing)
            out << args.at(0).toBool();
        return out;
    }
    QSignalSpy editing;
};

} // namespace

TEST(VSliderMath, TheSteppedUpperBoundStopsWhereFloatAdditionStops)
{
    // Rounding errors add up over the repeated additions, so the bound lands slightly above 11.9,
    // and one more step would pass 12.
    const float upper = snappedUpperBound(-12.0f, 12.0f, 0.1f);
    EXPECT_NEAR(upper, 11.90002f, 0.00001f);
    EXPECT_GT(upper, 11.9f);
    EXPECT_LT(upper, 12.0f);
    EXPECT_EQ(snappedUpperBound(0.0f, 1.0f, std::nullopt), 1.0f);
    EXPECT_EQ(snappedUpperBound(0.0f, 0.05f, 0.1f), 0.0f); // not even one step fits
    // 0.25 is exact in binary, so four additions reach the upper bound without any error.
    EXPECT_EQ(snappedUpperBound(0.0f, 1.0f, 0.25f), 1.0f);
}

TEST(VSliderMath, KnobAndValueMapTheTrackBetweenTheInsets)
{
    const double h = 200;
    EXPECT_DOUBLE_EQ(knobCenterY(0.0f, 0.0f, 1.0f, h), h - r);
    EXPECT_DOUBLE_EQ(knobCenterY(1.0f, 0.0f, 1.0f, h), r);
    EXPECT_DOUBLE_EQ(knobCenterY(0.5f, 0.0f, 1.0f, h), h / 2);
    // A value beyond the stored bound draws the knob past the track's top end.
    const float upper = snappedUpperBound(-12.0f, 12.0f, 0.1f);
    EXPECT_LT(knobCenterY(12.0f, -12.0f, upper, h), r);

    struct Case {
        double y;
        float expected;
    };
    // The heights -50 and h + 50 lie outside the track. At -50 the raw fraction is -236 / -172,
    // about 1.37, which is limited to 1.
    for (const Case c : {Case{r, 1.0f}, Case{h - r, 0.0f}, Case{-50, 1.0f}, Case{h + 50, 0.0f}, Case{h / 2, 0.5f}}) {
        SCOPED_TRACE(c.y);
        EXPECT_FLOAT_EQ(valueAt(c.y, 0.0f, 1.0f, std::nullopt, h, 0.3f), c.expected);
    }
    // The top of a -12…12 by 0.1 drag is 11.9, the bottom -12.0.
    EXPECT_NEAR(valueAt(0, -12.0f, upper, 0.1f, h, 0.0f), 11.9f, 0.0001f);
    // The bottom edge is below the inset, so the raw value falls under -12 and is limited before
    // the step rounding.
    EXPECT_FLOAT_EQ(valueAt(h, -12.0f, upper, 0.1f, h, 0.0f), -12.0f);
}

TEST(VSliderMath, StepsRoundHalvesAwayFromZero)
{
    // 2r - h = -128, so y = 126 is exactly halfway between 0 and the first step of 0.25.
    const double h = 2 * r + 128;
    // Here (126 - 156 + 14) / -128 = 0.125, exactly half a step, which rounds up to 0.25. At 127
    // the result is 15/128, about 0.47 of a step, which rounds to 0.
    EXPECT_FLOAT_EQ(valueAt(126, 0.0f, 1.0f, 0.25f, h, 0.0f), 0.25f);
    EXPECT_FLOAT_EQ(valueAt(127, 0.0f, 1.0f, 0.25f, h, 0.0f), 0.0f);
    for (int y = 0; y <= int(h); y += 7) {
        const float v = valueAt(y, -12.0f, snappedUpperBound(-12.0f, 12.0f, 0.1f), 0.1f, h, 0.0f);
        const float steps = (v + 12.0f) / 0.1f;
        EXPECT_NEAR(steps, std::round(steps), 0.001f) << y;
    }
}

TEST(VSliderMath, ADragTakesHoldOnlyNearTheKnob)
{
    const QSizeF size{50, 200};
    struct Case {
        double distance;
        bool holds;
    };
    // The hold test is a strict less-than, so 24.9 takes hold and exactly 25.0 does not.
    for (const Case c : {Case{0, true}, Case{24.9, true}, Case{25.0, false}, Case{30, false}}) {
        SCOPED_TRACE(c.distance);
        VSliderMath math;
        math.setValue(0.5);
        Gesture g{math};
        const double knob = math.knobY(size.height());
        // The press is level with the knob and x = 25 is the middle of the width, so the distance
        // is purely horizontal.
        math.press({25 + c.distance, knob}, size);
        math.move({25 + c.distance, r}, size); // towards the top
        EXPECT_EQ(math.pressed(), c.holds);
        math.release();
        EXPECT_EQ(math.value(), c.holds ? 1.0 : 0.5);
        // A press that never took hold still ends with a single false, without a true before it.
        EXPECT_EQ(g.edits(), c.holds ? (QList<bool>{true, false}) : (QList<bool>{false}));
        EXPECT_FALSE(math.pressed());
    }
}

TEST(VSliderMath, APressWithoutMovementMovesTheValueToIt)
{
    VSliderMath math;
    math.setValue(0.5);
    Gesture g{math};
    const QSizeF size{50, 200};
    // The press is within the drag radius, so the knob centre jumps to the pointer at once: 10
    // units of a 172-unit track add about 0.058.
    math.press({25, math.knobY(200) - 10}, size);
    EXPECT_NEAR(math.value(), 0.5 + 10.0 / (200 - 2 * r), 1e-6);
    EXPECT_EQ(g.edits(), QList<bool>{true});
    math.release();
    math.release(); // a second release belongs to no gesture
    EXPECT_EQ(g.edits(), (QList<bool>{true, false}));
}

TEST(VSliderMath, ADragFromMinusThreeToFourAndAHalfEndsOnce)
{
    VSliderMath math;
    math.setFrom(-12);
    math.setTo(12);
    math.setStepSize(0.1);
    math.setValue(-3.0);
    Gesture g{math};
    const QSizeF size{50, 200};
    math.press({25, math.knobY(200)}, size);
    EXPECT_NEAR(math.value(), -3.0, 1e-4);
    // Uses the stored upper bound rather than 12, because the drag maps heights against that
    // bound; with 12 the target height would belong to a slightly different value.
    const double target = knobCenterY(4.5f, -12.0f, float(math.upperBound()), 200);
    for (double y = math.knobY(200); y > target; y -= 3)
        math.move({25, y}, size);
    // The loop moves in strides of 3 and stops before the target, so this last move places the
    // pointer exactly on it.
    math.move({25, target}, size);
    math.release();
    EXPECT_EQ(g.edits(), (QList<bool>{true, false}));
    EXPECT_NEAR(math.value(), 4.5, 1e-4);
}

TEST(VSliderMath, NoDivisionByZero)
{
    // A space as tall as the knob: the knob sits centred and drags change nothing.
    VSliderMath flat;
    flat.setValue(0.25);
    Gesture g{flat};
    EXPECT_DOUBLE_EQ(flat.knobY(2 * r), r);
    // The press is at the knob's centre and does take hold, hence the true and false below, but
    // valueAt() returns the current value for a space this low.
    flat.press({25, r}, {50, 2 * r});
    flat.move({25, 0}, {50, 2 * r});
    flat.release();
    EXPECT_EQ(flat.value(), 0.25f);
    EXPECT_EQ(g.edits(), (QList<bool>{true, false}));

    // A single-value range: the value is the lower bound and the knob is drawn at the bottom.
    VSliderMath single;
    single.setFrom(5);
    single.setTo(5);
    single.setValue(5);
    // With equal bounds knobCenterY() returns height - r, here 186, before it reaches the division
    // by the range.
    EXPECT_TRUE(std::isfinite(single.knobY(200)));
    single.press({25, single.knobY(200)}, {50, 200});
    // The pointer height has no effect in this range: valueAt() returns the lower bound before
    // using y.
    single.move({25, 10}, {50, 200});
    single.release();
    EXPECT_EQ(single.value(), 5.0f);
}
