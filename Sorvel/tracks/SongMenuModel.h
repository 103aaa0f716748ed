#pragma once
// The menu of a song table's row: "Download", "Play next", "Play later", "Favorite", "Ignore" on one
// track, with separators after the first and the third; the titles do not follow the track's state
// (choosing "Favorite" on a favourite removes it), a check mark beside "Favorite" and "Ignore" shows it. Opened on a row of the
// up-next list (`queueRow` set), it adds "Remove from Up Next" for that row and the links to the track's album and album artist.

#include "Sorvel/tracks/MenuEntries.h"
#include "Sorvel/tracks/TrackMenuModel.h"

#include <QPointer>

namespace sorvel::session {
class AppState;
}
namespace sorvel::shell {
class RouteManager;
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
    /// The up-next row the menu is opened on; -1 (the song tables): no queue entries.
    Q_PROPERTY(int queueRow READ queueRow WRITE setQueueRow NOTIFY queueRowChanged)
public:
    explicit SongMenuModel(QObject* parent = nullptr);

    void setAppState(session::AppState* appState);
    QString trackId() const { return m_trackId; }
    void setTrackId(const QString& id);
    /// Where the album links navigate; without it they do nothing.
    void setRoutes(shell::RouteManager* routes);
    int queueRow() const { return m_queueRow; }
    void setQueueRow(int row);
    /// Reads the track again (the menu is about to show): its marks follow a change made since.
    Q_INVOKABLE void refresh() { rebuild(); }

signals:
    void appStateChanged();
    void trackIdChanged();
    void queueRowChanged();
    /// "Remove from Up Next" on the up-next row `row`, which showed `trackId`.
    void removeFromQueueRequested(int row, const QString& trackId);

protected:
    void run(const QString& name) override;

private:
    /// The entries for the track and row as they are now.
    void rebuild();

    QPointer<session::AppState> m_appState;
    QPointer<shell::RouteManager> m_routes;
    QString m_trackId;
    int m_queueRow = -1;
    TrackMenuState m_links; // the album links of the up-next row's track
};

} // namespace sorvel::tracks
