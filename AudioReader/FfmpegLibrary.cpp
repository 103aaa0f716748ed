/*
 * Loads FFmpeg's shared libraries and fills a table of function pointers from them. api() runs
 * load() once for the whole process, logs the outcome and keeps either the table or the error
 * text; callers then get the same table, or an exception each time.
 */
#include "AudioReader/FfmpegLibrary.h"

#include "AudioReader/AudioReaderErrors.h"
#include "SorvelLog/Log.h"

#include <dlfcn.h>

#include <mutex>

namespace sorvel::audio::ffmpeg {

std::array<const char*, LibraryCount> FfmpegLibrary::sonames()
{
    // Listed in the order of the Library enum, since load() uses those values as indexes.
    return {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
            "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)};
}

std::unique_ptr<FfmpegLibrary> FfmpegLibrary::load(const std::array<const char*, LibraryCount>& files, QString& error)
{
    std::array<void*, LibraryCount> handles{};
    for (int i = 0; i < LibraryCount; ++i) {
        // RTLD_NOW makes an unresolvable symbol fail here instead of at some later call;
        // RTLD_LOCAL keeps FFmpeg's symbols from satisfying other libraries' lookups.
        handles[i] = dlopen(files[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            error = QString::fromLocal8Bit(dlerror());
            return nullptr;
        }
    }
    auto library = std::make_unique<FfmpegLibrary>();
// Expanded once per listed function. The type comes from the header's declaration, and the first
// name not found ends the load with that name in `error`.
#define SORVEL_FFMPEG_RESOLVE(lib, name)                                                                                              \
    library->name = reinterpret_cast<decltype(&::name)>(dlsym(handles[lib], #name));                                                  \
    if (!library->name) {                                                                                                             \
        error = QStringLiteral("%1 has no %2").arg(QLatin1String(files[lib]), QLatin1String(#name));                                  \
        return nullptr;                                                                                                               \
    }
    SORVEL_FFMPEG_FUNCTIONS(SORVEL_FFMPEG_RESOLVE)
#undef SORVEL_FFMPEG_RESOLVE
    return library;
}

const FfmpegLibrary& api()
{
    static std::once_flag once;
    static std::unique_ptr<FfmpegLibrary> library;
    static QString error;
    std::call_once(once, [] {
        library = FfmpegLibrary::load(FfmpegLibrary::sonames(), error);
        const auto log = sorvel::log::logger("FFmpeg");
        if (library)
            SLOG(log, info, "loaded", {});
        else
            SLOG(log, error, "could not be loaded", {{"error", error.toStdString()}});
    });
    // Thrown outside call_once, which would run its function again after an exception; this way a
    // failed load is not retried.
    if (!library)
        throw CoreAudioBufferReaderError(CoreAudioBufferReaderError::Kind::DecoderUnavailable, 0, error);
    return *library;
}

} // namespace sorvel::audio::ffmpeg
