// Inflating reply bodies: whole, in several members, cut short, corrupt.
#include "server-client/ClientErrors.h"
#include "server-client/GzipBody.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace sorvel::client;

namespace {

// `headerCrc`: the header carries its own CRC (FHCRC), which few servers send.
QByteArray gzip(const QByteArray& data, bool headerCrc = false)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    gz_header header{};
    header.os = 3;
    header.hcrc = headerCrc ? 1 : 0;
    EXPECT_EQ(deflateSetHeader(&stream, &header), Z_OK);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray sample()
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "{\"Id\":\"" + QByteArray::number(i * 7919) + "\"},";
    return text;
}

} // namespace

TEST(GzipBody, InflatesWholeBodies)
{
    const QByteArray text = sample();
    EXPECT_EQ(inflateGzip(gzip(text)), text);
    EXPECT_EQ(inflateGzip(gzip("a") + gzip("b")), QByteArray("ab"));
    // The last member's trailer is the first guess at the size; a larger member before it still fits.
    EXPECT_EQ(inflateGzip(gzip(text) + gzip("b")), text + "b");
    EXPECT_EQ(inflateGzip(gzip(text, true)), text);
    EXPECT_EQ(inflateGzip(gzip(QByteArray{})), QByteArray{});
    EXPECT_EQ(inflateGzip(QByteArray{}), QByteArray{});
}

TEST(GzipBody, RefusesCutAndCorruptBodies)
{
    const QByteArray packed = gzip(sample());
    for (const qsizetype keep : {qsizetype(1), qsizetype(10), packed.size() / 2, packed.size() - 4, packed.size() - 1}) {
        SCOPED_TRACE(keep);
        EXPECT_THROW(inflateGzip(packed.left(keep)), NetworkError);
    }
    QByteArray badCrc = packed;
    badCrc[badCrc.size() - 6] = char(badCrc[badCrc.size() - 6] ^ 0x55);
    EXPECT_THROW(inflateGzip(badCrc), NetworkError);
    QByteArray badHeaderCrc = gzip(sample(), true);
    badHeaderCrc[10] = char(badHeaderCrc[10] ^ 0x55);
    EXPECT_THROW(inflateGzip(badHeaderCrc), NetworkError);
    // A trailer that claims far more than the data holds is only a guess: refused, without filling memory.
    QByteArray lying = gzip("a");
    lying[lying.size() - 1] = char(0x7f);
    EXPECT_THROW(inflateGzip(lying), NetworkError);
    EXPECT_THROW(inflateGzip("not gzip at all"), NetworkError);
}
