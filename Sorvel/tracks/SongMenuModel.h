#pragma once
// The menu of a song table's row: "Download", "Play next", "Play later", "Favorite", "Ignore" on one
// track, with separators after the first and the third; the titles do not follow the track's state
// (choosing "Favorite" on a favourite removes it).

#include "Sorvel/tracks/MenuEntries.h"

#include <QPointer>

namespace sorvel::session {
class AppState;
}
namespace sorvel::model {
struct Track;
}

namespace sorvel::tracks {

// The base named in full: QML's type registrar finds a base only by its qualified name.
class SongMenuModel : public sorvel::tracks::MenuEntries {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString trackId READ trackId WRITE setTrackId NOTIFY trackIdChanged)
public:
    explicit SongMenuModel(QObject* parent = nullptr);

    void setAppState(session::AppState* appState);
    QString trackId() const { return m_trackId; }
    void setTrackId(const QString& id);

signals:
    void appStateChanged();
    void trackIdChanged();

protected:
    void run(const QString& name) override;

private:
    QPointer<session::AppState> m_appState;
    QString m_trackId;
};

} // namespace sorvel::tracks
