// The sync's writes: pages upserted by key, links to artists, albums and genres, playlists and
// collections rebuilt from the server's lists, and pruning by the run's start.

#include "StoreFixture.h"

#include "Sorvel/model/Schema.h"
#include "Sorvel/model/StoreError.h"

#include <QRegularExpression>

#include <functional>

using namespace sorvel::model;
using namespace sorvel::model::testing;

namespace {

// Checks what the store holds after pages of server items are written through syncWrites(),
// reading it back through reads() or with plain SQL. Each test starts from the same two libraries,
// then writes its pages in an order that matters: albums and artists come before the tracks meant
// to link to them. The at(n) stamps stand for successive sync runs, a larger number being a later
// one, and local edits are placed between two pages to see which side wins. Tests that need a
// second connection open another Store on the same path.
class SyncWrites : public StoreTest {
protected:
    // The libraries have to be there before a test writes a page, because a page for an unknown
    // library is refused with a StoreError. Their stamp of at(1) matters too: a prune at a later
    // cut-off takes the libraries as well.
    void SetUp() override
    {
        StoreTest::SetUp();
        store().syncWrites().upsertLibraries(
            {{QStringLiteral("lib"), QStringLiteral("Music")}, {QStringLiteral("lib2"), QStringLiteral("More")}}, at(1));
    }
};

// Writes the same track twice with local edits in between, and so tells three kinds of field
// apart: local state that the second page must not touch, server values that it replaces even with
// nothing, and the container and codec, which it may be told to leave alone.
TEST_F(SyncWrites, ATrackUpsertKeepsLocalStateAndReplacesServerState)
{
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("al"), QStringLiteral("Album"))}, at(1));
    auto item = trackItem(QStringLiteral("t1"), QStringLiteral("al"));
    item.container = QStringLiteral("flac");
    item.codec = QStringLiteral("flac");
    item.normalizationGain = -3.5f;
    item.tags = {QStringLiteral("live")};
    // The names differ from their tidy form in outer white space and in case. The first is
    // expected back as "Rock", so the space is trimmed when the row is made.
    item.genres = {QStringLiteral("  Rock \n"), QStringLiteral("JAZZ")};
    store().syncWrites().upsertTracks(QStringLiteral("lib"), {item}, at(1));
    store().localEdits().setIgnored(QStringLiteral("t1"), true);
    store().localEdits().setMarkedForDownload(Entity::Track, QStringLiteral("t1"), at(2));

    // The next sync sends no media source and no gain, and moves the track to another library.
    item.writeContainer = false;
    // With its flag off, an empty container or codec means "leave the stored value", so "flac" is
    // still expected below. The gain has no flag switched off here, so resetting it clears the
    // column.
    item.writeCodec = false;
    item.container.reset();
    item.codec.reset();
    item.normalizationGain.reset();
    item.isFavorite = true;
    // Only "rock" is left, which matches the row made as "Rock" by the first page. The track must
    // drop its other link and keep this one under the first spelling.
    item.genres = {QStringLiteral("rock")};
    // A track is found by its id alone, so naming another library moves the one row and makes no
    // second. The count of one row at the end depends on this.
    store().syncWrites().upsertTracks(QStringLiteral("lib2"), {item}, at(3));

    const auto track = store().reads().track(QStringLiteral("t1"));
    ASSERT_TRUE(track);
    EXPECT_TRUE(track->isIgnored);
    EXPECT_EQ(track->markedForDownloadAt, at(2));
    EXPECT_EQ(track->container, QStringLiteral("flac"));
    EXPECT_EQ(track->codec, QStringLiteral("flac"));
    EXPECT_FALSE(track->normalizationGain_);
    EXPECT_TRUE(track->isFavorite);
    EXPECT_EQ(track->libraryId, QStringLiteral("lib2"));
    EXPECT_EQ(track->lastSynced, at(3));
    // The tags are still here because the item sends them again; the write flags have no part in
    // it.
    EXPECT_EQ(track->tags, QStringList{QStringLiteral("live")});
    EXPECT_EQ(store().reads().genreNames(Entity::Track, QStringLiteral("t1")), QStringList{QStringLiteral("Rock")});
    // The row was made from "JAZZ" and is found by "Jazz", so the look-up ignores case. Losing its
    // last link does not delete a genre.
    EXPECT_TRUE(store().reads().genre(QStringLiteral("Jazz"))); // rows stay until pruned
    EXPECT_EQ(rows("tracks"), 1);
}

// Looks at how a page of tracks finds its links: the album by id, the artists by name within the
// page's library. What can't be found is left out of the links, and the track itself is stored all
// the same.
TEST_F(SyncWrites, TracksLinkTheirAlbumAndTheNamedArtistsInOrder)
{
    store().syncWrites().upsertArtists(
        QStringLiteral("lib"),
        {ArtistUpsert{QStringLiteral("a"), QStringLiteral("A")}, ArtistUpsert{QStringLiteral("b"), QStringLiteral("B")}}, at(1));
    // A second artist named B, in the other library, makes the name ambiguous. Without it the
    // check of the linked id at the end would prove nothing about libraries.
    store().syncWrites().upsertArtists(QStringLiteral("lib2"), {ArtistUpsert{QStringLiteral("b2"), QStringLiteral("B")}}, at(1));
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("al"), QStringLiteral("Album"))}, at(1));
    auto both = trackItem(QStringLiteral("t1"), QStringLiteral("al"));
    // Four names give two links. B keeps its first place and its repeat is dropped, A follows, and
    // "Missing" has no row to link to, so the stored order is B, A.
    both.artistNames = {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Missing")};
    auto lost = trackItem(QStringLiteral("t2"), QStringLiteral("gone"));
    // The result lists each track whose album was not found, as a pair of track id and album id.
    // Here that is t2 with "gone"; t1 found its album and is not listed.
    const auto result = store().syncWrites().upsertTracks(QStringLiteral("lib"), {both, lost}, at(1));

    ASSERT_EQ(result.missingAlbums.size(), 1u);
    EXPECT_EQ(result.missingAlbums[0].first, QStringLiteral("t2"));
    EXPECT_EQ(result.missingAlbums[0].second, QStringLiteral("gone"));
    // The track is read without a check for null first, so this line also relies on t2 having been
    // stored without its album.
    EXPECT_FALSE(store().reads().track(QStringLiteral("t2"))->album);

    const auto t1 = store().reads().track(QStringLiteral("t1"));
    EXPECT_EQ(t1->album->id, QStringLiteral("al"));
    EXPECT_EQ(t1->artistRowNames, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    // Of two artists named B, the one of the track's own library.
    const auto linked = store().database().execAndGet(
        "SELECT ar.id FROM track_artists ta JOIN artists ar ON ar.pk = ta.artist_id WHERE ta.position = 0");
    // Position 0 belongs to B, the first name sent. The candidates were "b" in lib and "b2" in
    // lib2, and the page was written for lib.
    EXPECT_EQ(linked.getString(), "b");
}

// Writes pages of ten different sizes and checks both the number of links and their owners, since
// a slip at the edge of a many-row statement could drop a link or put it on a neighbouring track.
TEST_F(SyncWrites, EveryLinkOfAPageIsStoredWhateverTheirNumber)
{
    // Links are written many rows to a statement: counts on either side of those statements' sizes.
    store().syncWrites().upsertArtists(
        QStringLiteral("lib"),
        {ArtistUpsert{QStringLiteral("a"), QStringLiteral("A")}, ArtistUpsert{QStringLiteral("b"), QStringLiteral("B")}}, at(1));
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("al"), QStringLiteral("Album"))}, at(1));
    for (const int tracks : {1, 2, 31, 32, 33, 63, 64, 65, 127, 200}) {
        SCOPED_TRACE(tracks);
        std::vector<TrackUpsert> page;
        for (int i = 0; i < tracks; ++i) {
            TrackUpsert t = trackItem(QStringLiteral("t%1").arg(i), QStringLiteral("al"));
            // The genre goes by the index modulo 3, so neighbouring tracks have different genres
            // and a link that slid by one row shows up.
            t.genres = {QStringLiteral("Genre %1").arg(i % 3)};
            // Every third track names both artists, B first.
            t.artistNames = i % 3 == 0 ? QStringList{QStringLiteral("B"), QStringLiteral("A")} : QStringList{QStringLiteral("A")};
            page.push_back(t);
        }
        // Each size starts with no tracks. Deleting them takes their links along while link checks
        // are on; otherwise the counts below would include links from the round before.
        store().database().exec("DELETE FROM tracks");
        store().syncWrites().upsertTracks(QStringLiteral("lib"), page, at(1));
        EXPECT_EQ(rows("track_genres"), tracks);
        // Each track has one link to A, and every third one, counted from index 0, has a second to
        // B. That is the page size divided by three, rounded up: 32 tracks give 32 + 34 / 3 = 32 +
        // 11 = 43 links.
        EXPECT_EQ(rows("track_artists"), tracks + (tracks + 2) / 3);
        for (const int i : {0, 1, tracks - 1}) {
            // A page of one track has no index 1. For the small pages the last index repeats an
            // earlier one, which costs a second look and nothing more.
            if (i >= tracks)
                continue;
            const auto t = store().reads().track(QStringLiteral("t%1").arg(i));
            ASSERT_TRUE(t);
            EXPECT_EQ(t->artistRowNames,
                      i % 3 == 0 ? QStringList({QStringLiteral("B"), QStringLiteral("A")}) : QStringList{QStringLiteral("A")});
            // The names are joined into one value, so a track with an extra link gives "Genre
            // 0,Genre 1" and fails the comparison, where reading just the first row would hide it.
            SQLite::Statement genre{store().database(),
                                    "SELECT group_concat(g.name) FROM track_genres AS tg "
                                    "JOIN genres AS g ON g.pk = tg.genre_id JOIN tracks AS t ON t.pk = tg.track_id WHERE t.id = ?"};
            genre.bind(1, QStringLiteral("t%1").arg(i).toStdString());
            ASSERT_TRUE(genre.executeStep());
            EXPECT_EQ(genre.getColumn(0).getString(), QStringLiteral("Genre %1").arg(i % 3).toStdString());
        }
    }
}

