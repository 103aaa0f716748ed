/*
 * Runs chooseDownloadSource over a table of codec, bit rate and quality combinations and checks
 * whether it picks the untouched file or an mp3 transcode. Each row is turned into a minimal
 * Track, and the format, address and request that come back are compared with what the row
 * expects. The client is there to supply the server address and credentials, and the checks look
 * only at the returned value.
 */
#include "Sorvel/playback/DownloadManager.h"
#include "server-client/Client.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

using sorvel::model::PlaybackQuality;
using sorvel::player::Format;

namespace {

constexpr const char* kTrackId = "0123456789abcdef0123456789abcdef";

struct SourceCase {
    // A null codec becomes an empty optional in the track, not an empty string.
    const char* codec; // nullptr: none
    qint64 bitrate;
    PlaybackQuality quality;
    bool original;
    Format format;
    // Null in the rows that keep the original, because only the transcode branch of the test reads
    // it.
    const char* transcodeBitrate; // "audioBitRate" of a transcode
};

// The limit lies at 1.2 times the chosen rate: 256000 gives 307200, 320000 gives 384000 and 128000
// gives 153600. An mp3 exactly at the limit is transcoded, while one at 307199 is kept.
const SourceCase kSourceCases[] = {
    {"flac", 900000, PlaybackQuality::Maximum, true, Format::Flac, nullptr},
    {"flac", 900000, PlaybackQuality::Kbs320, false, Format::Mp3, "320000"},
    {"mp3", 307200, PlaybackQuality::Kbs256, false, Format::Mp3, "256000"}, // only strictly below keeps it
    {"mp3", 307199, PlaybackQuality::Kbs256, true, Format::Mp3, nullptr},
    {"mp3", 320000, PlaybackQuality::Kbs320, true, Format::Mp3, nullptr}, // below 384000
    {"mp3", 384000, PlaybackQuality::Kbs320, false, Format::Mp3, "320000"},
    {"mp3", 153600, PlaybackQuality::Kbs128, false, Format::Mp3, "128000"},
    {"FLAC", 1000, PlaybackQuality::Kbs128, true, Format::Flac, nullptr},    // compared lower-cased
    {"opus", 96000, PlaybackQuality::Maximum, false, Format::Mp3, "256000"}, // unknown codec: always transcoded
    {nullptr, 0, PlaybackQuality::Kbs320, false, Format::Mp3, "320000"},
    {nullptr, 0, PlaybackQuality::Kbs128, false, Format::Mp3, "128000"},
    {"aac", 0, PlaybackQuality::Kbs128, true, Format::Aac, nullptr}, // unknown bit rate keeps the original
    {"aac", 0, PlaybackQuality::Maximum, true, Format::Aac, nullptr},
    {"alac", 2000000, PlaybackQuality::Maximum, true, Format::Alac, nullptr},
};

} // namespace

TEST(DownloadSource, ChoosesOriginalOrTranscodeByQualityCodecAndBitrate)
{
    sorvel::client::Client client(
        {QStringLiteral("secret"), QUrl(QStringLiteral("http://music.example:8096")), QStringLiteral("user")}, QUuid::createUuid());
    for (const auto& c : kSourceCases) {
        // std::string must not be built from a null pointer, so rows without a codec get a label
        // of their own.
        SCOPED_TRACE(std::string(c.codec ? c.codec : "no codec") + " " + std::to_string(c.bitrate) + " quality "
                     + std::to_string(int(c.quality)));
        sorvel::model::Track track;
        track.rowId = 1;
        track.id = QString::fromLatin1(kTrackId);
        track.codec = c.codec ? std::optional<QString>(QString::fromLatin1(c.codec)) : std::nullopt;
        track.bitrate = c.bitrate;

        const auto source = sorvel::playback::chooseDownloadSource(client, track, c.quality);
        EXPECT_EQ(source.format, c.format);
        // The checks below read only the address, so the request has to carry the same one.
        EXPECT_EQ(source.request.url(), source.url);
        if (c.original) {
            EXPECT_EQ(source.url.path(), QStringLiteral("/Items/") + kTrackId + QStringLiteral("/File"));
        } else {
            EXPECT_EQ(source.url.path(), QStringLiteral("/Audio/") + kTrackId + QStringLiteral("/universal"));
            const QUrlQuery query(source.url);
            EXPECT_EQ(query.queryItemValue(QStringLiteral("audioBitRate")), QString::fromLatin1(c.transcodeBitrate));
            EXPECT_EQ(query.queryItemValue(QStringLiteral("AudioCodec")), QStringLiteral("mp3"));
            EXPECT_EQ(query.queryItemValue(QStringLiteral("TranscodingContainer")), QStringLiteral("mp3"));
        }
    }
}
