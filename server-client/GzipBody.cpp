#include "server-client/GzipBody.h"

#include "server-client/ClientErrors.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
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
        if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) // 16: gzip wrapper, with its trailer check
            corrupt("could not be read");
    }
    ~InflateStream() { inflateEnd(&stream); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

// zlib's streaming inflater: slower, but it tells a body cut short from a corrupt one. It gives the
// verdict on every body the fast path below does not take.
QByteArray inflateStreaming(const QByteArray& compressed, qsizetype limit)
{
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
        if (out.size() > limit)
            throw ReplyTooLargeError{limit};
        if (result == Z_STREAM_END) {
            if (z.stream.avail_in == 0)
                return out;
            if (inflateReset(&z.stream) != Z_OK) // a further gzip member follows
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

struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(d); }
};

// A first guess at the inflated size: the size the last member's trailer gives (ISIZE, right for a body of
// one member), but never more than deflate can make of these bytes, so a lying trailer reserves no more
// than the data could fill.
qsizetype inflatedSizeGuess(const QByteArray& compressed, qsizetype limit)
{
    constexpr qsizetype kMaxRatio = 1032; // deflate's largest expansion
    if (compressed.size() < 18)
        return 1024;
    const auto* end = reinterpret_cast<const unsigned char*>(compressed.constData() + compressed.size());
    const auto size =
        qsizetype(std::uint32_t(end[-4]) | std::uint32_t(end[-3]) << 8 | std::uint32_t(end[-2]) << 16 | std::uint32_t(end[-1]) << 24);
    return std::clamp<qsizetype>(size, 1024, std::max<qsizetype>(1024, std::min(limit, compressed.size() * kMaxRatio)));
}

} // namespace

QByteArray inflateGzip(const QByteArray& compressed, qsizetype limit)
{
    limit = std::min(limit, kMaxInflatedBody);
    if (compressed.isEmpty())
        return {};
    // libdeflate inflates a member in one call, several times faster than zlib, into a buffer that must
    // hold all of it: sized from the trailer, grown when a member does not fit.
    thread_local Decompressor decompressor;
    if (!decompressor.d)
        return inflateStreaming(compressed, limit);
    QByteArray out;
    out.resize(inflatedSizeGuess(compressed, limit));
    const auto* in = reinterpret_cast<const unsigned char*>(compressed.constData());
    std::size_t inLeft = std::size_t(compressed.size());
    qsizetype written = 0;
    while (inLeft > 0) {
        // libdeflate skips a header's CRC (FHCRC) without checking it; zlib checks it.
        if (inLeft < 4 || (in[3] & 0x02) != 0)
            return inflateStreaming(compressed, limit);
        std::size_t used = 0;
        std::size_t made = 0;
        const libdeflate_result result = libdeflate_gzip_decompress_ex(decompressor.d, in, inLeft, out.data() + written,
                                                                       std::size_t(out.size() - written), &used, &made);
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE && out.size() < limit) {
            out.resize(std::min<qsizetype>(limit, out.size() * 2));
            continue;
        }
        if (result != LIBDEFLATE_SUCCESS) {
            out = QByteArray{};
            return inflateStreaming(compressed, limit);
        }
        written += qsizetype(made);
        in += used;
        inLeft -= used;
    }
    out.resize(written);
    return out;
}

} // namespace sorvel::client
