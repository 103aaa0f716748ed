/*
 * Checks what PlaybackManager answers when asked through the player's delegate interface: the
 * texts of a track, the address to stream it from, the downloaded file to play instead, and what
 * becomes of a download whose file is damaged. The fixture puts a store and settings into files
 * under home(), and the tests write tracks, settings and download records there directly before
 * they ask. The server address is only compared inside the built requests; no test waits for a
 * reply.
 */
#include "Sorvel/playback/PlaybackManager.h"
#include "testing/playback/PlaybackFixture.h"
#include "Sorvel/model/Locations.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "server-client/Client.h"

#include <QSignalSpy>
#include <QUrlQuery>

using namespace sorvel;
using namespace sorvel::playback;
using namespace sorvel::playback::testing;
using model::PlaybackQuality;

namespace {

// Repeats one character 32 times, so each letter gives its own id. The tests never add 'z', which
// makes it the unknown track.
QString id(char c) { return QString(32, QLatin1Char(c)); }

} // namespace

class DelegateAnswerTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        persistence = std::make_unique<model::PersistenceManager>(home() + QStringLiteral("/Sorvel.sqlite"));
        settings = std::make_unique<model::Settings>(home() + QStringLiteral("/Sorvel.conf"));
        client = std::make_unique<client::Client>(
            client::Credentials{QStringLiteral("token"), QUrl(QStringLiteral("http://music.example:8096")), QStringLiteral("u")},
            QUuid::createUuid());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // addTrack() files its tracks under this library id, so the library is stored before any
        // of them.
        persistence->store().syncWrites().upsertLibraries({{QStringLiteral("lib"), QStringLiteral("Music"), std::nullopt}}, now);
        PlaybackManagerOptions options;
        options.output = QStringLiteral("null");
        manager = std::make_unique<PlaybackManager>(*client, *persistence, *settings, options);
    }

    // A bitrate of 0 stands for an unknown one. A missing artist list is stored as an empty one,
    // and the duration is fixed at 215 seconds, which the metadata test expects back.
    void addTrack(char c, std::optional<QString> codec, qint64 bitrate, std::optional<QString> name = std::nullopt,
                  const std::optional<QStringList>& artists = QStringList{})
    {
        model::TrackUpsert t;
        t.id = id(c);
        t.name = std::move(name);
        t.codec = std::move(codec);
        t.bitrate = bitrate;
        t.durationInSeconds = 215;
        t.artistNames = artists.value_or(QStringList{});
        persistence->store().syncWrites().upsertTracks(QStringLiteral("lib"), {t}, QDateTime::currentDateTimeUtc());
    }

    player::SorvelPlayerDelegate& delegate() { return *manager; }

    // Members are destroyed in reverse order, so the manager, built from references to the other
    // three, goes first. Keep it last.
    std::unique_ptr<model::PersistenceManager> persistence;
    std::unique_ptr<model::Settings> settings;
    std::unique_ptr<client::Client> client;
    std::unique_ptr<PlaybackManager> manager;
};

TEST_F(DelegateAnswerTest, MetadataFallsBackForMissingTexts)
{
    addTrack('a', QStringLiteral("flac"), 0, std::nullopt, QStringList{});
    addTrack('b', QStringLiteral("flac"), 0, QStringLiteral("Song"), QStringList{QStringLiteral("X"), QStringLiteral("Y")});

    const auto a = delegate().sorvelPlayerItemMetadata(id('a'));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->title, QStringLiteral("Untitled"));
    EXPECT_EQ(a->artists, QString()); // a present but empty list is the empty text
    EXPECT_EQ(a->albumName, QStringLiteral("Untitled album"));
    EXPECT_EQ(a->duration, 215.0);
    EXPECT_EQ(a->normalizationGain, std::nullopt);

    const auto b = delegate().sorvelPlayerItemMetadata(id('b'));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->title, QStringLiteral("Song"));
    EXPECT_EQ(b->artists, QStringLiteral("X, Y"));

    // An unknown track gives no metadata and no artwork and counts as no favourite; none of the
    // three questions fails.
    EXPECT_EQ(delegate().sorvelPlayerItemMetadata(id('z')), std::nullopt);
    EXPECT_FALSE(delegate().sorvelPlayerItemIsFavorite(id('z')));
    EXPECT_EQ(delegate().sorvelPlayerItemArtwork(id('z')), std::nullopt);
}

