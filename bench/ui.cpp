// bench_ui: syncs a 100,000-track library from the test server once (signed in through the app state,
// credentials in the Secret Service), then starts `sorvel` on it and measures
//   cold_start_ms  from starting the process to the first frame of the signed-in main window;
//   idle_rss_mb    its resident memory after 10 s idle on Home;
//   home_first_frame_ms  in the app's own window, with 50,000 history rows added: from a change of the
//                  enabled libraries (Home makes its sections anew) to the first frame showing them filled;
//   albums_10k_first_frame_ms  in the app's own window (in this process), from a click's selecting the
//                  Albums section to the first frame that shows its grid over the 10,000 albums;
// and, in a fresh process of its own (bench_ui --playing-figures) over the same library and session,
// with an album of it playing:
//   paused_cpu_percent  the process's CPU time over 10 s paused, with the main and lyrics windows shown;
//   playing_rss_mb      its resident memory after 60 s of playback with the lyrics window open;
//   upnext_100k_first_frame_ms  from showing the inspector over a shuffled queue of all 100,000 tracks
//                  to the first frame that shows its first row filled.
// Run it with the test services: bash scripts/with-test-services.sh build/bench/bench_ui

#include "Sorvel/app/AppRoot.h"
#include "Sorvel/app/tools/DemoRun.h"
#include "Sorvel/shell/RouteManager.h"
#include "SyncedLibrary.h"
#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionKeys.h"
#include "Sorvel/session/SessionState.h"
#include "server-client/Client.h"
#include "server-client/CredentialStore.h"

#include <qcoro/qcorotask.h>

#include <SQLiteCpp/Database.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <spdlog/spdlog.h>

#include "Sorvel/nowplaying/LyricsController.h"
#include "Sorvel/nowplaying/UpNextModel.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/tracks/LibrarySearch.h"
#include "Sorvel/tracks/SearchSuggestionsModel.h"
#include "Sorvel/tracks/SongsTableModel.h"

#include <QSignalSpy>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>

using namespace sorvel;

