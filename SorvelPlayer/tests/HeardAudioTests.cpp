// What a listener hears, kept by a capturing output paced like a device: a lossless file played with
// pauses, and to the end of its queue, comes out sample for sample as the file.

#include "SorvelPlayer/AudioSink.h"
#include "SorvelPlayer/SorvelPlayer.h"
#include "SorvelPlayer/tests/PlayerFixture.h"
#include "testing/audio/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

using namespace sorvel::player;
using namespace sorvel::player::testing;

namespace {

// A two-channel sweep of `seconds` as FLAC in `dir` (lossless: what is heard compares sample for
// sample); empty when ffmpeg failed.
QString sweep(const QTemporaryDir& dir, const char* seconds)
{
    const QString path = dir.filePath("sweep.flac");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            QStringLiteral("aevalsrc=exprs=0.5*sin(2*PI*(200*t+225*t*t))|0.4*sin(2*PI*(300*t+150*t*t)):s=44100:d=")
                                + QLatin1String(seconds),
                            "-c:a", "flac", path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 ? path : QString{};
}

// The first frame where the two differ, or none; both interleaved stereo.
std::optional<std::size_t> firstDifference(const std::vector<float>& heard, const WavData& file)
{
    const std::size_t frames = std::min(heard.size() / 2, file.frames());
    for (std::size_t i = 0; i < frames; ++i)
        if (heard[2 * i] != file.left[i] || heard[2 * i + 1] != file.right[i])
            return i;
    if (heard.size() / 2 != file.frames())
        return frames;
    return std::nullopt;
}

} // namespace

TEST(HeardAudio, PausesAndTheEndOfTheQueueLoseNothing)
{
    QTemporaryDir dir;
    const QString path = sweep(dir, "3");
    ASSERT_FALSE(path.isEmpty());
    const WavData file = decodeWithFfmpeg(path);
    ASSERT_EQ(file.frames(), 3u * 44100);

    struct Case {
        const char* name;
        std::vector<double> pauses; // seconds heard at each pause
    };
    const Case cases[] = {
        {"played through", {}},
        {"paused three times", {0.6, 1.3, 2.2}},
        // Near the end, but before the last block has left the engine (it runs up to about 0.1 s
        // ahead of what is heard): a pause after that finds the queue ending.
        {"paused right after starting and near the end", {0.05, 2.8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto heard = std::make_shared<CapturedAudio>();
        RecordingDelegate delegate;
        delegate.files["sweep"] = {QUrl::fromLocalFile(path), Format::Flac};
        SorvelPlayer::Options options;
        options.sink = [heard] { return makeCapturingSink(heard); };
        Equalizer equalizer = makeEqualizer();
        equalizer.setBypass(true);
        SorvelPlayer player{delegate, std::nullopt, equalizer, false, options};
        player.play({item("sweep")}, 0);
        int pauses = 0;
        for (double at : c.pauses) {
            ASSERT_TRUE(heard->waitForFrames(std::size_t(at * 44100)));
            player.pause();
            ASSERT_TRUE(delegate.waitFor("status paused", ++pauses));
            player.waitForPendingCommands();
            // Paused, the position is what has been heard.
            EXPECT_NEAR(player.elapsedTime(), double(heard->frames()) / 44100, 1e-6);
            player.play();
        }
        ASSERT_TRUE(delegate.waitFor("queueDidChange"));
        player.waitForPendingCommands();
        const auto samples = heard->samples();
        const auto difference = firstDifference(samples, file);
        EXPECT_FALSE(difference) << "heard " << samples.size() / 2 << " frames of " << file.frames()
                                 << ", the first difference at frame " << difference.value_or(0);
    }
}

TEST(HeardAudio, AnItemThatCannotPlayAfterAPlayedOneLeavesItsEndHeard)
{
    // The failing item is handed over while the end of the one before is still in the output: that end
    // is heard before the player stops.
    QTemporaryDir dir;
    const QString path = sweep(dir, "1");
    ASSERT_FALSE(path.isEmpty());
    const WavData file = decodeWithFfmpeg(path);
    const QString broken = dir.filePath("broken.mp3");
    {
        QFile f{broken};
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(40000, '\x5a'));
    }
    auto heard = std::make_shared<CapturedAudio>();
    RecordingDelegate delegate;
    delegate.files["sweep"] = {QUrl::fromLocalFile(path), Format::Flac};
    delegate.files["broken"] = {QUrl::fromLocalFile(broken), Format::Mp3};
    SorvelPlayer::Options options;
    options.sink = [heard] { return makeCapturingSink(heard); };
    Equalizer equalizer = makeEqualizer();
    equalizer.setBypass(true);
    SorvelPlayer player{delegate, std::nullopt, equalizer, false, options};
    player.play({item("sweep"), item("broken")}, 0);
    ASSERT_TRUE(delegate.waitFor("status paused"));
    player.waitForPendingCommands();
    const auto events = delegate.events();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const QString& e) { return e.startsWith(QStringLiteral("error ")); }));
    const auto samples = heard->samples();
    const auto difference = firstDifference(samples, file);
    EXPECT_FALSE(difference) << "heard " << samples.size() / 2 << " frames of " << file.frames() << ", the first difference at frame "
                             << difference.value_or(0);
}