// Contrasts two keys. An artist is known by library and id together, so the same id can stand once
// in each library, while an album is known by id alone and changes library when another one sends
// it.
TEST_F(SyncWrites, ArtistsArePerLibraryAndAlbumsFollowTheirLibrary)
{
    store().syncWrites().upsertArtists(QStringLiteral("lib"), {ArtistUpsert{QStringLiteral("x"), QStringLiteral("X")}}, at(1));
    store().syncWrites().upsertArtists(QStringLiteral("lib2"), {ArtistUpsert{QStringLiteral("x"), QStringLiteral("X")}}, at(1));
    // Renames the artist in lib only. The row in lib2 has the same id and must keep its name "X".
    store().syncWrites().upsertArtists(QStringLiteral("lib"), {ArtistUpsert{QStringLiteral("x"), QStringLiteral("X2")}}, at(2));
    EXPECT_EQ(rows("artists"), 2);
    EXPECT_EQ(store().reads().artist(QStringLiteral("x"), QStringLiteral("lib"))->name, QStringLiteral("X2"));
    EXPECT_EQ(store().reads().artist(QStringLiteral("x"), QStringLiteral("lib2"))->name, QStringLiteral("X"));

    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("al"), QStringLiteral("A"))}, at(1));
    // A local setting, made before the album changes library. It has to survive, which shows that
    // the row is updated in place and not deleted and made again with default values.
    store().localEdits().setAllowGroupingByMovement(QStringLiteral("al"), true);
    store().syncWrites().upsertAlbums(QStringLiteral("lib2"), {albumItem(QStringLiteral("al"), QStringLiteral("A"))}, at(2));
    EXPECT_EQ(rows("albums"), 1);
    EXPECT_EQ(store().reads().album(QStringLiteral("al"))->libraryId, QStringLiteral("lib2"));
    EXPECT_TRUE(store().reads().album(QStringLiteral("al"))->allowGroupingByMovement);

    EXPECT_THROW(store().syncWrites().upsertArtists(QStringLiteral("unknown"), {ArtistUpsert{QStringLiteral("y")}}, at(1)),
                 StoreError);
    EXPECT_EQ(rows("artists"), 2); // the failed page left nothing behind
}

// An album links to an artist row by the name the server gives. A difference in case does not
// prevent the link when the page also holds the exact name; a name that is spelt with another
// accent and has no exact row gets none.
TEST_F(SyncWrites, AlbumsLinkTheirArtistByNameIgnoringCaseAndAccents)
{
    store().syncWrites().upsertArtists(
        QStringLiteral("lib"),
        {ArtistUpsert{QStringLiteral("n"), QStringLiteral("Nova")}, ArtistUpsert{QStringLiteral("e"), QStringLiteral("Éclair")}},
        at(1));
    // Keep One and Two in the same page: the link of "NOVA" rests on the exact name "Nova" beside
    // it, which brings the artist row in as a candidate.
    store().syncWrites().upsertAlbums(QStringLiteral("lib"),
                                      {albumItem(QStringLiteral("a1"), QStringLiteral("One"), QStringLiteral("Nova")),
                                       albumItem(QStringLiteral("a2"), QStringLiteral("Two"), QStringLiteral("NOVA")),
                                       albumItem(QStringLiteral("a3"), QStringLiteral("Three"), QStringLiteral("Eclair")),
                                       albumItem(QStringLiteral("a4"), QStringLiteral("Four"), QStringLiteral("Nobody"))},
                                      at(1));
    EXPECT_EQ(store().reads().album(QStringLiteral("a1"))->artistId, QStringLiteral("n"));
    EXPECT_EQ(store().reads().album(QStringLiteral("a2"))->artistId, QStringLiteral("n")); // Nova is a candidate of this page
    EXPECT_FALSE(store().reads().album(QStringLiteral("a3"))->artistRowId);                // no row named exactly "Eclair"
    EXPECT_FALSE(store().reads().album(QStringLiteral("a4"))->artistRowId);
    // With no row linked, the name comes from what the server sent with the album. Once that is
    // gone too, as in the next sync below, the placeholder "Untitled artist" is shown.
    EXPECT_EQ(store().reads().album(QStringLiteral("a4"))->artistName(), QStringLiteral("Nobody"));

    // An album whose album artist is gone loses its link.
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("a1"), QStringLiteral("One"))}, at(2));
    EXPECT_FALSE(store().reads().album(QStringLiteral("a1"))->artistRowId);
    EXPECT_EQ(store().reads().album(QStringLiteral("a1"))->artistName(), QStringLiteral("Untitled artist"));
}

// A playlist is replaced as a whole: entries whose track is not stored are passed over, the rest
// are numbered without gaps, and the write returns how many were stored. An entry's own id is no
// unique key here, neither within one playlist nor across two.
TEST_F(SyncWrites, PlaylistEntriesAreRebuiltFromTheServersList)
{
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("al"), QStringLiteral("A"))}, at(1));
    store().syncWrites().upsertTracks(
        QStringLiteral("lib"),
        {trackItem(QStringLiteral("t1"), QStringLiteral("al")), trackItem(QStringLiteral("t3"), QStringLiteral("al"))}, at(1));
    // The server may give an entry its track's id: the same id in two playlists, or twice in one.
    const std::vector<PlaylistEntryUpsert> entries{{QStringLiteral("t1"), QStringLiteral("t1")},
                                                   {QStringLiteral("t2"), QStringLiteral("t2")}, // not stored
                                                   {QStringLiteral("t3"), QStringLiteral("t3")},
                                                   {QStringLiteral("t1"), QStringLiteral("t1")}};
    // Four entries are sent and t2 has no stored track, so three remain. The two entries for t1
    // are both kept, although they are alike in every field.
    EXPECT_EQ(store().syncWrites().replacePlaylist({QStringLiteral("p1"), QStringLiteral("One")}, entries, at(1)), 3);
    EXPECT_EQ(store().syncWrites().replacePlaylist({QStringLiteral("p2"), QStringLiteral("Two")}, {entries[0]}, at(1)), 1);

    auto items = store().reads().playlistItems(QStringLiteral("p1"));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].index, 0);
    EXPECT_EQ(items[1].trackId, QStringLiteral("t3"));
    // The track t3 was third in the server's list. Passing over t2 moves it up to index 1, and the
    // second t1 to index 2.
    EXPECT_EQ(items[1].index, 1);
    EXPECT_EQ(items[2].trackId, QStringLiteral("t1"));
    EXPECT_EQ(items[2].index, 2);

    // The same playlist id with a new name and just the entry for t3. Both the name and the list
    // must follow the latest call, with no entry left from the first one.
    store().syncWrites().replacePlaylist({QStringLiteral("p1"), QStringLiteral("Renamed")}, {entries[2]}, at(2));
    items = store().reads().playlistItems(QStringLiteral("p1"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].trackId, QStringLiteral("t3"));
    EXPECT_EQ(store().reads().playlist(QStringLiteral("p1"))->name, QStringLiteral("Renamed"));
    // The second playlist holds an entry with the same id as one that was just removed from p1. A
    // delete by entry id alone would have emptied it.
    EXPECT_EQ(store().reads().playlistItems(QStringLiteral("p2")).size(), 1u);
    // One entry in each playlist: the rows of the first list are gone from the table, not merely
    // hidden from reads.
    EXPECT_EQ(rows("playlist_items"), 2);
}