namespace {

double residentMegabytes(qint64 pid)
{
    QFile status{QStringLiteral("/proc/%1/status").arg(pid)};
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// The app's window over the synced library and its stored session, as a start makes it: 1280 × 800,
/// shown, the session restored. The engine goes before the app, as in the app itself.
class AppWindow {
public:
    model::PersistenceManager persistence{model::PersistenceManager::defaultPath()};
    model::Settings settings{model::Settings::defaultPath()};

    /// False when the window could not be loaded.
    bool open()
    {
        auto environment = session::AppStateEnvironment::standard(persistence, settings);
        environment.session.publishMpris = false;
        environment.session.audioOutput = QStringLiteral("null");
        m_root.emplace(environment, app::AppRoot::Options{false});
        m_engine.emplace();
        if (!m_root->load(*m_engine))
            return false;
        QQuickWindow* window = m_root->window();
        window->resize(1280, 800);
        window->show();
        m_root->setReady();
        QCoro::waitFor(m_root->appState().start());
        return true;
    }
    app::AppRoot& root() { return *m_root; }
    /// The item named `name` when it is visible, else null.
    QQuickItem* shown(const char* name) const
    {
        QQuickItem* item = app::tools::findItem(m_root->window()->contentItem(), QLatin1String(name));
        return item && item->isVisible() ? item : nullptr;
    }

private:
    std::optional<app::AppRoot> m_root;
    std::optional<QQmlApplicationEngine> m_engine;
};

/// Runs the event loop for `ms` (a benchmark's measuring span, not a wait for a state).
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// The signed-in window over the synced library, Home shown and settled; then the Albums section is selected and
/// the time to the first frame showing its filled grid is taken. -1 when it never showed.
qint64 albumsFirstFrameMs()
{
    AppWindow opened;
    if (!opened.open())
        return -1;
    app::AppRoot& root = opened.root();
    QQuickWindow* window = root.window();
    const auto shown = [&](const char* name) { return opened.shown(name); };
    if (!app::tools::waitUntil(window, SIGNAL(frameSwapped()), [&] { return shown("mainView") != nullptr; }))
        return -1;
    // Home's own loading is done before the click, as when a person opens the window and then Albums.
    runFor(2000);

    QElapsedTimer clock;
    clock.start();
    root.routeManager().select(shell::Section::Albums);
    const auto filled = [&] {
        QQuickItem* grid = shown("albumsGrid");
        QQuickItem* cells = grid ? grid->property("contentItem").value<QQuickItem*>() : nullptr;
        return grid && grid->property("count").toInt() == 10000 && cells && !cells->childItems().isEmpty();
    };
    // The grid makes its cells while the frame is polished, so the first frame after which they
    // exist is the first that shows them.
    while (true) {
        QSignalSpy swapped{window, SIGNAL(frameSwapped())};
        if (!swapped.wait(30000))
            return -1;
        if (filled())
            return clock.elapsed();
    }
}

/// The songs table, its orders, the search and starting playback from a row, in the app's own window
/// (this process) over the synced library:
///   songs_100k_first_frame_ms   from selecting Songs to the first frame showing the filled table;
///   songs_resort_100k_ms        worst of the six stored orders, from storing it to the first frame
///                               showing the table in that order;
///   search_100k_ms              median over 20 fixed terms of 2 to 6 letters, from the search's start
///                               (the typing pause over) to the filled suggestion model;
///   activate_to_audio_local_ms  from a double click on a downloaded song's row to the first frame at
///                               the null sink;
///   activate_to_audio_stream_ms the same for a song streamed from the loopback test server.
void songsFigures()
{
    AppWindow opened;
    if (!opened.open())
        return;
    auto& persistence = opened.persistence;
    auto& settings = opened.settings;
    app::AppRoot& root = opened.root();
    QQuickWindow* window = root.window();
    auto* session = root.appState().sessionState();
    const auto shown = [&](const char* name) { return opened.shown(name); };
    if (!session || !app::tools::waitUntil(window, SIGNAL(frameSwapped()), [&] { return shown("mainView") != nullptr; }))
        return;
    const auto nextFrameWhere = [&](const std::function<bool()>& done, const QElapsedTimer& clock) -> qint64 {
        while (true) {
            QSignalSpy swapped{window, SIGNAL(frameSwapped())};
            if (!swapped.wait(30000))
                return -1;
            if (done())
                return clock.elapsed();
        }
    };

    settings.setValue(model::keys::songsSortOrder, model::SortOrder::AlbumName);
    tracks::SongsTableModel* songs = nullptr;
    QQuickItem* table = nullptr;
    const auto filled = [&] {
        QQuickItem* view = shown("songsView");
        songs = view ? view->property("model").value<tracks::SongsTableModel*>() : nullptr;
        table = view ? app::tools::findItem(view, QLatin1String("songsTable")) : nullptr;
        // The table's first rows are on screen (the rest of the 100,000 follow in the background).
        return songs && songs->rowCount() > 0 && table && table->property("rows").toInt() > 0 && songs->isLoaded();
    };
    QElapsedTimer clock;
    clock.start();
    root.routeManager().select(shell::Section::Songs);
    std::printf("songs_100k_first_frame_ms %lld ms\n", static_cast<long long>(nextFrameWhere(filled, clock)));
    std::fflush(stdout);
    if (!songs)
        return;

    qint64 worst = -1;
    for (const auto order : {model::SortOrder::AlbumArtist, model::SortOrder::ReleaseYear, model::SortOrder::DateAdded,
                             model::SortOrder::PlayCount, model::SortOrder::SortName, model::SortOrder::AlbumName}) {
        // From the whole list in the order before, read and shown.
        while (songs->rowCount() < 100000) {
            QSignalSpy whole{songs, SIGNAL(rowsRefreshed())};
            if (!whole.wait(30000))
                break;
        }
        QSignalSpy refreshed{songs, SIGNAL(rowsRefreshed())};
        clock.restart();
        settings.setValue(model::keys::songsSortOrder, order);
        const qint64 ms = nextFrameWhere([&] { return refreshed.count() > 0 && songs->sortOrder() == model::toRaw(order); }, clock);
        std::fprintf(stderr, "resort %s: %lld ms\n", qPrintable(model::toRaw(order)), static_cast<long long>(ms));
        worst = ms < 0 || worst < 0 ? std::max(worst, ms) : std::max(worst, ms);
        if (ms < 0)
            break;
    }
    std::printf("songs_resort_100k_ms %lld ms\n", static_cast<long long>(worst));
    std::fflush(stdout);

    {
        tracks::LibrarySearch search{persistence};
        const char* terms[] = {"la",   "an",    "ro",    "mi",    "the",   "son",   "ech",     "wolf",   "rain",   "love",
                               "song", "night", "river", "light", "ocean", "dream", "falling", "golden", "summer", "wild"};
        std::vector<double> times;
        for (const char* term : terms) {
            QElapsedTimer one;
            one.start();
            const auto result = QCoro::waitFor(search.search(QString::fromLatin1(term)));
            const auto rows = tracks::SearchSuggestionsModel::rowsFor(result);
            times.push_back(double(one.nsecsElapsed()) / 1e6);
            std::fprintf(stderr, "search %s: %zu rows (%zu read with the result) in %.2f ms\n", term,
                         result.albumArtists.size() + result.albums.size() + result.playlists.size() + result.tracks.size(),
                         rows.size(), times.back());
        }
        std::sort(times.begin(), times.end());
        std::printf("search_100k_ms %.1f ms\n", times[times.size() / 2]);
        std::fflush(stdout);
    }

    // Row 0's song downloaded; row 1's streamed.
    auto& playback = root.appState().playback();
    const QString localId = songs->trackIdForRow(0);
    if (auto track = persistence.store().reads().track(localId)) {
        root.appState().download(*track);
        app::tools::waitUntil(&persistence, SIGNAL(tablesChanged(sorvel::model::StoreChange)), [&] {
            const auto download = persistence.store().downloadRecords().download(localId);
            return download && download->status() == model::TrackDownload::Status::Done;
        });
    }
    const auto activateToAudio = [&](int row) -> double {
        playback.pause();
        playback.waitForCommands();
        const auto before = playback.framesRendered();
        const QPoint point = table->mapToScene(QPointF{table->width() / 2, 32.0 * row + 16}).toPoint();
        QElapsedTimer one;
        one.start();
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, point);
        while (playback.framesRendered() <= before && one.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return playback.framesRendered() > before ? double(one.nsecsElapsed()) / 1e6 : -1;
    };
    std::printf("activate_to_audio_local_ms %.1f ms\n", activateToAudio(0));
    std::printf("activate_to_audio_stream_ms %.1f ms\n", activateToAudio(1));
    std::fflush(stdout);
    playback.pause();
    playback.waitForCommands();
}

/// The figures of playback in the app's window, in this (fresh) process over the synced library and
/// the stored session: the inspector over a 100,000-item queue, paused CPU, playing memory.
int playingFigures()
{
    AppWindow opened;
    if (!opened.open())
        return 1;
    auto& persistence = opened.persistence;
    app::AppRoot& root = opened.root();
    QQuickWindow* window = root.window();
    auto* session = root.appState().sessionState();
    const auto shown = [&](const char* name) { return opened.shown(name); };
    if (!session || !app::tools::waitUntil(window, SIGNAL(frameSwapped()), [&] { return shown("mainView") != nullptr; })) {
        std::fprintf(stderr, "the signed-in window did not appear\n");
        return 1;
    }

    // A shuffled queue of every track, playing; the inspector is shown once the queue is listed.
    auto& playback = session->playbackManager();
    auto& store = persistence.store();

    // An album of the library plays; the lyrics window opens over it.
    const auto albums = store.reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, {}, 1, 0});
    if (albums.empty())
        return 1;
    root.appState().play(albums.front(), 0);
    if (!app::tools::waitUntil(&playback, SIGNAL(playbackStatusChanged()),
                               [&] { return playback.playbackStatus() == player::PlaybackStatus::Playing; }))
        return 1;
    QMetaObject::invokeMethod(window, "showLyricsWindow");
    auto* lyrics = root.lyrics();
    app::tools::waitUntil(lyrics, SIGNAL(stateChanged()),
                          [&] { return lyrics->state() != nowplaying::LyricsController::State::Pending; });

