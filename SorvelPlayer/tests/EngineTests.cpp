/*
 * Generated signals go through the equalizer DSP, the render engine and the audio sinks, and the
 * samples that come out are checked. The equalizer tests filter sines in memory and compare levels
 * or samples. Most render tests queue constant-level buffers on the engine's node, start engine
 * and node, and block on a promise that the last buffer's completion fulfils. The sink tests write
 * blocks straight to a sink. Where a WAV file is the evidence, it is read back only after the
 * engine has stopped or the sink has closed.
 */
#include "SorvelPlayer/AudioEngine.h"
#include "SorvelPlayer/EqualizerProcessor.h"
#include "testing/audio/WavFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <future>
#include <mutex>
#include <numbers>
#include <vector>

using namespace sorvel::player;

namespace {

// The default amplitude of 0.25 leaves headroom for boosts: +6 dB brings the peak to about 0.5,
// still below full scale.
std::vector<float> sine(double frequency, int frames, double amplitude = 0.25)
{
    std::vector<float> s(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[std::size_t(i)] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * i / kSampleRate));
    return s;
}

// Needs n above zero, since the sum is divided by it. Squares are summed in double so that tens of
// thousands of small terms keep their precision.
double rms(const float* s, int n)
{
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / n);
}

// Measures the gain as the ratio of output to input RMS over the same stretch, so the sine's own
// level cancels out. A ratio of 2 gives 20 * log10(2), about 6.02 dB.
double levelChangeDb(const Equalizer& eq, double frequency)
{
    const int frames = 44100;
    auto left = sine(frequency, frames);
    auto right = left;
    // Copied before the loop, because process() works in place on left and right.
    const auto original = left;
    EqualizerProcessor processor;
    processor.configure(eq);
    // One processor takes all blocks in turn, so its filter state has to carry over from block to
    // block. 44100 frames make 86 blocks of 512 and a last one of 68, which std::min cuts to size.
    for (int at = 0; at < frames; at += 512) {
        const int n = std::min(512, frames - at);
        processor.process({left.data() + at, right.data() + at}, n);
    }
    const int settle = frames / 2; // skip the filters' start-up
    return 20 * std::log10(rms(left.data() + settle, frames - settle) / rms(original.data() + settle, frames - settle));
}

// With every sample at the same level, the gain applied to a buffer can be read from any single
// frame of the output.
PcmBufferPtr constantBuffer(int frames, float value)
{
    auto b = std::make_unique<PcmBuffer>(frames);
    b->setFrameLength(frames);
    for (int ch = 0; ch < kChannels; ++ch)
        std::fill_n(b->channel(ch), frames, value);
    return b;
}

} // namespace

TEST(EqualizerDsp, EachBandBoostsItsCentreFrequencyByItsGain)
{
    for (std::size_t band = 0; band < kBandLayout.size(); ++band) {
        SCOPED_TRACE(kBandLayout[band].frequency);
        Equalizer eq = makeEqualizer();
        eq.bands()[band].gain = 6.0f;
        EXPECT_NEAR(levelChangeDb(eq, kBandLayout[band].frequency), 6.0, 0.2);
        // The gain stays at 6 dB here, so a level change of 0 dB can come only from the bypass
        // flag.
        eq.bands()[band].bypass = true; // a bypassed band does nothing
        EXPECT_NEAR(levelChangeDb(eq, kBandLayout[band].frequency), 0.0, 1e-4);
    }
}

TEST(EqualizerDsp, FlatOrBypassedEqualizerLeavesSamplesUnchanged)
{
    Equalizer flat = makeEqualizer();
    Equalizer bypassed = makeEqualizer();
    // Every band gets a large boost, so unchanged samples show that the equalizer-wide bypass
    // overrides the band gains.
    for (auto& b : bypassed.bands())
        b.gain = 9.0f;
    bypassed.setBypass(true);
    for (const Equalizer* eq : {&flat, &bypassed}) {
        // The channels carry different frequencies, so swapping or mixing them would fail the
        // comparison.
        auto left = sine(997, 4096);
        auto right = sine(331, 4096);
        const auto l0 = left, r0 = right;
        EqualizerProcessor p;
        p.configure(*eq);
        p.process({left.data(), right.data()}, 4096);
        for (std::size_t i = 0; i < left.size(); ++i) {
            ASSERT_NEAR(left[i], l0[i], 1e-6);
            ASSERT_NEAR(right[i], r0[i], 1e-6);
        }
    }
}

