// What a listener hears, kept by a capturing output paced like a device: a lossless file played with
// pauses, and to the end of its queue, comes out sample for sample as the file.

#include "SorvelPlayer/AudioSink.h"
#include "SorvelPlayer/SorvelPlayer.h"
#include "tests/PlayerFixture.h"
#include "tests/WavFile.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

using namespace sorvel::player;
using namespace sorvel::player::testing;

namespace {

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
    const QString path = dir.filePath("sweep.flac");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            "aevalsrc=exprs=0.5*sin(2*PI*(200*t+225*t*t))|0.4*sin(2*PI*(300*t+150*t*t)):s=44100:d=3",
                            "-c:a", "flac", path});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    const WavData file = decodeWithFfmpeg(path);
    ASSERT_EQ(file.frames(), 3u * 44100);

    struct Case {
        const char* name;
        std::vector<double> pauses;   // seconds heard at each pause
    };
    const Case cases[] = {
        {"played through", {}},
        {"paused three times", {0.6, 1.3, 2.2}},
        {"paused right after starting and near the end", {0.05, 2.9}},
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
