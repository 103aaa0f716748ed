// The command-line player, run as a process: a queue of two files into a WAV file, with the equaliser and
// the normaliser on, and its printed events.

#include "tests/WavFile.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

using namespace sorvel::player;

TEST(SorvelPlay, PlaysFilesAsOneQueueAndPrintsItsEvents)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.flac"), b = dir.filePath("b.mp3"), out = dir.filePath("out.wav");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=1",
                            "-ac", "2", "-c:a", "flac", a});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=1",
                            "-ac", "2", "-c:a", "libmp3lame", b});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

    QProcess play;
    play.start(QStringLiteral(SORVEL_PLAY_PATH),
               {"--output", "wav:" + out, "--eq", "0,0,0,6,0,0", "--gain-normalization", "--gain=-6", a, b});
    ASSERT_TRUE(play.waitForFinished(60000)) << play.errorString().toStdString()
                                             << play.readAllStandardError().right(2000).toStdString();
    EXPECT_EQ(play.exitCode(), 0);
    const QString printed = QString::fromUtf8(play.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("didPlayToEnd item0\n"));
    EXPECT_TRUE(printed.contains("didPlayToEnd item1\n"));
    EXPECT_TRUE(printed.contains("queueDidChange\n"));
    EXPECT_FALSE(printed.contains("error"));

    // +6 dB at 1 kHz and -6 dB of normalisation cancel out: the first second keeps the sine's level.
    const WavData wav = readWav(out);
    const WavData reference = decodeWithFfmpeg(a);
    ASSERT_GE(wav.frames(), 2u * 44100 - 4096);
    double sumOut = 0, sumRef = 0;
    for (std::size_t i = 22050; i < 44100; ++i) {
        sumOut += double(wav.left[i]) * wav.left[i];
        sumRef += double(reference.left[i]) * reference.left[i];
    }
    EXPECT_NEAR(10 * std::log10(sumOut / sumRef), 0.0, 0.3);
}
