// bench_playback: the coordinator's cost of starting a long list and of shuffling a large library (the
// time from the request until the player holds the new queue and has begun its first item), and the
// download manager's throughput for 200 tracks from the test server on loopback.

#include "Sorvel/playback/DownloadManager.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "testing/playback/ServerLibrary.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace sorvel;

namespace {

// Keeps the given track, with its real id, at index 0 and fills the rest with copies whose ids are
// the index in hex, padded to 32 digits: i = 255 ends in "ff" after thirty zeros. The result holds
// at least one track, even for a count of 0.
std::vector<model::Track> syntheticTracks(const model::Track& first, int count)
{
    std::vector<model::Track> tracks;
    tracks.reserve(std::size_t(count));
    tracks.push_back(first);
    for (int i = 1; i < count; ++i) {
        model::Track t = first;
        t.id = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
        tracks.push_back(std::move(t));
    }
    return tracks;
}

// Runs the event loop on the calling thread in slices of about 5 ms, so work that reports back
// through events can advance. The condition is tested before the deadline, so one that already
// holds succeeds even with a limit of 0.
bool waitUntil(const std::function<bool()>& done, int maxMs)
{
    QDeadlineTimer deadline(maxMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the library that lives in it, so the directory is removed only after the
    // library is destroyed.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);

    playback::testing::ServerLibrary library(home.path(), {"--tracks", "200"});
    if (!library.ready()) {
        std::fprintf(stderr, "bench_playback: the test server did not start\n");
        return 1;
    }
    const model::Track first = *library.store().reads().track(library.trackIds().front());

    {
        playback::PlaybackManagerOptions options;
        options.output = QStringLiteral("null");
        playback::PlaybackManager manager(library.client(), library.persistence(), library.settings(), options);

        // Built before the clock starts, so copying 10,000 tracks is not measured.
        const auto list = syntheticTracks(first, 10'000);
        QElapsedTimer timer;
        timer.start();
        manager.play(list, 0, playback::PlayingBackFrom::nothing());
        // The wait is part of the figure: it covers the commands that play() has issued, not just
        // the call.
        manager.waitForCommands();
        std::printf("start_10k_ms %.1f ms\n", double(timer.nsecsElapsed()) / 1e6);

        const auto library100k = syntheticTracks(first, 100'000);
        // The manager still holds the 10,000-track queue, so the shuffle replaces a list in use.
        timer.restart();
        manager.shuffle(library100k, playback::PlayingBackFrom::nothing());
        manager.waitForCommands();
        std::printf("shuffle_100k_ms %.1f ms\n", double(timer.nsecsElapsed()) / 1e6);
        manager.yield(playback::PlayerCommand::pause());
        manager.waitForCommands();
    }

    {
        library.settings().setValue(model::keys::downloadBitrate, model::PlaybackQuality::Maximum);
        playback::DownloadManager downloads(library.client(), library.store(), library.settings(), nullptr, nullptr);
        QElapsedTimer timer;
        timer.start();
        for (const QString& id : library.trackIds())
            downloads.download(id);
        // Both counts must reach zero, since no active download does not mean an empty queue.
        if (!waitUntil([&] { return downloads.activeCount() == 0 && downloads.queuedCount() == 0; }, 110'000)) {
            std::fprintf(stderr, "bench_playback: downloads did not finish\n");
            return 1;
        }
        std::printf("download_200_s %.2f s\n", double(timer.nsecsElapsed()) / 1e9);
        // Summed after the time is printed, so reading the records adds nothing to it. Megabytes
        // are decimal: 250,000,000 bytes print as 250.0.
        qint64 bytes = 0;
        for (const auto& row : library.store().downloadRecords().downloads())
            bytes += row.bytesWritten;
        std::printf("download_200_mb %.1f MB\n", double(bytes) / 1e6);
    }
    return 0;
}
