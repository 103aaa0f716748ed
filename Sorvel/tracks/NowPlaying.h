#pragma once
// The playing track's id and whether it plays, followed from the signed-in session's playback
// coordinator (its signals arrive on the GUI thread). The track models mark their current row from it.

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

namespace sorvel::session { class AppState; }

namespace sorvel::tracks {

class NowPlaying : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Follows the session of `appState` from now on, through sign-in and sign-out.
    void follow(session::AppState* appState);
    /// For tests: a fixed state, followed until follow() is called again.
    void set(const QString& trackId, bool playing);

    QString trackId() const { return m_trackId; }
    bool playing() const { return m_playing; }

signals:
    /// The track or the status changed; `oldTrackId` was the playing track before.
    void changed(const QString& oldTrackId);

private:
    void followSession();

    QPointer<session::AppState> m_appState;
    std::vector<QMetaObject::Connection> m_connections;
    QString m_trackId;
    bool m_playing = false;
};

} // namespace sorvel::tracks