// A row with original set to false must carry a transcodeBitrate, because the test dereferences it
// there; rows that stream the original leave it out.
struct StreamCase {
    const char* name;
    PlaybackQuality quality;
    std::optional<const char*> codec;
    qint64 bitrate;
    bool original;
    player::Format format;
    std::optional<const char*> transcodeBitrate; // the "audioBitRate" value; "" for the item without value
};

TEST_F(DelegateAnswerTest, StreamsTheOriginalUpToTheTargetBitrate)
{
    // The target itself still counts as within the limit: at Kbs320 a track of 320000 streams as
    // its original, while 320001 becomes MP3 at 320000. At Maximum the bit rate sets no limit but
    // the codec still decides, so opus at 96000 is transcoded although mp3 at 999999 is not. A bit
    // rate of 0 does not force transcoding.
    const StreamCase cases[] = {
        {"FLAC in capitals at the target", PlaybackQuality::Kbs320, "FLAC", 320000, true, player::Format::Flac, std::nullopt},
        {"one above the target", PlaybackQuality::Kbs320, "flac", 320001, false, player::Format::Mp3, "320000"},
        {"maximum keeps mp3", PlaybackQuality::Maximum, "mp3", 999999, true, player::Format::Mp3, std::nullopt},
        {"maximum with an unknown codec", PlaybackQuality::Maximum, "opus", 96000, false, player::Format::Mp3, ""},
        {"unknown bit rate", PlaybackQuality::Kbs128, "aac", 0, true, player::Format::Aac, std::nullopt},
    };
    // Each row gets a track of its own, 'a' to 'e', so no answer depends on what an earlier row
    // stored.
    char c = 'a';
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The manager exists before this write, so the rows also show that a later change of the
        // setting takes effect.
        settings->setValue(model::keys::regularBitrate, k.quality);
        addTrack(c, k.codec ? std::optional<QString>(QString::fromLatin1(*k.codec)) : std::nullopt, k.bitrate);
        const auto answer = delegate().sorvelPlayerItemRemoteUrl(id(c));
        ++c;
        EXPECT_EQ(answer.format, k.format);
        const QUrl url = answer.request.url();
        if (k.original) {
            EXPECT_TRUE(url.path().endsWith(QStringLiteral("/File"))) << url.toString().toStdString();
        } else {
            EXPECT_TRUE(url.path().endsWith(QStringLiteral("/universal"))) << url.toString().toStdString();
            EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("audioBitRate")), QString::fromLatin1(*k.transcodeBitrate));
        }
    }
    // An id the store does not know is streamed as MP3 without a bit rate.
    const auto unknown = delegate().sorvelPlayerItemRemoteUrl(id('z'));
    EXPECT_EQ(unknown.format, player::Format::Mp3);
    EXPECT_TRUE(unknown.request.url().path().endsWith(id('z') + QStringLiteral("/universal")));
}