// Sends one playlist again and again with a small change, or none, before each write. Triggers
// record whether the rows were rewritten, and the result must be the server's list either way.
TEST_F(SyncWrites, APlaylistTheServerSendsUnchangedIsOnlyStamped)
{
    // A rewrite deletes the entry rows and makes them anew; a stamp changes the playlist's last_synced only.
    store().database().exec("CREATE TEMP TABLE rewrites (what TEXT)");
    // A TEMP trigger belongs to the connection that made it, so it sees writes made through
    // store() and no others. The prefix main. is there because the trigger lives in the temp
    // schema while its table does not.
    store().database().exec("CREATE TEMP TRIGGER entry_deleted AFTER DELETE ON main.playlist_items "
                            "BEGIN INSERT INTO rewrites VALUES ('entry'); END");
    // SQLite fires UPDATE OF name when the column appears in the SET clause, even if the value
    // stays the same. A full rewrite is therefore noticed without a new name, and a write of the
    // stamp alone is not.
    store().database().exec("CREATE TEMP TRIGGER playlist_rewritten AFTER UPDATE OF name ON main.playlists "
                            "BEGIN INSERT INTO rewrites VALUES ('playlist'); END");
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("al"), QStringLiteral("A"))}, at(1));
    store().syncWrites().upsertTracks(QStringLiteral("lib"),
                                      {trackItem(QStringLiteral("t1"), QStringLiteral("al")),
                                       trackItem(QStringLiteral("t2"), QStringLiteral("al")),
                                       trackItem(QStringLiteral("t3"), QStringLiteral("al"))},
                                      at(1));
    PlaylistUpsert playlist{QStringLiteral("p1"), QStringLiteral("Mix"), QStringLiteral("mix"), {}, QStringLiteral("tag"), at(1)};
    std::vector<PlaylistEntryUpsert> entries{{QStringLiteral("e1"), QStringLiteral("t1")},
                                             {QStringLiteral("e2"), QStringLiteral("t2")}};

    struct Case {
        const char* what;
        std::function<void()> before; // between the last write and the next
        bool rewritten;
    };
    // The cases build on one another, so their order can't be changed freely. The entries run e1
    // e2, then e1 e2 e3, then e3 e2 e1 after the swap; e2 is then pointed at t1, e1 is removed,
    // and e4 is added, leaving e3 e2 e4 for the last three cases.
    const std::vector<Case> cases{
        {"nothing changed", [] {}, false},
        {"renamed", [&] { playlist.name = QStringLiteral("Mix 2"); }, true},
        {"a new image", [&] { playlist.primaryImageTag = QStringLiteral("tag2"); }, true},
        {"an entry added",
         [&] {
             entries.push_back({QStringLiteral("e3"), QStringLiteral("t3")});
         },
         true},
        {"entries reordered", [&] { std::swap(entries[0], entries[2]); }, true},
        {"an entry's track replaced", [&] { entries[1].trackId = QStringLiteral("t1"); }, true},
        {"an entry removed", [&] { entries.pop_back(); }, true},
        {"an entry whose track is not stored",
         [&] {
             // Nothing new can be stored for this entry, so the rows come out as they were, with
             // two of three entries kept. It still counts as a change of the list.
             entries.push_back({QStringLiteral("e4"), QStringLiteral("t4")});
         },
         true},
        {"that track stored since",
         [&] {
             // The server's list is the same as in the case before. What changed is the store,
             // which now holds t4, so the comparison has to notice that e4 can be linked at last.
             store().syncWrites().upsertTracks(QStringLiteral("lib"), {trackItem(QStringLiteral("t4"), QStringLiteral("al"))}, at(1));
         },
         true},
        {"a move queued for the server",
         [&] { ASSERT_TRUE(store().localEdits().addMovePlaylistItemEvent(QStringLiteral("p1"), QStringLiteral("e3"), 2, at(2))); },
         true},
        {"nothing changed since", [] {}, false},
    };
    // Starts later than any stamp used above and grows by one a round, so a last_synced equal to
    // this minute can only come from the write of this round.
    int minute = 10;
    // The first write makes the playlist, so that the case "nothing changed" has stored rows to be
    // compared with.
    store().syncWrites().replacePlaylist(playlist, entries, at(minute));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // Taken after the case's own change and right before the write. If the rows were deleted
        // and made again with the same contents, their keys would be the evidence.
        const auto pksBefore = store().database().execAndGet("SELECT group_concat(pk) FROM playlist_items").getString();
        // Emptied after before() has run, so that whatever a case itself does to the tables is not
        // counted as a rewrite by the sync.
        store().database().exec("DELETE FROM rewrites");
        ++minute;
        const qint64 stored = store().syncWrites().replacePlaylist(playlist, entries, at(minute));
        // Only whether anything was logged matters. A rewrite logs one row for each deleted entry
        // and may log the playlist as well, so the number differs from case to case.
        EXPECT_EQ(rows("rewrites") > 0, c.rewritten);
        if (!c.rewritten) {
            EXPECT_EQ(store().database().execAndGet("SELECT group_concat(pk) FROM playlist_items").getString(), pksBefore);
        }
        EXPECT_EQ(store().reads().playlist(QStringLiteral("p1"))->lastSynced, at(minute)) << "the playlist was not stamped";
        EXPECT_EQ(store().reads().playlist(QStringLiteral("p1"))->name, playlist.name);
        // This bites in the round where a move was queued: the server's list replaces the local
        // order, and a move left in the queue would later be sent for an order that no longer
        // exists.
        EXPECT_TRUE(store().localEdits().pendingRemoteEvents().empty()) << "a queued move outlived the server's order";
        const auto items = store().reads().playlistItems(QStringLiteral("p1"));
        QStringList wanted;
        // Works out the expected list from the server's entries, leaving out tracks the store does
        // not hold. For e3 e2 e4 that is t3 t1 before t4 is stored and t3 t1 t4 afterwards.
        for (const auto& e : entries)
            if (store().reads().track(e.trackId))
                wanted << e.trackId;
        QStringList found;
        for (const auto& item : items)
            found << item.trackId.value_or(QString{});
        EXPECT_EQ(found, wanted);
        EXPECT_EQ(stored, qint64(wanted.size()));
    }
}

// Collections are replaced like playlists: albums that are not stored are left out, and an album
// missing from the latest list loses its membership. One call takes all collections, the other a
// single one.
TEST_F(SyncWrites, CollectionsHoldExactlyTheStoredAlbumsOfTheLatestSync)
{
    store().syncWrites().upsertAlbums(
        QStringLiteral("lib"),
        {albumItem(QStringLiteral("a1"), QStringLiteral("A")), albumItem(QStringLiteral("a2"), QStringLiteral("B"))}, at(1));
    // The id "zz" has no album. It is passed over in c1, which keeps two of three, and leaves c2
    // with no albums, without the write failing.
    store().syncWrites().replaceCollections(
        {{{QStringLiteral("c1"), QStringLiteral("Box")}, {QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("zz")}},
         {{QStringLiteral("c2"), QStringLiteral("Empty")}, {QStringLiteral("zz")}}},
        at(1));
    EXPECT_EQ(store().reads().collectionAlbums(QStringLiteral("c1")).size(), 2u);
    EXPECT_TRUE(store().reads().collectionAlbums(QStringLiteral("c2")).empty());
    store().syncWrites().replaceCollection({QStringLiteral("c1"), QStringLiteral("Box")}, {QStringLiteral("a2")}, at(2));
    const auto albums = store().reads().collectionAlbums(QStringLiteral("c1"));
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_EQ(albums[0].id, QStringLiteral("a2"));
}

