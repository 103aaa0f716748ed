#pragma once
// What the app does before and once its window is up: read the command line (before the store, the log
// or the display is touched), sign in when asked (or to the demo server that scripts/run.sh starts beside
// it), then restore the stored session (the window runs the syncs).

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <cstdio>
#include <optional>

namespace sorvel::session {
class AppState;
}

namespace sorvel::app {

struct SignInRequest {
    QUrl server;
    QString user;
    QString password;
};

struct StartupOptions {
    std::optional<SignInRequest> signIn; // --sign-in URL --user NAME (password from SORVEL_PASSWORD or stdin)
    std::optional<QUrl> demoServer;      // SORVEL_DEMO_SERVER: sign in there when no other account is stored
    QUuid deviceId;
    bool showHelp = false;
    bool showVersion = false;
};

/// Parses the command line and environment; reads nothing else. Returns an error text for bad input,
/// which never repeats a password given in an address.
std::optional<QString> parseStartupOptions(const QStringList& arguments, StartupOptions& options);

/// The usage text of --help.
QString usageText();
/// Shows `prompt` on standard error and reads a line of standard input, not echoed when it is a terminal.
QString readPassword(const QString& prompt);

/// Reads the command line and, for a sign-in, the password. Returns the status to exit with when the
/// process ends here (--help, --version, bad input), none when the app goes on.
std::optional<int> readCommandLine(const QStringList& arguments, StartupOptions& options);

/// Top-level: never throws; failures are logged and printed. A sign-in asked for on the command line
/// that fails ends the app with status 1.
void runStartup(session::AppState& appState, StartupOptions options);

} // namespace sorvel::app
