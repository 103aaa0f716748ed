// FFmpeg is loaded by the first source, not at start, and a missing library is an error, not a crash.

#include "AudioReader/AudioReaderErrors.h"
#include "AudioReader/AudioSource.h"
#include "AudioReader/FfmpegLibrary.h"
#include "AudioReader/tests/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace sorvel::audio;

namespace {

bool ffmpegMapped()
{
    QFile maps{QStringLiteral("/proc/self/maps")};
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libavcodec.so");
}

// Exits 0 when FFmpeg was not mapped before the source and is once it gave a buffer.
[[noreturn]] void decodeInAFreshProcess(const QString& path)
{
    if (ffmpegMapped())
        std::_Exit(1);
    AudioSource source{QStringLiteral("item"), QUrl::fromLocalFile(path), AudioFormat::forFormat(Format::Flac)};
    std::_Exit(source.nextBuffer() && ffmpegMapped() ? 0 : 2);
}

} // namespace

TEST(FfmpegLibrary, IsMappedOnlyOnceASourceIsMade)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.flac"));
    ASSERT_TRUE(sorvel::audio::testing::makeTone(path, {44100, 2, 1.0}, {"-c:a", "flac"}));
    // A fresh process: earlier tests in this one may have loaded FFmpeg already.
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    EXPECT_EXIT(decodeInAFreshProcess(path), ::testing::ExitedWithCode(0), "");
}

TEST(FfmpegLibrary, ResolvesEveryFunctionOrSaysWhichFileIsMissing)
{
    QString error;
    EXPECT_NE(ffmpeg::FfmpegLibrary::load(ffmpeg::FfmpegLibrary::sonames(), error), nullptr) << error.toStdString();

    auto files = ffmpeg::FfmpegLibrary::sonames();
    files[ffmpeg::Codec] = "libavcodec.so.0-missing";
    EXPECT_EQ(ffmpeg::FfmpegLibrary::load(files, error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("libavcodec.so.0-missing"))) << error.toStdString();

    const CoreAudioBufferReaderError unavailable{CoreAudioBufferReaderError::Kind::DecoderUnavailable, 0, error};
    EXPECT_NE(std::string(unavailable.what()).find("libavcodec.so.0-missing"), std::string::npos) << unavailable.what();
}
