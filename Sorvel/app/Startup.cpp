#include "Startup.h"

#include "Sorvel/session/AppState.h"
#include "SorvelBuildInfo.h"
#include "SorvelLog/Log.h"
#include "SorvelLog/Handoff.h"
#include "SorvelLog/UserMessage.h"
#include "server-client/Addresses.h"
#include "server-client/Client.h"
#include "server-client/CredentialStore.h"
#include "Sorvel/integration/Verbs.h"
#include "translations/Translations.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextStream>

#include <cstdio>

#include <termios.h>
#include <unistd.h>

namespace sorvel::app {
namespace {

const auto& startupLog()
{
    static const auto log = sorvel::log::logger("Startup");
    return log;
}

bool isHttpUrl(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) && !url.host().isEmpty();
}

bool sameServer(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host() == b.host()
           && a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// "user:pw@host" without a scheme is no URL with user info to QUrl, so the text itself is looked at too.
bool authorityHasAt(const QString& text)
{
    QString rest = text;
    if (const qsizetype scheme = rest.indexOf(QLatin1String("://")); scheme >= 0)
        rest = rest.mid(scheme + 3);
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        if (const qsizetype at = rest.indexOf(end); at >= 0)
            rest.truncate(at);
    }
    return rest.contains(QLatin1Char('@'));
}

// Qt's own options, which QGuiApplication takes off the command line after us.
bool isQtOption(const QString& arg, bool* takesValue)
{
    static const QStringList withValue{"-platform",    "-platformpluginpath", "-platformtheme", "-plugin",  "-qwindowgeometry",
                                       "-qwindowicon", "-qwindowtitle",       "-session",       "-display", "-style"};
    *takesValue = withValue.contains(arg);
    return *takesValue || arg == QLatin1String("-reverse") || arg.startsWith(QLatin1String("-qmljsdebugger="));
}

QCoro::Task<> signInTo(session::AppState& appState, SignInRequest request, QUuid deviceId)
{
    auto reply = co_await client::Client::authenticateByName(request.server, request.user, request.password, deviceId);
    co_await appState.signIn(client::Credentials{reply, request.server});
    SLOG(startupLog(), info, "signed in",
         {{"server", request.server.toString(QUrl::RemoveUserInfo).toStdString()}, {"user", request.user.toStdString()}});
}

// The context of this file's texts in the catalogues.
struct Startup {
    Q_DECLARE_TR_FUNCTIONS(Startup)
};

void exitSoon(int status)
{
    // Queued: the event loop may not run yet when a sign-in fails before its first request.
    postTo(
        QCoreApplication::instance(), [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}

QCoro::Task<> startup(QPointer<session::AppState> appState, StartupOptions options)
{
    std::optional<SignInRequest> signIn = options.signIn;
    const bool askedFor = signIn.has_value();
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
        std::fprintf(stderr, "%s\n", qPrintable(Startup::tr("Error: sign-in failed: %1").arg(sorvel::userMessage(e))));
        if (askedFor) {
            // A sign-in asked for on the command line that fails is the end of this run, not an empty window.
            exitSoon(1);
            co_return;
        }
    }
    // The window runs the first full sync and the start-up work; here the stored session is only read.
    try {
        if (appState)
            co_await appState->start();
    } catch (const std::exception& e) {
        SLOG(startupLog(), error, "reading the stored session failed", {{"error", e.what()}});
    }
}

} // namespace

std::optional<QString> parseStartupOptions(const QStringList& arguments, StartupOptions& options)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        bool qtValue = false;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.showHelp = true;
        } else if (arg == QLatin1String("--version")) {
            options.showVersion = true;
        } else if (arg == QLatin1String("--sign-in") || arg == QLatin1String("--user")) {
            if (i + 1 >= arguments.size())
                return Startup::tr("%1 needs a value").arg(arg);
            if (!options.signIn)
                options.signIn = SignInRequest{};
            const QString value = arguments[++i];
            if (arg == QLatin1String("--sign-in")) {
                options.signIn->server = QUrl::fromUserInput(value);
                // The value is not repeated: it may hold a password.
                if (client::hasUserInfo(options.signIn->server) || authorityHasAt(value))
                    return client::UserInfoInAddressError::message();
                if (!isHttpUrl(options.signIn->server))
                    return Startup::tr("--sign-in needs an http or https server address, for example "
                                       "https://jellyfin.example.org");
            } else {
                options.signIn->user = value;
            }
        } else if (isQtOption(arg, &qtValue)) {
            if (qtValue)
                ++i;
        } else if (arg.startsWith(QLatin1String("-"))) {
            return Startup::tr("unknown option %1").arg(arg);
        } else {
            return Startup::tr("unexpected argument %1").arg(arg);
        }
    }
    if (options.showHelp || options.showVersion)
        return std::nullopt;
    if (options.signIn && (options.signIn->server.isEmpty() || options.signIn->user.isEmpty()))
        return Startup::tr("--sign-in URL needs --user NAME");
    if (const QString demo = qEnvironmentVariable("SORVEL_DEMO_SERVER"); !demo.isEmpty()) {
        const QUrl url{demo};
        if (isHttpUrl(url) && !client::hasUserInfo(url))
            options.demoServer = url;
    }
    return std::nullopt;
}