namespace {

// Also waits for the elapsed time to pass a mark.
class TimedDelegate : public RecordingDelegate {
public:
    void elapsedTimeDidChange(double seconds) override
    {
        {
            std::lock_guard l{m_timeMutex};
            m_elapsed = seconds;
        }
        m_timeWake.notify_all();
    }
    bool waitForElapsed(double seconds)
    {
        std::unique_lock l{m_timeMutex};
        return m_timeWake.wait_for(l, std::chrono::seconds(60), [&] { return m_elapsed >= seconds; });
    }

private:
    std::mutex m_timeMutex;
    std::condition_variable m_timeWake;
    double m_elapsed = 0.0;
};

// A null sink loaded into the sound server for one test, and the default output of this process while it
// lives (libpulse reads PULSE_SINK when a player opens its output).
class PrivateSink {
public:
    explicit PrivateSink(const QStringList& arguments)
        : m_name(QStringLiteral("sorvel-test-%1").arg(QUuid::createUuid().toString(QUuid::Id128)))
        , m_previous(qgetenv("PULSE_SINK"))
    {
        QProcess pactl;
        pactl.start("pactl", QStringList{"load-module", "module-null-sink", "sink_name=" + m_name, "format=float32le", "rate=44100",
                                         "channels=2"}
                                 + arguments);
        if (!pactl.waitForFinished(20000) || pactl.exitCode() != 0)
            return;
        m_module = QString::fromLatin1(pactl.readAllStandardOutput()).trimmed();
        qputenv("PULSE_SINK", m_name.toLatin1());
    }
    ~PrivateSink()
    {
        if (m_module.isEmpty())
            return;
        if (m_previous.isNull())
            qunsetenv("PULSE_SINK");
        else
            qputenv("PULSE_SINK", m_previous);
        QProcess pactl;
        pactl.start("pactl", {"unload-module", m_module});
        pactl.waitForFinished(20000);
    }
    PrivateSink(const PrivateSink&) = delete;
    PrivateSink& operator=(const PrivateSink&) = delete;
    bool loaded() const { return !m_module.isEmpty(); }
    QString name() const { return m_name; }

private:
    QString m_name;
    QByteArray m_previous;
    QString m_module;
};

// The frames of interleaved stereo that are not silent in both channels: the gaps a monitor records
// while nothing plays are left out.
std::vector<float> soundingFrames(const std::vector<float>& interleaved)
{
    std::vector<float> out;
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2)
        if (interleaved[i] != 0.0f || interleaved[i + 1] != 0.0f)
            out.insert(out.end(), {interleaved[i], interleaved[i + 1]});
    return out;
}

// Plays the file through a null sink of its own (other tests of the run play into the server's default
// sink, whose monitor would mix their audio in), pausing when each mark has been heard, and gives the
// sounding frames its monitor recorded; `positions` gets where each pause left the player.
std::vector<float> playThroughTheSoundServer(const QString& path, const QStringList& sinkArguments, const std::vector<double>& pauses,
                                             std::vector<double>* positions = nullptr)
{
    PrivateSink sink{sinkArguments};
    EXPECT_TRUE(sink.loaded());
    if (!sink.loaded())
        return {};
    QProcess recorder;
    recorder.start(
        "parec", {"-d", sink.name() + ".monitor", "--raw", "--format=float32le", "--rate=44100", "--channels=2", "--latency-msec=20"});
    EXPECT_TRUE(recorder.waitForStarted(20000));
    QByteArray recorded;
    EXPECT_TRUE(recorder.waitForReadyRead(20000)); // recording: the monitor gives silence meanwhile
    recorded += recorder.readAllStandardOutput();

    TimedDelegate delegate;
    delegate.files["sweep"] = {QUrl::fromLocalFile(path), Format::Flac};
    SorvelPlayer::Options options;
    options.output = "pulse";
    Equalizer equalizer = makeEqualizer();
    equalizer.setBypass(true);
    {
        SorvelPlayer player{delegate, std::nullopt, equalizer, false, options};
        player.play({item("sweep")}, 0);
        int paused = 0;
        for (double at : pauses) {
            EXPECT_TRUE(delegate.waitForElapsed(at));
            player.pause();
            EXPECT_TRUE(delegate.waitFor("status paused", ++paused));
            player.waitForPendingCommands();
            if (positions)
                positions->push_back(player.elapsedTime());
            player.play();
        }
        EXPECT_TRUE(delegate.waitFor("queueDidChange"));
        player.waitForPendingCommands();
    }
    // Everything played has passed the monitor once the monitor has given a second of silence after it
    // (a shorter run of silence can be a gap the loaded server left while the end is still on its way).
    for (;;) {
        recorded += recorder.readAllStandardOutput();
        const auto tail = recorded.right(44100 * 8);
        if (recorded.size() > 8 * 44100 * 3 && tail.count('\0') == tail.size())
            break;
        if (!recorder.waitForReadyRead(20000)) {
            ADD_FAILURE() << "the recording stopped";
            break;
        }
    }
    recorder.kill();
    recorder.waitForFinished();
    std::vector<float> samples(std::size_t(recorded.size()) / sizeof(float));
    std::memcpy(samples.data(), recorded.constData(), samples.size() * sizeof(float));
    return soundingFrames(samples);
}

} // namespace