TEST(EqualizerDsp, BoostAwayFromTheCentreIsSmaller)
{
    Equalizer eq = makeEqualizer();
    eq.bands()[3].gain = 6.0f; // 1 kHz, one octave
    const double atCentre = levelChangeDb(eq, 1000);
    // 4 kHz is also the centre of the next band, whose gain is left at 0, so what is measured
    // there is only the skirt of the 1 kHz band. It must be over 3 dB below the peak, and the
    // boost must not turn into a cut.
    const double twoOctavesUp = levelChangeDb(eq, 4000);
    EXPECT_GT(atCentre, twoOctavesUp + 3);
    EXPECT_GT(twoOctavesUp, -0.1);
}

// The buffers hold 1000, 1001 and 1002 frames, so they start at frames 0, 1000 and 2001. Gains of
// 0, -6 and +6 dB turn the level 0.25 into 0.25, about 0.125 and about 0.499, which tells the
// buffers apart in the file.
TEST(RenderEngine, PlaysBuffersInOrderWithEachBuffersGainAndCallsEachCompletionOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.wav");
    // The completions capture these by reference, so they are declared outside the engine's scope
    // and outlive it.
    std::vector<int> completed;
    std::mutex mutex;
    std::promise<void> allDone;
    {
        RenderEngine engine{makeWavSink(path, WavPacing::AsFastAsFed)};
        const float gains[] = {0.0f, -6.0f, 6.0f};
        for (int i = 0; i < 3; ++i)
            engine.node().scheduleBuffer(constantBuffer(1000 + i, 0.25f), {gains[i], 1}, [&, i] {
                std::lock_guard lock{mutex};
                completed.push_back(i);
                // A promise can be fulfilled only once, and the size equals 3 only on the third
                // completion. A repeated completion would still lengthen the list and fail the
                // comparison below.
                if (completed.size() == 3)
                    allDone.set_value();
            });
        engine.start();
        engine.node().play();
        allDone.get_future().wait();
        engine.stop();
    }
    EXPECT_EQ(completed, (std::vector<int>{0, 1, 2}));
    const auto wav = readWav(path);
    ASSERT_EQ(wav.frames(), 1000u + 1001 + 1002);
    EXPECT_FLOAT_EQ(wav.left[0], 0.25f);
    EXPECT_NEAR(wav.left[1000], 0.25 * std::pow(10, -6.0 / 20), 1e-6); // the gain switches at the buffer's first sample
    EXPECT_NEAR(wav.left[999], 0.25, 1e-6);
    EXPECT_NEAR(wav.right[2001], 0.25 * std::pow(10, 6.0 / 20), 1e-6);
}

// The buffer asks for +12 dB, a factor of about 4, which the bypass must ignore while the volume
// still applies: 0.5 * 0.5 = 0.25. With the gain applied the result would be near 1.0.
TEST(RenderEngine, BypassedNormalizerAndVolume)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.wav");
    {
        RenderEngine engine{makeWavSink(path, WavPacing::AsFastAsFed)};
        engine.setGainNormalizerBypass(true);
        engine.setVolume(0.5f);
        EXPECT_EQ(engine.volume(), 0.5f);
        std::promise<void> done;
        engine.node().scheduleBuffer(constantBuffer(600, 0.5f), {12.0f, 1}, [&] { done.set_value(); });
        engine.start();
        engine.node().play();
        done.get_future().wait();
        engine.stop();
    }
    const auto wav = readWav(path);
    ASSERT_EQ(wav.frames(), 600u);
    EXPECT_FLOAT_EQ(wav.left[10], 0.25f);
}

// Buffers complete in order, so once the buffer scheduled after the reset has completed, any of
// the five earlier ones still in the schedule would have raised the counter. That makes the zero
// meaningful without a timed wait.
TEST(RenderEngine, ResetDropsTheScheduleWithoutCallingBack)
{
    for (bool running : {false, true}) {
        SCOPED_TRACE(running);
        RenderEngine engine{makeNullSink()};
        if (running)
            engine.start();
        std::atomic<int> calls{0};
        for (int i = 0; i < 5; ++i)
            engine.node().scheduleBuffer(constantBuffer(4096, 0.1f), {}, [&] { ++calls; });
        engine.node().reset(); // paused: nothing was taken
        std::promise<void> done;
        engine.node().scheduleBuffer(constantBuffer(64, 0.1f), {}, [&] { done.set_value(); });
        // In the running case this is a second start, which the engine has to accept.
        engine.start();
        engine.node().play();
        done.get_future().wait();
        EXPECT_EQ(calls.load(), 0);
    }
}

