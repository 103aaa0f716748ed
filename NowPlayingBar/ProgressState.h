#pragma once
// The position slider's state: it follows the player's position while the knob is not held, and seeks
// once when it is let go, to the value under the knob (a click is a hold and a let-go). The elapsed
// label changes only with the whole second. Main thread.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace nowplayingbar {

class ProgressState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The track's length in whole seconds: the slider's upper end and the right-hand label.
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY elapsedTextChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY durationChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
public:
    using QObject::QObject;

    double duration() const { return double(m_duration); }
    void setDuration(double seconds);
    double value() const { return m_value; }
    QString elapsedText() const;
    QString totalText() const;
    bool dragging() const { return m_dragging; }

    /// A read of the player's position; ignored while the knob is held.
    Q_INVOKABLE void follow(double position);
    /// The knob moved under the pointer.
    Q_INVOKABLE void move(double value);
    /// The slider's pressed state changed; `value` is the slider's value at that moment.
    Q_INVOKABLE void setPressed(bool pressed, double value);
    /// A step from the keys or the wheel: seek there at once (nothing while the knob is held).
    Q_INVOKABLE void seekTo(double value);

signals:
    void durationChanged();
    void valueChanged();
    void elapsedTextChanged();
    void draggingChanged();
    /// Let go: seek to this second.
    void seekRequested(double seconds);

private:
    void setValue(double value);

    std::int64_t m_duration = 0;
    double m_value = 0;
    bool m_dragging = false;
};

} // namespace nowplayingbar
