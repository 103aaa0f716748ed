// bench_player: first frame at the sink after play() for a local FLAC file and for a loopback HTTP stream of it,
// and the CPU the player takes while playing with the equaliser on (null sink, paced like a device).
// Prints: first_frame_local_ms, first_frame_stream_ms, cpu_percent_playing, cpu_percent_paused.

#include "SorvelPlayer/SorvelPlayer.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace sorvel::player;
using Clock = std::chrono::steady_clock;

namespace {

class BenchDelegate : public SorvelPlayerDelegate {
public:
    std::optional<QUrl> file;
    QUrl stream;
    std::optional<SorvelItemMetadata> sorvelPlayerItemMetadata(const QString&) override { return std::nullopt; }
    bool sorvelPlayerItemIsFavorite(const QString&) override { return false; }
    std::optional<LocalItemFile> sorvelPlayerItemLocalUrl(const QString&) override
    {
        return file ? std::optional(LocalItemFile{*file, Format::Flac}) : std::nullopt;
    }
    StreamRequest sorvelPlayerItemRemoteUrl(const QString&) override { return {QNetworkRequest(stream), Format::Flac}; }
    std::optional<QByteArray> sorvelPlayerItemArtwork(const QString&) override { return std::nullopt; }
};

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Milliseconds from play() until the sink has been handed the first frame.
double firstFrameMs(BenchDelegate& delegate)
{
    SorvelPlayer::Options options;
    options.output = QStringLiteral("null");
    SorvelPlayer player{delegate, std::nullopt, makeEqualizer(), true, options};
    const auto start = Clock::now();
    player.play({SorvelPlayerItem{QStringLiteral("bench"), std::nullopt}}, 0);
    while (player.framesRendered() == 0 && Clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    const QString flac = dir.filePath(QStringLiteral("track.flac"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                            "aevalsrc=0.3*sin(2*PI*440*t)|0.3*sin(2*PI*554*t):s=44100:d=40", "-c:a", "flac", flac});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "bench_player: ffmpeg failed\n");
        return 1;
    }

    BenchDelegate delegate;
    delegate.file = QUrl::fromLocalFile(flac);
    std::vector<double> local;
    for (int i = 0; i < 7; ++i)
        local.push_back(firstFrameMs(delegate));

    httplib::Server server;
    server.set_mount_point("/", dir.path().toStdString());
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    delegate.file.reset();
    delegate.stream = QUrl(QStringLiteral("http://127.0.0.1:%1/track.flac").arg(port));
    std::vector<double> stream;
    for (int i = 0; i < 7; ++i)
        stream.push_back(firstFrameMs(delegate));
    server.stop();
    serving.join();

    // CPU while playing, equaliser shaping every band, from a local file.
    delegate.file = QUrl::fromLocalFile(flac);
    Equalizer eq = makeEqualizer();
    const float gains[] = {4, -2, 3, -1, 2, 5};
    for (int i = 0; i < 6; ++i)
        eq.bands()[std::size_t(i)].gain = gains[i];
    SorvelPlayer::Options options;
    options.output = QStringLiteral("null");
    double percent = 0;
    double pausedPercent = 0;
    {
        SorvelPlayer player{delegate, std::nullopt, eq, true, options};
        player.play({SorvelPlayerItem{QStringLiteral("bench"), -3.0f}}, 0);
        std::this_thread::sleep_for(std::chrono::seconds(2));   // past the read-ahead burst
        const double cpu0 = cpuSeconds();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(20));
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        percent = 100.0 * (cpuSeconds() - cpu0) / wall;

        // And paused: nothing to render, nothing to wake for.
        player.pause();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double pausedCpu0 = cpuSeconds();
        const auto pausedT0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        pausedPercent = 100.0 * (cpuSeconds() - pausedCpu0) / std::chrono::duration<double>(Clock::now() - pausedT0).count();
    }

    std::printf("first_frame_local_ms %.2f ms\n", median(local));
    std::printf("first_frame_stream_ms %.2f ms\n", median(stream));
    std::printf("cpu_percent_playing %.2f %%\n", percent);
    std::printf("cpu_percent_paused %.2f %%\n", pausedPercent);
    return 0;
}
