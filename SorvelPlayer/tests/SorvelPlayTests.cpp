// The command-line player, run as a process: a queue of two files into a WAV file, with the equaliser and
// the normaliser on, and its printed events.

#include "testing/audio/WavFile.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

using namespace sorvel::player;

// Makes two one-second 1 kHz stereo files with ffmpeg, plays them through the player in a child
// process, then checks the exit code, the printed lines and the level in the WAV file it wrote.
TEST(SorvelPlay, PlaysFilesAsOneQueueAndPrintsItsEvents)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.flac"), b = dir.filePath("b.mp3"), out = dir.filePath("out.wav");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=1", "-ac", "2",
                            "-c:a", "flac", a});
    // waitForFinished is also false when ffmpeg could not be started, so a machine without it
    // stops here. The same QProcess can start the second encode only once the first has ended.
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=1", "-ac", "2",
                            "-c:a", "libmp3lame", b});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

    QProcess play;
    play.start(QStringLiteral(SORVEL_PLAY_PATH),
               {"--output", "wav-fast:" + out, "--eq", "0,0,0,6,0,0", "--gain-normalization", "--gain=-6", a, b});
    ASSERT_TRUE(play.waitForFinished(60000)) << play.errorString().toStdString()
                                             << play.readAllStandardError().right(2000).toStdString();
    EXPECT_EQ(play.exitCode(), 0);
    const QString printed = QString::fromUtf8(play.readAllStandardOutput());
    // Ids follow the order on the command line: a is item0, b is item1.
    EXPECT_TRUE(printed.contains("didPlayToEnd item0\n"));
    EXPECT_TRUE(printed.contains("didPlayToEnd item1\n"));
    EXPECT_TRUE(printed.contains("queueDidChange\n"));
    EXPECT_FALSE(printed.contains("error"));

    // +6 dB at 1 kHz and -6 dB of normalisation cancel out: the first second keeps the sine's level.
    const WavData wav = readWav(out);
    const WavData reference = decodeWithFfmpeg(a);
    // At least 84104 of the 88200 frames must be there; this also keeps the loop below inside
    // wav.left.
    ASSERT_GE(wav.frames(), 2u * 44100 - 4096);
    double sumOut = 0, sumRef = 0;
    // The second half of the first item only, so neither its start nor the MP3 enters the sums.
    for (std::size_t i = 22050; i < 44100; ++i) {
        sumOut += double(wav.left[i]) * wav.left[i];
        sumRef += double(reference.left[i]) * reference.left[i];
    }
    // The sums are energies, hence 10 and not 20 before the logarithm. If only the equaliser or
    // only the gain took effect, the result would be near +6 or -6.
    EXPECT_NEAR(10 * std::log10(sumOut / sumRef), 0.0, 0.3);
}

// The queue ends by its end or by a failing item, and the process ends with it; a local file's format is
// read from its bytes before its name.
TEST(SorvelPlay, ExitsWhenTheQueueEndsAndTellsFormatsByContent)
{
    QTemporaryDir dir;
    // The codec arguments go before the output path, so a "-f" among them overrides the container
    // ffmpeg would pick from the name.
    const auto make = [&](const QString& name, const QStringList& codec) {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                           "sine=frequency=500:sample_rate=44100:duration=0.5", "-ac", "2"}
                                   + codec + QStringList{dir.filePath(name)});
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
    };
    ASSERT_TRUE(make("good.flac", {"-c:a", "flac"}));
    ASSERT_TRUE(make("flac-named.mp3", {"-c:a", "flac", "-f", "flac"}));
    // The player's extension rule maps every .m4a to AAC, so only the content can tell this file
    // from the next.
    ASSERT_TRUE(make("alac.m4a", {"-c:a", "alac"}));
    ASSERT_TRUE(make("aac.m4a", {"-c:a", "aac"}));
    {
        // Both files close at the end of this block, which flushes them before any player process
        // reads them.
        QFile garbage{dir.filePath("garbage.mp3")};
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        QByteArray bytes(65536, '\0');
        // Values run from 1 to 251 (i = 0 gives 14), so 0xFF, the first byte of an MPEG frame
        // sync, never occurs.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919 + 13) % 251 + 1); // no frame sync anywhere
        garbage.write(bytes);
        QFile empty{dir.filePath("empty.mp3")};
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* name;
        QStringList files;
        int status;
        QStringList printed; // lines the run prints
    };
    // The status follows the last item: a failure with a file after it moves on and ends with 0, a
    // failure with nothing after it gives 1. missing.flac is never made; its extension still gives
    // a format, so it fails in playback and not as an unknown format, which would exit with 2.
    const Case cases[] = {
        {"garbage alone", {"garbage.mp3"}, 1, {"error"}},
        {"empty alone", {"empty.mp3"}, 1, {"error"}},
        {"a FLAC file named .mp3", {"flac-named.mp3"}, 0, {"didPlayToEnd item0"}},
        {"ALAC in .m4a", {"alac.m4a"}, 0, {"didPlayToEnd item0"}},
        {"AAC in .m4a", {"aac.m4a"}, 0, {"didPlayToEnd item0"}},
        {"a failure, then a file that plays", {"garbage.mp3", "good.flac"}, 0, {"error", "didPlayToEnd item1"}},
        {"a file that plays, then a failure", {"good.flac", "empty.mp3"}, 1, {"error"}},
        {"a file that plays, then one that is missing", {"good.flac", "missing.flac"}, 1, {"error"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args{"--output", "wav-fast:" + dir.filePath("out.wav")};
        for (const auto& f : c.files)
            args << dir.filePath(f);
        QProcess play;
        play.start(QStringLiteral(SORVEL_PLAY_PATH), args);
        ASSERT_TRUE(play.waitForFinished(60000)) << "still running";
        // exitCode means something only after a normal exit, not after a crash.
        EXPECT_EQ(play.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(play.exitCode(), c.status);
        const QString printed = QString::fromUtf8(play.readAllStandardOutput());
        const QString errors = QString::fromUtf8(play.readAllStandardError());
        int at = 0;
        for (const auto& line : c.printed) {
            // Matches the start of a line, so "error" needs no exact sentence. Searching on from
            // found + 1 makes the expected lines appear in the order given.
            const int found = printed.indexOf("\n" + line, at);
            EXPECT_GE(found, 0) << line.toStdString() << " in\n" << printed.toStdString();
            at = std::max(at, found + 1);
        }
        // Errors read as the app's sentences, and log lines as the app's (no raw separators).
        EXPECT_FALSE(errors.contains(QChar(0x1e)) || errors.contains(QChar(0x1f))) << errors.toStdString();
        if (c.status == 1) {
            const int start = errors.indexOf("sorvel-play: ");
            ASSERT_GE(start, 0) << errors.toStdString();
            // 13 is the length of "sorvel-play: "; the section call keeps the text up to the
            // line's end.
            const QString sentence = errors.mid(start + 13).section('\n', 0, 0);
            EXPECT_TRUE(sentence.endsWith('.')) << sentence.toStdString();
            EXPECT_FALSE(sentence.contains("failedTo") || sentence.contains("(-")) << sentence.toStdString();
        } else {
            // Holds for the garbage-then-good case too: the player writes this prefix for a failed
            // item only when no item follows.
            EXPECT_FALSE(errors.contains("sorvel-play: ")) << errors.toStdString();
        }
    }
}