TEST_F(DelegateAnswerTest, OnlyFinishedDownloadsWithTheirFilePlayFromDisk)
{
    addTrack('a', QStringLiteral("flac"), 0);
    auto& store = persistence->store();
    const QUrl url(QStringLiteral("http://music.example:8096/Items/") + id('a') + QStringLiteral("/File"));
    const auto row = store.downloadRecords().startDownload(id('a'), url, QStringLiteral("flac"));
    ASSERT_TRUE(row);
    EXPECT_EQ(delegate().sorvelPlayerItemLocalUrl(id('a')), std::nullopt); // pending

    const QString path = *model::FileManager::downloadsDirectory() + QLatin1Char('/') + id('a') + QStringLiteral(".flac");
    writeFile(path, "fLaC");
    // The last argument is the file's size, 4 for "fLaC". It has to agree with the file on disk
    // for the download to be played.
    store.downloadRecords().finishDownload(row->rowId, QStringLiteral("/Sorvel/Downloads/") + id('a') + QStringLiteral(".flac"), 4);
    const auto local = delegate().sorvelPlayerItemLocalUrl(id('a'));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->url, QUrl::fromLocalFile(path));
    EXPECT_EQ(local->format, player::Format::Flac);

    // The file is still in place here, so the failed status alone withholds it.
    store.downloadRecords().failDownload(row->rowId);
    EXPECT_EQ(delegate().sorvelPlayerItemLocalUrl(id('a')), std::nullopt); // error
    // Finished once more, so that the missing file is the one reason left for the last answer.
    store.downloadRecords().finishDownload(row->rowId, QStringLiteral("/Sorvel/Downloads/") + id('a') + QStringLiteral(".flac"), 4);
    QFile::remove(path);
    EXPECT_EQ(delegate().sorvelPlayerItemLocalUrl(id('a')), std::nullopt); // file gone
}

// A finished download whose file no longer has the size it was stored with, or that the player found it
// cannot play, is marked failed: the track streams and shows as to be downloaded again.
TEST_F(DelegateAnswerTest, ADamagedDownloadIsMarkedFailed)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        bool reportedByThePlayer;
    };
    // The stored size is 4. The first three rows change the file to 3, 8 and 0 bytes, which a look
    // at its size reveals; the last keeps 4 bytes, so it takes the player's report to expose it.
    const Row rows[] = {
        {"cut short", "fLa", false},
        {"grown", "fLaCfLaC", false},
        {"emptied", "", false},
        {"its size, but not decodable", QByteArray(4, '\0'), true},
    };
    addTrack('a', QStringLiteral("flac"), 0);
    auto& store = persistence->store();
    const QUrl url(QStringLiteral("http://music.example:8096/Items/") + id('a') + QStringLiteral("/File"));
    const QString path = *model::FileManager::downloadsDirectory() + QLatin1Char('/') + id('a') + QStringLiteral(".flac");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // From the second round on, the track's record is the failed one of the round before, so
        // this also shows that a failed download can be started again.
        const auto row = store.downloadRecords().startDownload(id('a'), url, QStringLiteral("flac"));
        ASSERT_TRUE(row);
        writeFile(path, "fLaC");
        store.downloadRecords().finishDownload(row->rowId, QStringLiteral("/Sorvel/Downloads/") + id('a') + QStringLiteral(".flac"),
                                               4);
        ASSERT_TRUE(delegate().sorvelPlayerItemLocalUrl(id('a')));

        writeFile(path, r.bytes);
        // Created after the intact file was accepted, so it counts just what the damage below sets
        // off.
        QSignalSpy failed{manager.get(), &PlaybackManager::downloadFailed};
        if (r.reportedByThePlayer) {
            // Four zero bytes still have the stored size, so the file is offered until the player
            // reports it.
            ASSERT_TRUE(delegate().sorvelPlayerItemLocalUrl(id('a')));
            delegate().downloadedFileIsDamaged(id('a'));
        }
        // In the rows without a report, this question is what discovers the wrong size and marks
        // the record. The status and signal checks below depend on it being asked first.
        EXPECT_EQ(delegate().sorvelPlayerItemLocalUrl(id('a')), std::nullopt);
        EXPECT_EQ(store.downloadRecords().download(id('a'))->status(), model::TrackDownload::Status::Error);
        ASSERT_EQ(failed.count(), 1) << "the downloads' observers hear of it once";
        EXPECT_EQ(failed.at(0).at(0).toString(), id('a'));
    }
}
