// What each step writes: the mapping of the server's records to rows, a second sync over a changed
// library, the refresh, playlists, collections, downloads found on disk and the replay of local changes.

#include "testing/session/SyncFixture.h"

#include "Sorvel/session/SessionKeys.h"
#include "Sorvel/session/SyncRecords.h"

#include <QFile>
#include <QJsonArray>

using namespace sorvel;
using namespace sorvel::session;
using sorvel::model::Entity;

namespace {

// Adds shortcuts for changing the test server's library and for placing files on disk. A change
// made through the server's control calls reaches the store only when a sync step runs, which is
// why the tests change first, then sync, then read the store.
class SyncSteps : public session::testing::SyncFixture {
protected:
    // `values` is taken by value because the id is added to it before it is sent.
    void userData(const QString& id, QJsonObject values)
    {
        values.insert(QStringLiteral("id"), id);
        server->control(QStringLiteral("/__control/items/userdata"), values);
    }
    // Gives back the server's reply, from which the tests read the new item's "Id".
    QJsonObject addItem(QJsonObject item) { return server->control(QStringLiteral("/__control/items/add"), item); }
    void deleteItems(const QStringList& ids)
    {
        server->control(QStringLiteral("/__control/items/delete"), {{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}});
    }
    // The content matters to the download test, which compares the stored size; an empty array
    // leaves a file of zero bytes. A failed assertion leaves only this helper, not the test.
    void touch(const QString& path, const QByteArray& bytes = "audio")
    {
        QFile file{path};
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Keeps the order of the requests and any repeats, which the check for oldest first relies on.
    std::vector<QString> pathsContaining(const QString& part)
    {
        std::vector<QString> out;
        for (const QString& path : requestPaths())
            if (path.contains(part))
                out.push_back(path);
        return out;
    }
};

// A missing value gives an empty list, so an item without the field compares equal to a stored
// record whose list is absent.
QStringList strings(const QJsonValue& value)
{
    QStringList out;
    for (const auto& v : value.toArray())
        out << v.toString();
    return out;
}

} // namespace

// The expected values are read from the server's own item and not written down here. Favourite and
// play count are set before the sync, so that a record left at its defaults would fail.
TEST_F(SyncSteps, TracksAlbumsAndArtistsCarryTheServersValues)
{
    const QString trackId = serverIds(QStringLiteral("Audio")).at(7);
    userData(trackId, {{QStringLiteral("isFavorite"), true}, {QStringLiteral("playCount"), 7}});
    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);

