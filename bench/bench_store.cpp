// Store benchmark: 3,000 artists, 10,000 albums and 100,000 tracks (with genres and artist links)
// upserted in pages of 200, in batches committed every 200 ms as the sync commits them, then the same
// tracks again unchanged (as a second sync sends them), five times over into new stores; then the Songs list
// (scoped to the enabled libraries, sorted by album name) and its first window of 100 rows on a fresh
// connection. Prints "<name> <value> <unit>" lines.

#include "Sorvel/model/LiveQueryModel.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/SorvelQuery.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <optional>
#include <ctime>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace sorvel::model;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kArtists = 3000;
constexpr int kAlbums = 10000;
constexpr int kTracks = 100000;
constexpr int kPage = 200;
constexpr int kGenres = 60;

QString genreName(int i) { return QStringLiteral("Genre %1").arg(i % kGenres); }
QString artistName(int i) { return QStringLiteral("Artist %1").arg(i % kArtists); }

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU time of this process: steadier than wall time on a machine that other work shares.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double g_cpu = 0; // CPU seconds of the last pages() call

// The sync's batches: link checks off, committed once open for 200 ms.
class Batches {
public:
    explicit Batches(Store& store) : m_store{store} {}
    // Not inlined: inlined into load(), GCC 12 takes the store reference inside the batch for possibly
    // uninitialized (-Wmaybe-uninitialized), though a batch is only destroyed once made.
    [[gnu::noinline]] ~Batches() = default;
    template <class F>
    void write(F&& f)
    {
        if (!m_batch) {
            m_batch.emplace(m_store, false);
            m_opened = Clock::now();
        }
        f();
        if (Clock::now() - m_opened >= std::chrono::milliseconds{200})
            finish();
    }
    void finish()
    {
        if (m_batch)
            m_batch->commit();
        m_batch.reset();
    }

private:
    Store& m_store;
    std::optional<StoreBatch> m_batch;
    Clock::time_point m_opened;
};

// Times only the writes: the records of a page are made (by the decoder, in the sync) before.
template <class Make, class Write>
double pages(int total, Make make, Write write)
{
    Clock::duration spent{};
    g_cpu = 0;
    for (int first = 0; first < total; first += kPage) {
        auto page = make(first, std::min(total, first + kPage));
        const auto start = Clock::now();
        const double cpu = cpuSeconds();
        write(page);
        g_cpu += cpuSeconds() - cpu;
        spent += Clock::now() - start;
    }
    return seconds(spent);
}

// The figures of one library written into a new store at `path`.
struct LoadFigures {
    double artists = 0;
    double albums = 0;
    double tracks = 0; // the rows and then their indexes
    double tracksCpu = 0;
    double index = 0;
    double resync = 0;
};

