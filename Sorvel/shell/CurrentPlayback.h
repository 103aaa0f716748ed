#pragma once
// The signed-in session's playback coordinator as the menus and the now-playing bar follow it: none while
// signed out, and one change signal per kind of change, whichever session is current. Main thread.

#include <QMetaObject>
#include <QObject>

#include <vector>

namespace sorvel::playback { class PlaybackManager; }
namespace sorvel::session { class AppState; }

namespace sorvel::shell {

class CurrentPlayback : public QObject {
    Q_OBJECT
public:
    explicit CurrentPlayback(QObject* parent = nullptr);

    /// Follows the app state's session from now on.
    void follow(session::AppState& appState);

    playback::PlaybackManager* manager() const { return m_manager; }
    /// `manager` must outlive its use here or be replaced first (the session ends after it is replaced).
    void setManager(playback::PlaybackManager* manager);

signals:
    /// Each is also emitted when the coordinator itself changes.
    void trackChanged();
    void statusChanged();
    void modesChanged();
    void queueChanged();
    void elapsedSecondsChanged();

private:
    playback::PlaybackManager* m_manager = nullptr;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace sorvel::shell
