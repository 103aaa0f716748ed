#pragma once
// The texts of the now-playing bar: durations as minutes and seconds, and whether an artist line shows.

#include <QString>

#include <cstdint>

namespace nowplayingbar {

/// Minutes, a colon and two-digit seconds; minutes count on past 59 (3725 -> "62:05").
QString formatMinutesSeconds(std::int64_t seconds);
/// The whole seconds of a position, 0 for one that is not a normal number (0, subnormal, NaN, infinite).
std::int64_t wholeSeconds(double position);
/// An artist line made only of white space is not drawn.
bool artistLineShown(const QString& artists);

} // namespace nowplayingbar

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace nowplayingbar {

/// The texts above for the bar's QML.
class BarText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString minutesSeconds(double seconds) const { return formatMinutesSeconds(wholeSeconds(seconds)); }
    Q_INVOKABLE bool artistLineShown(const QString& artists) const { return nowplayingbar::artistLineShown(artists); }
};

} // namespace nowplayingbar
