#include "SorvelBuildInfo.h"
#include "SorvelLog/Log.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app{argc, argv};
    QCoreApplication::setOrganizationName(QStringLiteral("Sorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Sorvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SORVEL_VERSION_STRING));
    QGuiApplication::setDesktopFileName(QStringLiteral("dev.vanto.Sorvel"));
    sorvel::log::installQtMessageHandler();
    const auto log = sorvel::log::logger("App");
    log->info("Sorvel {} ({}) starting", SORVEL_VERSION_STRING, SORVEL_BUILD_NUMBER_STRING);

    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl{QStringLiteral("qrc:/Sorvel/App/qml/Main.qml")});
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "Error: the main window could not be loaded\n");
        return 1;
    }
    if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first()))
        log->info("window shown title={}", window->title().toStdString());

    // Tests start the app offscreen and let it quit by itself.
    if (const int quitAfter = qEnvironmentVariableIntValue("SORVEL_QUIT_AFTER_MS"); quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, &QCoreApplication::quit);
    return app.exec();
}