    const QJsonObject item = serverItem(trackId);
    const auto track = store().reads().track(trackId);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->name, item.value(QStringLiteral("Name")).toString());
    EXPECT_EQ(track->sortName, item.value(QStringLiteral("SortName")).toString());
    EXPECT_EQ(track->indexNumber, item.value(QStringLiteral("IndexNumber")).toInteger());
    // An item without a disc number is expected on disc 1.
    EXPECT_EQ(track->discNumber, item.value(QStringLiteral("ParentIndexNumber")).toInteger(1));
    // Ten million ticks make one second, and the division drops the rest: 2,459,999,999 ticks are
    // stored as 245 seconds.
    EXPECT_EQ(track->durationInSeconds, item.value(QStringLiteral("RunTimeTicks")).toInteger() / 10'000'000);
    EXPECT_TRUE(track->isFavorite);
    EXPECT_EQ(track->playCount, 7);
    ASSERT_TRUE(track->album);
    EXPECT_EQ(track->album->id, item.value(QStringLiteral("AlbumId")).toString());
    EXPECT_EQ(track->artistNames.value_or(QStringList{}), strings(item.value(QStringLiteral("Artists"))));
    EXPECT_EQ(track->trackArtist, strings(item.value(QStringLiteral("Artists"))).join(QStringLiteral(", ")));
    EXPECT_EQ(track->tags.value_or(QStringList{}), strings(item.value(QStringLiteral("Tags"))));
    EXPECT_FALSE(track->artistRowNames.isEmpty()) << "linked to its artist rows";
    // Container and bitrate belong to a media source and not to the item itself; the first source
    // is the one that counts.
    const auto source = item.value(QStringLiteral("MediaSources")).toArray().at(0).toObject();
    EXPECT_EQ(track->container, source.value(QStringLiteral("Container")).toString());
    EXPECT_EQ(track->bitrate, source.value(QStringLiteral("Bitrate")).toInteger());
    // The gain is optional on the server, so it is compared only where the item has one, and with
    // a small tolerance instead of bit for bit.
    if (item.contains(QStringLiteral("NormalizationGain"))) {
        ASSERT_TRUE(track->normalizationGain_);
        EXPECT_NEAR(*track->normalizationGain_, item.value(QStringLiteral("NormalizationGain")).toDouble(), 1e-4);
    }
    // Genres are stored without surrounding blanks. Both lists are sorted before the comparison,
    // so their order is not part of what is checked.
    QStringList genres;
    for (const QString& genre : strings(item.value(QStringLiteral("Genres"))))
        genres << genre.trimmed(); // the server's spelling
    QStringList stored = store().reads().genreNames(Entity::Track, trackId);
    genres.sort();
    stored.sort();
    EXPECT_EQ(stored, genres);
    ASSERT_TRUE(track->sectionSortLetter);
    // The size is counted in UTF-16 units. One is right for this track's name, but not for every
    // name: see the cases "SS" and U+1D49C in the SectionSortLetter test.
    EXPECT_EQ(track->sectionSortLetter->size(), 1);

    const QString albumId = *track->album->id;
    const QJsonObject albumItem = serverItem(albumId);
    const auto album = store().reads().album(albumId);
    ASSERT_TRUE(album);
    EXPECT_EQ(album->name, albumItem.value(QStringLiteral("Name")).toString());
    EXPECT_EQ(album->albumArtist, albumItem.value(QStringLiteral("AlbumArtist")).toString());
    EXPECT_EQ(album->releaseYear_, albumItem.value(QStringLiteral("ProductionYear")).toInteger());
    EXPECT_TRUE(album->artistRowId) << "linked to the artist named by its album artist";
    EXPECT_TRUE(album->libraryId);
}

// Mixes both kinds of change between two full syncs: local flags that the server knows nothing of,
// and a rename, a deletion and a new track on the server. The renamed track is also the ignored
// one, so its row has to be updated without losing the flag.
TEST_F(SyncSteps, ASecondSyncFollowsTheServerAndKeepsWhatIsLocal)
{
    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);
    const QStringList tracks = serverIds(QStringLiteral("Audio"));
    const QStringList albums = serverIds(QStringLiteral("MusicAlbum"));
    const QString ignored = tracks.at(3);
    ASSERT_TRUE(store().localEdits().setIgnored(ignored, true));
    ASSERT_TRUE(store().localEdits().setAllowGroupingByMovement(albums.at(1), true));
    server->control(QStringLiteral("/__control/items/rename"),
                    {{QStringLiteral("id"), ignored}, {QStringLiteral("name"), QStringLiteral("Renamed")}});
    // The last album is taken so that the deletion stays clear of the one at index 1, which holds
    // a local flag and receives the new track.
    const QString goneAlbum = albums.last();
    deleteItems({goneAlbum}); // its tracks go with it
    const QString added = addItem({{QStringLiteral("type"), QStringLiteral("Audio")},
                                   {QStringLiteral("albumId"), albums.at(1)},
                                   {QStringLiteral("name"), QStringLiteral("Brand new")}})
                              .value(QStringLiteral("Id"))
                              .toString();

    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);
    const auto renamed = store().reads().track(ignored);
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->name, QStringLiteral("Renamed"));
    EXPECT_TRUE(renamed->isIgnored) << "the sync never writes the ignored flag";
    EXPECT_TRUE(store().reads().album(albums.at(1))->allowGroupingByMovement);
    EXPECT_FALSE(store().reads().album(goneAlbum));
    EXPECT_TRUE(store().reads().track(added));
    // The totals catch what the single lookups cannot, such as tracks left behind by the deleted
    // album.
    EXPECT_EQ(count(Entity::Track), serverCount("tracks"));
    EXPECT_EQ(count(Entity::Album), serverCount("albums"));
}

