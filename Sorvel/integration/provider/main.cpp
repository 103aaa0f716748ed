// sorvel-search-provider: answers the desktop's search (GNOME Shell, KRunner) from Sorvel's library
// index. Started by the session bus on the first search; ends after five idle minutes.

#include "SearchProvider.h"

#include "Sorvel/model/Locations.h"
#include "Sorvel/model/PersistenceManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

/// The sorvel executable: beside this one (the build tree), in the installed programs folder, or on PATH.
QString appExecutable()
{
    const QDir here{QCoreApplication::applicationDirPath()};
    for (const QString& candidate : {here.filePath(QStringLiteral("sorvel")), here.filePath(QStringLiteral("../bin/sorvel")),
                                     QStringLiteral(SORVEL_INSTALL_BINDIR "/sorvel")})
        if (QFileInfo{candidate}.isExecutable())
            return QFileInfo{candidate}.canonicalFilePath();
    return QStringLiteral("sorvel");
}

QString fromEnvironment(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app{argc, argv};
    QCoreApplication::setOrganizationName(QStringLiteral("Sorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Sorvel"));
    using sorvel::integration::SearchProvider;

    SearchProvider::Options options;
    options.storePath = fromEnvironment("SORVEL_STORE_PATH", sorvel::model::PersistenceManager::defaultPath());
    options.imagesDirectory = sorvel::model::FileManager::imagesDirectory().value_or(QString{});
    // As the app reads them: tests run instances side by side under other names.
    options.appBusName = fromEnvironment("SORVEL_BUS_NAME", QStringLiteral("dev.vanto.Sorvel"));
    options.appObjectPath = QStringLiteral("/dev/vanto/Sorvel");
    options.appExecutable = fromEnvironment("SORVEL_EXECUTABLE", appExecutable());
    if (const int idle = qEnvironmentVariableIntValue("SORVEL_SEARCH_PROVIDER_IDLE_MS"); idle > 0)
        options.idleMs = idle;
    const QString busName = fromEnvironment("SORVEL_SEARCH_PROVIDER_BUS_NAME", SearchProvider::busName());

    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "sorvel-search-provider: there is no session bus\n");
        return 1;
    }
    SearchProvider provider{options};
    new sorvel::integration::GnomeSearchAdaptor{&provider};
    new sorvel::integration::KRunnerAdaptor{&provider};
    if (!bus.registerObject(SearchProvider::objectPath(), &provider, QDBusConnection::ExportAdaptors)
        || !bus.registerService(busName)) {
        std::fprintf(stderr, "sorvel-search-provider: %s is taken\n", qPrintable(busName));
        return 1;
    }
    QObject::connect(&provider, &SearchProvider::idle, &app, &QCoreApplication::quit);
    return app.exec();
}
