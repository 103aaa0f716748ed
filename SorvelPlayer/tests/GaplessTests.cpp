// A generated signal split at points off every frame and packet boundary, each part encoded on its own,
// played as one queue into the WAV sink: the output must be the unsplit signal, exactly for lossless codecs
// and within the codec's own error for lossy ones (no gap, no overlap, no click at the joins).

#include "SorvelPlayer/AudioSourceFactory.h"
#include "SorvelPlayer/SorvelPlayer.h"
#include "SorvelPlayer/tests/PlayerFixture.h"
#include "testing/audio/WavFile.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

using namespace sorvel::player;
using namespace sorvel::player::testing;

namespace {

bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

double rmsDifference(const WavData& a, const WavData& b, std::size_t from, std::size_t to)
{
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = from; i < to && i < a.frames() && i < b.frames(); ++i, ++n)
        sum += std::pow(a.left[i] - b.left[i], 2) + std::pow(a.right[i] - b.right[i], 2);
    return n ? std::sqrt(sum / (2 * n)) : 1.0;
}

struct Codec {
    const char* name;
    Format format;
    const char* extension;
    QStringList encoder;
    bool lossless;
    bool exactLength = false; // the container states each part's length to the sample
    double joinError = 4;     // the codec's error at a part's edges, in multiples of its error over the whole
};

const Codec kCodecs[] = {
    {"flac", Format::Flac, "flac", {"-c:a", "flac"}, true},
    {"alac", Format::Alac, "m4a", {"-c:a", "alac"}, true},
    {"aac", Format::Aac, "m4a", {"-c:a", "aac", "-b:a", "256k"}, false, true, 8},
    {"mp3", Format::Mp3, "mp3", {"-c:a", "libmp3lame", "-b:a", "256k"}, false},
};

constexpr std::size_t kCuts[] = {0, 51237, 97013, 4 * 44100}; // on no 4096, 1152 or 1024 boundary

// The reference signal, the parts of one codec played as a queue, and the same parts decoded one by one.
struct SplitRun {
    WavData original, played, partsOneByOne;
    QStringList parts;
    QString reference;
    bool errors = false;
};

void playSplit(const QTemporaryDir& dir, const Codec& codec, SplitRun& run)
{
    run.reference = dir.filePath("reference.wav");
    if (!QFile::exists(run.reference)) {
        ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.4*sin(2*PI*440*t)+0.1*sin(2*PI*3001*t)|0.3*sin(2*PI*661*t):s=44100:d=4",
                            "-c:a", "pcm_s16le", run.reference}));
    }
    run.original = decodeWithFfmpeg(run.reference);
    ASSERT_EQ(run.original.frames(), 4u * 44100);
    RecordingDelegate delegate;
    std::vector<SorvelPlayerItem> items;
    for (int part = 0; part < 3; ++part) {
        const QString id = QStringLiteral("%1-%2").arg(codec.name).arg(part);
        const QString path = dir.filePath(id + "." + codec.extension);
        // Each part's timestamps start at 0, as a real track's do; atrim alone would keep the signal's own.
        ASSERT_TRUE(ffmpeg(
            QStringList{
                "-i", run.reference, "-af",
                QStringLiteral("atrim=start_sample=%1:end_sample=%2,asetpts=PTS-STARTPTS").arg(kCuts[part]).arg(kCuts[part + 1])}
            + codec.encoder + QStringList{path}));
        delegate.files[id] = {QUrl::fromLocalFile(path), codec.format};
        run.parts << path;
        items.push_back(item(id));
    }
    const QString output = dir.filePath(QStringLiteral("out-%1.wav").arg(codec.name));
    {
        SorvelPlayer::Options options;
        options.output = "wav-fast:" + output;
        SorvelPlayer player{delegate, std::nullopt, makeEqualizer(), true, options};
        player.play(items, 0);
        ASSERT_TRUE(delegate.waitFor("queueDidChange"));
        player.waitForPendingCommands();
        const auto events = delegate.events();
        run.errors = std::any_of(events.begin(), events.end(), [](const QString& e) { return e.startsWith("error"); });
        const auto factory = defaultSourceFactory(nullptr); // files only
        for (const auto& it : items) {
            auto source = factory(it.id, delegate.files[it.id].url, std::nullopt, codec.format, player);
            while (auto b = source->nextBuffer()) {
                run.partsOneByOne.left.insert(run.partsOneByOne.left.end(), b->channel(0), b->channel(0) + b->frameLength());
                run.partsOneByOne.right.insert(run.partsOneByOne.right.end(), b->channel(1), b->channel(1) + b->frameLength());
            }
        }
    }
    run.played = readWav(output);
}

} // namespace

