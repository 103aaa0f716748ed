// Stream requests and artwork addresses built by a real client (no request is sent).

#include "Sorvel/model/TrackStreams.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace sorvel::model;
using sorvel::client::FixedReachability;
using sorvel::client::Reachability;

namespace {

// Each test gets a fresh fixture, so settings written in one test are not seen by the next. The
// client only needs a token, a server address and a user id to build requests.
class Streams : public ::testing::Test {
protected:
    // The row id and the track id are fixed because the tests vary only codec and bitrate. The id
    // "t1" turns up again in the expected URL paths.
    Track track(const char* codec, qint64 bitrate)
    {
        Track t;
        t.rowId = 1;
        t.id = QStringLiteral("t1");
        t.codec = QString::fromLatin1(codec);
        t.bitrate = bitrate;
        return t;
    }

    // The directory must stay declared before the settings: members are built in this order, and
    // the settings file's path is taken from it.
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("s.conf"))};
    sorvel::client::Client client{{QStringLiteral("token"), QUrl{QStringLiteral("http://127.0.0.1:8096")}, QStringLiteral("user")},
                                  QUuid::createUuid()};
};

// With `original` set, `transcodedAt` is not looked at. With it unset, an empty `transcodedAt`
// means that the URL must carry no bit rate.
struct StreamCase {
    const char* codec;
    qint64 bitrate;
    std::optional<Reachability::Status> connection; // none: nobody signed in
    PlaybackQuality regular;
    bool original;
    std::optional<quint64> transcodedAt;
};

TEST_F(Streams, ChoosesTheFileOrATranscodedStream)
{
    // A limit includes its own value: at 320 kbit/s, 320000 keeps the file, while 320001 is
    // transcoded at 320000. The opus case has no limit to exceed, so there the codec alone leads
    // to transcoding, and no rate is asked for.
    const StreamCase cases[] = {
        {"mp3", 0, Reachability::Status::EthernetOrWiFi, PlaybackQuality::Kbs320, true, {}},
        {"mp3", 320000, Reachability::Status::EthernetOrWiFi, PlaybackQuality::Kbs320, true, {}},
        {"mp3", 320001, Reachability::Status::EthernetOrWiFi, PlaybackQuality::Kbs320, false, 320000},
        {"FLAC", 900000, Reachability::Status::EthernetOrWiFi, PlaybackQuality::Maximum, true, {}},
        {"opus", 96000, Reachability::Status::EthernetOrWiFi, PlaybackQuality::Maximum, false, std::nullopt},
        // The cellular setting (default 256 kbit/s) serves other links and a signed-out build.
        {"mp3", 320000, Reachability::Status::Cellular, PlaybackQuality::Maximum, false, 256000},
        {"mp3", 320000, Reachability::Status::NotReachable, PlaybackQuality::Maximum, false, 256000},
        {"mp3", 320000, std::nullopt, PlaybackQuality::Maximum, false, 256000},
        {"mp3", 192000, std::nullopt, PlaybackQuality::Maximum, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string{c.codec} + " " + std::to_string(c.bitrate));
        // Only the regular setting is written. The cellular one keeps its default, which is why
        // 256000 is expected in cases whose regular quality is Maximum.
        settings.setValue(keys::regularBitrate, c.regular);
        // The optional owns the object that buildStreamUrl gets a pointer to, so it has to live
        // until that call returns. Left empty, it becomes the null pointer of the signed-out case.
        std::optional<FixedReachability> reachability;
        if (c.connection)
            reachability.emplace(*c.connection);
        const TrackStream stream =
            buildStreamUrl(track(c.codec, c.bitrate), client, reachability ? &*reachability : nullptr, settings);
        if (c.original) {
            EXPECT_TRUE(stream.url.path().endsWith(QLatin1String("/Items/t1/File"))) << stream.url.toString().toStdString();
            EXPECT_EQ(stream.format, track(c.codec, 0).playerFormat());
        } else {
            EXPECT_TRUE(stream.url.path().contains(QLatin1String("/Audio/t1/universal"))) << stream.url.toString().toStdString();
            EXPECT_EQ(stream.format, sorvel::player::Format::Mp3);
            // A missing query item reads as an empty string, so the isEmpty() check below also
            // covers a URL without the parameter.
            const QString rate = QUrlQuery{stream.url}.queryItemValue(QStringLiteral("audioBitRate"));
            if (c.transcodedAt)
                EXPECT_EQ(rate, QString::number(*c.transcodedAt));
            else
                EXPECT_TRUE(rate.isEmpty());
        }
        EXPECT_FALSE(stream.request.rawHeader("Authorization").isEmpty());
    }
}

TEST_F(Streams, EachChoiceLeavesABreadcrumbForTheCrashReporter)
{
    struct Kept {
        QString category, message;
        QJsonObject data;
    };
    // The callback holds this vector by reference, so it must outlive every call that is given
    // `reporting`.
    std::vector<Kept> kept;
    ErrorReporting reporting;
    reporting.addBreadcrumb = [&](const QString& category, const QString& message, const QJsonObject& data) {
        kept.push_back({category, message, data});
    };
    Track described = track("flac", 900000);
    described.container = QStringLiteral("flac");
    described.durationInSeconds = 241;
    // The helper sets a codec, so it is taken away again. Container and duration were never set,
    // and the expected data shows what stands in for them: "N/A" and 0.
    Track bare = track("mp3", 0);
    bare.codec.reset();
    const std::pair<Track, QJsonObject> cases[] = {
        {described, {{"codec", "flac"}, {"container", "flac"}, {"duration", 241}}},
        {bare, {{"codec", "N/A"}, {"container", "N/A"}, {"duration", 0}}},
    };
    for (const auto& [t, data] : cases) {
        // Emptied for each case, so a size of one proves that one call leaves exactly one
        // breadcrumb.
        kept.clear();
        buildStreamUrl(t, client, nullptr, settings, reporting);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].category, QStringLiteral("SorvelPlayerItem"));
        EXPECT_EQ(kept[0].message, QStringLiteral("buildStreamUrl"));
        EXPECT_EQ(kept[0].data, data) << QJsonDocument{kept[0].data}.toJson().toStdString();
    }
}

TEST_F(Streams, ArtworkComesFromTheAlbumWhereItHasValues)
{
    Track t = track("mp3", 0);
    t.primaryImageTag = QStringLiteral("own-tag");
    // This album has an id but no image tag to offer. The address therefore mixes two sources:
    // item "al" from the album and "own-tag" from the track.
    t.album = AlbumRef{2, QStringLiteral("al"), {}, {}, std::nullopt, std::nullopt};
    const auto url = albumImageUrl(t, client);
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->path().contains(QLatin1String("/Items/al/Images/Primary")));
    EXPECT_EQ(QUrlQuery{*url}.queryItemValue(QStringLiteral("tag")), QStringLiteral("own-tag"));
    EXPECT_FALSE(albumImageUrl(Track{}, client));

    Album album;
    EXPECT_FALSE(primaryImageUrl(album, client));
    // The id alone makes the difference between no address and an address; no image tag is set on
    // this album.
    album.id = QStringLiteral("al");
    EXPECT_TRUE(primaryImageUrl(album, client));
}

} // namespace