TEST(RenderEngine, DroppedSegmentIsSkippedAndTheRestPlays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.wav");
    std::atomic<int> droppedCalls{0};
    {
        RenderEngine engine{makeWavSink(path, WavPacing::AsFastAsFed)};
        engine.node().scheduleBuffer(constantBuffer(100, 0.1f), {0, 1}, [] {});
        engine.node().scheduleBuffer(constantBuffer(100, 0.2f), {0, 2}, [&] { ++droppedCalls; });
        // The drop comes after segment 2 is scheduled and before segment 3 is, so it has to remove
        // a waiting buffer without affecting later ones.
        engine.node().dropSegment(2);
        std::promise<void> done;
        engine.node().scheduleBuffer(constantBuffer(100, 0.3f), {0, 3}, [&] { done.set_value(); });
        engine.start();
        engine.node().play();
        done.get_future().wait();
        engine.stop();
    }
    const auto wav = readWav(path);
    ASSERT_EQ(wav.frames(), 200u);
    // Frame 150 lies in the second hundred, where 0.3 must follow 0.1 directly. Had segment 2 been
    // played, it would hold 0.2.
    EXPECT_FLOAT_EQ(wav.left[150], 0.3f);
    EXPECT_EQ(droppedCalls.load(), 0);
}

// The sinks are made but not opened, so this covers only the reading of the spec. A file scheme
// without a path is refused just like an unknown name.
TEST(AudioSinks, SpecsChooseTheSink)
{
    EXPECT_EQ(makeAudioSink("null")->name(), "null");
    EXPECT_EQ(makeAudioSink("wav:/tmp/x.wav")->name(), "wav:/tmp/x.wav");
    EXPECT_EQ(makeAudioSink("wav-fast:/tmp/x.wav")->name(), "wav-fast:/tmp/x.wav");
    EXPECT_THROW(makeAudioSink("wav-fast:"), AudioOutputError);
    EXPECT_THROW(makeAudioSink("alsa"), AudioOutputError);
    EXPECT_THROW(makeAudioSink("wav:"), AudioOutputError);
}

namespace {
constexpr int kRate = 44100;

// Interleaved stereo frames whose every sample tells its frame apart.
std::vector<float> rampFrames(int frames, int from = 0)
{
    // Dividing by 65536, a power of two, is exact in float, and frame numbers up to 2^24 are too,
    // so each value leads back to one frame number. Values pass 1.0 from frame 65536 on.
    std::vector<float> out(2 * std::size_t(frames));
    for (int i = 0; i < frames; ++i)
        out[2 * std::size_t(i)] = out[2 * std::size_t(i) + 1] = float(from + i) / 65536.0f;
    return out;
}
} // namespace

TEST(AudioSinks, PacedOutputsPlayOnTheirClock)
{
    // A write returns only once the clock has heard all but the device's lead: what the sink reports as still
    // to be heard never exceeds it, for the null sink and the paced WAV file alike.
    constexpr std::int64_t kLeadFrames = kRate / 20; // the paced sinks' 50 ms
    QTemporaryDir dir;
    for (const QString& spec : {QStringLiteral("null"), QStringLiteral("wav:") + dir.filePath("paced.wav")}) {
        SCOPED_TRACE(spec.toStdString());
        auto sink = makeAudioSink(spec);
        sink->open();
        // A block is 4410 frames, twice the lead of 2205, so a write that returned without waiting
        // would leave too much queued and fail the upper bound.
        const auto block = rampFrames(kRate / 10);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(sink->write(block.data(), kRate / 10));
            const std::int64_t queued = sink->queuedFrames();
            EXPECT_GE(queued, 0);
            EXPECT_LE(queued, kLeadFrames + 1); // the clock counts whole frames
        }
        // Paced, a write waits on the clock, so an interrupt makes it give up.
        sink->interrupt();
        EXPECT_FALSE(sink->write(block.data(), kRate / 10));
        sink->close();
    }
}