// The player's own part: every decoded sample of every part, in order, with nothing between them; for lossless
// codecs that is exactly the unsplit signal.
TEST(Gapless, QueuePlaysTheDecodedPartsBackToBack)
{
    QTemporaryDir dir;
    for (const Codec& codec : kCodecs) {
        SCOPED_TRACE(codec.name);
        SplitRun run;
        playSplit(dir, codec, run);
        EXPECT_FALSE(run.errors);
        ASSERT_EQ(run.played.frames(), run.partsOneByOne.frames());
        EXPECT_LT(rmsDifference(run.played, run.partsOneByOne, 0, run.played.frames()), 1e-7);
        if (codec.lossless) {
            ASSERT_EQ(run.played.frames(), run.original.frames());
            EXPECT_LT(rmsDifference(run.played, run.original, 0, run.original.frames()), 1e-6);
        }
    }
}

// Lossy parts come out as the unsplit signal within the codec's own error: the decoder must drop each part's
// encoder delay and padding, or every join is a gap. An MPEG-4 file states its length to the sample, so AAC
// parts add up to the unsplit length exactly (FFmpeg's own decode keeps the padding of each last frame).
TEST(Gapless, LossyPartsPlayBackAsTheUnsplitSignal)
{
    QTemporaryDir dir;
    for (const Codec& codec : kCodecs) {
        if (codec.lossless)
            continue;
        SCOPED_TRACE(codec.name);
        SplitRun run;
        playSplit(dir, codec, run);
        const QString whole = dir.filePath(QStringLiteral("whole-%1.%2").arg(codec.name, codec.extension));
        ASSERT_TRUE(ffmpeg(QStringList{"-i", run.reference} + codec.encoder + QStringList{whole}));
        const double ownError = rmsDifference(decodeWithFfmpeg(whole), run.original, 0, run.original.frames());
        if (codec.exactLength) {
            EXPECT_EQ(run.played.frames(), run.original.frames()); // no gap, no overlap at any join
            // Each part is FFmpeg's own decode of it, ended where the part's signal ends (FFmpeg itself goes
            // on to the end of the last frame).
            WavData cut;
            for (int part = 0; part < 3; ++part) {
                const WavData d = decodeWithFfmpeg(run.parts[part]);
                const auto length = std::ptrdiff_t(kCuts[part + 1] - kCuts[part]);
                ASSERT_GE(d.frames(), std::size_t(length));
                cut.left.insert(cut.left.end(), d.left.begin(), d.left.begin() + length);
                cut.right.insert(cut.right.end(), d.right.begin(), d.right.begin() + length);
            }
            EXPECT_LT(rmsDifference(run.played, cut, 0, cut.frames()), 1e-4);
        } else
            EXPECT_NEAR(double(run.played.frames()), double(run.original.frames()), 4.0);
        EXPECT_LT(rmsDifference(run.played, run.original, 0, run.original.frames()), 2 * ownError + 1e-3);
        for (int join = 1; join < 3; ++join) { // no click: the joins are as good as the rest
            SCOPED_TRACE(join);
            EXPECT_LT(rmsDifference(run.played, run.original, kCuts[join] - 2048, kCuts[join] + 2048),
                      codec.joinError * ownError + 2e-3);
        }
    }
}
