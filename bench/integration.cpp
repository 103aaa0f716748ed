// Desktop integration benchmark over a library of 100,000 tracks, 10,000 albums, 3,000 artists and 200
// playlists synced from the test server into a private home:
//   reindex_100k_s     one rebuild of the search index into an empty index (median of three), on a
//                      connection of its own
//   search_index_rebuild_s  one rebuild after every track was renamed: each item replaced in place
//   search_index_longest_write_ms  the longest write transaction of those rebuilds: how long the
//                      store's other writers may have to wait (from one commit's end to the next's,
//                      less the log checkpoint, which runs after the lock is let go)
//   provider_query_ms  median over 20 terms of GetInitialResultSet and GetResultMetas of its results,
//                      asked of sorvel-search-provider over the session bus
//   peak_rss_with_index_mb  the peak memory of this process over the sync and the rebuilds above
//   verb_roundtrip_ms  median of 20 runs of `sorvel current-track` against a running instance, from the
//                      process's start to its exit
// Prints "<name> <value> <unit>" lines.

#include "Sorvel/app/tools/DemoRun.h"
#include "SyncedLibrary.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/SearchIndex.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionKeys.h"
#include "server-client/Client.h"
#include "server-client/CredentialStore.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdio>
#include <vector>

using namespace sorvel;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

/// Waits until `name` is owned on the session bus (or the bound passes). False when it is not.
bool waitForName(const QString& name, int boundMs = 60000)
{
    auto bus = QDBusConnection::sessionBus();
    QDBusServiceWatcher watcher{name, bus, QDBusServiceWatcher::WatchForRegistration};
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    if (bus.interface()->isServiceRegistered(name))
        return true;
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    loop.exec();
    return bus.interface()->isServiceRegistered(name);
}

struct Reindex {
    double emptySeconds = 0;
    double replacedSeconds = 0;
    double longestWriteMs = 0;
};

/// How long each transaction of a rebuild held the write lock: from the end of the one before (or of
/// the first, whose start also reads the fingerprint) to its commit, less the log checkpoint that
/// commit may have run (it runs after the lock is let go). Stands in for SQLite's own checkpointing
/// hook on the connection while it is installed, doing what that does.
class WriteTimes {
public:
    explicit WriteTimes(SQLite::Database& db) : m_db{db.getHandle()}, m_pages{db.execAndGet("PRAGMA wal_autocheckpoint").getInt()}
    {
        sqlite3_wal_hook(m_db, &WriteTimes::committed, this);
    }
    ~WriteTimes() { sqlite3_wal_autocheckpoint(m_db, m_pages); }

    /// A transaction committed (and the next has not begun).
    void between()
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_last)
            m_longestMs = std::max(m_longestMs, std::chrono::duration<double, std::milli>(now - *m_last).count() - m_checkpointMs);
        m_last = now;
        m_checkpointMs = 0;
    }
    double longestMs() const { return m_longestMs; }

private:
    static int committed(void* self, sqlite3* db, const char* name, int pages)
    {
        auto* times = static_cast<WriteTimes*>(self);
        const auto began = std::chrono::steady_clock::now();
        if (times->m_pages > 0 && pages >= times->m_pages)
            sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        times->m_checkpointMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        return SQLITE_OK;
    }

    sqlite3* m_db;
    int m_pages;
    std::optional<std::chrono::steady_clock::time_point> m_last;
    double m_checkpointMs = 0;
    double m_longestMs = 0;
};

Reindex reindex()
{
    model::PersistenceManager persistence{model::PersistenceManager::defaultPath()};
    const QStringList libraries = model::SorvelQuery{persistence.store()}.libraryIds();
    Reindex figures;
    const auto timed = [&](SQLite::Database& db) {
        WriteTimes writes{db};
        model::search_index::RebuildOptions options;
        options.betweenTransactions = [&] { writes.between(); };
        QElapsedTimer clock;
        clock.start();
        const auto result = model::search_index::rebuild(db, libraries, options);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        writes.between(); // the last one
        figures.longestWriteMs = std::max(figures.longestWriteMs, writes.longestMs());
        std::fprintf(stderr, "items indexed: %lld, written: %lld, in %d transactions\n", static_cast<long long>(result.items),
                     static_cast<long long>(result.written), result.transactions);
        return seconds;
    };
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        auto connection = persistence.openConnection();
        connection->database().exec("DELETE FROM search_items; DELETE FROM search_index_state; "
                                    "INSERT INTO search_index (search_index) VALUES ('delete-all');");
        runs.push_back(timed(connection->database()));
    }
    figures.emptySeconds = median(runs);
    auto connection = persistence.openConnection();
    connection->database().exec("UPDATE tracks SET name = name || ' again'");
    figures.replacedSeconds = timed(connection->database());
    return figures;
}

