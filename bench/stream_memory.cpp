// bench_stream_memory: a 20-minute FLAC (pink noise, so that it compresses like music) streamed over loopback
// while the disk takes only its first 200 kB (a file-size limit), read in order to its end in 32 KiB pieces and
// checked against the file. Prints stream_bytes, and held_peak_bytes: the most bytes the stream held in memory at
// once, with the default window and with a window larger than the stream (every byte past the disk kept), with
// the default window for the file sent in chunks without a length, and for it sent as a live transcode is:
// chunked, without ranges, so that each resume asks for it from the start again.

#include "DataReader/RemoteDataReader.h"
#include "DataReader/StreamServices.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

using namespace sorvel::audio;

namespace {

// Reads the whole stream; gives the most bytes held in memory, or -1 when a byte differs from the file.
std::int64_t peakWhileReading(std::int64_t window, const QString& served, const QUrl& url, const QString& folder)
{
    auto streams = std::make_shared<StreamServices>();
    streams->memoryWindow = window;
    RemoteDataReader reader{streams, QNetworkRequest{url}, "flac", folder};
    QFile file{served};
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    std::uint64_t at = 0;
    while (const auto piece = reader.read(at, 32 << 10)) {
        if (piece->isEmpty() || *piece != file.read(piece->size()))
            return -1;
        at += std::uint64_t(piece->size());
    }
    return at == std::uint64_t(file.size()) ? reader.peakBytesInMemory() : -1;
}

// The whole file from byte 0, in chunks, without a length.
void sendInChunks(const std::shared_ptr<const std::string>& bytes, httplib::Response& response)
{
    response.set_chunked_content_provider("audio/flac", [bytes](std::size_t at, httplib::DataSink& sink) {
        if (at >= bytes->size()) {
            sink.done();
            return true;
        }
        sink.write(bytes->data() + at, std::min<std::size_t>(64 << 10, bytes->size() - at));
        return true;
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    const QString served = dir.filePath("long.flac");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                            "anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:duration=1200", "-ac", "2", "-c:a", "flac", served});
    if (!ffmpeg.waitForFinished(110000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make the stream\n");
        return 1;
    }

    httplib::Server http;
    http.set_mount_point("/", dir.path().toStdString());
    // The same file sent without a length, in chunks, as a server that does not know it yet; ranges are
    // served with their Content-Range as the files are.
    QFile whole{served};
    if (!whole.open(QIODevice::ReadOnly))
        return 1;
    const auto bytes = std::make_shared<const std::string>(whole.readAll().toStdString());
    http.Get("/chunked/long.flac", [bytes](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Accept-Ranges", "bytes");
        if (request.has_header("Range")) {
            response.set_content(*bytes, "audio/flac"); // the library answers the range
            return;
        }
        sendInChunks(bytes, response);
    });
    // The same again as a live transcode: no length, no ranges, every request answered from byte 0.
    http.Get("/live/long.flac", [bytes](const httplib::Request&, httplib::Response& response) {
        response.set_header("Accept-Ranges", "none");
        sendInChunks(bytes, response);
    });
    const int port = http.bind_to_any_port("127.0.0.1");
    std::thread thread{[&] { http.listen_after_bind(); }};
    const QUrl url{QStringLiteral("http://127.0.0.1:%1/long.flac").arg(port)};
    const QUrl withoutLength{QStringLiteral("http://127.0.0.1:%1/chunked/long.flac").arg(port)};
    const QUrl live{QStringLiteral("http://127.0.0.1:%1/live/long.flac").arg(port)};

    // The stream files' writes fail past 200 kB (EFBIG, with SIGXFSZ ignored).
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited {};
    ::getrlimit(RLIMIT_FSIZE, &limited);
    limited.rlim_cur = 200000;
    ::setrlimit(RLIMIT_FSIZE, &limited);

    const std::int64_t size = QFile{served}.size();
    const std::int64_t bounded = peakWhileReading(StreamServices{}.memoryWindow, served, url, dir.path());
    const std::int64_t unbounded = peakWhileReading(size * 2, served, url, dir.path());
    const std::int64_t chunked = peakWhileReading(StreamServices{}.memoryWindow, served, withoutLength, dir.path());
    const std::int64_t neither = peakWhileReading(StreamServices{}.memoryWindow, served, live, dir.path());
    http.stop();
    thread.join();
    if (bounded < 0 || unbounded < 0 || chunked < 0 || neither < 0) {
        std::fprintf(stderr, "the stream did not read back as its file\n");
        return 1;
    }
    std::printf("stream_bytes %lld bytes\n", static_cast<long long>(size));
    std::printf("held_peak_bytes_default_window %lld bytes\n", static_cast<long long>(bounded));
    std::printf("held_peak_bytes_window_beyond_the_stream %lld bytes\n", static_cast<long long>(unbounded));
    std::printf("held_peak_bytes_default_window_without_length %lld bytes\n", static_cast<long long>(chunked));
    std::printf("held_peak_bytes_window_without_length_or_ranges %lld bytes\n", static_cast<long long>(neither));
    return 0;
}
