#include "server-client/GzipBody.h"

#include "server-client/ClientErrors.h"

#include <zlib.h>

#include <memory>

namespace sorvel::client {
namespace {

[[noreturn]] void corrupt(const char* what)
{
    throw NetworkError{QNetworkReply::ProtocolFailure, QStringLiteral("compressed reply body %1").arg(QLatin1String(what))};
}

struct InflateStream {
    z_stream stream{};
    InflateStream()
    {
        if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)   // 16: gzip wrapper, with its trailer check
            corrupt("could not be read");
    }
    ~InflateStream() { inflateEnd(&stream); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

} // namespace

QByteArray inflateGzip(const QByteArray& compressed)
{
    if (compressed.isEmpty())
        return {};
    InflateStream z;
    QByteArray out;
    char buffer[64 * 1024];
    z.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    z.stream.avail_in = uInt(compressed.size());
    for (;;) {
        z.stream.next_out = reinterpret_cast<Bytef*>(buffer);
        z.stream.avail_out = sizeof buffer;
        const int result = inflate(&z.stream, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.stream.avail_out));
        if (out.size() > kMaxInflatedBody)
            corrupt("is too large");
        if (result == Z_STREAM_END) {
            if (z.stream.avail_in == 0)
                return out;
            if (inflateReset(&z.stream) != Z_OK)   // a further gzip member follows
                corrupt("could not be read");
            continue;
        }
        if (result != Z_OK)
            corrupt("is corrupt");
        // No input left and room left for output: the member did not reach its end.
        if (z.stream.avail_in == 0 && z.stream.avail_out != 0)
            corrupt("is cut short");
    }
}

} // namespace sorvel::client