double providerQueryMs()
{
    const QString name = QStringLiteral("dev.vanto.Sorvel.bench.SearchProvider");
    QProcess provider;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SORVEL_SEARCH_PROVIDER_BUS_NAME"), name);
    provider.setProcessEnvironment(environment);
    provider.setProcessChannelMode(QProcess::ForwardedChannels);
    provider.start(QStringLiteral(SORVEL_SEARCH_PROVIDER_PATH), {});
    if (!waitForName(name))
        return -1;
    const auto call = [&](const QString& method, const QVariantList& arguments) {
        auto message = QDBusMessage::createMethodCall(name, QStringLiteral("/dev/vanto/Sorvel/SearchProvider"),
                                                      QStringLiteral("org.gnome.Shell.SearchProvider2"), method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 20000);
    };
    // Words of the test server's names, short and long, common and rare, and one that finds nothing.
    const QStringList terms[] = {
        {QStringLiteral("album")},
        {QStringLiteral("track")},
        {QStringLiteral("artist")},
        {QStringLiteral("al")},
        {QStringLiteral("tr")},
        {QStringLiteral("album"), QStringLiteral("12")},
        {QStringLiteral("track"), QStringLiteral("99")},
        {QStringLiteral("artist"), QStringLiteral("7")},
        {QStringLiteral("1")},
        {QStringLiteral("12345")},
        {QStringLiteral("playlist")},
        {QStringLiteral("music")},
        {QStringLiteral("song")},
        {QStringLiteral("zzz")},
        {QStringLiteral("album"), QStringLiteral("9999")},
        {QStringLiteral("a"), QStringLiteral("1")},
        {QStringLiteral("track"), QStringLiteral("5000")},
        {QStringLiteral("untitled")},
        {QStringLiteral("artist"), QStringLiteral("2999")},
        {QStringLiteral("pl"), QStringLiteral("1")},
    };
    call(QStringLiteral("GetInitialResultSet"), {QStringList{QStringLiteral("warm")}}); // opens the store
    std::vector<double> runs;
    for (const QStringList& query : terms) {
        QElapsedTimer clock;
        clock.start();
        const auto results = call(QStringLiteral("GetInitialResultSet"), {query});
        const QStringList uids = results.arguments().value(0).toStringList();
        call(QStringLiteral("GetResultMetas"), {uids.mid(0, 5)});
        runs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    provider.kill();
    provider.waitForFinished();
    return median(runs);
}

double verbRoundtripMs()
{
    const QString name = QStringLiteral("dev.vanto.Sorvel.bench.integration");
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SORVEL_AUDIO_OUTPUT"), QStringLiteral("null"));
    environment.insert(QStringLiteral("SORVEL_BUS_NAME"), name);
    QProcess app;
    app.setProcessEnvironment(environment);
    app.setStandardOutputFile(QProcess::nullDevice());
    app.setStandardErrorFile(QProcess::nullDevice());
    app.start(QStringLiteral(SORVEL_APP_PATH), {});
    const auto verb = [&](const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral(SORVEL_APP_PATH), arguments);
        process.waitForFinished(120000);
        return std::pair{process.exitCode(), double(clock.nsecsElapsed()) / 1e6};
    };
    // The first command waits until the instance has restored its session.
    if (!waitForName(name) || verb({QStringLiteral("shuffle-all")}).first != 0) {
        std::fprintf(stderr, "the instance did not play\n");
        app.kill();
        app.waitForFinished();
        return -1;
    }
    std::vector<double> runs;
    for (int i = 0; i < 20; ++i)
        runs.push_back(verb({QStringLiteral("current-track")}).second);
    app.terminate();
    app.waitForFinished(10000);
    return median(runs);
}

} // namespace

int main(int argc, char** argv)
{
    app::tools::PrivateHome home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application{argc, argv};
    QCoreApplication::setOrganizationName(QStringLiteral("Sorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Sorvel"));
    spdlog::set_level(spdlog::level::warn);

    app::tools::TestServer server{{QStringLiteral("--tracks"), QStringLiteral("100000"), QStringLiteral("--albums"),
                                   QStringLiteral("10000"), QStringLiteral("--artists"), QStringLiteral("3000"),
                                   QStringLiteral("--playlists"), QStringLiteral("200")}};
    if (server.url().isEmpty())
        return 1;
    if (!bench::syncLibrary(server.url())) {
        std::fprintf(stderr, "the library could not be synced\n");
        return 1;
    }
    const Reindex figures = reindex();
    std::printf("reindex_100k_s %.3f s\n", figures.emptySeconds);
    std::printf("search_index_rebuild_s %.3f s\n", figures.replacedSeconds);
    std::printf("search_index_longest_write_ms %.1f ms\n", figures.longestWriteMs);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_rss_with_index_mb %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
    std::printf("provider_query_ms %.2f ms\n", providerQueryMs());
    std::fflush(stdout);
    std::printf("verb_roundtrip_ms %.1f ms\n", verbRoundtripMs());
    std::fflush(stdout);
    QCoro::waitFor(client::CredentialStore{}.remove());
    return 0;
}
