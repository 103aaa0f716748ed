// Entry point of every test executable: a GUI application object (offscreen under CTest) so that
// signals, timers, coroutines and QML all work, and test mode for QStandardPaths so that no test
// touches the user's own settings, store or caches.
#include "translations/Translations.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QStandardPaths>

#include <spdlog/spdlog.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests find the build and source trees through these (the test server, sorvel-play, fixtures).
    if (qEnvironmentVariableIsEmpty("SORVEL_BUILD_DIR"))
        qputenv("SORVEL_BUILD_DIR", SORVEL_BINARY_DIR);
    if (qEnvironmentVariableIsEmpty("SORVEL_SOURCE_DIR"))
        qputenv("SORVEL_SOURCE_DIR", SORVEL_SOURCE_DIR);
    // SORVEL_TEST_LOG_LEVEL=debug shows the debug lines of a failing run.
    if (const QByteArray level = qgetenv("SORVEL_TEST_LOG_LEVEL"); !level.isEmpty())
        spdlog::set_level(spdlog::level::from_str(level.toStdString()));
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app{argc, argv};
    QCoreApplication::setOrganizationName(QStringLiteral("SorvelTests"));
    QCoreApplication::setApplicationName(QStringLiteral("SorvelTests"));
    // Counted texts read as the app shows them ("1 track", "2 tracks"); tests of other languages add theirs.
    sorvel::translations::install(QLocale{QLocale::English});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
