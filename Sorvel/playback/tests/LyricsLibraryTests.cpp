/*
 * Checks how SorvelLyricsLibrary keeps lyrics as one JSON file per item and host, and how its
 * queue decides what to ask the server for. The first two tests call it directly with clients that
 * merely name a host. The last runs against a generated server library and counts requests, to
 * prove that cached lyrics and known misses are not fetched again. A miss is remembered together
 * with the track's version string, so a changed version leads to a new request.
 */
#include "Sorvel/playback/SorvelLyricsLibrary.h"
#include "testing/playback/PlaybackFixture.h"
#include "testing/playback/ServerLibrary.h"
#include "Sorvel/model/Locations.h"
#include "server-client/Client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

using namespace sorvel;
using namespace sorvel::playback;
using namespace sorvel::playback::testing;

namespace {

constexpr const char* kItem = "0123456789abcdef0123456789abcdef";

client::Client makeClient(const char* address)
{
    return client::Client({QStringLiteral("token"), QUrl(QString::fromLatin1(address)), QStringLiteral("user")}, QUuid::createUuid());
}

// One line with a start and one without, so that a round trip covers both forms.
client::TrackLyricsItem sampleLyrics()
{
    client::TrackLyricsItem lyrics;
    lyrics.lyrics.push_back({QStringLiteral("first line"), 10'000'000});
    lyrics.lyrics.push_back({QStringLiteral("untimed line"), std::nullopt});
    return lyrics;
}

} // namespace

using LyricsLibraryTest = PlaybackTest;

TEST_F(LyricsLibraryTest, StoresAndReadsBackOneFilePerItemAndHost)
{
    auto client = makeClient("http://music.example:8096");
    SorvelLyricsLibrary library(client);
    const QString item = QString::fromLatin1(kItem);

    EXPECT_EQ(library.cachedLyrics(item), std::nullopt);
    library.store(sampleLyrics(), item);

    const QString path = *model::FileManager::lyricsDirectory() + QStringLiteral("/music.example/") + item + QStringLiteral(".json");
    EXPECT_EQ(library.lyricsFileUrl(item), path);
    const auto stored = QJsonDocument::fromJson(readFile(path)).object();
    const auto lines = stored.value("Lyrics").toArray();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).toObject().value("Start").toInteger(), 10'000'000);
    // A missing start is left out of the JSON rather than written as zero, which would read back
    // as a line timed at the very beginning.
    EXPECT_FALSE(lines.at(1).toObject().contains("Start"));

    const auto read = library.cachedLyrics(item);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->lyrics.size(), 2u);
    EXPECT_EQ(read->lyrics[1].text, QStringLiteral("untimed line"));
    EXPECT_EQ(read->lyrics[1].start, std::nullopt);

    // Another port of the same host reads the same file; another host has its own folder.
    auto otherPort = makeClient("http://music.example:9999");
    // The file was written through the client on port 8096, so finding it here shows that the port
    // is no part of the path.
    EXPECT_TRUE(SorvelLyricsLibrary(otherPort).cachedLyrics(item));
    auto otherHost = makeClient("http://other.example:8096");
    EXPECT_FALSE(SorvelLyricsLibrary(otherHost).cachedLyrics(item));

    client::TrackLyricsItem replacement;
    replacement.lyrics.push_back({QStringLiteral("only line"), std::nullopt});
    // A second store replaces the whole file: two lines become one, nothing is merged.
    library.store(replacement, item);
    EXPECT_EQ(library.cachedLyrics(item)->lyrics.size(), 1u);
}

TEST_F(LyricsLibraryTest, UnsafeIdsAndBrokenFilesGiveNothing)
{
    auto client = makeClient("http://music.example");
    SorvelLyricsLibrary library(client);
    // Ids with path separators or dots, and the empty id, get no path at all, and storing under
    // them has to be a silent no-op.
    for (const char* id : {"../../escape", "", "abc/def", "."}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(library.lyricsFileUrl(QString::fromLatin1(id)), std::nullopt);
        library.store(sampleLyrics(), QString::fromLatin1(id));
    }
    EXPECT_EQ(QDir(*model::FileManager::lyricsDirectory() + QStringLiteral("/music.example")).entryList(QDir::Files).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(*model::FileManager::lyricsDirectory() + QStringLiteral("/escape.json")));

    const QString item = QString::fromLatin1(kItem);
    // Valid JSON whose "Lyrics" is a number instead of an array. It has to read as no lyrics, not
    // as lyrics with zero lines.
    writeFile(*library.lyricsFileUrl(item), "{\"Lyrics\": 3}");
    EXPECT_EQ(library.cachedLyrics(item), std::nullopt);

    // With its folder gone the library stores nothing (and does not recreate it).
    QDir(*library.lyricsDirectory()).removeRecursively();
    library.store(sampleLyrics(), item);
    EXPECT_EQ(library.cachedLyrics(item), std::nullopt);
    // Asking for the directory does not create it either, otherwise this check would itself bring
    // the folder back.
    EXPECT_FALSE(QDir(*library.lyricsDirectory()).exists());
}

