// Entry point of every test executable: a GUI application object (offscreen under CTest) so that
// signals, timers, coroutines and QML all work, and test mode for QStandardPaths so that no test
// touches the user's own settings, store or caches. Compiled into each executable: one that links Qt
// Widgets, as the app does, gets a QApplication, which the qApp of its code and of Qt Test's mouse and
// key helpers then takes the application object for.
#include "translations/Translations.h"

#include <gtest/gtest.h>

#ifdef QT_WIDGETS_LIB
#include <QApplication>
#endif
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <spdlog/spdlog.h>

#include <optional>
#include <utility>
#include <pwd.h>
#include <unistd.h>

namespace {

/// Whether $HOME is the account's own (or unset), rather than a folder the caller chose for this run.
bool runsInAccountHome()
{
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return true;
    const passwd* account = ::getpwuid(::getuid());
    return account && account->pw_dir
           && QFileInfo{home}.canonicalFilePath() == QFileInfo{QFile::decodeName(account->pw_dir)}.canonicalFilePath();
}

/// Moves $HOME and the XDG folders into `home`, a folder of this process's own. In test mode QStandardPaths
/// puts the cache, config and data folders below $HOME/.qttest, and the test services' XDG folders are one
/// for the whole run: test processes running side by side would otherwise share their caches, data and
/// settings.
void movePathsInto(const QTemporaryDir& home)
{
    if (!home.isValid())
        qFatal("no private home folder for the tests: %s", qPrintable(home.errorString()));
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const auto& [name, folder] : {std::pair{"XDG_CONFIG_HOME", ".config"}, std::pair{"XDG_DATA_HOME", ".local/share"},
                                       std::pair{"XDG_CACHE_HOME", ".cache"}, std::pair{"XDG_STATE_HOME", ".local/state"}})
        qputenv(name, QFile::encodeName(home.filePath(QLatin1String(folder))));
}

} // namespace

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
    // A caller that chose a home (a script setting up a desktop's configuration) keeps it, and its XDG
    // folders. Made before the application, so that it goes after it: the application's objects may still
    // write there.
    std::optional<QTemporaryDir> home;
    if (runsInAccountHome()) {
        home.emplace(QDir::tempPath() + QStringLiteral("/sorvel-test-home.XXXXXX"));
        movePathsInto(*home);
    }
    QStandardPaths::setTestModeEnabled(true);
#ifdef QT_WIDGETS_LIB
    QApplication app{argc, argv};
#else
    QGuiApplication app{argc, argv};
#endif
    QCoreApplication::setOrganizationName(QStringLiteral("SorvelTests"));
    QCoreApplication::setApplicationName(QStringLiteral("SorvelTests"));
    // Counted texts read as the app shows them ("1 track", "2 tracks"); tests of other languages add theirs.
    sorvel::translations::install(QLocale{QLocale::English});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
