/*
 * Keeps one pointer to the current session's playback manager and passes that manager's signals on
 * as its own, so listeners connect once and survive a change of session. follow() derives the
 * manager from the app state, and setManager() does the switching.
 */
#include "Sorvel/shell/CurrentPlayback.h"

#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionState.h"

namespace sorvel::shell {

CurrentPlayback::CurrentPlayback(QObject* parent)
    : QObject(parent)
{
}

void CurrentPlayback::follow(session::AppState& appState)
{
    const auto update = [this, &appState] {
        auto* session = appState.sessionState();
        setManager(session ? &session->playbackManager() : nullptr);
    };
    connect(&appState, &session::AppState::sessionStateChanged, this, update);
    // Run once by hand, since a session that already exists sends no change signal.
    update();
}

void CurrentPlayback::setManager(playback::PlaybackManager* manager)
{
    if (manager == m_manager)
        return;
    // The old manager is let go before the pointer moves, so its later signals are not taken for
    // the new one's.
    for (const auto& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
    m_manager = manager;
    if (manager) {
        using playback::PlaybackManager;
        m_connections = {
            connect(manager, &PlaybackManager::currentTrackChanged, this, &CurrentPlayback::trackChanged),
            connect(manager, &PlaybackManager::playbackStatusChanged, this, &CurrentPlayback::statusChanged),
            connect(manager, &PlaybackManager::modesChanged, this, &CurrentPlayback::modesChanged),
            connect(manager, &PlaybackManager::queueItemsChanged, this, &CurrentPlayback::queueChanged),
            connect(manager, &PlaybackManager::elapsedSecondsChanged, this, &CurrentPlayback::elapsedSecondsChanged),
            connect(manager, &QObject::destroyed, this, [this] { setManager(nullptr); }),
        };
    }
    // Sent after the switch is complete, so a listener that calls manager() from its slot gets the
    // new one, or null.
    emit trackChanged();
    emit statusChanged();
    emit modesChanged();
    emit queueChanged();
    emit elapsedSecondsChanged();
}

} // namespace sorvel::shell