QString usageText()
{
    const QLatin1String paragraph{"\n\n"};
    return Startup::tr("Usage: sorvel [--sign-in URL --user NAME]\n"
                       "       sorvel COMMAND [ARGUMENTS]")
           + paragraph + Startup::tr("Sorvel plays the music libraries of a Jellyfin server.") + paragraph
           + Startup::tr("Options:\n"
                         "  --sign-in URL    sign in to the Jellyfin server at URL (http or https, without a user name or\n"
                         "                   password in it); needs --user. The password is read from SORVEL_PASSWORD or,\n"
                         "                   when that is not set, from standard input. It is never taken from the command\n"
                         "                   line.\n"
                         "  --user NAME      the user name to sign in with\n"
                         "  -h, --help       show this text and exit\n"
                         "  --version        show the version and exit")
           + paragraph
           + Startup::tr("Environment:\n"
                         "  SORVEL_PASSWORD      the password for --sign-in\n"
                         "  SORVEL_AUDIO_OUTPUT  where audio goes: pulse (the default), null, wav:PATH (real time) or "
                         "wav-fast:PATH\n"
                         "  SORVEL_DEMO_SERVER   a demo server to sign in to when no account is stored")
           + paragraph + integration::verbUsageText();
}

std::optional<int> readCommandLine(const QStringList& arguments, StartupOptions& options)
{
    // What is printed here comes before the app: a core application (no display, no files) is made for the
    // catalogues of the user's language, and ends with the process.
    const auto withCatalogues = [](const auto& print) {
        std::optional<QCoreApplication> core;
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "sorvel";
            static char* argv[] = {name, nullptr};
            core.emplace(argc, argv);
            translations::install();
        }
        print();
    };
    if (parseStartupOptions(arguments, options)) {
        withCatalogues([&arguments] {
            // Parsed again under the catalogues, so that the error reads in the user's language.
            StartupOptions again;
            const QString error = parseStartupOptions(arguments, again).value_or(QString{});
            std::fputs(qPrintable(Startup::tr("Error: %1\nTry 'sorvel --help' for the options.\n").arg(error)), stderr);
        });
        return 2;
    }
    if (options.showHelp) {
        withCatalogues([] { std::fputs(qPrintable(usageText()), stdout); });
        return 0;
    }
    if (options.showVersion) {
        std::printf("Sorvel %s (%s)\n", SORVEL_VERSION_STRING, SORVEL_BUILD_NUMBER_STRING);
        return 0;
    }
    if (options.signIn) {
        // The password never goes on the command line, where other users could read it.
        if (qEnvironmentVariableIsSet("SORVEL_PASSWORD")) {
            options.signIn->password = qEnvironmentVariable("SORVEL_PASSWORD");
        } else {
            withCatalogues(
                [&options] { options.signIn->password = readPassword(Startup::tr("Password for %1: ").arg(options.signIn->user)); });
        }
    }
    return std::nullopt;
}

QString readPassword(const QString& prompt)
{
    // From a terminal the password is not echoed; from a pipe it is read as it comes.
    termios saved{};
    const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    // Asked only now, so that nothing typed after the prompt is echoed.
    std::fputs(qPrintable(prompt), stderr);
    std::fflush(stderr);
    QTextStream in{stdin};
    QString password = in.readLine();
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    return password;
}

void runStartup(session::AppState& appState, StartupOptions options) { startup(QPointer{&appState}, std::move(options)); }

} // namespace sorvel::app
