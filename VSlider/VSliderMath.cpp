/*
 * Maps a slider value to a knob height and a pointer height back to a value, and runs the drag
 * gesture on top of both. Since y grows downwards, the lower bound sits at height - r and the
 * upper bound at r. The range setters recompute m_upper through snap(), and the mappings use it in
 * place of m_to. A gesture runs press(), move(), release(), and changes the value only once it has
 * hold of the knob.
 */
#include "VSlider/VSliderMath.h"

#include <algorithm>
#include <cmath>

namespace sorvel::vslider {
namespace {

constexpr double r = VSliderGeometry::kDrawRadius;

// The negated comparisons also count NaN bounds or heights as degenerate.
bool degenerate(float lower, float upper, double height) { return !(upper > lower) || !(height > 2 * r); }

} // namespace

float snappedUpperBound(float lower, float upper, std::optional<float> step)
{
    if (!step || !(*step > 0.0f))
        return upper;
    // The loop's next > bound test ends it when the step is too small to change the float;
    // otherwise it would never finish.
    float bound = lower;
    // Repeated addition in float, so rounding can stop one step short of `upper`.
    for (float next = bound + *step; next <= upper && next > bound; next = bound + *step)
        bound = next;
    return bound;
}

double knobCenterY(float value, float lower, float upper, double height)
{
    if (!(height > 2 * r))
        return height / 2;
    if (!(upper > lower))
        return height - r;
    // For 0.5 in 0 to 1 at height 200, the offset is 0.5 * (28 - 200) = -86 and the centre is 200
    // - 86 - 14 = 100.
    const float offset = (value - lower) * (float(2 * r - height) / (upper - lower));
    return height + double(offset) - r;
}

float valueAt(double y, float lower, float upper, std::optional<float> step, double height, float current)
{
    if (!(upper > lower))
        return lower;
    if (degenerate(lower, upper, height))
        return current;
    // The inverse of knobCenterY(): y = 100 at height 200 gives -86 / -172 = 0.5 of the range.
    const double fraction = double(upper - lower) / (2 * r - height) * (y - height + r);
    float v = lower + float(fraction);
    v = std::min(v, upper);
    v = std::max(v, lower);
    if (step && *step > 0.0f) {
        const float n = std::round((v - lower) / *step); // halves away from zero
        v = lower + n * *step;
    }
    return v;
}

VSliderMath::VSliderMath(QObject* parent) : QObject{parent} {}

void VSliderMath::setValue(double value)
{
    if (float(value) == m_value)
        return;
    m_value = float(value);
    emit valueChanged();
}

bool VSliderMath::stepBy(double delta)
{
    // std::clamp requires ordered limits, and from may lie above the upper bound, for instance
    // between two setter calls.
    float v = std::clamp(m_value + float(delta), std::min(m_from, m_upper), std::max(m_from, m_upper));
    if (m_step)
        v = std::min(m_upper, m_from + std::round((v - m_from) / *m_step) * *m_step);
    if (v == m_value)
        return false;
    setValue(v);
    emit moved();
    return true;
}

void VSliderMath::setFrom(double from)
{
    m_from = float(from);
    snap();
}

void VSliderMath::setTo(double to)
{
    m_to = float(to);
    snap();
}

void VSliderMath::setStepSize(double step)
{
    m_step = step > 0 ? std::optional<float>{float(step)} : std::nullopt;
    snap();
}

void VSliderMath::snap()
{
    // The value is not adjusted here, so a new range can leave it outside the bounds.
    m_upper = snappedUpperBound(m_from, m_to, m_step);
    emit rangeChanged();
}

double VSliderMath::knobY(double height) const { return knobCenterY(m_value, m_from, m_upper, height); }

void VSliderMath::press(QPointF point, QSizeF size)
{
    m_gesture = true;
    m_start = point;
    update(point, size);
}

void VSliderMath::move(QPointF point, QSizeF size)
{
    if (m_gesture)
        update(point, size);
}

void VSliderMath::update(QPointF point, QSizeF size)
{
    // Distance is measured from the press point, not the current one, so a drag that starts
    // elsewhere and crosses the knob does not take hold.
    if (!m_validDrag) {
        const QPointF knob{size.width() * 0.5, knobY(size.height())};
        const QPointF d = m_start - knob;
        if (std::hypot(d.x(), d.y()) < VSliderGeometry::kDragRadius) {
            m_validDrag = true;
            emit pressedChanged();
            emit editingChanged(true);
        }
    }
    if (!m_validDrag)
        return;
    const float next = valueAt(point.y(), m_from, m_upper, m_step, size.height(), m_value);
    if (next != m_value) {
        m_value = next;
        emit valueChanged();
        emit moved();
    }
}

void VSliderMath::release()
{
    if (!m_gesture)
        return;
    m_gesture = false;
    if (m_validDrag) {
        // Cleared before the signal so that handlers already read pressed() as false.
        m_validDrag = false;
        emit pressedChanged();
    }
    emit editingChanged(false);
}

} // namespace sorvel::vslider