TEST(AudioSinks, PacedWavHoldsWhatWasHeardAcrossAFlush)
{
    // A pause counts what was not heard, flushes it, and the engine renders it again after the resume: the
    // file must not hold those frames twice.
    QTemporaryDir dir;
    const QString path = dir.filePath("paced.wav");
    auto sink = makeAudioSink("wav:" + path);
    sink->open();
    const int first = kRate / 5;
    const auto before = rampFrames(first);
    ASSERT_TRUE(sink->write(before.data(), first));
    // Read before the flush, which empties the queue this count describes.
    const std::int64_t unheard = sink->unheardFrames();
    ASSERT_GE(unheard, 0);
    ASSERT_LE(unheard, first);
    sink->flush();
    EXPECT_EQ(sink->queuedFrames(), 0);
    sink->close(); // a pause stops the engine
    // With 2000 frames unheard, for example, 6820 of the 8820 were heard, and the finished file
    // must hold 6920.
    const std::int64_t heard = first - unheard;
    // Opening the same sink again must continue its file, as the count below includes the frames
    // from before the close.
    sink->open();
    // Starting the ramp at 1,000,000 keeps these values apart from the first ramp's 0 to 8819, so
    // a leftover frame can't pass for a new one.
    const auto after = rampFrames(100, 1'000'000);
    ASSERT_TRUE(sink->write(after.data(), 100));
    sink->drain();
    sink->close();

    const auto wav = readWav(path);
    ASSERT_EQ(std::int64_t(wav.frames()), heard + 100);
    // A stride is enough here: a lost or repeated frame shifts all later values, so the next frame
    // compared shows it.
    for (std::int64_t i = 0; i < heard; i += 997)
        ASSERT_FLOAT_EQ(wav.left[std::size_t(i)], before[2 * std::size_t(i)]) << "frame " << i;
    for (std::size_t i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ(wav.right[std::size_t(heard) + i], after[2 * i + 1]) << "frame " << heard + std::int64_t(i);
}

TEST(AudioSinks, FastAndPacedWavWriteTheSameSamples)
{
    QTemporaryDir dir;
    // Integer division gives 1102 frames, so the four blocks form one unbroken ramp of 4408.
    const int blockFrames = kRate / 40;
    std::vector<WavData> files;
    for (const QString& spec : {QStringLiteral("wav:"), QStringLiteral("wav-fast:")}) {
        const QString path = dir.filePath(QString::number(files.size()) + ".wav");
        auto sink = makeAudioSink(spec + path);
        sink->open();
        for (int b = 0; b < 4; ++b) {
            const auto block = rampFrames(blockFrames, b * blockFrames);
            ASSERT_TRUE(sink->write(block.data(), blockFrames)) << spec.toStdString();
        }
        sink->drain();
        EXPECT_EQ(sink->queuedFrames(), 0) << spec.toStdString();
        sink->close();
        files.push_back(readWav(path));
    }
    // Only the first file's length is checked directly; comparing the whole vectors covers the
    // second one's.
    ASSERT_EQ(files[0].frames(), std::size_t(4 * blockFrames));
    EXPECT_EQ(files[0].left, files[1].left);
    EXPECT_EQ(files[0].right, files[1].right);
}

TEST(AudioSinks, PulseSinkPlaysToTheTestServer)
{
    if (qEnvironmentVariable("SORVEL_TEST_PULSE") != QLatin1String("1"))
        GTEST_SKIP() << "no test PulseAudio server";
    RenderEngine engine{makePulseSink()};
    engine.start();
    std::promise<void> done;
    // Only the last buffer fulfils the promise; the conditional names std::function so that both
    // lambdas convert to one type.
    for (int i = 0; i < 3; ++i)
        engine.node().scheduleBuffer(
            constantBuffer(4096, 0.1f), {}, i == 2 ? std::function<void()>([&] { done.set_value(); }) : [] {});
    engine.node().play();
    done.get_future().wait();
    EXPECT_GE(engine.framesRendered(), 2u * 4096);
    engine.stop();
    EXPECT_FALSE(engine.isRunning());
}

TEST(AudioSinks, PulseSinkWithoutServerFailsToStart)
{
    // The variable applies to the whole process, so it is set just before the engine is made and
    // removed at the end. The EXPECT checks let the test reach that removal even when they fail.
    qputenv("PULSE_SERVER", "unix:/nonexistent/sorvel-test");
    RenderEngine engine{makePulseSink()};
    // Making the engine lies outside the expectation, so the missing server has to be reported by
    // start(), and the engine must not count as running afterwards.
    EXPECT_THROW(engine.start(), AudioOutputError);
    EXPECT_FALSE(engine.isRunning());
    qunsetenv("PULSE_SERVER");
}
