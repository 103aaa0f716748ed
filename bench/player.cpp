// bench_player: first frame at the sink after play() for a local FLAC file and for a loopback HTTP stream of it,
// and the CPU the player takes while playing with the equaliser on (null sink, paced like a device).
// Prints: first_frame_local_ms, first_frame_stream_ms, cpu_percent_playing, cpu_percent_paused.
// Under a PulseAudio server (scripts/with-test-services.sh) also what a listener hears, recorded at a null sink's
// monitor: pulse_first_audio_ms (play to the first sounding frame) and pulse_resume_audio_ms (play after a pause
// to the first sounding frame), and the same for mpv over its IPC socket when it is installed
// (mpv_first_audio_ms, mpv_resume_audio_ms).

#include "SorvelPlayer/SorvelPlayer.h"

#include <httplib.h>
#include <pulse/simple.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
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

// A null sink of the server's for this run, the default output of this process (and of the mpv it starts)
// while it lives.
class BenchSink {
public:
    BenchSink() : m_name(QStringLiteral("sorvel-bench-%1").arg(QUuid::createUuid().toString(QUuid::Id128)))
    {
        QProcess pactl;
        pactl.start("pactl",
                    {"load-module", "module-null-sink", "sink_name=" + m_name, "format=float32le", "rate=44100", "channels=2"});
        if (!pactl.waitForFinished(20000) || pactl.exitCode() != 0)
            return;
        m_module = QString::fromLatin1(pactl.readAllStandardOutput()).trimmed();
        qputenv("PULSE_SINK", m_name.toLatin1());
    }
    ~BenchSink()
    {
        if (m_module.isEmpty())
            return;
        qunsetenv("PULSE_SINK");
        QProcess pactl;
        pactl.start("pactl", {"unload-module", m_module});
        pactl.waitForFinished(20000);
    }
    bool loaded() const { return !m_module.isEmpty(); }
    QString monitor() const { return m_name + QStringLiteral(".monitor"); }

private:
    QString m_name;
    QString m_module;
};

// Records the sink's monitor in 5 ms blocks and notes when sound starts: the time a block holding the first
// sounding frame after a silence arrives, less the part of the block after that frame.
class MonitorRecorder {
public:
    explicit MonitorRecorder(const QString& monitor)
    {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 44100, 2};
        pa_buffer_attr attr{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1), kBlock * 8};
        int error = 0;
        m_simple = pa_simple_new(nullptr, "bench_player", PA_STREAM_RECORD, monitor.toUtf8().constData(), "monitor", &spec, nullptr,
                                 &attr, &error);
        if (m_simple)
            m_thread = std::thread([this] { record(); });
    }
    ~MonitorRecorder()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_simple)
            pa_simple_free(m_simple);
    }
    bool recording() const { return m_simple != nullptr; }

    /// Waits for sound that starts after `after`; gives when it started.
    std::optional<Clock::time_point> soundAfter(Clock::time_point after)
    {
        std::unique_lock lock{m_mutex};
        const bool found = m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::any_of(m_starts.begin(), m_starts.end(), [&](auto t) { return t >= after; });
        });
        if (!found)
            return std::nullopt;
        return *std::find_if(m_starts.begin(), m_starts.end(), [&](auto t) { return t >= after; });
    }
    /// Waits until the monitor has been silent for 200 ms.
    bool waitForSilence()
    {
        std::unique_lock lock{m_mutex};
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_silentBlocks >= 40; });
    }

private:
    static constexpr uint32_t kBlock = 220; // frames: 5 ms

    void record()
    {
        std::vector<float> block(2 * kBlock);
        bool sounding = false;
        while (!m_stop) {
            int error = 0;
            if (pa_simple_read(m_simple, block.data(), block.size() * sizeof(float), &error) < 0)
                return;
            const auto arrived = Clock::now();
            std::optional<std::size_t> first;
            for (std::size_t i = 0; i < kBlock && !first; ++i)
                if (block[2 * i] != 0.0f || block[2 * i + 1] != 0.0f)
                    first = i;
            {
                std::lock_guard lock{m_mutex};
                if (first) {
                    if (!sounding)
                        m_starts.push_back(arrived - std::chrono::microseconds(std::int64_t((kBlock - *first) * 1e6 / 44100)));
                    sounding = true;
                    m_silentBlocks = 0;
                } else if (++m_silentBlocks >= 4) { // 20 ms of silence: what follows is a new start
                    sounding = false;
                }
            }
            m_changed.notify_all();
        }
    }

    pa_simple* m_simple = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Clock::time_point> m_starts;
    int m_silentBlocks = 0;
};

double msBetween(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double, std::milli>(to - from).count(); }

struct HeardFigures {
    std::vector<double> first;
    std::vector<double> resume;
};