    // Paused, with the main and the lyrics windows shown.
    playback.yield(playback::PlayerCommand::pause());
    playback.waitForCommands();
    runFor(1000); // the pause's own work is done before the span starts
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer span;
    span.start();
    runFor(10000);
    const double cpuPercent = (processCpuSeconds() - cpuBefore) / (double(span.elapsed()) / 1000.0) * 100.0;
    std::printf("paused_cpu_percent %.3f %%\n", cpuPercent);
    std::fflush(stdout);

    // Playing for a minute with the lyrics window open.
    playback.yield(playback::PlayerCommand::play());
    runFor(60000);
    std::printf("playing_rss_mb %.1f MB\n", residentMegabytes(QCoreApplication::applicationPid()));
    std::fflush(stdout);

    // Last, as it holds the whole library in the queue: a shuffled queue of every track; the inspector
    // is shown once the queue is listed.
    int queued = 0;
    {
        auto tracks = store.reads().fetch<model::Track>(model::FetchRequest::of(model::Entity::Track));
        std::shuffle(tracks.begin(), tracks.end(), std::mt19937{7});
        queued = int(tracks.size());
        playback.play(tracks, 0, std::nullopt);
    }
    auto* upNext = root.upNext();
    if (!app::tools::waitUntil(upNext, SIGNAL(countChanged()), [&] { return upNext->count() == queued - 1; }))
        return 1;
    QElapsedTimer clock;
    clock.start();
    root.appState().setShowUpNextInspector(true);
    qint64 upNextMs = -1;
    while (upNextMs < 0) {
        QSignalSpy swapped{window, SIGNAL(frameSwapped())};
        if (!swapped.wait(30000))
            break;
        QQuickItem* row = shown("upNextRow0");
        QQuickItem* title = row ? app::tools::findItem(row, QLatin1String("upNextTitle")) : nullptr;
        if (title && !title->property("text").toString().isEmpty())
            upNextMs = clock.elapsed();
    }
    std::printf("upnext_100k_first_frame_ms %lld ms\n", static_cast<long long>(upNextMs));
    std::fflush(stdout);
    playback.yield(playback::PlayerCommand::pause());
    playback.waitForCommands();
    return 0;
}