TEST_F(SyncSteps, RefreshAddsWhatIsNewAndDeletesNothing)
{
    // This has to come before the first full sync, while the server's request log is still empty.
    QCoro::waitFor(sync().refresh());
    EXPECT_TRUE(server->requests().empty()) << "never fully synced: nothing to refresh from";

    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);
    const QString deleted = serverIds(QStringLiteral("Audio")).front();
    deleteItems({deleted});
    const QString album =
        addItem({{QStringLiteral("type"), QStringLiteral("MusicAlbum")}, {QStringLiteral("name"), QStringLiteral("Fresh")}})
            .value(QStringLiteral("Id"))
            .toString();
    // The album has to exist first, as the track is added under the id the server gave it.
    const QString track = addItem({{QStringLiteral("type"), QStringLiteral("Audio")},
                                   {QStringLiteral("albumId"), album},
                                   {QStringLiteral("name"), QStringLiteral("Fresh track")}})
                              .value(QStringLiteral("Id"))
                              .toString();
    // Marks the end of the full sync in the request log, so that only the refresh's own requests
    // are counted below.
    const auto before = server->requests().size();
    QCoro::waitFor(sync().refresh());

    EXPECT_TRUE(store().reads().album(album));
    ASSERT_TRUE(store().reads().track(track));
    EXPECT_EQ(store().reads().track(track)->album->id, album);
    EXPECT_TRUE(store().reads().track(deleted)) << "a refresh deletes nothing";
    EXPECT_TRUE(settings->value(model::keys::lastRefreshCompletedAt));
    EXPECT_FALSE(settings->value(model::keys::syncType));
    // Newest first: one page of albums and tracks per library is enough.
    int mixedPages = 0;
    const auto requests = server->requests();
    // Counts the requests that ask for tracks and albums together. A request without that
    // parameter gives an empty string and matches neither.
    for (std::size_t i = before; i < requests.size(); ++i)
        if (const auto types = queryValue(requests[i], QStringLiteral("IncludeItemTypes")).value_or(QString{}).split(u',');
            types.contains(QStringLiteral("Audio")) && types.contains(QStringLiteral("MusicAlbum")))
            ++mixedPages;
    // Two stands for one page for each of two libraries; a refresh that read on past what is
    // already stored would ask for more.
    EXPECT_EQ(mixedPages, 2);
}

TEST_F(SyncSteps, PlaylistsKeepTheServersOrderAndReplacedEntriesGo)
{
    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);
    const QString playlistId = serverIds(QStringLiteral("Playlist")).front();
    // Asks the server anew on each call, so the same function gives the expected list before and
    // after the edits. Entries marked as not visible are left out, and an entry without the mark
    // counts as visible.
    const auto serverEntries = [&] {
        QStringList ids;
        for (const auto& e : server->control(QStringLiteral("/__control/playlists/entries"), {{QStringLiteral("id"), playlistId}})
                                 .value(QStringLiteral("entries"))
                                 .toArray())
            if (e.toObject().value(QStringLiteral("visible")).toBool(true))
                ids << e.toObject().value(QStringLiteral("trackId")).toString();
        return ids;
    };
    // An entry without a track id becomes an empty string, so that it makes the comparison fail
    // instead of dropping out of it.
    const auto storedEntries = [&] {
        QStringList ids;
        for (const auto& entry : store().reads().playlistItems(playlistId))
            ids << entry.trackId.value_or(QString{});
        return ids;
    };
    EXPECT_EQ(storedEntries(), serverEntries());
    const qint64 entriesBefore = count(Entity::PlaylistItem);

    // Both edits together shift the remaining entries: of a, b, c, d the removal leaves b, c, d,
    // and the move then takes b from index 0 to index 2.
    server->control(QStringLiteral("/__control/playlists/remove"),
                    {{QStringLiteral("id"), playlistId}, {QStringLiteral("indexes"), QJsonArray{0}}});
    server->control(QStringLiteral("/__control/playlists/move"),
                    {{QStringLiteral("id"), playlistId}, {QStringLiteral("from"), 0}, {QStringLiteral("to"), 2}});
    QCoro::waitFor(sync().syncPlaylist(playlistId));
    EXPECT_EQ(storedEntries(), serverEntries());
    // The count covers the entries of all playlists. With 10 entries, 4 of them in this playlist,
    // 9 are expected; writing the 3 new ones without deleting the 4 old ones would give 13.
    EXPECT_EQ(count(Entity::PlaylistItem), entriesBefore - 1) << "the entries the sync replaced are gone";
    const auto items = store().reads().playlistItems(playlistId);
    // The positions run from 0 without a gap, also after an entry was removed.
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].index, qint64(i));
}