// Puts rows on both sides of the cut-off and one without any stamp, then prunes first a single
// kind and then without a list. A row goes when its stamp is earlier than the cut-off; one that is
// equal or absent stays.
TEST_F(SyncWrites, PruningRemovesOnlyRowsSyncedStrictlyBeforeTheCutOff)
{
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("old"), QStringLiteral("Old"))}, at(1));
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("now"), QStringLiteral("Now"))}, at(5));
    store().syncWrites().upsertTracks(QStringLiteral("lib"), {trackItem(QStringLiteral("t-old"), QStringLiteral("old"))}, at(1));
    // This track is current but sits in the album that is about to expire, so the album's removal
    // can be seen to spare the tracks in it.
    store().syncWrites().upsertTracks(QStringLiteral("lib"), {trackItem(QStringLiteral("t-now"), QStringLiteral("old"))}, at(5));
    // Inserted directly and with an id only, so no sync has stamped it. It stands for a row whose
    // age is unknown, which pruning must leave alone.
    store().database().exec("INSERT INTO albums (id) VALUES ('never-synced')");

    // Only the listed entities go.
    store().syncWrites().pruneExpiredRecords(at(5), {Entity::Track});
    EXPECT_FALSE(store().reads().track(QStringLiteral("t-old")));
    EXPECT_TRUE(store().reads().album(QStringLiteral("old")));

    // Without a list the prune reaches albums and libraries too. The library "lib" goes in this
    // call, and yet the track t-now and the album "now", which belong to it, have to remain.
    store().syncWrites().pruneExpiredRecords(at(5));
    EXPECT_FALSE(store().reads().album(QStringLiteral("old")));
    EXPECT_TRUE(store().reads().album(QStringLiteral("now"))); // synced exactly at the cut-off
    EXPECT_TRUE(store().reads().album(QStringLiteral("never-synced")));
    const auto survivor = store().reads().track(QStringLiteral("t-now"));
    ASSERT_TRUE(survivor);
    EXPECT_FALSE(survivor->album);                                // its album went; the link is cleared
    EXPECT_FALSE(store().reads().library(QStringLiteral("lib"))); // libraries were synced at minute 1
    // Track downloads are not something a sync may prune. Asking for it is an error and is not
    // passed over in silence.
    EXPECT_THROW(store().syncWrites().pruneRecords(Entity::TrackDownload, at(5)), StoreError);
}

// The song list sorts by an album name that is kept on the track row. Renaming the album must
// therefore update its tracks, although no track is sent again: "Alpha" sorts before "Beta",
// "Zulu" after it, so the first song changes from ta to tb.
TEST_F(SyncWrites, RenamingAnAlbumReordersItsTracksInTheSongList)
{
    store().syncWrites().upsertAlbums(
        QStringLiteral("lib"),
        {albumItem(QStringLiteral("a"), QStringLiteral("Alpha")), albumItem(QStringLiteral("b"), QStringLiteral("Beta"))}, at(1));
    store().syncWrites().upsertTracks(
        QStringLiteral("lib"),
        {trackItem(QStringLiteral("ta"), QStringLiteral("a")), trackItem(QStringLiteral("tb"), QStringLiteral("b"))}, at(1));
    auto request = FetchRequest::of(Entity::Track);
    request.sortBy = QStringLiteral("track.album_sort_name, track.index_number");
    EXPECT_EQ(store().reads().fetch<Track>(request).front().id, QStringLiteral("ta"));
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("a"), QStringLiteral("Zulu"))}, at(2));
    EXPECT_EQ(store().reads().fetch<Track>(request).front().id, QStringLiteral("tb"));
}

// Takes a small library through nine writes that each alter what a track should carry from its
// album and artist, by way of tracks, albums, artists and pruning. After each one the copies and
// the resulting song order are checked.
TEST_F(SyncWrites, TracksCarryTheirAlbumsSortValuesThroughEveryChangeOfAlbumAndArtist)
{
    const QString lib = QStringLiteral("lib");
    const auto artist = [](const char* id, const char* name, const char* sortName) {
        ArtistUpsert a{QString::fromLatin1(id), QString::fromLatin1(name)};
        a.sortName = QString::fromLatin1(sortName);
        return a;
    };
    // The id serves as the title as well. The premiere is set one step after the date added, so
    // the two dates differ and a mix-up between them can't go unnoticed.
    const auto album = [](const char* id, const std::optional<QString>& artistName, qint64 year, int added) {
        AlbumUpsert a = albumItem(QString::fromLatin1(id), QString::fromLatin1(id), artistName);
        a.releaseYear = year;
        a.dateAdded = at(added);
        a.premiereDate = at(added + 1);
        return a;
    };
    struct Step {
        const char* what;
        std::function<void()> write;
        QStringList byArtist; // the album-artist order afterwards
    };
    const auto ids = [](const char* list) { return QString::fromLatin1(list).split(QLatin1Char(',')); };
    // Each step starts from what the last one left. With sort names nova and zed the order is t1,
    // t2. Turning zed into aaa puts t2 before t1. Giving al to the same artist with year 1980
    // makes the year decide, and t1 is ahead of t2, whose album is from 1990.
    const Step steps[] = {
        {"first sync",
         [&] {
             store().syncWrites().upsertArtists(lib, {artist("n", "Nova", "nova"), artist("z", "Zed", "zed")}, at(1));
             store().syncWrites().upsertAlbums(
                 lib, {album("al", QStringLiteral("Nova"), 2001, 3), album("zl", QStringLiteral("Zed"), 1990, 4)}, at(1));
             store().syncWrites().upsertTracks(
                 lib, {trackItem(QStringLiteral("t1"), QStringLiteral("al")), trackItem(QStringLiteral("t2"), QStringLiteral("zl"))},
                 at(1));
         },
         ids("t1,t2")},
        {"a track without an album",
         [&] {
             auto loose = trackItem(QStringLiteral("t3"), QStringLiteral("none"));
             // Clearing the id makes a track that has no album at all, which is a different case
             // from naming one that is not stored. Its empty sort values come first, as SQLite
             // sorts NULL before other values.
             loose.albumId.reset();
             store().syncWrites().upsertTracks(lib, {loose}, at(1));
         },
         ids("t3,t1,t2")},
        {"an artist's sort name changes", [&] { store().syncWrites().upsertArtists(lib, {artist("z", "Zed", "aaa")}, at(2)); },
         ids("t3,t2,t1")},
        {"an album's artist, year and dates change",
         [&] { store().syncWrites().upsertAlbums(lib, {album("al", QStringLiteral("Zed"), 1980, 9)}, at(2)); }, ids("t3,t1,t2")},
        {"the loose track joins an album",
         [&] { store().syncWrites().upsertTracks(lib, {trackItem(QStringLiteral("t3"), QStringLiteral("zl"))}, at(2)); },
         ids("t1,t2,t3")},
        {"a track moves to another album",
         [&] { store().syncWrites().upsertTracks(lib, {trackItem(QStringLiteral("t3"), QStringLiteral("al"))}, at(2)); },
         ids("t1,t3,t2")},
        {"an album loses its artist", [&] { store().syncWrites().upsertAlbums(lib, {album("zl", std::nullopt, 1990, 4)}, at(3)); },
         ids("t2,t1,t3")},
        {"the artists are removed", [&] { store().syncWrites().pruneRecords(Entity::Artist, at(3)); }, ids("t1,t3,t2")},
        {"an album is removed", [&] { store().syncWrites().pruneRecords(Entity::Album, at(3)); }, ids("t1,t3,t2")},
    };
    for (const Step& step : steps) {
        step.write();
        EXPECT_EQ(staleAlbumCopies(), 0) << step.what;
        auto request = FetchRequest::of(Entity::Track);
        // The key settles what artist and year leave equal. When t1 and t3 are both in al, they
        // share every album value, and t1 comes first because it was stored first.
        request.sortBy = QStringLiteral("track.album_artist_sort_name, track.album_release_year, track.pk");
        QStringList order;
        for (const Track& track : store().reads().fetch<Track>(request))
            order << track.id.value_or(QString{});
        EXPECT_EQ(order, step.byArtist) << step.what;
    }
    EXPECT_EQ(rows("albums"), 1); // the last step removed one
}

} // namespace

namespace {

// One page holds an item, a different one, and the first again. The repeat must update the row
// that the same page has just made, and the links must end up on the right rows.
TEST_F(SyncWrites, AnItemListedTwiceInOnePageStaysOneRowWithItsLinks)
{
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("al"), QStringLiteral("A"))}, at(1));
    auto first = trackItem(QStringLiteral("twice"), QStringLiteral("al"));
    first.genres = {QStringLiteral("Rock")};
    auto other = trackItem(QStringLiteral("other"), QStringLiteral("al"));
    auto again = first;
    again.name = QStringLiteral("Again");
    store().syncWrites().upsertTracks(QStringLiteral("lib"), {first, other, again}, at(1));
    EXPECT_EQ(rows("tracks"), 2);
    // The later of the two copies wins. Its genre was the same, and a single "Rock" is expected
    // below, so the repeat does not double the link.
    EXPECT_EQ(store().reads().track(QStringLiteral("twice"))->name, QStringLiteral("Again"));
    EXPECT_EQ(store().reads().genreNames(Entity::Track, QStringLiteral("twice")), QStringList{QStringLiteral("Rock")});
    // The item in the middle has no genres. A link put on the wrong row of the page would turn up
    // here.
    EXPECT_TRUE(store().reads().genreNames(Entity::Track, QStringLiteral("other")).isEmpty());
}

