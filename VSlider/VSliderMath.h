#pragma once
// The vertical slider's arithmetic and its drag gesture, apart from any drawing: where the knob sits for
// a value, which value a pointer height gives, and whether a press takes hold of the knob. Values are
// 32-bit floats; the upper bound of a stepped range is where repeated steps from the lower bound stop,
// so a range of -12 to 12 by 0.1 ends just above 11.9.

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvel::vslider {

struct VSliderGeometry {
    static constexpr double kDrawRadius = 14.0; // the knob as drawn; also the scale's inset
    static constexpr double kDragRadius = 25.0; // how close to the knob a drag must start
    static constexpr double kLineWidth = 4.0;
};

/// The stored upper bound: `upper` itself without a step, else the last of lower + step + step … that
/// does not pass `upper` (lower itself when even one step passes it).
float snappedUpperBound(float lower, float upper, std::optional<float> step);

/// The knob centre's y for `value` in a space `height` tall. A space no taller than the knob puts it
/// in the middle; a single-value range at the bottom of the scale.
double knobCenterY(float value, float lower, float upper, double height);

/// The value for a pointer at `y`, limited to the range and, with a step, rounded to the nearest step
/// (halves away from zero). A space no taller than the knob, or a single-value range, gives `current`
/// (the lower bound for a single-value range).
float valueAt(double y, float lower, float upper, std::optional<float> step, double height, float current);

class VSliderMath : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(double from READ from WRITE setFrom NOTIFY rangeChanged)
    Q_PROPERTY(double to READ to WRITE setTo NOTIFY rangeChanged)
    Q_PROPERTY(double stepSize READ stepSize WRITE setStepSize NOTIFY rangeChanged)
    Q_PROPERTY(double upperBound READ upperBound NOTIFY rangeChanged)
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)
public:
    explicit VSliderMath(QObject* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    double from() const { return m_from; }
    void setFrom(double from);
    double to() const { return m_to; }
    void setTo(double to);
    /// 0: no step.
    double stepSize() const { return m_step.value_or(0.0f); }
    void setStepSize(double step);
    double upperBound() const { return m_upper; }
    bool pressed() const { return m_validDrag; }

    Q_INVOKABLE double knobY(double height) const;

    /// The gesture: a press (also without movement) at `point` in a space of `size`, moves, the release.
    Q_INVOKABLE void press(QPointF point, QSizeF size);
    Q_INVOKABLE void move(QPointF point, QSizeF size);
    Q_INVOKABLE void release();
    /// A key or wheel step of `delta` from the value, kept within the range and on the step grid;
    /// whether the value changed (then moved() was emitted).
    Q_INVOKABLE bool stepBy(double delta);

signals:
    void valueChanged();
    void rangeChanged();
    void pressedChanged();
    /// true when a drag takes hold of the knob, false at the end of every gesture.
    void editingChanged(bool editing);
    /// The value moved because of a drag (not a value set from outside).
    void moved();

private:
    void update(QPointF point, QSizeF size);
    void snap();

    float m_value = 0.0f;
    float m_from = 0.0f;
    float m_to = 1.0f;
    std::optional<float> m_step;
    float m_upper = 1.0f;
    bool m_gesture = false;
    bool m_validDrag = false;
    QPointF m_start;
};

} // namespace sorvel::vslider
