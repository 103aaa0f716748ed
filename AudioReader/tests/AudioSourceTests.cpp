// Decoding real files made by ffmpeg: every format and layout against FFmpeg's own decode, resampling
// and channel mapping, broken input, seeking, and the thread rules of interrupt() and cancel().

#include "AudioReader/AudioReaderErrors.h"
#include "AudioReader/AudioSource.h"
#include "AudioReader/tests/AudioTestFiles.h"
#include "DataReader/DataReaderErrors.h"
#include "DataReader/LocalDataReader.h"
#include "testing/audio/MemoryDataReader.h"
#include "testing/CapturedLog.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <future>
#include <map>
#include <thread>

using namespace sorvel::audio;
using namespace sorvel::audio::testing;
using sorvel::audio::Format;

namespace {

std::unique_ptr<AudioSource> open(const QString& path, Format format)
{
    return std::make_unique<AudioSource>(QStringLiteral("item"), QUrl::fromLocalFile(path), AudioFormat::forFormat(format));
}

// The tone files every test shares, made once.
class AudioFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const auto path = [](const char* name) { return s_dir->filePath(QString::fromLatin1(name)); };
        const QStringList mp3{"-c:a", "libmp3lame", "-b:a", "192k"};
        const QStringList flac{"-c:a", "flac"};
        const QStringList aac{"-c:a", "aac", "-b:a", "160k"};
        const QStringList alac{"-c:a", "alac"};
        const QStringList faststart{"-movflags", "+faststart"};
        makeTone(path("tone.mp3"), {}, mp3);
        makeTone(path("tone.flac"), {}, flac);
        makeTone(path("tone-fast.m4a"), {}, aac + faststart);
        makeTone(path("tone-late.m4a"), {}, aac);
        makeTone(path("alac-fast.m4a"), {}, alac + faststart);
        makeTone(path("alac-late.m4a"), {}, alac);
        makeTone(path("mono.flac"), {44100, 1, 2.0}, flac);
        makeTone(path("mono.mp3"), {44100, 1, 2.0}, mp3);
        makeTone(path("hz48.flac"), {48000, 2, 2.0}, flac);
        makeTone(path("hz48.m4a"), {48000, 2, 2.0}, aac);
        makeTone(path("long.mp3"), {44100, 2, 12.0}, mp3);
        writeFile(path("tagged.flac"), withId3v2Tag(readFile(path("tone.flac")), 267));
        // Two tracks interleave in many chunks, which lets the media data be split in two atoms.
        runFfmpeg({"-f", "lavfi", "-i", "aevalsrc=exprs=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=44100:d=3", "-f", "lavfi", "-i",
                   "aevalsrc=exprs=0.1*sin(2*PI*220*t):s=44100:d=3", "-map", "0", "-map", "1", "-c:a", "alac",
                   path("two-tracks.m4a")});
        writeFile(path("two-mdat.m4a"), splitMediaData(readFile(path("two-tracks.m4a"))));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString file(const char* name) { return s_dir->filePath(QString::fromLatin1(name)); }

    static QTemporaryDir* s_dir;
};
QTemporaryDir* AudioFiles::s_dir = nullptr;

TEST_F(AudioFiles, TestFilesHaveTheLayoutsTheyAreNamedFor)
{
    EXPECT_EQ(topLevelAtoms(readFile(file("tone-fast.m4a"))).indexOf("moov"), 1);
    EXPECT_EQ(topLevelAtoms(readFile(file("tone-late.m4a"))).last(), "moov");
    EXPECT_EQ(topLevelAtoms(readFile(file("two-mdat.m4a"))), (QStringList{"ftyp", "free", "mdat", "free", "mdat", "moov"}));
}