// Uses the row ids of the entries as evidence: entries written anew get new rows, so equal ids
// before and after the refresh mean that the rows were left alone.
TEST_F(SyncSteps, TheRefreshRewritesOnlyThePlaylistsThatChanged)
{
    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);
    const QStringList playlists = serverIds(QStringLiteral("Playlist"));
    // One playlist is renamed, one is reordered, and at least one has to remain unchanged for the
    // loop that starts at index 2.
    ASSERT_GE(playlists.size(), 3);
    const auto entryRows = [&](const QString& id) {
        QList<qint64> rows;
        for (const auto& entry : store().reads().playlistItems(id))
            rows << entry.rowId;
        return rows;
    };
    std::map<QString, QList<qint64>> before;
    for (const QString& id : playlists)
        before[id] = entryRows(id);
    const QDateTime stampedBefore = *store().reads().playlist(playlists[2])->lastSynced;
    server->control(QStringLiteral("/__control/items/rename"),
                    {{QStringLiteral("id"), playlists[0]}, {QStringLiteral("name"), QStringLiteral("Renamed")}});
    // The move changes neither the name nor the number of entries, so the refresh has to compare
    // the order itself to notice it.
    server->control(QStringLiteral("/__control/playlists/move"),
                    {{QStringLiteral("id"), playlists[1]}, {QStringLiteral("from"), 0}, {QStringLiteral("to"), 1}});
    // Only requests from this position on belong to the refresh.
    const auto requestsBefore = server->requests().size();
    QCoro::waitFor(sync().refresh());

    EXPECT_EQ(store().reads().playlist(playlists[0])->name, QStringLiteral("Renamed"));
    EXPECT_NE(entryRows(playlists[0]), before[playlists[0]]) << "a renamed playlist is written anew";
    EXPECT_NE(entryRows(playlists[1]), before[playlists[1]]) << "reordered entries are written anew";
    for (qsizetype i = 2; i < playlists.size(); ++i) {
        SCOPED_TRACE(playlists[i].toStdString());
        EXPECT_EQ(entryRows(playlists[i]), before[playlists[i]]) << "an unchanged playlist kept its entry rows";
        EXPECT_GT(*store().reads().playlist(playlists[i])->lastSynced, stampedBefore) << "and was stamped";
    }
    // The list names each playlist's fields: only the entries are asked for, once per playlist.
    const auto requests = server->requests();
    for (const QString& id : playlists) {
        int entryPages = 0;
        int byId = 0;
        for (std::size_t i = requestsBefore; i < requests.size(); ++i) {
            const QString path = requests[i].value(QStringLiteral("path")).toString();
            // Each comparison adds 0 or 1. The two paths cannot be confused: the entries' path
            // ends in "/Items", the path of a single item in its id.
            entryPages += path == QStringLiteral("/Playlists/") + id + QStringLiteral("/Items");
            byId += path.endsWith(QStringLiteral("/Items/") + id);
        }
        EXPECT_EQ(entryPages, 1) << id.toStdString();
        EXPECT_EQ(byId, 0) << id.toStdString();
    }
}

// Covers both ways to sync collections: the added album is fetched by syncing that one collection,
// the removal by the pass over all of them.
TEST_F(SyncSteps, CollectionsHoldTheirStoredAlbums)
{
    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);
    const QString collectionId = serverIds(QStringLiteral("BoxSet")).front();
    const qint64 before = qint64(store().reads().collectionAlbums(collectionId).size());
    // This album must not be in the collection yet, or the count would not grow by one. It has to
    // be in the store as well, which the full sync above has seen to.
    const QString album = serverIds(QStringLiteral("MusicAlbum")).at(5);
    server->control(QStringLiteral("/__control/collections/add"),
                    {{QStringLiteral("id"), collectionId}, {QStringLiteral("itemIds"), QJsonArray{album}}});
    QCoro::waitFor(sync().syncCollection(collectionId));
    const auto albums = store().reads().collectionAlbums(collectionId);
    EXPECT_EQ(qint64(albums.size()), before + 1);
    server->control(QStringLiteral("/__control/collections/remove"),
                    {{QStringLiteral("id"), collectionId}, {QStringLiteral("itemIds"), QJsonArray{album}}});
    QCoro::waitFor(sync().syncCollections());
    EXPECT_EQ(qint64(store().reads().collectionAlbums(collectionId).size()), before);
}

