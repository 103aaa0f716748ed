#pragma once
// Who is signed in and where, as the Account menu and the Account settings pane tell it: the stored user
// name, the session's server address and the stored server version. Main thread.

#include <QString>

namespace sorvel::session {

class AppState;

struct AccountFacts {
    QString userName;      // as stored
    QString serverAddress; // without user info; empty without a session
    QString serverName;    // as the server names itself; empty before a sync read it, or without a session
    QString versionText;   // "Jellyfin v10.9.11"; empty while no server version is stored
};

AccountFacts currentAccountFacts(const AppState& appState);

} // namespace sorvel::session