// Every format and layout decodes to exactly FFmpeg's own samples: in particular the MPEG-4 files
// whose movie atom follows the media data, which are read re-laid out.
TEST_F(AudioFiles, DecodesExactlyWhatFfmpegDecodes)
{
    struct Case {
        const char* file;
        Format format;
        const char* reference;
    };
    const Case cases[] = {
        {"tone.mp3", Format::Mp3, "tone.mp3"},
        {"tone.flac", Format::Flac, "tone.flac"},
        {"tagged.flac", Format::Flac, "tone.flac"},
        {"tone-fast.m4a", Format::Aac, "tone-fast.m4a"},
        {"tone-late.m4a", Format::Aac, "tone-late.m4a"},
        {"alac-fast.m4a", Format::Alac, "alac-fast.m4a"},
        {"alac-late.m4a", Format::Alac, "alac-late.m4a"},
        {"two-mdat.m4a", Format::Alac, "two-tracks.m4a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto source = open(file(c.file), c.format);
        const Decoded decoded = decodeAll(*source);
        std::vector<float> reference = ffmpegDecode(file(c.reference));
        ASSERT_FALSE(reference.empty());
        if (c.format == Format::Aac) {
            // FFmpeg plays the last AAC frame in full; the file says the tone ends 3 s in, within that frame.
            ASSERT_GT(reference.size(), 2u * 132300);
            ASSERT_LT(reference.size(), 2u * (132300 + 1024));
            reference.resize(2 * 132300);
        }
        ASSERT_EQ(decoded.interleaved.size(), reference.size());
        for (std::size_t i = 0; i < reference.size(); ++i)
            ASSERT_EQ(decoded.interleaved[i], reference[i]) << "sample " << i;
        for (std::size_t i = 0; i + 1 < decoded.frameLengths.size(); ++i)
            ASSERT_EQ(decoded.frameLengths[i], 4096) << "buffer " << i;
        EXPECT_GT(decoded.frameLengths.back(), 0);
        EXPECT_NEAR(decoded.elapsed, double(reference.size()) / 2 / 44100.0, 1e-9);
        EXPECT_FALSE(source->nextBuffer()); // stays at the end
    }
}

// The layouts the packet reader names in its log: a FLAC file behind an ID3v2 tag, media data in two atoms.
TEST_F(AudioFiles, LayoutsAreNamedInTheLog)
{
    struct Case {
        const char* file;
        Format format;
        const char* line; // none: neither line
    };
    const Case cases[] = {
        {"tagged.flac", Format::Flac, "detected leading ID3v2 tag of 267 bytes; shifting packet reads"},
        {"two-mdat.m4a", Format::Alac, "detected fragmented MP4 with 2 mdat atoms"},
        {"tone.flac", Format::Flac, nullptr},
        {"alac-fast.m4a", Format::Alac, nullptr},
        {"tone-late.m4a", Format::Aac, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        sorvel::testing::CapturedLog log;
        auto source = open(file(c.file), c.format);
        ASSERT_TRUE(source->nextBuffer());
        std::vector<std::string> pinned;
        for (const auto& l : log.linesStartingWith("CoreAudioPacketReader", "detected "))
            if (l.level == spdlog::level::info)
                pinned.push_back(l.text);
        EXPECT_EQ(pinned, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    }
}

TEST_F(AudioFiles, MonoPlaysOnBothChannelsAtFullLevel)
{
    for (const auto& [name, format] : {std::pair{"mono.flac", Format::Flac}, std::pair{"mono.mp3", Format::Mp3}}) {
        SCOPED_TRACE(name);
        auto source = open(file(name), format);
        const Decoded decoded = decodeAll(*source);
        const std::vector<float> mono = ffmpegDecode(file(name), 1);
        ASSERT_EQ(decoded.interleaved.size(), mono.size() * 2);
        for (std::size_t i = 0; i < mono.size(); ++i) {
            ASSERT_EQ(decoded.interleaved[2 * i], mono[i]) << i;
            ASSERT_EQ(decoded.interleaved[2 * i + 1], mono[i]) << i;
        }
    }
}

TEST_F(AudioFiles, ResamplesFortyEightKilohertzToFortyFourPointOne)
{
    for (const auto& [name, format] : {std::pair{"hz48.flac", Format::Flac}, std::pair{"hz48.m4a", Format::Aac}}) {
        SCOPED_TRACE(name);
        auto source = open(file(name), format);
        const Decoded decoded = decodeAll(*source);
        const double seconds = double(decoded.interleaved.size()) / 2 / 44100.0;
        EXPECT_NEAR(seconds, 2.0, 0.05);
        // The tone keeps its pitch: 440 Hz on the left means 880 zero crossings a second.
        int crossings = 0;
        for (std::size_t i = 2 * 4410; i + 2 < decoded.interleaved.size() - 2 * 4410; i += 2)
            crossings += (decoded.interleaved[i] < 0) != (decoded.interleaved[i + 2] < 0);
        EXPECT_NEAR(crossings / (seconds - 0.2), 880.0, 10.0);
    }
}

TEST_F(AudioFiles, FileCutShortPlaysWhatItHasAndEnds)
{
    for (const auto& [name, format] : {std::pair{"tone.mp3", Format::Mp3}, std::pair{"tone.flac", Format::Flac},
                                       std::pair{"tone-fast.m4a", Format::Aac}, std::pair{"alac-fast.m4a", Format::Alac}}) {
        SCOPED_TRACE(name);
        const QByteArray whole = readFile(file(name));
        const QString cut = s_dir->filePath(QStringLiteral("cut-") + QString::fromLatin1(name));
        writeFile(cut, whole.left(whole.size() * 6 / 10));
        auto source = open(cut, format);
        const Decoded decoded = decodeAll(*source);
        const double seconds = double(decoded.interleaved.size()) / 2 / 44100.0;
        EXPECT_GT(seconds, 1.2);
        EXPECT_LT(seconds, 2.4);
    }
}

// Input without a readable format ends the item with an error, never a hang or noise; and it stays so.
TEST_F(AudioFiles, EmptyGarbageAndHeaderlessInputFails)
{
    QByteArray garbage(96 * 1024, '\0');
    QRandomGenerator random{42};
    for (auto& c : garbage)
        c = char(random.bounded(256));
    const QByteArray late = readFile(file("tone-late.m4a"));
    struct Case {
        const char* name;
        QByteArray bytes;
        Format format;
    };
    const Case cases[] = {
        {"empty mp3", {}, Format::Mp3},
        {"empty flac", {}, Format::Flac},
        {"empty aac", {}, Format::Aac},
        {"garbage mp3", garbage, Format::Mp3},
        {"garbage flac", garbage, Format::Flac},
        {"garbage aac", garbage, Format::Aac},
        {"garbage alac", garbage, Format::Alac},
        {"text mp3", QByteArray("this is not audio\n").repeated(200), Format::Mp3},
        {"late movie atom cut off", late.left(late.size() / 2), Format::Aac},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource source{std::make_shared<MemoryDataReader>(c.bytes), QStringLiteral("item"), AudioFormat::forFormat(c.format)};
        EXPECT_THROW(source.nextBuffer(), CoreAudioPacketParserError);
        EXPECT_THROW(source.nextBuffer(), CoreAudioPacketParserError);
        EXPECT_THROW(source.seek(1.0), CoreAudioPacketParserError);
    }
}

TEST_F(AudioFiles, DataInAnotherCodecIsAnUnexpectedFormatForGood)
{
    auto source = open(file("tone-fast.m4a"), Format::Alac);
    try {
        source->nextBuffer();
        FAIL() << "no error";
    } catch (const AudioSourceError& e) {
        EXPECT_EQ(e.expected(), 1634492771u); // 'alac'
        EXPECT_EQ(e.got(), 1633772320u);      // 'aac '
    }
    EXPECT_THROW(source->nextBuffer(), AudioSourceError);
    EXPECT_THROW(source->seek(0.5), AudioSourceError);
    // AAC expected, ALAC found.
    EXPECT_THROW(open(file("alac-late.m4a"), Format::Aac)->nextBuffer(), AudioSourceError);
}

TEST_F(AudioFiles, MissingFileFailsConstruction) { EXPECT_THROW(open(file("missing.mp3"), Format::Mp3), IoError); }

TEST_F(AudioFiles, SeekLandsOnTheTarget)
{
    auto source = open(file("long.mp3"), Format::Mp3);
    EXPECT_EQ(source->seek(10.0), 10.0);
    EXPECT_EQ(source->elapsedTime(), 10.0);
    ASSERT_TRUE(source->nextBuffer());
    EXPECT_NEAR(source->elapsedTime(), 10.0 + 4096 / 44100.0, 1e-9);
    EXPECT_EQ(source->seek(-3.0), 0.0);
    EXPECT_EQ(source->seek(0.0), 0.0);

    // Beyond the end: the total duration, and nothing more to play.
    const double end = source->seek(1000.0);
    EXPECT_NEAR(end, 12.0, 0.1);
    EXPECT_EQ(source->elapsedTime(), end);
    EXPECT_FALSE(source->nextBuffer());
    // And back again.
    EXPECT_EQ(source->seek(5.0), 5.0);
    const Decoded rest = decodeAll(*source);
    EXPECT_NEAR(double(rest.interleaved.size()) / 2 / 44100.0, 7.0, 0.03);
}

// Audio after a seek is the reference from the target's sample on: nothing of the old position comes
// through, nothing is lost, and the encoder's priming never counts as time. Lossless formats match
// exactly; lossy ones restart their decoder a few packets early and match closely (a shift of one
// sample would differ by about 3e-2).
TEST_F(AudioFiles, AudioAfterASeekIsTheReferenceFromTheTarget)
{
    struct Case {
        const char* file;
        Format format;
        const char* reference;
        float tolerance;
    };
    const Case cases[] = {
        {"tone.flac", Format::Flac, "tone.flac", 0.0f},         {"alac-late.m4a", Format::Alac, "alac-late.m4a", 0.0f},
        {"two-mdat.m4a", Format::Alac, "two-tracks.m4a", 0.0f}, {"tone-late.m4a", Format::Aac, "tone-late.m4a", 5e-3f},
        {"tone.mp3", Format::Mp3, "tone.mp3", 5e-3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<float> reference = ffmpegDecode(file(c.reference));
        if (c.format == Format::Aac)
            reference.resize(2 * 132300); // the file says the tone ends 3 s in; FFmpeg plays the last frame in full
        auto source = open(file(c.file), c.format);
        ASSERT_TRUE(source->nextBuffer()); // decode a little of the start first
        for (double target : {2.0, 0.7, 2.9, 1.5 + 17 / 44100.0, 0.0}) {
            SCOPED_TRACE(target);
            EXPECT_EQ(source->seek(target), target);
            const Decoded rest = decodeAll(*source);
            const auto first = std::size_t(std::llround(target * 44100.0)) * 2;
            ASSERT_EQ(rest.interleaved.size(), reference.size() - first);
            float worst = 0;
            for (std::size_t i = 0; i < rest.interleaved.size(); ++i)
                worst = std::max(worst, std::abs(rest.interleaved[i] - reference[first + i]));
            EXPECT_LE(worst, c.tolerance);
            EXPECT_NEAR(rest.elapsed, double(reference.size()) / 2 / 44100.0, 1e-9);
        }
    }
}

// A decode blocked on bytes that have not arrived gives way to interrupt() and seek(); the source stays usable.
TEST_F(AudioFiles, InterruptReleasesABlockedReadAndTheSourceGoesOn)
{
    const QByteArray bytes = readFile(file("tone.flac"));
    auto reader = std::make_shared<GatedDataReader>(bytes, bytes.size() / 3);
    AudioSource source{reader, QStringLiteral("item"), AudioFormat::forFormat(Format::Flac)};

    auto blocked = std::async(std::launch::async, [&] { return decodeAll(source); });
    reader->waitUntilAReadWaits();
    source.interrupt();
    EXPECT_THROW(blocked.get(), CancelledError);

    // A seek interrupts the same way, then works.
    auto again = std::async(std::launch::async, [&] { return decodeAll(source); });
    reader->waitUntilAReadWaits();
    EXPECT_EQ(source.seek(0.0), 0.0);
    EXPECT_THROW(again.get(), CancelledError);

    reader->releaseAll();
    const Decoded decoded = decodeAll(source);
    EXPECT_TRUE(decoded.interleaved == ffmpegDecode(file("tone.flac")));
}

// A read interrupted while the source opens leaves nothing of that open behind, and the next read opens
// afresh. With a third of the bytes there, the MP3 waits in its own look at its start, the MPEG-4 file
// with its movie atom last waits for that atom, and the one with its movie atom first waits inside
// FFmpeg's open, which looks past the media data for more atoms and opens all the same without them.
TEST_F(AudioFiles, AnInterruptWhileOpeningLeavesNothingAndTheNextReadOpensAfresh)
{
    const struct {
        const char* file;
        Format format;
    } cases[] = {{"tone.mp3", Format::Mp3}, {"tone-fast.m4a", Format::Aac}, {"tone-late.m4a", Format::Aac}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = readFile(file(c.file));
        auto reader = std::make_shared<GatedDataReader>(bytes, bytes.size() / 3);
        AudioSource source{reader, QStringLiteral("item"), AudioFormat::forFormat(c.format)};
        auto blocked = std::async(std::launch::async, [&] { return decodeAll(source); });
        reader->waitUntilAReadWaits();
        source.interrupt();
        EXPECT_THROW(blocked.get(), CancelledError);

        reader->releaseAll();
        AudioSource whole{std::make_shared<MemoryDataReader>(bytes), QStringLiteral("item"), AudioFormat::forFormat(c.format)};
        EXPECT_TRUE(decodeAll(source).interleaved == decodeAll(whole).interleaved) << "as if never interrupted";
    }
}

TEST_F(AudioFiles, CancelEndsAStartedSourceButNotAFreshOne)
{
    const QByteArray bytes = readFile(file("tone.flac"));
    {
        // FFmpeg's FLAC parser looks about ten frames ahead, so a third of the file gives no buffer yet.
        auto reader = std::make_shared<GatedDataReader>(bytes, bytes.size() * 2 / 3);
        AudioSource source{reader, QStringLiteral("item"), AudioFormat::forFormat(Format::Flac)};
        auto blocked = std::async(std::launch::async, [&] { return decodeAll(source); });
        reader->waitUntilAReadWaits();
        source.cancel();
        const Decoded partial = blocked.get(); // ends quietly, with what it had
        EXPECT_GT(partial.interleaved.size(), 0u);
        reader->releaseAll();
        EXPECT_FALSE(source.nextBuffer());
        EXPECT_THROW(source.seek(1.0), CancelledError);
    }
    {
        AudioSource source{std::make_shared<MemoryDataReader>(bytes), QStringLiteral("item"), AudioFormat::forFormat(Format::Flac)};
        source.cancel(); // nothing parsed yet: no effect
        EXPECT_EQ(decodeAll(source).interleaved.size(), ffmpegDecode(file("tone.flac")).size());
    }
}

TEST(AudioFormatTable, MapsEachFormatToItsCodes)
{
    EXPECT_EQ(AudioFormat::forFormat(Format::Mp3), AudioFormat::coreAudio(fourCharCode("MPG3"), fourCharCode(".mp3")));
    EXPECT_EQ(AudioFormat::forFormat(Format::Flac), AudioFormat::coreAudio(fourCharCode("flac"), fourCharCode("flac")));
    EXPECT_EQ(AudioFormat::forFormat(Format::Aac), AudioFormat::coreAudio(fourCharCode("m4af"), fourCharCode("aac ")));
    EXPECT_EQ(AudioFormat::forFormat(Format::Alac), AudioFormat::coreAudio(fourCharCode("m4af"), fourCharCode("alac")));
    EXPECT_EQ(fourCharCode("aac "), 1633772320u);
    EXPECT_TRUE(AudioFormat::forFormat(Format::Aac).isMpeg4());
    EXPECT_FALSE(AudioFormat::forFormat(Format::Flac).isMpeg4());
}

} // namespace
