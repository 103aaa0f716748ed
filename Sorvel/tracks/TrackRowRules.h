#pragma once
// The rules of a track row that are more than layout: whether the download marker shows, which marker
// it is, the title under a work heading, and whether the row is the playing track. The QML row calls
// them through the TrackRowRules singleton; the list models use them directly.

#include <QAbstractItemModel>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace sorvel::tracks {

/// A download record's state as a row sees it: none, or the stored status value (0 waiting, 1 done,
/// 2 failed; anything else is no known state).
constexpr int kNoDownload = -1;

/// The marker shows for every track with a download record when the list allows the "downloaded"
/// indicator; otherwise only for downloads that are not done.
bool downloadMarkerVisible(int downloadStatus, bool downloadedIndicator);
/// "done", "error" or "progress" (waiting, or a stored value that is no status); "" without a record.
QString indicatorKind(int downloadStatus);
/// The title under a work heading: every "<movement>:" removed, then spaces and tabs trimmed.
QString stripMovement(const QString& name, const QString& movement);
/// Both ids present and equal.
bool isCurrent(const QString& trackId, const QString& currentTrackId);
/// "3:05", "60:00": whole minutes, then two-digit seconds.
QString shortDuration(qint64 seconds);
/// The number column: 11 px per digit of the largest number (0 counts as one digit).
int numberColumnWidth(qint64 largestIndexNumber);
/// Type-ahead: the first row at or after `from` (wrapping round) whose `role` in `column` starts with
/// `prefix`, ignoring case; -1 for none or an empty prefix.
int rowWithPrefix(const QAbstractItemModel& model, int column, int role, const QString& prefix, int from);

class TrackRowRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// False under the software renderer, which draws no shader effects (rounded masks, shadows).
    Q_PROPERTY(bool shaderEffects READ shaderEffects CONSTANT)
public:
    using QObject::QObject;
    Q_INVOKABLE static bool downloadMarkerVisible(int downloadStatus, bool downloadedIndicator)
    {
        return tracks::downloadMarkerVisible(downloadStatus, downloadedIndicator);
    }
    Q_INVOKABLE static QString indicatorKind(int downloadStatus) { return tracks::indicatorKind(downloadStatus); }
    Q_INVOKABLE static QString stripMovement(const QString& name, const QString& movement)
    {
        return tracks::stripMovement(name, movement);
    }
    Q_INVOKABLE static bool isCurrent(const QString& trackId, const QString& currentTrackId)
    {
        return tracks::isCurrent(trackId, currentTrackId);
    }
    Q_INVOKABLE static QString shortDuration(qint64 seconds) { return tracks::shortDuration(seconds); }
    /// rowWithPrefix() over the role named `roleName` (a list model's "name", "title" …) in column 0.
    Q_INVOKABLE static int rowWithPrefix(QAbstractItemModel* model, const QString& roleName, const QString& prefix, int from);
    static bool shaderEffects();
    /// image://artwork/… of an item's primary image; empty without an item.
    Q_INVOKABLE static QUrl artworkSource(const QString& itemId, const QString& tag);
};

} // namespace sorvel::tracks