// Artists, albums and tracks share one genre table. Names that differ only in case or outer white
// space fall together, and the spelling of the first page that named the genre is the one shown
// everywhere.
TEST_F(SyncWrites, GenresAreOneRowPerKeyAndKeepTheFirstSpelling)
{
    ArtistUpsert artist{QStringLiteral("ar"), QStringLiteral("Nova")};
    artist.genres = {QStringLiteral("Hip-Hop")};
    store().syncWrites().upsertArtists(QStringLiteral("lib"), {artist}, at(1));
    auto album = albumItem(QStringLiteral("al"), QStringLiteral("A"));
    album.genres = {QStringLiteral("  hip-hop \t"), QStringLiteral("Rock")};
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {album}, at(1));
    auto track = trackItem(QStringLiteral("t1"), QStringLiteral("al"));
    track.genres = {QStringLiteral("HIP-HOP"), QStringLiteral("rock"), QStringLiteral("Électro")};
    store().syncWrites().upsertTracks(QStringLiteral("lib"), {track}, at(2));

    // Six names were sent, one by the artist, two by the album and three by the track, and they
    // make three rows.
    EXPECT_EQ(rows("genres"), 3);
    EXPECT_EQ(store().reads().genreNames(Entity::Track, QStringLiteral("t1")),
              (QStringList{QStringLiteral("Hip-Hop"), QStringLiteral("Rock"), QStringLiteral("Électro")}));
    EXPECT_EQ(store().reads().genreNames(Entity::Album, QStringLiteral("al")),
              (QStringList{QStringLiteral("Hip-Hop"), QStringLiteral("Rock")}));
    for (const char* asked : {"hip-hop", " HIP-HOP", "Hip-Hop"}) {
        const auto genre = store().reads().genre(QString::fromUtf8(asked));
        ASSERT_TRUE(genre) << asked;
        EXPECT_EQ(genre->name, QStringLiteral("Hip-Hop")) << asked;
        // The last page to name the genre was the track page at 2. Its stamp must move even though
        // no new row was needed, or a prune by the run's start would remove a genre still in use.
        EXPECT_EQ(genre->lastSynced, at(2)) << asked;
    }
    // The accented first letter shows that the folding of case goes beyond plain ASCII.
    EXPECT_EQ(store().reads().genre(QStringLiteral("électro"))->name, QStringLiteral("Électro"));
}

// A sync page can hold values from before a local change has reached the server. As long as the
// change is queued it must win over the page, and once it is marked as sent the page's value
// counts again. Favourites and play counts follow this rule in different ways.
TEST_F(SyncWrites, AnOlderPageKeepsTheChangesStillQueuedForTheServer)
{
    // The server's values as a sync page read them before the local changes below were sent.
    auto serverAlbum = [](bool favorite) {
        auto a = albumItem(QStringLiteral("al"), QStringLiteral("A"));
        a.isFavorite = favorite;
        return a;
    };
    auto serverTrack = [](bool favorite, qint64 plays) {
        auto t = trackItem(QStringLiteral("t1"), QStringLiteral("al"));
        t.isFavorite = favorite;
        t.playCount = plays;
        return t;
    };
    auto favorite = [&](Entity entity) {
        return entity == Entity::Track ? store().reads().track(QStringLiteral("t1"))->isFavorite
                                       : store().reads().album(QStringLiteral("al"))->isFavorite;
    };
    for (const Entity entity : {Entity::Track, Entity::Album}) {
        for (const bool localFlag : {true, false}) {
            SCOPED_TRACE(entityName(entity).toStdString() + (localFlag ? " marked" : " unmarked"));
            // Both rows first get the opposite of the local flag. So setFavorite has something to
            // change in each round, and the page that follows disagrees with the local value.
            store().syncWrites().upsertAlbums(QStringLiteral("lib"), {serverAlbum(!localFlag)}, at(1));
            store().syncWrites().upsertTracks(QStringLiteral("lib"), {serverTrack(!localFlag, 2)}, at(1));
            ASSERT_TRUE(store().localEdits().setFavorite(entity, entity == Entity::Track ? QStringLiteral("t1") : QStringLiteral("al"),
                                                         localFlag, at(2)));
            store().syncWrites().upsertAlbums(QStringLiteral("lib"), {serverAlbum(!localFlag)}, at(3));
            store().syncWrites().upsertTracks(QStringLiteral("lib"), {serverTrack(!localFlag, 2)}, at(3));
            EXPECT_EQ(favorite(entity), localFlag) << "the sync set back a favourite change still queued";

            // Once the server has accepted the change, its own value holds again.
            for (const auto& event : store().localEdits().pendingRemoteEvents())
                store().localEdits().markRemoteEventSynced(event.rowId, at(4));
            // The changes are marked as sent and then removed from the queue. The next page still
            // carries the opposite flag, and taking it shows that nothing holds on to the local
            // value any longer.
            store().syncWrites().pruneRemoteEvents();
            store().syncWrites().upsertAlbums(QStringLiteral("lib"), {serverAlbum(!localFlag)}, at(5));
            store().syncWrites().upsertTracks(QStringLiteral("lib"), {serverTrack(!localFlag, 2)}, at(5));
            EXPECT_EQ(favorite(entity), !localFlag);
        }
    }

    // Plays still queued count on top of the server's count, except one the server already counted from
    // the live playback report.
    store().syncWrites().upsertTracks(QStringLiteral("lib"), {serverTrack(false, 2)}, at(6));
    // Three plays are queued on top of a server count of 2. The last one is recorded with the
    // trailing true, for a play the server has already counted, so it adds nothing: 2 + 2 = 4
    // after the next page.
    ASSERT_TRUE(store().localEdits().recordPlay(QStringLiteral("t1"), PlaybackHistory::Kind::None, {}, at(7)));
    ASSERT_TRUE(store().localEdits().recordPlay(QStringLiteral("t1"), PlaybackHistory::Kind::None, {}, at(8)));
    ASSERT_TRUE(store().localEdits().recordPlay(QStringLiteral("t1"), PlaybackHistory::Kind::None, {}, at(9), true));
    store().syncWrites().upsertTracks(QStringLiteral("lib"), {serverTrack(false, 2)}, at(10));
    EXPECT_EQ(store().reads().track(QStringLiteral("t1"))->playCount, 4);
    for (const auto& event : store().localEdits().pendingRemoteEvents())
        store().localEdits().markRemoteEventSynced(event.rowId, at(11));
    // The server now reports 5, its old 2 plus the three plays. The events were marked as sent but
    // not pruned, so being marked is enough to stop them from counting; otherwise the result would
    // be more than 5.
    store().syncWrites().upsertTracks(QStringLiteral("lib"), {serverTrack(false, 5)}, at(12));
    EXPECT_EQ(store().reads().track(QStringLiteral("t1"))->playCount, 5);
}

