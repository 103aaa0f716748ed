#pragma once
// The volume slider's state: the user's changes (a drag, Mute, full volume) are reported; a button that
// sets the value already held reports nothing; the player's volume, changed elsewhere (MPRIS), moves the
// slider while it is not held and reports nothing. Main thread.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace nowplayingbar {

class VolumeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    Q_PROPERTY(bool pressed READ pressed WRITE setPressed NOTIFY pressedChanged)
public:
    using QObject::QObject;

    double value() const { return m_value; }
    bool pressed() const { return m_pressed; }
    void setPressed(bool pressed);

    /// The player's volume now; the slider takes it unless it is held.
    Q_INVOKABLE void follow(double volume);
    /// The user moved the slider.
    Q_INVOKABLE void move(double volume);
    Q_INVOKABLE void mute() { userSet(0.0); }
    Q_INVOKABLE void full() { userSet(1.0); }

signals:
    void valueChanged();
    void pressedChanged();
    /// The user set this volume, 0 to 1.
    void adjustRequested(double volume);

private:
    void userSet(double volume);
    void setValue(double volume);

    double m_value = 1.0;
    std::optional<double> m_outside; // the player's last volume while the slider was held
    bool m_pressed = false;
};

} // namespace nowplayingbar
