// Feeds arbitrary bytes through the whole decoding road (re-layout, demuxer over a byte source,
// decoder, resampler) for each format: it must end with buffers or an error, never crash or hang.

#include "AudioReader/AudioSource.h"
#include "AudioReader/FfmpegLibrary.h"
#include "testing/audio/MemoryDataReader.h"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <exception>

using namespace sorvel::audio;

// Log lines (every out-of-bounds read logs one) would only slow the fuzzer down.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    sorvel::audio::ffmpeg::api().av_log_set_level(AV_LOG_QUIET);
    using sorvel::audio::Format;
    static const Format formats[] = {Format::Mp3, Format::Flac, Format::Aac, Format::Alac};
    const auto format = formats[data[0] % 4];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        AudioSource source{std::make_shared<testing::MemoryDataReader>(bytes), QStringLiteral("fuzz"), AudioFormat::forFormat(format)};
        int buffers = 0;
        while (source.nextBuffer() && ++buffers < 200) {
        }
        source.seek(double(data[0]) / 50.0);
        (void)source.nextBuffer();
    } catch (const std::exception&) {
        // Refusing the input is a fine outcome.
    }
    return 0;
}