// The same through the sound server, recorded by its null sink's monitor.
TEST(HeardAudio, ThroughTheSoundServerPausesAndTheEndLoseNothing)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER") && !QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native"))
        GTEST_SKIP() << "no sound server";
    QTemporaryDir dir;
    const QString path = sweep(dir, "2.5");
    ASSERT_FALSE(path.isEmpty());
    const WavData file = decodeWithFfmpeg(path);
    std::vector<float> reference;
    for (std::size_t i = 0; i < file.frames(); ++i)
        reference.insert(reference.end(), {file.left[i], file.right[i]});
    const auto expected = soundingFrames(reference);

    // A sink that does not rewind: its monitor passes on exactly what the sink took from the stream, so
    // the recording is what a listener hears, sample for sample from the first frame, across every pause
    // (each closes the stream; each resume opens a new one) to the end of the queue.
    struct Case {
        const char* name;
        std::vector<double> pauses; // seconds heard at each pause
    };
    const Case cases[] = {
        {"paused three times", {0.5, 1.2, 1.9}},
        {"paused right after starting and near the end", {0.02, 2.4}},
        // The elapsed time is what the server has played: a pause at a mark finds that much heard, so a
        // short play between two pauses moves the position on by as much (and the recording holds it).
        {"a short play between two pauses", {0.5, 0.7, 0.9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> positions;
        const auto heard = playThroughTheSoundServer(path, {"norewinds=1"}, c.pauses, &positions);
        ASSERT_EQ(positions.size(), c.pauses.size());
        for (std::size_t i = 0; i < positions.size(); ++i)
            EXPECT_GE(positions[i], c.pauses[i] - 1e-6) << "the pause at " << c.pauses[i] << " s found less heard";
        std::size_t same = 0;
        while (same < heard.size() && same < expected.size() && heard[same] == expected[same])
            ++same;
        EXPECT_TRUE(same == heard.size() && same == expected.size())
            << "heard " << heard.size() / 2 << " sounding frames of " << expected.size() / 2
            << ", the first difference at sounding frame " << same / 2;
    }

    // A sink that rewinds (as a device does) is witnessed less exactly by its monitor, which passes audio
    // on as soon as the sink mixes it. A stream that starts, or resumes, makes the server rewind the sink
    // to mix it in at once ("end of underrun"): the frames the sink mixes again over what the monitor
    // already passed on (up to the sink's buffer, as long as the monitor's 20 ms recording latency) are
    // not recorded, though a device plays them. A cork makes the sink give its buffer back to the stream,
    // which the monitor has passed on already: those frames are recorded twice. So the recording starts
    // late by up to two of the sink's blocks and differs by a few of them at each pause; the rest is exact.
    const auto heard = playThroughTheSoundServer(path, {}, {0.5, 1.2, 1.9});
    ASSERT_GE(heard.size(), 64u);
    std::size_t offset = 0;
    while (offset + 64 <= expected.size() && offset < 2 * 4096
           && !std::equal(heard.begin(), heard.begin() + 64, expected.begin() + std::ptrdiff_t(offset)))
        offset += 2;
    ASSERT_LT(offset, 2u * 4096) << "the recording is not the file";
    EXPECT_LE(offset / 2, 2048u);
    std::size_t first = 0;
    while (first < heard.size() && offset + first < expected.size() && heard[first] == expected[offset + first])
        ++first;
    EXPECT_GE(first / 2, std::size_t(0.45 * 44100)) << "the first difference at frame " << (offset + first) / 2;
    const std::size_t expectedFrames = (expected.size() - offset) / 2;
    const auto heardFrames = std::int64_t(heard.size() / 2);
    EXPECT_LE(std::llabs(heardFrames - std::int64_t(expectedFrames)), 4096)
        << "heard " << heardFrames << " frames of " << expectedFrames << " from frame " << offset / 2;
    const std::size_t tail = 2 * 8192;
    ASSERT_GE(heard.size(), tail);
    EXPECT_TRUE(std::equal(heard.end() - std::ptrdiff_t(tail), heard.end(), expected.end() - std::ptrdiff_t(tail)))
        << "the end of the queue was cut";
}
