// bench_sync [TRACKS [ALBUMS [ARTISTS]]]: starts the test server with a library of that size (by default
// 100,000 tracks, 10,000 albums, 3,000 artists; 200 playlists), runs a full sync into a fresh store, a
// second full sync with no changes and a refresh with no changes, and prints full_sync_s, resync_s,
// refresh_s and peak_rss_mb; then builds the desktop search index the first sync is followed by in the
// app, on a connection of its own, and prints index_rebuild_s and peak_rss_with_index_mb (the peak of
// the whole run, the rebuild included).

#include "TestServerProcess.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/SearchIndex.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/session/SessionState.h"

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

using namespace sorvel;

namespace {

// Times three runs of one session's sync manager against a server in a process of its own, then
// the index rebuild. The parsed sizes shape the server's library, and the track count also decides
// the exit code. The server has to be up before a token can be asked of it, and the token makes
// the credentials the session is built from. The runs share one store, so the later two meet what
// the first one stored. Peak memory is read before the rebuild because the counter covers the
// whole process and does not fall again.
struct LibrarySize {
    qint64 tracks = 100000;
    qint64 albums = 10000;
    qint64 artists = 3000;
};

// The port is passed as 0, so the address to use is the one in the returned URL; main takes an
// empty URL as a failed start. The caller owns the process and stops it.
QUrl startServer(QProcess& process, const LibrarySize& size)
{
    return sorvel::bench::startTestServer(process, QStringLiteral(SORVEL_TEST_SERVER_PATH),
                                          {QStringLiteral("--tracks"), QString::number(size.tracks), QStringLiteral("--albums"),
                                           QString::number(size.albums), QStringLiteral("--artists"), QString::number(size.artists),
                                           QStringLiteral("--playlists"), QStringLiteral("200"), QStringLiteral("--port"),
                                           QStringLiteral("0")});
}

// Posts an empty JSON object and blocks in a local event loop until the reply finishes. A body
// that is not a JSON object gives an empty object. setPath replaces whatever path the server URL
// had.
QJsonObject control(const QUrl& server, const QString& path)
{
    QNetworkAccessManager network;
    QUrl url = server;
    url.setPath(path);
    QNetworkRequest request{url};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply{network.post(request, QByteArray{"{}"})};
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

double seconds(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

// CPU time of this process (all its threads, not the server's): steadier than wall time on a machine
// that other work shares.
double cpuSeconds()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // User and system time are summed, whole seconds apart from microseconds: 2 s + 500000 µs user
    // and 0 s + 250000 µs system give 2.75.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app{argc, argv};
    // Points QStandardPaths at its test locations, so code asking for the standard folders does
    // not get the user's own.
    QStandardPaths::setTestModeEnabled(true);
    sorvel::log::logger("SyncManager")
        ->set_level(qEnvironmentVariableIsSet("BENCH_SYNC_VERBOSE") ? spdlog::level::info : spdlog::level::warn);

    LibrarySize size;
    const QStringList arguments = app.arguments().mid(1);
    // In the order of the usage line. "bench_sync 500 50" sets 500 tracks and 50 albums and leaves
    // 3000 artists; arguments past the third are ignored.
    qint64* const fields[] = {&size.tracks, &size.albums, &size.artists};
    for (int i = 0; i < arguments.size() && i < 3; ++i) {
        bool ok = false;
        *fields[i] = arguments[i].toLongLong(&ok);
        // Text that is not a number clears ok; zero and negative sizes parse but are refused here
        // too.
        if (!ok || *fields[i] <= 0) {
            std::fprintf(stderr, "usage: bench_sync [TRACKS [ALBUMS [ARTISTS]]]\n");
            return 2;
        }
    }

    QProcess server;
    const QUrl url = startServer(server, size);
    if (url.isEmpty()) {
        std::fprintf(stderr, "the test server did not start\n");
        return 1;
    }
    const QJsonObject token = control(url, QStringLiteral("/__control/token"));
    const client::Credentials credentials{token.value(QStringLiteral("AccessToken")).toString(), url,
                                          token.value(QStringLiteral("UserId")).toString()};

    // Declared before the store and the settings, so the folder is removed only after both are
    // destroyed.
    QTemporaryDir dir;
    model::PersistenceManager persistence{dir.filePath(QStringLiteral("store.sqlite"))};
    model::Settings settings{dir.filePath(QStringLiteral("settings.conf"))};
    session::SessionEnvironment environment;
    // The environment holds plain pointers, so persistence and settings are declared ahead of the
    // session and outlive it.
    environment.persistence = &persistence;
    environment.settings = &settings;
    environment.downloads = {dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("data/Sorvel/Downloads"))};
    environment.makeReachability = [] {
        return std::make_unique<client::FixedReachability>(client::Reachability::Status::EthernetOrWiFi);
    };
    session::SessionState session{credentials, QUuid::createUuid(), environment};

    // Starts true and is only ever cleared, so one failed sync makes the exit code 1 even if a
    // later one succeeds; the figures are still printed.
    bool succeeded = true;
    QObject::connect(session.syncManager(), &session::SyncManager::fullSyncFinished,
                     [&](session::SyncOutcome outcome, const QString& error) {
                         if (outcome != session::SyncOutcome::Succeeded) {
                             succeeded = false;
                             std::fprintf(stderr, "sync failed: %s\n", qPrintable(error));
                         }
                     });

    QElapsedTimer timer;
    timer.start();
    // getrusage counts from the start of the process, so each run keeps its own starting value to
    // subtract.
    double cpu = cpuSeconds();
    QCoro::waitFor(session.syncManager()->sync());
    const double fullSync = seconds(timer);
    const double fullSyncCpu = cpuSeconds() - cpu;
    // What the sync leaves of its log once it ends: it folds the log in, so nothing.
    const double walAfterSync = double(QFileInfo{dir.filePath(QStringLiteral("store.sqlite-wal"))}.size()) / 1048576.0;
    const qint64 tracks = persistence.store().reads().count(model::FetchRequest::of(model::Entity::Track));

    timer.restart();
    cpu = cpuSeconds();
    QCoro::waitFor(session.syncManager()->sync());
    const double resync = seconds(timer);
    const double resyncCpu = cpuSeconds() - cpu;

    timer.restart();
    cpu = cpuSeconds();
    QCoro::waitFor(session.syncManager()->refresh());
    const double refresh = seconds(timer);
    const double refreshCpu = cpuSeconds() - cpu;

    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB: 307200 becomes 300.0. The server's memory is not in it.
    const double peakMb = double(usage.ru_maxrss) / 1024.0;

    timer.restart();
    // Stays -1 when the rebuild returns no result, which tells that apart from an index of 0
    // items.
    qint64 indexed = -1;
    {
        // Reading the library ids and opening the connection both fall inside the timed span.
        const QStringList libraries = model::SorvelQuery{persistence.store()}.libraryIds();
        auto connection = persistence.openConnection();
        if (const auto rebuilt = model::search_index::rebuildIfChanged(*connection, libraries))
            indexed = rebuilt->items;
    }
    const double rebuild = seconds(timer);
    getrusage(RUSAGE_SELF, &usage);
    const double peakWithIndexMb = double(usage.ru_maxrss) / 1024.0;

    std::printf("full_sync_s %.3f s\n", fullSync);
    std::printf("resync_s %.3f s\n", resync);
    std::printf("refresh_s %.3f s\n", refresh);
    std::printf("full_sync_cpu_s %.3f s\n", fullSyncCpu);
    std::printf("resync_cpu_s %.3f s\n", resyncCpu);
    std::printf("refresh_cpu_s %.3f s\n", refreshCpu);
    std::printf("peak_rss_mb %.1f MB\n", peakMb);
    std::printf("wal_after_full_sync_mb %.1f MB\n", walAfterSync);
    std::printf("index_rebuild_s %.3f s\n", rebuild);
    std::printf("peak_rss_with_index_mb %.1f MB\n", peakWithIndexMb);
    // Goes to stderr, which leaves stdout with the figures alone.
    std::fprintf(stderr, "tracks stored: %lld, items indexed: %lld\n", static_cast<long long>(tracks),
                 static_cast<long long>(indexed));

    server.terminate();
    server.waitForFinished(5000);
    // With 100000 tracks asked for and 99999 stored, the result is 1 even though every sync
    // reported success.
    return succeeded && tracks == size.tracks ? 0 : 1;
}