// Sends one track repeatedly and checks that a full write happens exactly when the stored row or
// its links differ from the item. The comparison has to cover links and local counts too, not just
// the columns the server sends.
TEST_F(SyncWrites, ARowTheServerSendsUnchangedIsOnlyStamped)
{
    // Full writes of a track show as updates of its name; a stamp changes last_synced only.
    store().database().exec("CREATE TEMP TABLE rewrites (id TEXT)");
    store().database().exec("CREATE TEMP TRIGGER track_rewritten AFTER UPDATE OF name ON main.tracks "
                            "BEGIN INSERT INTO rewrites VALUES (NEW.id); END");
    store().syncWrites().upsertArtists(QStringLiteral("lib"), {ArtistUpsert{QStringLiteral("a"), QStringLiteral("A")}}, at(1));
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("al"), QStringLiteral("Album"))}, at(1));
    auto track = trackItem(QStringLiteral("t1"), QStringLiteral("al"));
    track.artistNames = {QStringLiteral("A")};
    track.genres = {QStringLiteral("Rock")};
    track.playCount = 3;

    struct Case {
        const char* what;
        std::function<void()> before; // between the first write and the next
        bool rewritten;
    };
    // The cases are cumulative: a new bitrate or an added genre stays in the item for the rounds
    // that follow. A rewrite is expected only in the round where the difference first appears.
    const std::vector<Case> cases{
        {"nothing changed", [] {}, false},
        {"a value changed on the server", [&] { track.bitrate = 320000; }, true},
        {"a genre added on the server", [&] { track.genres << QStringLiteral("Jazz"); }, true},
        {"the server now says the track has lyrics", [&] { track.hasLyrics = true; }, true},
        {"the server no longer says", [&] { track.hasLyrics.reset(); }, true},
        {"the linked artist row was made anew",
         [&] {
             // The cut-off is later than the artist's stamp, so the row is deleted and a new one
             // is made with the same id and name. The item is the same as before, yet the track's
             // link went with the old row and must be written again.
             store().syncWrites().pruneRecords(Entity::Artist, at(100));
             store().syncWrites().upsertArtists(QStringLiteral("lib"), {ArtistUpsert{QStringLiteral("a"), QStringLiteral("A")}},
                                                at(1));
         },
         true},
        {"a local play that the server has since counted",
         [&] {
             // The play changes the stored count while the item still says 3. With the event
             // marked as sent nothing is left to add, so the row differs from the server's value
             // and has to be set back to 3.
             store().localEdits().recordPlay(QStringLiteral("t1"), PlaybackHistory::Kind::None, {}, at(3));
             for (const auto& event : store().localEdits().pendingRemoteEvents())
                 store().localEdits().markRemoteEventSynced(event.rowId, at(3));
         },
         true},
        {"nothing changed since", [] {}, false},
    };
    int minute = 10;
    store().syncWrites().upsertTracks(QStringLiteral("lib"), {track}, at(minute));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // Clears the log after the case's change, so that the count below belongs to the one
        // upsert that follows.
        store().database().exec("DELETE FROM rewrites");
        ++minute;
        store().syncWrites().upsertTracks(QStringLiteral("lib"), {track}, at(minute));
        // Exactly one full write is allowed for one item. A track updated twice in a single page
        // would show as 2.
        EXPECT_EQ(rows("rewrites"), c.rewritten ? 1 : 0);
        const auto stored = store().reads().track(QStringLiteral("t1"));
        EXPECT_EQ(stored->lastSynced, at(minute)) << "the row was not stamped";
        EXPECT_EQ(stored->playCount, 3) << "the server's play count";
        EXPECT_FALSE(stored->isFavorite) << "the server's flag";
        EXPECT_EQ(stored->artistRowNames, QStringList{QStringLiteral("A")});
        EXPECT_EQ(store().reads().genreNames(Entity::Track, QStringLiteral("t1")).size(), track.genres.size());
    }
}

// Several writes in a batch become visible, and are announced, together at the commit. A write
// that fails inside it takes back its own rows only, and the batch can go on.
TEST_F(SyncWrites, ABatchCommitsItsWritesTogetherAndAFailedWriteLeavesTheOthers)
{
    std::vector<StoreChange> announced;
    // A second Store on the same path has its own connection, so store() can look at the file from
    // outside while the batch is open. The callback collects what this second store announces.
    auto second = std::make_unique<Store>(path(), [&](const StoreChange& change) { announced.push_back(change); });
    {
        // The false turns link checks off for the length of the batch. They must be on again when
        // it ends, which is checked after the commit.
        StoreBatch batch{*second, false};
        second->syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("a1"), QStringLiteral("One"))}, at(1));
        // The library does not exist, so this write throws in the middle of the batch. The album
        // a1 before it and a3 after it must still be committed.
        EXPECT_THROW(second->syncWrites().upsertAlbums(QStringLiteral("missing"),
                                                       {albumItem(QStringLiteral("a2"), QStringLiteral("Two"))}, at(1)),
                     StoreError);
        second->syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("a3"), QStringLiteral("Three"))}, at(1));
        EXPECT_TRUE(announced.empty()) << "a change was announced before its batch committed";
        EXPECT_FALSE(store().reads().album(QStringLiteral("a1"))) << "another connection saw an uncommitted batch";
        batch.commit();
    }
    EXPECT_TRUE(store().reads().album(QStringLiteral("a1")));
    EXPECT_FALSE(store().reads().album(QStringLiteral("a2")));
    EXPECT_TRUE(store().reads().album(QStringLiteral("a3")));
    // Two writes succeeded, but the batch announces them as one change, which names the albums
    // table.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_TRUE(announced[0].tables.contains(QStringLiteral("albums")));
    // The setting belongs to a connection, so it is the second store that must be asked. SQLite
    // ignores a change of it inside a transaction, which means that it can be restored only once
    // the batch's transaction is over.
    EXPECT_EQ(second->database().execAndGet("PRAGMA foreign_keys").getInt(), 1) << "link checks stayed off";

    // A batch that is not committed leaves nothing.
    {
        // The batch goes out of scope without a commit, which rolls it back. No change is
        // announced for it, so the list still holds the one entry from before.
        StoreBatch batch{*second};
        second->syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("a4"), QStringLiteral("Four"))}, at(1));
    }
    EXPECT_FALSE(store().reads().album(QStringLiteral("a4")));
    EXPECT_EQ(announced.size(), 1u);
}

// The indexes a load defers, by name: how many of them the store holds.
int trackLoadIndexesPresent(Store& store)
{
    int present = 0;
    for (const SecondaryIndex& index : trackLoadIndexes()) {
        SQLite::Statement s{store.database(), "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"};
        s.bind(1, index.name);
        s.executeStep();
        // An index name is unique in the schema, so each look-up adds 0 or 1 and the sum can be
        // compared with the length of the list.
        present += s.getColumn(0).getInt();
    }
    return present;
}

// Follows the track indexes through a load: dropped at the start when there are no tracks, made
// again by finish(), by the end of the scope, or by the next start of the app. Reads must give the
// same answers in between.
TEST_F(SyncWrites, ALoadIntoAnEmptyStoreMakesTheTrackIndexesOnceAtItsEnd)
{
    const int all = int(trackLoadIndexes().size());
    // The deferred indexes are the schema's own, statement for statement.
    const auto normalized = [](QString sql) {
        // SQLite leaves IF NOT EXISTS out of the text it keeps in sqlite_master, and line breaks
        // may differ. With both evened out, any remaining difference means that a load would
        // rebuild an index unlike the schema's.
        return sql.remove(QStringLiteral("IF NOT EXISTS ")).replace(QRegularExpression{QStringLiteral("\\s+")}, QStringLiteral(" "));
    };
    for (const SecondaryIndex& index : trackLoadIndexes()) {
        SQLite::Statement s{store().database(), "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"};
        s.bind(1, index.name);
        ASSERT_TRUE(s.executeStep()) << index.name << " is not in the schema";
        EXPECT_EQ(normalized(QString::fromUtf8(s.getColumn(0).getText())), normalized(QString::fromUtf8(index.create)));
    }

    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("a1"), QStringLiteral("One"))}, at(1));
    std::vector<TrackUpsert> page;
    // The titles are stored in neither alphabetical nor reverse order, so a list that merely
    // follows the keys would come out as bee, cat, ant and fail.
    for (const char* name : {"bee", "cat", "ant"}) {
        TrackUpsert t = trackItem(QString::fromLatin1(name), QStringLiteral("a1"));
        t.name = QString::fromLatin1(name);
        t.genres = {QStringLiteral("Rock")};
        page.push_back(t);
    }
    // The title order as the songs read it (off its index once there is one), and as the collation gives it.
    const auto titles = [&] {
        QStringList orders;
        // Both expressions must agree: the first sorts by a computed key, the second asks the
        // collation directly. Comparing them shows that the key gives the order the collation
        // defines.
        for (const char* order : {"sorvel_sort_key(track.name), track.pk", "track.name COLLATE sorvel_locale, track.pk"}) {
            FetchRequest request = FetchRequest::of(Entity::Track);
            request.sortBy = QString::fromLatin1(order);
            QStringList names;
            for (const Track& t : store().reads().fetch<Track>(request))
                names << t.name.value_or(QString{});
            orders << names.join(QLatin1Char(','));
        }
        return orders;
    };
    {
        TrackLoad load{store()};
        // An album is stored already. It is the absence of tracks that decides whether the indexes
        // are put off.
        EXPECT_TRUE(load.deferred());
        EXPECT_EQ(trackLoadIndexesPresent(store()), 0);
        {
            StoreBatch batch{store(), false};
            store().syncWrites().upsertTracks(QStringLiteral("lib"), page, at(1));
            batch.commit();
        }
        // Readers get the same answers meanwhile, only without the indexes' help; the names wait
        // for the name index (where a search reads them) until the load ends.
        EXPECT_EQ(titles(), (QStringList{QStringLiteral("ant,bee,cat"), QStringLiteral("ant,bee,cat")}));
        // All three names sit in the pending table while the load runs. finish() moves them into
        // the name index, after which this count is 0 and a search for "ant" finds its track.
        EXPECT_EQ(store().database().execAndGet("SELECT count(*) FROM track_names_pending").getInt(), 3);
        load.finish();
        EXPECT_EQ(trackLoadIndexesPresent(store()), all);
        EXPECT_EQ(store().database().execAndGet("SELECT count(*) FROM track_names_pending").getInt(), 0);
        EXPECT_EQ(store().database().execAndGet("SELECT count(*) FROM track_name_index WHERE track_name_index MATCH 'ant'").getInt(),
                  1);
        // This command makes FTS5 check its own index, and with rank 1 also compare it with the
        // table that holds the text. A mismatch comes back as an SQL error, which exec throws, so
        // the test fails without an EXPECT.
        store().database().exec("INSERT INTO track_name_index (track_name_index, rank) VALUES ('integrity-check', 1)");
    }
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("ant,bee,cat"), QStringLiteral("ant,bee,cat")}));
    // Among other things this compares each index with the rows of its table, so an index rebuilt
    // with entries left out would be reported here.
    EXPECT_EQ(store().database().execAndGet("PRAGMA integrity_check").getString(), "ok");

    // A store that holds tracks keeps its indexes through a load.
    {
        // With three tracks stored, the load leaves the indexes as they are. Dropping them would
        // make a small sync pay for rebuilding them over the whole table.
        TrackLoad load{store()};
        EXPECT_FALSE(load.deferred());
        EXPECT_EQ(trackLoadIndexesPresent(store()), all);
    }

    // A load that ends without finishing (a failed sync) still leaves the indexes made.
    store().database().exec("DELETE FROM tracks");
    {
        // The scope ends without a call to finish(), so it is the destructor that has to bring the
        // indexes back.
        TrackLoad load{store()};
        EXPECT_TRUE(load.deferred());
    }
    EXPECT_EQ(trackLoadIndexesPresent(store()), all);

    // An app that stopped in the middle of a load finds them made at its next start.
    EXPECT_TRUE(store().syncWrites().deferTrackIndexesIfEmpty());
    // They were put off by a direct call, with no TrackLoad to restore them at the end of a scope.
    // This is the state that an app stopped in mid-load leaves on disk.
    EXPECT_EQ(trackLoadIndexesPresent(store()), 0);
    // The old manager is closed first. Assigning the new one straight away would open the file
    // again while the old connections were still there, which is not what a restart looks like.
    persistence.reset();
    persistence = std::make_unique<PersistenceManager>(path());
    EXPECT_EQ(trackLoadIndexesPresent(store()), all);
}