/// 50,000 plays, each from one of the albums, the artists, the favourites or the downloads, a minute apart.
bool addHistory(model::Store& store)
{
    try {
        auto& db = store.database();
        db.exec("BEGIN");
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
                "INSERT INTO playback_history (kind, timestamp, track_id, album_id, artist_id) "
                "SELECT CASE i % 4 WHEN 0 THEN 2 WHEN 1 THEN 1 WHEN 2 THEN 5 ELSE 1 END, 1700000000000 + i * 60000, "
                "(SELECT pk FROM tracks WHERE pk = 1 + (i * 7919) % 100000), "
                "CASE WHEN i % 4 IN (1, 3) THEN (SELECT pk FROM albums WHERE pk = 1 + (i * 104729) % 10000) END, "
                "CASE WHEN i % 4 = 0 THEN (SELECT pk FROM artists WHERE pk = 1 + (i * 31) % 3000) END FROM n");
        db.exec("COMMIT");
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "could not add the history: %s\n", e.what());
        return false;
    }
}

/// The signed-in window on Home over the synced library with 50,000 history rows; the enabled libraries
/// are announced as changed (Home makes its sections anew) and the time to the first frame showing the
/// new sections filled is taken, the median of three. -1 when they never showed.
qint64 homeFirstFrameMs()
{
    AppWindow opened;
    if (!addHistory(opened.persistence.store()))
        return -1;
    if (!opened.open())
        return -1;
    app::AppRoot& root = opened.root();
    QQuickWindow* window = root.window();
    const auto shown = [&](const char* name) { return opened.shown(name); };
    const auto filled = [&](QQuickItem* before) {
        QQuickItem* flick = shown("homeFlickable");
        QQuickItem* recent = shown("recentlyAddedStrip");
        QQuickItem* history = shown("continueListeningStrip");
        return flick && flick != before && recent && history && recent->property("count").toInt() == 32
               && history->property("count").toInt() == 10 && shown("recentlyAddedTile") && shown("historyCard");
    };
    if (!app::tools::waitUntil(window, SIGNAL(frameSwapped()), [&] { return filled(nullptr); }))
        return -1;

    // The median of three rebuilds, so one slice of a busy machine does not make the figure.
    std::vector<qint64> times;
    for (int run = 0; run < 3; ++run) {
        QPointer<QQuickItem> before = shown("homeFlickable");
        QElapsedTimer clock;
        clock.start();
        emit root.appState().persistence().activeLibrariesChanged();
        while (true) {
            QSignalSpy swapped{window, SIGNAL(frameSwapped())};
            if (!swapped.wait(30000))
                return -1;
            if (filled(before.data()))
                break;
        }
        times.push_back(clock.elapsed());
    }
    std::sort(times.begin(), times.end());
    return times[1];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArrayView{argv[1]} == "--playing-figures") {
        // The parent's private home, session and server; a fresh process, so its memory is the app's own.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application{argc, argv};
        QCoreApplication::setOrganizationName(QStringLiteral("Sorvel"));
        QCoreApplication::setApplicationName(QStringLiteral("Sorvel"));
        spdlog::set_level(spdlog::level::warn);
        return playingFigures();
    }

    app::tools::PrivateHome home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application{argc, argv};
    QCoreApplication::setOrganizationName(QStringLiteral("Sorvel"));
    QCoreApplication::setApplicationName(QStringLiteral("Sorvel"));
    spdlog::set_level(spdlog::level::warn);

    app::tools::TestServer server{{QStringLiteral("--tracks"), QStringLiteral("100000"), QStringLiteral("--albums"),
                                   QStringLiteral("10000"), QStringLiteral("--artists"), QStringLiteral("3000")}};
    if (server.url().isEmpty())
        return 1;
    if (!bench::syncLibrary(server.url())) {
        std::fprintf(stderr, "the library could not be synced\n");
        return 1;
    }

    QProcess app;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SORVEL_AUDIO_OUTPUT"), QStringLiteral("null"));
    environment.insert(QStringLiteral("SORVEL_BUS_NAME"), QStringLiteral("dev.vanto.Sorvel.bench"));
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    bool firstFrame = false;
    qint64 coldStartMs = -1;
    QEventLoop untilFirstFrame;
    QObject::connect(&app, &QProcess::readyRead, [&] {
        while (app.canReadLine()) {
            const QByteArray line = app.readLine();
            if (!firstFrame && line.contains("first frame of the main view")) {
                firstFrame = true;
                coldStartMs = clock.elapsed();
                untilFirstFrame.quit();
            }
        }
    });
    QObject::connect(&app, &QProcess::finished, &untilFirstFrame, &QEventLoop::quit);
    clock.start();
    app.start(QStringLiteral(SORVEL_APP_PATH), {});
    untilFirstFrame.exec();
    if (!firstFrame) {
        std::fprintf(stderr, "the main window did not appear\n%s", app.readAll().constData());
        return 1;
    }
    std::printf("cold_start_ms %lld ms\n", static_cast<long long>(coldStartMs));
    std::fflush(stdout);

    // Idle on Home: the measured figure is what the process keeps once nothing happens.
    QEventLoop idle;
    QTimer::singleShot(10000, &idle, &QEventLoop::quit);
    idle.exec();
    std::printf("idle_rss_mb %.1f MB\n", residentMegabytes(app.processId()));
    app.terminate();
    app.waitForFinished(10000);

    std::printf("albums_10k_first_frame_ms %lld ms\n", static_cast<long long>(albumsFirstFrameMs()));
    std::printf("home_first_frame_ms %lld ms\n", static_cast<long long>(homeFirstFrameMs()));
    std::fflush(stdout);
    songsFigures();

    QProcess playing;
    playing.setProcessChannelMode(QProcess::ForwardedChannels);
    playing.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--playing-figures")});
    if (!playing.waitForFinished(150000) || playing.exitCode() != 0)
        std::fprintf(stderr, "the playing figures could not be taken\n");
    QCoro::waitFor(client::CredentialStore{}.remove());
    return 0;
}