// Six tracks get files before the first sync, and only the first one has a file that counts. The
// others each break one rule, so a record for any of them names the rule that was missed.
TEST_F(SyncSteps, DownloadedFilesGetTheirRecords)
{
    const QStringList tracks = serverIds(QStringLiteral("Audio"));
    const QString folder = downloadsDirectory() + u'/';
    // Ten bytes, which is the size expected in the record below.
    touch(folder + tracks.at(0) + QStringLiteral(".flac"), "0123456789");
    touch(folder + tracks.at(0) + QStringLiteral(".mp3"));           // a second file of the same track: name order picks .flac
    touch(folder + u'.' + tracks.at(1) + QStringLiteral(".mp3"));    // hidden
    touch(folder + tracks.at(2) + QStringLiteral(".txt"));           // not audio the player decodes
    // The name alone would match, so the scan has to look at the kind of entry too.
    QDir{}.mkpath(folder + tracks.at(3) + QStringLiteral(".mp3"));   // a folder
    touch(folder + tracks.at(4).toUpper() + QStringLiteral(".mp3")); // another letter case: no match
    touch(folder + tracks.at(5) + QStringLiteral(".mp3"), "");       // empty: nothing to play
    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);

    const auto download = store().downloadRecords().download(tracks.at(0));
    ASSERT_TRUE(download);
    EXPECT_EQ(download->status(), model::TrackDownload::Status::Done);
    EXPECT_EQ(download->format, QStringLiteral("flac"));
    // The stored path is relative but begins with a slash, and it includes the folders above the
    // file.
    EXPECT_EQ(download->relativePath, QStringLiteral("/Sorvel/Downloads/") + tracks.at(0) + QStringLiteral(".flac"));
    EXPECT_EQ(download->bytesWritten, 10);
    EXPECT_TRUE(store().reads().track(tracks.at(0))->markedForDownloadAt);
    // Track 1 has the hidden file, 2 the text file, 3 the folder, 4 the upper-case name and 5 the
    // empty file.
    for (int i = 1; i <= 5; ++i)
        EXPECT_FALSE(store().downloadRecords().download(tracks.at(i))) << i;
    EXPECT_TRUE(QFile::exists(folder + tracks.at(0) + QStringLiteral(".mp3"))) << "no file is ever removed";
}

TEST_F(SyncSteps, RemoteEventsReachTheServerOldestFirst)
{
    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);
    const QStringList tracks = serverIds(QStringLiteral("Audio"));
    const QString album = serverIds(QStringLiteral("MusicAlbum")).front();
    // All three events lie in the past, and they are recorded in the reverse of their times: +20,
    // +10 and 0 seconds. Sending them in the order they were stored would therefore fail the check
    // below.
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-60);
    ASSERT_TRUE(store().localEdits().setFavorite(Entity::Track, tracks.at(0), true, t0.addSecs(20)));
    ASSERT_TRUE(store().localEdits().setFavorite(Entity::Album, album, true, t0.addSecs(10)));
    ASSERT_TRUE(store().localEdits().recordPlay(tracks.at(1), model::PlaybackHistory::Kind::None, std::nullopt, t0));
    // Read after the play was recorded locally but before the push, so the server's count does not
    // include it yet.
    const int playsBefore =
        serverItem(tracks.at(1)).value(QStringLiteral("UserData")).toObject().value(QStringLiteral("PlayCount")).toInt();
    // The server refuses the album's event once: it stays pending, the others go through.
    fault({{QStringLiteral("path"), QStringLiteral("FavoriteItems/") + album}, {QStringLiteral("status"), 500}});

    QCoro::waitFor(sync().syncRemoteEvents());
    const auto sent = pathsContaining(QStringLiteral("Items/"));
    QStringList order;
    // The last part of these paths is the item's id; other requests with "Items/" in their path
    // are passed over.
    for (const auto& path : sent)
        if (path.contains(QStringLiteral("/PlayedItems/")) || path.contains(QStringLiteral("/FavoriteItems/")))
            order << path.section(u'/', -1);
    // The refused album stands in the middle, so a failed event does not hold up the ones after
    // it.
    EXPECT_EQ(order, (QStringList{tracks.at(1), album, tracks.at(0)})) << "oldest first";
    EXPECT_TRUE(serverItem(tracks.at(0)).value(QStringLiteral("UserData")).toObject().value(QStringLiteral("IsFavorite")).toBool());
    EXPECT_EQ(serverItem(tracks.at(1)).value(QStringLiteral("UserData")).toObject().value(QStringLiteral("PlayCount")).toInt(),
              playsBefore + 1);
    const auto played = server->requests(QStringLiteral("/Users/") + userId + QStringLiteral("/PlayedItems/") + tracks.at(1));
    ASSERT_EQ(played.size(), 1u);
    // The server is told when the track was played, not when the event was sent. Only the date
    // part is compared.
    EXPECT_TRUE(
        queryValue(played.front(), QStringLiteral("DatePlayed")).value_or(QString{}).startsWith(t0.date().toString(Qt::ISODate)));
    const auto pending = store().localEdits().pendingRemoteEvents();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending.front().albumId, album);

    // The next push sends it; the next full sync deletes the accepted rows.
    QCoro::waitFor(sync().syncRemoteEvents());
    EXPECT_TRUE(store().localEdits().pendingRemoteEvents().empty());
    EXPECT_TRUE(serverItem(album).value(QStringLiteral("UserData")).toObject().value(QStringLiteral("IsFavorite")).toBool());
    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);
    EXPECT_EQ(count(Entity::RemoteEvent), 0);
}