// During a load, rows are written several to a statement, where a repeat is harder to handle than
// in row by row writes. Repeats are placed across pages, within a page and inside a group of new
// rows, and the last values must win in the row, its links and the name index.
TEST_F(SyncWrites, ALoadStoresAnItemSentTwiceAsOneRowWithItsLastValues)
{
    // Paging through a library that changes under the sync can send an item in two pages, or twice in
    // one: a load into an empty store must still keep one row, its links and its name as last sent.
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("a1"), QStringLiteral("One"))}, at(1));
    ArtistUpsert artist;
    for (const char* name : {"First", "Second"}) {
        artist.id = QString::fromLatin1(name);
        artist.name = QString::fromLatin1(name);
        store().syncWrites().upsertArtists(QStringLiteral("lib"), {artist}, at(1));
    }
    const auto item = [](const char* id, const char* name, const char* genre, const char* artistName) {
        TrackUpsert t = trackItem(QString::fromLatin1(id), QStringLiteral("a1"));
        t.name = QString::fromLatin1(name);
        t.genres = {QString::fromLatin1(genre)};
        t.artistNames = {QString::fromLatin1(artistName)};
        return t;
    };
    {
        TrackLoad load{store()};
        ASSERT_TRUE(load.deferred());
        StoreBatch batch{store(), false};
        store().syncWrites().upsertTracks(QStringLiteral("lib"),
                                          {item("t1", "apple", "Rock", "First"), item("t2", "pear", "Rock", "First")}, at(1));
        // The track t2 was stored by the page before, and t3 comes twice in this one. The expected
        // ends are t2 as quince, Jazz, Second and t3 as grape, Folk, Second.
        store().syncWrites().upsertTracks(
            QStringLiteral("lib"),
            {item("t3", "plum", "Jazz", "First"), item("t2", "quince", "Jazz", "Second"), item("t3", "grape", "Folk", "Second")},
            at(1));
        // Rows go in several to a statement: new ones only, then one stored already among them, then the rest.
        std::vector<TrackUpsert> more;
        for (int i = 1; i <= 16; ++i) {
            const QByteArray id = "n" + QByteArray::number(i);
            // Each new track has a genre named after its own id, and an artist chosen by whether
            // its number is odd. A link shifted to another row of the statement can therefore be
            // told from a right one.
            more.push_back(item(id.constData(), "new", id.constData(), i % 2 ? "First" : "Second"));
        }
        // At index 8 the known t1 opens the second group of eight. The 17 items fall into n1 to
        // n8, then t1 with n9 to n15, then n16 alone.
        more.insert(more.begin() + 8, item("t1", "apple", "Blues", "Second"));
        store().syncWrites().upsertTracks(QStringLiteral("lib"), more, at(1));
        batch.commit();
        load.finish();
    }
    // Joins the first column of all result rows with commas, so an unexpected extra row changes
    // the text and is not overlooked.
    const auto column = [&](const std::string& sql) {
        QStringList values;
        SQLite::Statement s{store().database(), sql};
        while (s.executeStep())
            values << QString::fromUtf8(s.getColumn(0).getText());
        return values.join(QLatin1Char(',')).toStdString();
    };
    EXPECT_EQ(column("SELECT id || ':' || name FROM tracks WHERE id LIKE 't%' ORDER BY id"), "t1:apple,t2:quince,t3:grape");
    // Each track has just the genre it was last sent with. The track t1 got its new one from the
    // third page, so its link to Rock from the first page had to be removed.
    EXPECT_EQ(column("SELECT t.id || ':' || g.name FROM track_genres AS tg JOIN tracks AS t ON t.pk = tg.track_id "
                     "JOIN genres AS g ON g.pk = tg.genre_id WHERE t.id LIKE 't%' ORDER BY t.id"),
              "t1:Blues,t2:Jazz,t3:Folk");
    EXPECT_EQ(column("SELECT t.id || ':' || a.name FROM track_artists AS ta JOIN tracks AS t ON t.pk = ta.track_id "
                     "JOIN artists AS a ON a.pk = ta.artist_id WHERE t.id LIKE 't%' ORDER BY t.id"),
              "t1:Second,t2:Second,t3:Second");
    // Each new row has its own links: its genre is named as it is, its artist by its number.
    EXPECT_EQ(store().database().execAndGet("SELECT count(*) FROM tracks").getInt(), 19);
    // A new track is counted when its genre is its own id and its artist fits its number: n1 needs
    // First, n2 needs Second. All 16 must pass both conditions.
    EXPECT_EQ(store()
                  .database()
                  .execAndGet("SELECT count(*) FROM tracks AS t JOIN track_genres AS tg ON tg.track_id = t.pk "
                              "JOIN genres AS g ON g.pk = tg.genre_id JOIN track_artists AS ta ON ta.track_id = t.pk "
                              "JOIN artists AS a ON a.pk = ta.artist_id WHERE t.id LIKE 'n%' AND g.name = t.id "
                              "AND a.name = CASE WHEN CAST(substr(t.id, 2) AS INTEGER) % 2 THEN 'First' ELSE 'Second' END")
                  .getInt(),
              16);
    // One link for each of the 19 tracks, 3 named with t and 16 with n. Links left over from the
    // repeated items would push the count above that.
    EXPECT_EQ(store().database().execAndGet("SELECT count(*) FROM track_genres").getInt(), 19);
    EXPECT_EQ(store().database().execAndGet("SELECT count(*) FROM track_name_index WHERE track_name_index MATCH 'new'").getInt(), 16);
    // The name index holds each row once, by its last name.
    EXPECT_EQ(column("SELECT rowid FROM track_name_index WHERE track_name_index MATCH 'pear OR plum'"), "");
    // The index's rowid is the track's key, so the join shows that the new words lead to the right
    // tracks as well as that they can be found.
    EXPECT_EQ(column("SELECT t.id FROM track_name_index AS i JOIN tracks AS t ON t.pk = i.rowid "
                     "WHERE track_name_index MATCH 'quince OR grape' ORDER BY t.id"),
              "t2,t3");
    store().database().exec("INSERT INTO track_name_index (track_name_index, rank) VALUES ('integrity-check', 1)");
    EXPECT_EQ(store().database().execAndGet("PRAGMA integrity_check").getString(), "ok");

    // Outside a load, as well.
    store().syncWrites().upsertTracks(QStringLiteral("lib"),
                                      {item("t1", "fig", "Rock", "Second"), item("t1", "fig", "Blues", "First")}, at(2));
    // The second copy of t1 wins in both links at once. If the first copy's genre or artist had
    // stayed, the join would give more than one pair.
    EXPECT_EQ(column("SELECT g.name || ':' || a.name FROM track_genres AS tg JOIN tracks AS t ON t.pk = tg.track_id "
                     "JOIN genres AS g ON g.pk = tg.genre_id JOIN track_artists AS ta ON ta.track_id = t.pk "
                     "JOIN artists AS a ON a.pk = ta.artist_id WHERE t.id = 't1'"),
              "Blues:First");
}

