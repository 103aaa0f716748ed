#pragma once
// What the app does once its window is up: sign in when asked on the command line (or to the demo
// server that scripts/run.sh starts beside it), then restore the session and run the start-up sync.

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace sorvel::session { class AppState; }

namespace sorvel::app {

struct SignInRequest {
    QUrl server;
    QString user;
    QString password;
};

struct StartupOptions {
    std::optional<SignInRequest> signIn;   // --sign-in URL --user NAME (password from SORVEL_PASSWORD or stdin)
    std::optional<QUrl> demoServer;        // SORVEL_DEMO_SERVER: sign in there when no other account is stored
    QUuid deviceId;
};

/// Parses the command line and environment. Returns an error text for bad input.
std::optional<QString> parseStartupOptions(const QStringList& arguments, StartupOptions& options);

/// Top-level: never throws; failures are logged and printed.
void runStartup(session::AppState& appState, StartupOptions options);

} // namespace sorvel::app
