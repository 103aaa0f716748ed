/*
 * Gathers what is shown about the account from the settings and the live session. The server name
 * is stored, yet it is filled only while a session exists, as the address is.
 */
#include "Sorvel/session/AccountFacts.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionState.h"

#include <QCoreApplication>

namespace sorvel::session {

AccountFacts currentAccountFacts(const AppState& appState)
{
    const auto& settings = appState.settings();
    AccountFacts facts;
    facts.userName = settings.value(model::keys::username);
    if (const auto version = settings.value(model::keys::serverVersion))
        facts.versionText = QCoreApplication::translate("AccountMenuModel", "Jellyfin v%1").arg(version->description());
    if (const auto* session = appState.sessionState()) {
        // Drops a user name or password in the URL before it becomes text to show.
        facts.serverAddress = session->client()->credentials().serverUrl.adjusted(QUrl::RemoveUserInfo).toString();
        facts.serverName = settings.value(model::keys::serverName);
    }
    return facts;
}

} // namespace sorvel::session