// Our player through the server: play to the first sound, then pauses of half a second and the resumes.
HeardFigures heardThroughPulse(BenchDelegate& delegate, MonitorRecorder& recorder)
{
    HeardFigures figures;
    SorvelPlayer::Options options;
    options.output = QStringLiteral("pulse");
    for (int run = 0; run < 5; ++run) {
        SorvelPlayer player{delegate, std::nullopt, makeEqualizer(), true, options};
        recorder.waitForSilence();
        const auto start = Clock::now();
        player.play({SorvelPlayerItem{QStringLiteral("bench"), std::nullopt}}, 0);
        if (const auto heard = recorder.soundAfter(start))
            figures.first.push_back(msBetween(start, *heard));
        for (int pause = 0; pause < 2; ++pause) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            player.pause();
            player.waitForPendingCommands();
            recorder.waitForSilence();
            const auto resume = Clock::now();
            player.play();
            if (const auto heard = recorder.soundAfter(resume))
                figures.resume.push_back(msBetween(resume, *heard));
        }
        player.pause();
        player.waitForPendingCommands();
    }
    return figures;
}

// mpv through the same sink, driven over its IPC socket: loadfile to the first sound, pause and resume.
std::optional<HeardFigures> heardThroughMpv(const QString& file, const QString& socketPath, MonitorRecorder& recorder)
{
    QProcess mpv;
    mpv.start(QStringLiteral("mpv"),
              {"--no-config", "--idle=yes", "--ao=pulse", "--no-video", "--really-quiet", "--input-ipc-server=" + socketPath});
    if (!mpv.waitForStarted(10000))
        return std::nullopt;
    QLocalSocket socket;
    for (int i = 0; i < 200 && socket.state() != QLocalSocket::ConnectedState; ++i) {
        socket.connectToServer(socketPath);
        if (!socket.waitForConnected(100))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (socket.state() != QLocalSocket::ConnectedState)
        return std::nullopt;
    auto send = [&](const QByteArray& json) {
        socket.write(json + "\n");
        socket.waitForBytesWritten(1000);
    };
    HeardFigures figures;
    for (int run = 0; run < 5; ++run) {
        recorder.waitForSilence();
        const auto start = Clock::now();
        send("{\"command\":[\"loadfile\",\"" + file.toUtf8() + "\"]}");
        if (const auto heard = recorder.soundAfter(start))
            figures.first.push_back(msBetween(start, *heard));
        for (int pause = 0; pause < 2; ++pause) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            send(R"({"command":["set_property","pause",true]})");
            recorder.waitForSilence();
            const auto resume = Clock::now();
            send(R"({"command":["set_property","pause",false]})");
            if (const auto heard = recorder.soundAfter(resume))
                figures.resume.push_back(msBetween(resume, *heard));
        }
        send(R"({"command":["stop"]})");
    }
    send(R"({"command":["quit"]})");
    if (!mpv.waitForFinished(10000))
        mpv.kill();
    return figures;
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

    // "bench_player heard" gives only the figures heard through the sound server.
    const bool heardOnly = argc > 1 && std::string_view(argv[1]) == "heard";
    BenchDelegate delegate;
    delegate.file = QUrl::fromLocalFile(flac);
    std::vector<double> local;
    for (int i = 0; i < (heardOnly ? 0 : 7); ++i)
        local.push_back(firstFrameMs(delegate));

    std::vector<double> stream;
    if (!heardOnly) {
        httplib::Server server;
        server.set_mount_point("/", dir.path().toStdString());
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread serving([&] { server.listen_after_bind(); });
        delegate.file.reset();
        delegate.stream = QUrl(QStringLiteral("http://127.0.0.1:%1/track.flac").arg(port));
        for (int i = 0; i < 7; ++i)
            stream.push_back(firstFrameMs(delegate));
        server.stop();
        serving.join();
    }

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
    if (!heardOnly) {
        SorvelPlayer player{delegate, std::nullopt, eq, true, options};
        player.play({SorvelPlayerItem{QStringLiteral("bench"), -3.0f}}, 0);
        std::this_thread::sleep_for(std::chrono::seconds(2)); // past the read-ahead burst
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

    // What is heard through the sound server, when there is one.
    std::optional<HeardFigures> pulse;
    std::optional<HeardFigures> mpv;
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER") || QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native")) {
        BenchSink sink;
        if (sink.loaded()) {
            MonitorRecorder recorder{sink.monitor()};
            if (recorder.recording()) {
                pulse = heardThroughPulse(delegate, recorder);
                if (!QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty())
                    mpv = heardThroughMpv(flac, dir.filePath(QStringLiteral("mpv.socket")), recorder);
            }
        }
    }

    if (!heardOnly) {
        std::printf("first_frame_local_ms %.2f ms\n", median(local));
        std::printf("first_frame_stream_ms %.2f ms\n", median(stream));
        std::printf("cpu_percent_playing %.2f %%\n", percent);
        std::printf("cpu_percent_paused %.2f %%\n", pausedPercent);
    }
    auto print = [](const char* name, const std::vector<double>& values) {
        if (!values.empty())
            std::printf("%s %.2f ms\n", name, median(values));
    };
    if (pulse) {
        print("pulse_first_audio_ms", pulse->first);
        print("pulse_resume_audio_ms", pulse->resume);
    }
    if (mpv) {
        print("mpv_first_audio_ms", mpv->first);
        print("mpv_resume_audio_ms", mpv->resume);
    }
    return 0;
}
