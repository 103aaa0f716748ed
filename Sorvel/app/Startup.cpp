#include "Startup.h"

#include "Sorvel/session/AppState.h"
#include "SorvelLog/Log.h"
#include "server-client/Client.h"
#include "server-client/CredentialStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextStream>

#include <cstdio>

namespace sorvel::app {
namespace {

const auto& startupLog()
{
    static const auto log = sorvel::log::logger("Startup");
    return log;
}

bool isHttpUrl(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool sameServer(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

QCoro::Task<> signInTo(session::AppState& appState, SignInRequest request, QUuid deviceId)
{
    auto reply = co_await client::Client::authenticateByName(request.server, request.user, request.password, deviceId);
    co_await appState.signIn(client::Credentials{reply, request.server});
    SLOG(startupLog(), info, "signed in", {{"server", request.server.toString().toStdString()},
                                            {"user", request.user.toStdString()}});
}

QCoro::Task<> startup(QPointer<session::AppState> appState, StartupOptions options)
{
    std::optional<SignInRequest> signIn = options.signIn;
    try {
        if (!signIn && options.demoServer) {
            // The demo account is signed in afresh each run: the demo server forgets its tokens when it stops.
            const auto stored = co_await client::CredentialStore{}.load();
            if (!stored || sameServer(stored->serverUrl, *options.demoServer))
                signIn = SignInRequest{*options.demoServer, QStringLiteral("demo"), QStringLiteral("demo")};
        }
        if (signIn && appState)
            co_await signInTo(*appState, *signIn, options.deviceId);
    } catch (const std::exception& e) {
        SLOG(startupLog(), error, "sign-in failed", {{"error", e.what()}});
        std::fprintf(stderr, "Error: sign-in failed: %s\n", e.what());
    }
    if (appState)
        appState->launch();
}

} // namespace

std::optional<QString> parseStartupOptions(const QStringList& arguments, StartupOptions& options)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--sign-in") || arg == QLatin1String("--user")) {
            if (i + 1 >= arguments.size())
                return QStringLiteral("%1 needs a value").arg(arg);
            if (!options.signIn)
                options.signIn = SignInRequest{};
            const QString value = arguments[++i];
            if (arg == QLatin1String("--sign-in")) {
                options.signIn->server = QUrl::fromUserInput(value);
                if (!isHttpUrl(options.signIn->server))
                    return QStringLiteral("not a server address: %1").arg(value);
            } else {
                options.signIn->user = value;
            }
        } else if (arg.startsWith(QLatin1String("-"))) {
            return QStringLiteral("unknown option %1").arg(arg);
        }
    }
    if (options.signIn) {
        if (options.signIn->server.isEmpty() || options.signIn->user.isEmpty())
            return QStringLiteral("--sign-in URL needs --user NAME");
        // The password never goes on the command line, where other users could read it.
        if (qEnvironmentVariableIsSet("SORVEL_PASSWORD")) {
            options.signIn->password = qEnvironmentVariable("SORVEL_PASSWORD");
        } else {
            std::fprintf(stderr, "Password for %s: ", qPrintable(options.signIn->user));
            QTextStream in{stdin};
            options.signIn->password = in.readLine();
        }
    }
    if (const QString demo = qEnvironmentVariable("SORVEL_DEMO_SERVER"); !demo.isEmpty()) {
        const QUrl url{demo};
        if (isHttpUrl(url))
            options.demoServer = url;
    }
    return std::nullopt;
}

void runStartup(session::AppState& appState, StartupOptions options)
{
    startup(QPointer{&appState}, std::move(options));
}

} // namespace sorvel::app
