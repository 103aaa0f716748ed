/*
 * Relays the current session's playback error to the window. follow() moves the subscription
 * whenever the session changes, and the getters read the error from the playback manager on
 * demand, so no copy can go stale.
 */
#include "Sorvel/shell/WindowAlerts.h"

#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionState.h"

namespace sorvel::shell {

WindowAlerts::WindowAlerts(session::AppState& appState, QObject* parent) : QObject{parent}, m_appState{appState}
{
    connect(&appState, &session::AppState::sessionStateChanged, this, &WindowAlerts::follow);
    // Picks up a session that exists already, for which no change signal will come.
    follow();
}

void WindowAlerts::follow()
{
    // Dropped first, so a replaced session that is still alive no longer triggers changed().
    disconnect(m_errorConnection);
    m_session = m_appState.sessionState();
    if (m_session)
        m_errorConnection =
            connect(&m_session->playbackManager(), &playback::PlaybackManager::errorChanged, this, &WindowAlerts::changed);
    // Sent without a session too, since losing one also hides the alert.
    emit changed();
}

bool WindowAlerts::playbackErrorShown() const { return m_session && m_session->playbackManager().error().has_value(); }

QString WindowAlerts::playbackErrorText() const
{
    const auto error = m_session ? m_session->playbackManager().error() : std::nullopt;
    return error ? *error : QStringLiteral("N/A");
}

void WindowAlerts::dismissPlaybackError()
{
    if (m_session)
        m_session->playbackManager().clearError();
}

} // namespace sorvel::shell
