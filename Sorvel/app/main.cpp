#include "AppRoot.h"
#include "LogSinks.h"
#include "SingleInstance.h"
#include "Startup.h"
#include "StoreRecovery.h"
#include "Sorvel/model/Locations.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/StoreError.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/integration/Intents.h"
#include "Sorvel/integration/Verbs.h"
#include "Sorvel/shell/ErrorReporter.h"
#include "SorvelBuildInfo.h"
#include "SorvelLog/Log.h"
#include "SorvelLog/UserMessage.h"
#include "translations/Translations.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <malloc.h>
#include <memory>

int main(int argc, char** argv)
{
    // glibc raises its trim and mmap thresholds after each large block it frees (decoded artwork, sync
    // pages), up to 64 MiB; the free space at the top of every worker thread's heap then stays resident for
    // good. A fixed threshold gives that space back as it is freed.
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);

    // The command line is read before the store, the log or the display is touched; a verb goes to the
    // running instance and ends here.
    sorvel::app::StartupOptions startupOptions;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    if (sorvel::integration::startsWithVerb(arguments))
        return sorvel::integration::runVerb(argc, argv, sorvel::app::SingleInstance::busName(),
                                            sorvel::app::SingleInstance::objectPath());
    if (const auto status = sorvel::app::readCommandLine(arguments, startupOptions))
        return *status;

    // Widgets, for the tray icon's menu.
    QApplication app{argc, argv};
    QCoreApplication::setOrganizationName(QStringLiteral("Sorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Sorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SORVEL_VERSION_STRING));
    QGuiApplication::setDesktopFileName(QStringLiteral("dev.vanto.Sorvel"));
    // The catalogues of the user's language, before any text is made.
    sorvel::translations::install();

    // The store, the settings, the reports and the log name the server, the account and what was played.
    sorvel::model::FileManager::keepFilesPrivate();

    // The store, the settings, the reports and the log name the server, the account and what was played.
    sorvel::model::FileManager::keepFilesPrivate();

    // Crash and error reporting starts before the log is set up, so that a crash during start-up is kept.
    // Static: the crash handler and the network observer use it until the process ends. The window's root
    // is handed it for the scope tags.
    static sorvel::shell::ErrorReporter reporter{sorvel::shell::ErrorReporterOptions::standard()};
    reporter.start();

    // A second start shows the running instance's window and ends.
    sorvel::app::SingleInstance instance;
    const QString dataFolder = sorvel::model::FileManager::applicationDirectory().value_or(QDir::tempPath());
    if (!instance.acquire(QDir{dataFolder}.filePath(QStringLiteral("sorvel.lock")))) {
        if (!sorvel::app::SingleInstance::raiseRunningInstance())
            std::fprintf(stderr, "Sorvel is already running.\n");
        return 0;
    }

    const QString logFile = sorvel::app::installLogSinks();
    sorvel::log::installQtMessageHandler();
    const auto log = sorvel::log::logger("App");
    SLOG(log, info, "Sorvel starting",
         {{"version", SORVEL_VERSION_STRING}, {"build", SORVEL_BUILD_NUMBER_STRING}, {"log", logFile.toStdString()}});

    // The store is loaded before any window; without it the app cannot run.
    // A store that cannot be opened is shown in a window; a damaged one can be set aside for a new one.
    const std::unique_ptr<sorvel::model::PersistenceManager> persistence =
        sorvel::app::openStore(sorvel::model::PersistenceManager::defaultPath());
    if (!persistence)
        return 1;
    sorvel::model::Settings settings{sorvel::model::Settings::defaultPath()};
    startupOptions.deviceId = settings.value(sorvel::model::keys::deviceId); // drawn once, on the first launch

    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    // Declared after the store and settings, so it is destroyed before them.
    sorvel::app::AppRoot::Options rootOptions;
    rootOptions.reporter = &reporter;
    sorvel::app::AppRoot root{sorvel::session::AppStateEnvironment::standard(*persistence, settings), rootOptions};
    QObject::connect(&instance, &sorvel::app::SingleInstance::raiseRequested, &root, &sorvel::app::AppRoot::raise);
    // The intents sit on the instance's bus object, beside its single-instance interface; it owns them.
    // Calls wait until the stored session (and its queue) is restored: a verb may have started the app.
    auto* intents = new sorvel::integration::IntentsAdaptor(&instance, root.appState(), root.ready());
    QObject::connect(&root, &sorvel::app::AppRoot::readyChanged, intents, &sorvel::integration::IntentsAdaptor::setReady);
    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    if (!root.load(engine)) {
        std::fprintf(stderr, "Error: the main window could not be loaded\n");
        return 1;
    }
    log->info("window shown title={}", root.window()->title().toStdString());

    sorvel::app::runStartup(root.appState(), std::move(startupOptions));

    // Tests start the app offscreen and let it quit by itself.
    if (const int quitAfter = qEnvironmentVariableIntValue("SORVEL_QUIT_AFTER_MS"); quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);
    const int status = app.exec();
    // The window goes while the engine still stands (the engine is destroyed first otherwise).
    root.unloadWindow();
    persistence->flushChanges();
    return status;
}