LoadFigures load(const QString& path, const QString& library, const QDateTime& synced)
{
    LoadFigures figures;
    {
        PersistenceManager persistence{path};
        // The sync writes on its own connection.
        auto store = persistence.openConnection();
        store->syncWrites().upsertLibraries({{library, QStringLiteral("Music"), QStringLiteral("music")}}, synced);
        Batches batches{*store};

        figures.artists = pages(
            kArtists,
            [](int from, int to) {
                std::vector<ArtistUpsert> page;
                for (int i = from; i < to; ++i) {
                    ArtistUpsert a;
                    a.id = QStringLiteral("artist-%1").arg(i);
                    a.name = artistName(i);
                    a.sortName = a.name->toLower();
                    a.sectionSortLetter = QStringLiteral("A");
                    a.primaryImageTag = QStringLiteral("tag%1").arg(i);
                    a.genres = {genreName(i), genreName(i + 7)};
                    page.push_back(std::move(a));
                }
                return page;
            },
            [&](const auto& page) { batches.write([&] { store->syncWrites().upsertArtists(library, page, synced); }); });
        batches.finish();

        figures.albums = pages(
            kAlbums,
            [&](int from, int to) {
                std::vector<AlbumUpsert> page;
                for (int i = from; i < to; ++i) {
                    AlbumUpsert a;
                    a.id = QStringLiteral("album-%1").arg(i);
                    a.name = QStringLiteral("Album %1").arg((i * 7919) % kAlbums);
                    a.sortName = a.name->toLower();
                    a.albumArtist = artistName(i);
                    a.dateAdded = synced;
                    a.releaseYear = 1960 + i % 60;
                    a.primaryImageTag = QStringLiteral("cover%1").arg(i);
                    a.genres = {genreName(i)};
                    page.push_back(std::move(a));
                }
                return page;
            },
            [&](const auto& page) { batches.write([&] { store->syncWrites().upsertAlbums(library, page, synced); }); });
        batches.finish();

        const auto makeTracks = [](int from, int to) {
            std::vector<TrackUpsert> page;
            for (int i = from; i < to; ++i) {
                TrackUpsert t;
                t.id = QStringLiteral("track-%1").arg(i);
                t.name = QStringLiteral("Track %1").arg(i);
                t.sortName = t.name->toLower();
                t.sectionSortLetter = QStringLiteral("T");
                t.albumId = QStringLiteral("album-%1").arg(i / 10);
                t.indexNumber = i % 10 + 1;
                t.discNumber = 1;
                t.durationInSeconds = 180 + i % 120;
                t.dateAdded = QDateTime::fromSecsSinceEpoch(1'700'000'000 + i, Qt::UTC);
                t.artistNames = i % 3 == 0 ? QStringList{artistName(i / 10), artistName(i)} : QStringList{artistName(i / 10)};
                t.trackArtist = t.artistNames.join(QStringLiteral(", "));
                t.genres = {genreName(i / 10)};
                t.tags = {QStringLiteral("tag")};
                t.playCount = i % 5;
                t.normalizationGain = -7.5f;
                t.bitrate = 320000;
                t.container = QStringLiteral("mp3");
                t.codec = QStringLiteral("mp3");
                t.primaryImageTag = QStringLiteral("t%1").arg(i);
                page.push_back(std::move(t));
            }
            // As the sync's decoding thread hands its pages to the writer.
            return encodeTrackPage(std::move(page));
        };
        // As the sync loads an empty store: the tracks' secondary indexes are made once all rows are in,
        // and the figure includes making them.
        TrackLoad load{*store};
        figures.tracks = pages(kTracks, makeTracks, [&](const auto& page) {
            batches.write([&] { store->syncWrites().upsertTracks(library, page, synced); });
        });
        batches.finish();
        figures.tracksCpu = g_cpu;
        {
            const auto start = Clock::now();
            const double cpu = cpuSeconds();
            load.finish();
            figures.tracksCpu += cpuSeconds() - cpu;
            figures.index = seconds(Clock::now() - start);
            figures.tracks += figures.index;
        }
        const QDateTime again = synced.addSecs(60);
        figures.resync = pages(kTracks, makeTracks, [&](const auto& page) {
            batches.write([&] { store->syncWrites().upsertTracks(library, page, again); });
        });
        batches.finish();

        // What the sync leaves behind: statistics for the planner and a folded-in log.
        store->database().exec("PRAGMA optimize");
        store->database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app{argc, argv};
    const QString library = QStringLiteral("library-1");
    const QDateTime synced = QDateTime::currentDateTimeUtc();

    // The library is written five times, each into a new store, and the writes' figures are the
    // medians: one load takes under a second, so a moment's stall of a shared machine would otherwise
    // move them. The slowest load is printed too. The last store serves the list figures.
    constexpr int kLoads = 5;
    std::vector<LoadFigures> loads;
    QTemporaryDir dir;
    QString path;
    for (int run = 0; run < kLoads; ++run) {
        if (!path.isEmpty())
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(suffix));
        path = dir.filePath(QStringLiteral("bench-%1.sqlite").arg(run));
        loads.push_back(load(path, library, synced));
    }
    const auto median = [&](double LoadFigures::*figure) {
        std::vector<double> values;
        for (const LoadFigures& l : loads)
            values.push_back(l.*figure);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double slowest = std::max_element(loads.begin(), loads.end(), [](const LoadFigures& a, const LoadFigures& b) {
                               return a.tracks < b.tracks;
                           })->tracks;

    // The Songs list as the screen opens it: a fresh connection, the scoped request, the count and
    // the first window of rows read through the live model.
    std::vector<double> windows;
    qint64 rows = 0;
    for (int run = 0; run < 5; ++run) {
        PersistenceManager persistence{path};
        const auto start = Clock::now();
        auto request = SorvelQuery{persistence.store()}.libraryScopedFetchRequest(
            Entity::Track, {}, QStringLiteral("track.album_sort_name, track.index_number"));
        RecordListModel<Track> songs{persistence, request, {}, [](const Track& t, int) { return QVariant{t.displayName()}; }};
        QString last;
        for (int row = 0; row < LiveQueryModel::kWindowSize; ++row)
            last = songs.data(songs.index(row), Qt::DisplayRole).toString();
        windows.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        rows = songs.rowCount();
        if (last.isEmpty())
            std::fprintf(stderr, "the first window came back empty\n");
    }
    std::sort(windows.begin(), windows.end());

    // A sync writing under the open Songs list: one new track and one renamed. The list reads again in
    // the background and applies the difference; the GUI thread's share is its CPU time meanwhile.
    double updateMs = 0;
    double updateGuiCpuMs = 0;
    {
        PersistenceManager persistence{path};
        auto request = SorvelQuery{persistence.store()}.libraryScopedFetchRequest(
            Entity::Track, {}, QStringLiteral("track.album_sort_name, track.index_number"));
        RecordListModel<Track> songs{persistence, request, {}, [](const Track& t, int) { return QVariant{t.displayName()}; }};
        bool refreshed = false;
        QObject::connect(&songs, &LiveQueryModel::refreshed, [&] { refreshed = true; });
        while (!refreshed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (int row = 0; row < LiveQueryModel::kWindowSize; ++row)
            songs.data(songs.index(row), Qt::DisplayRole);
        refreshed = false;
        const auto threadCpu = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
        };
        auto writer = persistence.openConnection();
        TrackUpsert added;
        added.id = QStringLiteral("track-new");
        added.name = QStringLiteral("Track new");
        added.sortName = QStringLiteral("track new");
        added.albumId = QStringLiteral("album-5000");
        added.indexNumber = 4;
        added.discNumber = 1;
        TrackUpsert renamed = added;
        renamed.id = QStringLiteral("track-5");
        renamed.albumId = QStringLiteral("album-0");
        renamed.name = QStringLiteral("Renamed");
        const auto start = Clock::now();
        const double cpuStart = threadCpu();
        writer->syncWrites().upsertTracks(library, {added, renamed}, synced.addSecs(120));
        persistence.flushChanges();
        while (!refreshed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        updateMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        updateGuiCpuMs = threadCpu() - cpuStart;
        if (songs.rowCount() != kTracks + 1)
            std::fprintf(stderr, "the new track did not arrive\n");
    }

    std::printf("upsert_100k_s %.3f s\n", median(&LoadFigures::tracks));
    std::printf("upsert_100k_max_s %.3f s\n", slowest);
    std::printf("upsert_100k_cpu_s %.3f s\n", median(&LoadFigures::tracksCpu));
    std::printf("upsert_100k_index_build_s %.3f s\n", median(&LoadFigures::index));
    std::printf("upsert_100k_unchanged_s %.3f s\n", median(&LoadFigures::resync));
    std::printf("upsert_artists_3k_s %.3f s\n", median(&LoadFigures::artists));
    std::printf("upsert_albums_10k_s %.3f s\n", median(&LoadFigures::albums));
    std::printf("upsert_all_s %.3f s\n", median(&LoadFigures::artists) + median(&LoadFigures::albums) + median(&LoadFigures::tracks));
    std::printf("songs_first_window_ms %.2f ms\n", windows[windows.size() / 2]);
    std::printf("songs_first_window_max_ms %.2f ms\n", windows.back());
    std::printf("songs_rows %lld rows\n", static_cast<long long>(rows));
    std::printf("songs_live_update_ms %.2f ms\n", updateMs);
    std::printf("songs_live_update_gui_cpu_ms %.2f ms\n", updateGuiCpuMs);
    return rows == kTracks ? 0 : 1;
}
