// Measures, in process: the time from opening a local FLAC file to its first 4096-frame buffer, the time
// from opening a loopback stream of a FLAC file (served by sorvel-test-server) to its first buffer, and
// the decoding speed of a 60 s file of each format, in times real time. Files are made with ffmpeg first.
// Prints: first_buffer_local_ms, first_buffer_stream_ms, decode_x_realtime_mp3/_flac/_aac/_alac.
#include "AudioReader/AudioSource.h"
#include "DataReader/StreamServices.h"

#include <spdlog/spdlog.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace sorvel::audio;
using sorvel::audio::Format;

namespace {

// Length of each generated tone in seconds. It only sets how much is encoded; the decoding speed
// below adds up the durations of the buffers that come back.
constexpr double kSeconds = 60.0;

// Blocks for up to two minutes. False covers a program that cannot be started, a timeout and a
// non-zero exit code; -y overwrites an existing output file instead of asking.
bool ffmpeg(const QStringList& arguments)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments);
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

// Sorts its own copy, so the caller's order stays. Needs at least one value; the odd run counts
// used here have a true middle, such as index 10 of 21.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The clock starts before open(), so constructing the source counts towards the figure, while
// destroying it does not: the result is computed first. Returns -1 when the source yields no
// buffer.
double firstBufferMs(const std::function<std::unique_ptr<AudioSource>()>& open)
{
    QElapsedTimer timer;
    timer.start();
    auto source = open();
    if (!source->nextBuffer())
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Makes the asynchronous request blocking by running a local event loop until the reply finishes.
// A body that is not a JSON object gives an empty object, so values looked up in it become empty
// strings.
QJsonObject post(QNetworkAccessManager& network, const QUrl& base, const QString& path, const QJsonObject& body)
{
    QUrl url = base;
    url.setPath(path);
    QNetworkRequest request{url};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    std::unique_ptr<QNetworkReply> reply{network.post(request, QJsonDocument(body).toJson())};
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app{argc, argv};
    QStandardPaths::setTestModeEnabled(true);
    // spdlog's default logger writes to standard output, where the figures go, so lower levels are
    // silenced.
    spdlog::set_level(spdlog::level::warn);
    QTemporaryDir dir;
    // The bar separates channels: 440 Hz at half amplitude in the first, 660 Hz at 0.4 in the
    // second, sampled at 44.1 kHz.
    const QString tone = QStringLiteral("aevalsrc=exprs=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=44100:d=%1").arg(kSeconds);
    struct Item {
        const char* name;
        Format format;
        QStringList codec;
    };
    // The order matters: the local first-buffer runs take the FLAC entry as items[1].
    const Item items[] = {
        {"mp3", Format::Mp3, {"-c:a", "libmp3lame", "-b:a", "256k"}},
        {"flac", Format::Flac, {"-c:a", "flac"}},
        {"aac", Format::Aac, {"-c:a", "aac", "-b:a", "256k"}}, // movie atom last: read re-laid out
        {"alac", Format::Alac, {"-c:a", "alac"}},
    };
    for (const auto& item : items) {
        // ffmpeg picks the container from the file extension, so AAC becomes tone.aac.m4a while
        // FLAC stays tone.flac. pathOf below must build the same names.
        if (!ffmpeg(QStringList{"-f", "lavfi", "-i", tone} + item.codec
                    + QStringList{dir.filePath(QString("tone.") + item.name
                                               + (item.format == Format::Aac || item.format == Format::Alac ? ".m4a" : ""))})) {
            std::fprintf(stderr, "ffmpeg failed for %s\n", item.name);
            return 1;
        }
    }
    const auto pathOf = [&](const Item& item) {
        return dir.filePath(QString("tone.") + item.name + (item.format == Format::Aac || item.format == Format::Alac ? ".m4a" : ""));
    };

    // First buffer from a local file.
    std::vector<double> local;
    for (int i = 0; i < 21; ++i)
        local.push_back(firstBufferMs([&] {
            return std::make_unique<AudioSource>("bench", QUrl::fromLocalFile(pathOf(items[1])), AudioFormat::forFormat(Format::Flac));
        }));
    std::printf("first_buffer_local_ms %.2f ms\n", median(local));
    std::fflush(stdout);

    // First buffer from a loopback stream.
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the system choose a free port, so the address has to be read from the server's
    // output.
    server.start(QStringLiteral(SORVEL_BINARY_DIR "/test-server/sorvel-test-server"), {"--port", "0", "--tracks", "20"});
    QUrl base;
    const QRegularExpression listening{"listening on (http://[0-9.]+:\\d+)"};
    // Ends once an address is found, or when a minute passes without output or the server exits. A
    // partly received line stays buffered until its end arrives.
    while (base.isEmpty() && server.waitForReadyRead(60000)) {
        while (server.canReadLine()) {
            const auto match = listening.match(QString::fromUtf8(server.readLine()));
            if (match.hasMatch())
                base = QUrl(match.captured(1));
        }
    }
    if (base.isEmpty()) {
        std::fprintf(stderr, "the test server did not start\n");
        return 1;
    }
    QNetworkAccessManager network;
    const QString token = post(network, base, "/__control/token", {}).value("AccessToken").toString();
    std::vector<double> stream;
    const auto streams = std::make_shared<sorvel::audio::StreamServices>();
    // The item is requested and its URL built before the clock starts, so only opening and reading
    // the stream is timed. All runs share one StreamServices.
    for (int i = 0; i < 11; ++i) {
        const QString id =
            post(network, base, "/__control/items/add", {{"type", "Audio"}, {"media", "flac-15s"}}).value("Id").toString();
        QUrl url = base;
        url.setPath(QString("/Audio/%1/stream").arg(id));
        url.setQuery("static=true&api_key=" + token);
        stream.push_back(firstBufferMs([&] {
            return std::make_unique<AudioSource>(id, streams, QNetworkRequest{url}, AudioFormat::forFormat(Format::Flac), "flac");
        }));
    }
    std::printf("first_buffer_stream_ms %.2f ms\n", median(stream));
    std::fflush(stdout);
    // Stopped before the decoding runs so that the server does not compete with them for the
    // processor.
    server.terminate();
    server.waitForFinished(5000);

    // Decoding speed.
    for (const auto& item : items) {
        std::vector<double> speeds;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            AudioSource source{"bench", QUrl::fromLocalFile(pathOf(item)), AudioFormat::forFormat(item.format)};
            double audio = 0;
            // Decodes to the end as fast as buffers come. Opening the file is timed too: 60 s of
            // audio in 0.2 s gives 300.
            while (auto buffer = source.nextBuffer())
                audio += buffer->duration();
            speeds.push_back(audio / (double(timer.nsecsElapsed()) / 1e9));
        }
        std::printf("decode_x_realtime_%s %.0f x\n", item.name, median(speeds));
        std::fflush(stdout);
    }
    return 0;
}