TEST_F(SyncWrites, TheLyricsFlagIsStoredAsTheServerSendsItInEveryKindOfWrite)
{
    // Nine rows: a load writes eight in one statement and the last alone; the flag of each row lands on
    // that row, and a track whose item does not say reads as not saying.
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("a1"), QStringLiteral("One"))}, at(1));
    // Three states, not two: the server says yes, says no, or does not say. Comparing the
    // optionals keeps "no" apart from "does not say".
    const std::optional<bool> flags[] = {true, false, std::nullopt};
    const auto page = [&](int shift) {
        std::vector<TrackUpsert> rows;
        for (int i = 0; i < 9; ++i) {
            TrackUpsert t = trackItem(QStringLiteral("t%1").arg(i), QStringLiteral("a1"), 1, i + 1);
            // The shift moves the pattern along by one. Row 0 has true with shift 0 and false with
            // shift 1, and as no two neighbours in the cycle are equal, the second page changes
            // the flag of each row.
            t.hasLyrics = flags[(i + shift) % 3];
            rows.push_back(t);
        }
        return rows;
    };
    const auto expectFlags = [&](int shift) {
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(store().reads().track(QStringLiteral("t%1").arg(i))->hasLyrics, flags[(i + shift) % 3]);
        }
    };
    {
        TrackLoad load{store()};
        ASSERT_TRUE(load.deferred());
        store().syncWrites().upsertTracks(QStringLiteral("lib"), page(0), at(1));
        load.finish();
    }
    expectFlags(0);
    // A later sync, row by row, replaces each flag with the server's.
    store().syncWrites().upsertTracks(QStringLiteral("lib"), page(1), at(2));
    expectFlags(1);
    // A download reads its track's flag.
    ASSERT_TRUE(store().downloadRecords().startDownload(QStringLiteral("t0"), QUrl{QStringLiteral("http://music.example/t0")},
                                                        QStringLiteral("flac")));
    // The second page was written with shift 1, so t0 now has flags[1], which is false. The
    // download has to report that value and not the true from the load.
    EXPECT_EQ(store().downloadRecords().download(QStringLiteral("t0"))->trackHasLyrics, flags[1]);
}

// Sets up links whose track is gone, then loads a new track into the empty table. The load must
// clear such remains or the new row would show the old genre and artist.
TEST_F(SyncWrites, ALoadsRowsTakeNoLinksLeftBehindByADeletedTrack)
{
    // A delete with link checks off leaves a track's links; the row a load makes next takes the old
    // row's id, and must not take its links with it.
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("a1"), QStringLiteral("One"))}, at(1));
    for (const char* name : {"Old", "New"}) {
        ArtistUpsert artist;
        artist.id = QString::fromLatin1(name);
        artist.name = QString::fromLatin1(name);
        store().syncWrites().upsertArtists(QStringLiteral("lib"), {artist}, at(1));
    }
    TrackUpsert t = trackItem(QStringLiteral("t1"), QStringLiteral("a1"));
    t.genres = {QStringLiteral("Old genre")};
    t.artistNames = {QStringLiteral("Old")};
    store().syncWrites().upsertTracks(QStringLiteral("lib"), {t}, at(1));
    {
        // The false turns link checks off, and with them the cascade that would delete the track's
        // links along with it.
        StoreBatch batch{store(), false};
        store().database().exec("DELETE FROM tracks");
        batch.commit();
    }
    // Makes sure that the leftover link really exists. If the delete had removed it, the rest of
    // the test would pass without testing anything.
    ASSERT_EQ(store().database().execAndGet("SELECT count(*) FROM track_genres").getInt(), 1);

    // A different id makes this a new track to the store, so the old links can reach it only
    // through a reused row key.
    t.id = QStringLiteral("t2");
    t.genres = {QStringLiteral("New genre")};
    t.artistNames = {QStringLiteral("New")};
    {
        TrackLoad load{store()};
        ASSERT_TRUE(load.deferred());
        StoreBatch batch{store(), false};
        store().syncWrites().upsertTracks(QStringLiteral("lib"), {t}, at(2));
        batch.commit();
    }
    const auto links = [&](const char* sql) { return store().database().execAndGet(sql).getString(); };
    // The query reads the whole link table without joining the tracks, so a leftover shows up as a
    // second name whichever row it points to.
    EXPECT_EQ(links("SELECT group_concat(g.name) FROM track_genres AS tg JOIN genres AS g ON g.pk = tg.genre_id"), "New genre");
    EXPECT_EQ(links("SELECT group_concat(a.name) FROM track_artists AS ta JOIN artists AS a ON a.pk = ta.artist_id"), "New");
}

// Looks at what track pages remember of albums and artists. A remembered miss is as harmful as an
// old value, and the change can come from another connection or from the one that writes the
// tracks; both are tried.
TEST_F(SyncWrites, TrackPagesSeeAlbumsAndArtistsWrittenSinceTheLastPageOnAnyConnection)
{
    // Track pages keep what they looked up about albums and artists from page to page; any other write
    // must make them look again.
    auto sync = std::make_unique<Store>(path(), [](const StoreChange&) {});
    const auto albumOf = [&](const char* id) {
        const auto track = store().reads().track(QString::fromLatin1(id));
        return track && track->album ? track->album->id.value_or(QString{}) : QString{};
    };
    const auto artistsOf = [&](const char* id) {
        const auto track = store().reads().track(QString::fromLatin1(id));
        return track ? track->artistRowNames : QStringList{};
    };
    auto page = [](const char* id, const char* album) {
        TrackUpsert t = trackItem(QString::fromLatin1(id), QString::fromLatin1(album));
        t.artistNames = {QStringLiteral("Newcomer")};
        return std::vector<TrackUpsert>{t};
    };

    // Neither the album nor the artist exists yet.
    auto result = sync->syncWrites().upsertTracks(QStringLiteral("lib"), page("t1", "a1"), at(1));
    // This page gives the writer two misses to remember, the album a1 and the artist Newcomer.
    // Both are stored next, through the other store.
    EXPECT_EQ(result.missingAlbums.size(), 1u);
    EXPECT_TRUE(artistsOf("t1").isEmpty());

    // Written by another connection.
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("a1"), QStringLiteral("First"))}, at(1));
    ArtistUpsert artist;
    artist.id = QStringLiteral("ar1");
    artist.name = QStringLiteral("Newcomer");
    store().syncWrites().upsertArtists(QStringLiteral("lib"), {artist}, at(1));
    // The same names as before, sent with a new track. If the earlier misses were still trusted,
    // t2 would be reported as having no album and would have no artist.
    result = sync->syncWrites().upsertTracks(QStringLiteral("lib"), page("t2", "a1"), at(1));
    EXPECT_TRUE(result.missingAlbums.empty());
    EXPECT_EQ(albumOf("t2"), QStringLiteral("a1"));
    EXPECT_EQ(artistsOf("t2"), QStringList{QStringLiteral("Newcomer")});

    // Written by the same connection, between its track pages: a renamed album is sorted by its new name.
    sync->syncWrites().upsertAlbums(QStringLiteral("lib"), {albumItem(QStringLiteral("a1"), QStringLiteral("Second"))}, at(2));
    // The album was known to this connection as "First" when t2 was written. The sort name copied
    // to t3 must come from the renamed row, so "first" here would mean an old look-up was used.
    sync->syncWrites().upsertTracks(QStringLiteral("lib"), page("t3", "a1"), at(2));
    SQLite::Statement sorted{store().database(), "SELECT album_sort_name FROM tracks WHERE id = 't3'"};
    ASSERT_TRUE(sorted.executeStep());
    EXPECT_EQ(sorted.getColumn(0).getString(), "second");
}

} // namespace
