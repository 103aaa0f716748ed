/*
 * Gives QML one object over the application state. Apart from the session, values are not copied:
 * getters and setters forward to m_appState and its change signals are relayed as this object's
 * own. The session is tracked in m_session by followSession(), which also moves the sync
 * subscription from the old session to the new. Sheets opened for a track appear here as the
 * track's id, and through that id QML can close them but not open them.
 */
#include "Sorvel/shell/WindowState.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/session/SyncManager.h"

#include <QQmlEngine>

namespace sorvel::shell {

using session::AppState;

WindowState::WindowState(AppState& appState, QObject* parent) : QObject{parent}, m_appState{appState}
{
    // This one goes to a method instead of a relayed signal, because the sync subscription has to
    // move before the window is told.
    connect(&appState, &AppState::sessionStateChanged, this, &WindowState::followSession);
    connect(&appState, &AppState::signingInChanged, this, &WindowState::signingInChanged);
    connect(&appState, &AppState::alertTextChanged, this, &WindowState::alertTextChanged);
    connect(&appState, &AppState::showForbiddenCollectionManagementAlertChanged, this,
            &WindowState::showForbiddenCollectionManagementAlertChanged);
    connect(&appState, &AppState::showSettingsSheetChanged, this, &WindowState::showSettingsSheetChanged);
    connect(&appState, &AppState::showUpNextInspectorChanged, this, &WindowState::showUpNextInspectorChanged);
    connect(&appState, &AppState::showNowPlayingSheetChanged, this, &WindowState::showNowPlayingSheetChanged);
    connect(&appState, &AppState::showAddToPlaylistSheetForTrackChanged, this, &WindowState::addToPlaylistSheetTrackIdChanged);
    connect(&appState, &AppState::showTrackInfoSheetChanged, this, &WindowState::trackInfoSheetTrackIdChanged);
    connect(&appState, &AppState::searchRequested, this, &WindowState::searchRequested);
    // Takes up a session that was there before this object, whose arrival will not be signalled.
    followSession();
}

void WindowState::followSession()
{
    // Otherwise a replaced session that is still alive would go on announcing its sync steps here.
    disconnect(m_syncConnection);
    // Must be read before m_session is replaced, as the comparison below needs the old answer.
    const bool wasSignedIn = m_session != nullptr;
    m_session = m_appState.sessionState();
    if (m_session)
        m_syncConnection =
            connect(m_session->syncManager(), &session::SyncManager::syncTypeChanged, this, &WindowState::syncTypeJsonChanged);
    // Going straight from one session to another leaves signedIn true, so nothing is emitted for
    // it. The sync step belongs to the session and may differ, so its signal below is sent
    // regardless.
    if (wasSignedIn != signedIn())
        emit signedInChanged();
    emit syncTypeJsonChanged();
}

bool WindowState::signedIn() const { return m_session != nullptr; }
bool WindowState::signingIn() const { return m_appState.signingIn(); }
QString WindowState::alertText() const { return m_appState.alertText(); }
void WindowState::setAlertText(const QString& text) { m_appState.setAlertText(text); }
bool WindowState::showForbiddenCollectionManagementAlert() const { return m_appState.showForbiddenCollectionManagementAlert(); }
void WindowState::setShowForbiddenCollectionManagementAlert(bool show) { m_appState.setShowForbiddenCollectionManagementAlert(show); }
bool WindowState::showSettingsSheet() const { return m_appState.showSettingsSheet(); }
void WindowState::setShowSettingsSheet(bool show) { m_appState.setShowSettingsSheet(show); }
bool WindowState::showUpNextInspector() const { return m_appState.showUpNextInspector(); }
void WindowState::setShowUpNextInspector(bool show) { m_appState.setShowUpNextInspector(show); }
bool WindowState::showNowPlayingSheet() const { return m_appState.showNowPlayingSheet(); }
void WindowState::setShowNowPlayingSheet(bool show) { m_appState.setShowNowPlayingSheet(show); }
void WindowState::toggleUpNextInspector() { m_appState.setShowUpNextInspector(!m_appState.showUpNextInspector()); }

namespace {
// A track without an id gives the same empty string as no track, so QML sees that sheet as closed.
QString idOf(const std::optional<model::Track>& track) { return track ? track->id.value_or(QString{}) : QString{}; }
} // namespace

QString WindowState::addToPlaylistSheetTrackId() const { return idOf(m_appState.showAddToPlaylistSheetForTrack()); }

void WindowState::setAddToPlaylistSheetTrackId(const QString& id)
{
    // A non-empty id is ignored: the state holds a whole track record, which an id alone cannot
    // supply.
    if (id.isEmpty())
        m_appState.setShowAddToPlaylistSheetForTrack(std::nullopt);
}

QString WindowState::trackInfoSheetTrackId() const { return idOf(m_appState.showTrackInfoSheet()); }

void WindowState::setTrackInfoSheetTrackId(const QString& id)
{
    // Follows the same rule as the playlist sheet: only the empty id has an effect.
    if (id.isEmpty())
        m_appState.setShowTrackInfoSheet(std::nullopt);
}

// Empty when signed out, which the label reads as no running step.
QString WindowState::syncTypeJson() const { return m_session ? m_session->syncManager()->syncTypeJson() : QString{}; }
// Removes the settings key directly, so it works without a session, as on the sign-in page.
void WindowState::clearSyncType() { m_appState.settings().remove(model::keys::syncType); }
void WindowState::closeNavigationSheets() { m_appState.closeNavigationSheets(); }

FirstSyncController* WindowState::firstSyncGate(QObject* owner)
{
    // Each call makes a new gate that lives as long as the owner passed in, so calling twice for
    // one owner leaves two of them.
    auto* gate = new FirstSyncController{owner};
    // Made here and handed to QML: its owner's, never the JavaScript collector's.
    QQmlEngine::setObjectOwnership(gate, QQmlEngine::CppOwnership);
    gate->setAppState(&m_appState);
    return gate;
}

} // namespace sorvel::shell
