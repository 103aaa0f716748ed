/*
 * Mirrors the current track's id and playing flag from whichever session the app state holds.
 * follow() watches for a change of session, followSession() moves the playback connections to the
 * new one, and both paths end in set(), which emits only on a real change.
 */
#include "Sorvel/tracks/NowPlaying.h"

#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionState.h"

namespace sorvel::tracks {

void NowPlaying::follow(session::AppState* appState)
{
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    m_appState = appState;
    if (m_appState)
        connect(m_appState, &session::AppState::sessionStateChanged, this, &NowPlaying::followSession);
    followSession();
}

void NowPlaying::followSession()
{
    // The old session's connections go first, or its playback could still overwrite the state of
    // the new one.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    session::SessionState* session = m_appState ? m_appState->sessionState() : nullptr;
    if (!session) {
        set({}, false);
        return;
    }
    playback::PlaybackManager* manager = &session->playbackManager();
    const auto update = [this, manager] {
        const auto current = manager->currentTrack();
        set(current && current->id ? *current->id : QString{}, manager->playbackStatus() == player::PlaybackStatus::Playing);
    };
    m_connections.push_back(connect(manager, &playback::PlaybackManager::currentTrackChanged, this, update));
    m_connections.push_back(connect(manager, &playback::PlaybackManager::playbackStatusChanged, this, update));
    // Takes the present state at once, since the signals tell only of later changes.
    update();
}

void NowPlaying::set(const QString& trackId, bool playing)
{
    if (trackId == m_trackId && playing == m_playing)
        return;
    // The members change before the signal, so a receiver reads the new track from the getters and
    // the old one from the argument.
    const QString old = m_trackId;
    m_trackId = trackId;
    m_playing = playing;
    emit changed(old);
}

} // namespace sorvel::tracks