// Ids become part of request paths and file names, where ".." or a slash would lead to another
// place. The empty id is refused as well.
TEST_F(SyncSteps, ServerIdsAreRequiredAtTheBoundary)
{
    EXPECT_TRUE(isSyncableId(QStringLiteral("0123456789abcdef0123456789abcdef")));
    EXPECT_FALSE(isSyncableId(QStringLiteral("..")));
    EXPECT_FALSE(isSyncableId(QStringLiteral("../../Users")));
    EXPECT_FALSE(isSyncableId(QString{}));
}

TEST(SectionSortLetter, TakesTheFirstLetterUpperCased)
{
    struct Case {
        std::optional<QString> name;
        const char* letter;
    };
    // Names are not trimmed, so a leading blank counts as no letter and gives "#", as do a digit,
    // an empty name and none at all. Upper-casing may lengthen the text: U+00DF becomes "SS".
    // U+1D49C takes two UTF-16 units, and cutting after the first would leave half a character.
    const Case cases[] = {
        {QStringLiteral("zebra"), "Z"},
        {QString::fromUtf8("\u00e9t\u00e9"), "\u00c9"},
        {QString::fromUtf8("\u00dfa"), "SS"},
        {QString::fromUtf8("\u044f\u0431"), "\u042f"},
        {QStringLiteral("9 lives"), "#"},
        {QStringLiteral(" lead"), "#"},
        {QString{}, "#"},
        {std::nullopt, "#"},
        {QString::fromUtf8("\U0001D49C x"), "\U0001D49C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(sectionSortLetter(c.name), QString::fromUtf8(c.letter));
    }
}

// Six pushes are asked for in a row while three events are pending. An event sent by two of them
// would show up as a second request to the same path.
TEST_F(SyncSteps, PushesRequestedTogetherSendEachEventOnce)
{
    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);
    const QStringList tracks = serverIds(QStringLiteral("Audio"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(store().localEdits().setFavorite(Entity::Track, tracks.at(i), true, QDateTime::currentDateTimeUtc()));
    // The delay keeps each request open for a while, so that a push sending its events without
    // regard to one under way would overlap with it.
    fault(
        {{QStringLiteral("path"), QStringLiteral("FavoriteItems")}, {QStringLiteral("delayMs"), 100}, {QStringLiteral("count"), -1}});
    for (int i = 0; i < 5; ++i)
        sync().requestRemoteEventPush();
    // Requests made while a push runs share a single follow-up. The awaited one is asked for last,
    // so the earlier ones have ended when it returns.
    QCoro::waitFor(sync().syncRemoteEvents());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(server->requests(QStringLiteral("/Users/") + userId + QStringLiteral("/FavoriteItems/") + tracks.at(i)).size(), 1u)
            << i;
    EXPECT_TRUE(store().localEdits().pendingRemoteEvents().empty());
}