TEST_F(LyricsLibraryTest, DrainFetchesOnlyWhatIsNotCached)
{
    ServerLibrary server(home(), {"--tracks", "12"});
    ASSERT_TRUE(server.ready());
    std::optional<QString> withLyrics, withoutLyrics;
    for (const QString& id : server.trackIds()) {
        // This probe asks the server once for every track, and the request counts further down
        // include it. value_or keeps the first id found of each kind.
        if (waitOrNothing(server.client().lyrics(id)))
            withLyrics = withLyrics.value_or(id);
        else
            withoutLyrics = withoutLyrics.value_or(id);
    }
    ASSERT_TRUE(withLyrics && withoutLyrics) << "the generated library should have tracks with and without lyrics";

    SorvelLyricsLibrary library(server.client());
    QSignalSpy drained(&library, &SorvelLyricsLibrary::drained);
    // Two rounds with the track as it was, then one after it changed.
    const QString versions[] = {QStringLiteral("flac:1000"), QStringLiteral("flac:1000"), QStringLiteral("flac:2000")};
    // Each round's ids are queued once the posted calls ran; a round ends when its drain has.
    const auto drainAll = [](SorvelLyricsLibrary& lib, QSignalSpy& spy, const std::vector<std::pair<QString, QString>>& items) {
        // Taken before anything is queued, so that a drained signal from an earlier round cannot
        // end this one.
        const auto before = spy.count();
        for (const auto& [id, version] : items)
            lib.enqueue(id, version);
        // Runs the calls that enqueue posted. Until then pendingCount() may still be zero, which
        // is why the wait also asks for a new drained signal.
        QCoreApplication::processEvents();
        return waitUntil([&] { return spy.count() > before && lib.pendingCount() == 0; });
    };
    for (const QString& version : versions)
        ASSERT_TRUE(drainAll(library, drained, {{*withLyrics, version}, {*withoutLyrics, version}}));
    EXPECT_TRUE(library.cachedLyrics(*withLyrics));
    EXPECT_FALSE(library.cachedLyrics(*withoutLyrics));
    EXPECT_TRUE(library.hasNoLyrics(*withoutLyrics, QStringLiteral("flac:2000")));
    // Only the latest version of a miss is remembered: recording flac:2000 replaced flac:1000.
    EXPECT_FALSE(library.hasNoLyrics(*withoutLyrics, QStringLiteral("flac:1000")));
    // One probe above plus one fetch: cached lyrics are not fetched again; a miss is asked again only
    // once the track changed, also by a library made anew (the next start).
    EXPECT_EQ(server.requestCount(QStringLiteral("/Audio/") + *withLyrics + QStringLiteral("/Lyrics")), 2);
    // One probe, one request in the first round, none in the second because the version is
    // unchanged, and one in the third after it changed: 1 + 1 + 0 + 1 = 3.
    EXPECT_EQ(server.requestCount(QStringLiteral("/Audio/") + *withoutLyrics + QStringLiteral("/Lyrics")), 3);
    SorvelLyricsLibrary next(server.client());
    QSignalSpy nextDrained(&next, &SorvelLyricsLibrary::drained);
    ASSERT_TRUE(drainAll(next, nextDrained, {{*withoutLyrics, QStringLiteral("flac:2000")}}));
    // Still 3, so the miss was found by a library that never saw the answer itself; the record
    // outlives the object that made it.
    EXPECT_EQ(server.requestCount(QStringLiteral("/Audio/") + *withoutLyrics + QStringLiteral("/Lyrics")), 3);
    // A failure that is no answer of the server is not taken for a miss.
    QString other;
    // Needs a track that was not queued so far and has nothing cached, or the drain below would
    // send no request.
    for (const QString& id : server.trackIds())
        if (id != *withLyrics && id != *withoutLyrics && !next.cachedLyrics(id))
            other = id;
    ASSERT_FALSE(other.isEmpty());
    // The probe has already asked for this track, so the check compares against a baseline instead
    // of a fixed number.
    const auto asked = server.requestCount(QStringLiteral("/Audio/") + other + QStringLiteral("/Lyrics"));
    server.server().control(QStringLiteral("/__control/fault"), {{"path", QStringLiteral("/Lyrics$")}, {"status", 503}});
    ASSERT_TRUE(drainAll(next, nextDrained, {{other, QStringLiteral("flac:1")}}));
    EXPECT_EQ(server.requestCount(QStringLiteral("/Audio/") + other + QStringLiteral("/Lyrics")), asked + 1);
    // Recording the 503 as a miss would keep the lyrics from being requested again until the track
    // changed.
    EXPECT_FALSE(next.hasNoLyrics(other, QStringLiteral("flac:1")));
}
