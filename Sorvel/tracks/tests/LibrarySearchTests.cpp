// The name search over a real store: folding, scope, the orders of the lists, literal terms.

#include "Sorvel/tracks/LibrarySearch.h"
#include "testing/model/SongsFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <qcoro/qcorotask.h>

#include <SQLiteCpp/Database.h>

#include <limits>

using namespace sorvel;
using namespace sorvel::tracks;
using namespace sorvel::tracks::testing;

namespace {

model::ArtistUpsert artist(const char* id, const char* name)
{
    model::ArtistUpsert a;
    a.id = QString::fromUtf8(id);
    a.name = QString::fromUtf8(name);
    return a;
}

model::AlbumUpsert album(const QString& id, const char* name, const char* artistName, qint64 year = 0,
                         std::optional<QDateTime> premiere = std::nullopt)
{
    model::AlbumUpsert a;
    a.id = id;
    a.name = QString::fromUtf8(name);
    // A null name leaves the album without an artist, which a search result shows as "Untitled
    // artist".
    if (artistName)
        a.albumArtist = QString::fromUtf8(artistName);
    a.releaseYear = year;
    a.premiereDate = std::move(premiere);
    return a;
}

/// The songs fixture plus artists with 12, 5 and 0 albums, playlists and a collection.
struct SearchStore : SongsStore {
    SearchStore()
    {
        model::Store& s = store();
        s.syncWrites().upsertArtists(QStringLiteral("lib"),
                                     {artist("ar-few", "Mixtape Five"), artist("ar-none", "Mixtape Nobody"),
                                      artist("ar-many", "Mixtape Twelve"), artist("ar-b", "Beyoncé")},
                                     at());
        // Albums name their artist by text only, yet the tests expect artist ids and album counts,
        // so the store has to join them by name. "Mixtape Nobody" gets none and must be missing
        // from the album artists.
        std::vector<model::AlbumUpsert> albums;
        for (int i = 0; i < 12; ++i)
            albums.push_back(album(QStringLiteral("many-%1").arg(i), "Untitled", "Mixtape Twelve"));
        for (int i = 0; i < 5; ++i)
            albums.push_back(album(QStringLiteral("few-%1").arg(i), "Untitled", "Mixtape Five"));
        // Written oldest first, the reverse of the order the search must return, so rows left in
        // insertion order fail the test. The two albums of 2016 differ only in premiere date,
        // which has to break the tie.
        albums.push_back(album(QStringLiteral("y2001"), "Lemonade 2001", "Beyoncé", 2001));
        albums.push_back(album(QStringLiteral("y2016a"), "Lemonade early", "Beyoncé", 2016, at(1)));
        albums.push_back(album(QStringLiteral("y2016b"), "Lemonade late", "Beyoncé", 2016, at(9)));
        albums.push_back(album(QStringLiteral("abba"), "abba gold", nullptr, 1992));
        s.syncWrites().upsertAlbums(QStringLiteral("lib"), albums, at());
        // Neither title nor album says "Beyoncé", so a search for that name can reach this song
        // only through its artist. It has no album, which the image and hasAlbum checks rely on.
        auto halo = song(20, "Halo", "Beyoncé", nullptr, 200, at());
        halo.artistNames = {QStringLiteral("Beyoncé")};
        // This title and the next differ in just the characters that are wildcards in an SQL LIKE
        // pattern, so a term that is not escaped finds both songs or the wrong one.
        auto literal = song(21, "100% pure_love's", "Someone", hexId(0xa1).toUtf8(), 200, at());
        auto percentOnly = song(22, "100 pure love", "Someone", nullptr, 200, at());
        auto goldTrack = song(23, "Dancing Queen", "ABBA", "abba", 200, at());
        s.syncWrites().upsertTracks(QStringLiteral("lib"), {halo, literal, percentOnly, goldTrack}, at());
        // A second library, not enabled at first. Its artist matches "beyonce" too and must stay
        // out of the results.
        s.syncWrites().upsertArtists(QStringLiteral("off"), {artist("ar-off", "Beyoncé elsewhere")}, at());
        s.syncWrites().replacePlaylist({QStringLiteral("pl-b"), QStringLiteral("Beyoncé mix")},
                                       {{QStringLiteral("e1"), hexId(20)}, {QStringLiteral("e2"), hexId(1)}}, at());
        s.syncWrites().replacePlaylist({QStringLiteral("pl-x"), QStringLiteral("Other")}, {}, at());
        s.syncWrites().replaceCollection({QStringLiteral("co-b"), QStringLiteral("BEYONCE box")}, {}, at());
    }
};

/// The ids of a list read in full.
template <class Row>
QStringList ids(const SearchList<Row>& list)
{
    // Holds only for lists read without a limit; a limited search returns more keys than rows.
    EXPECT_EQ(list.rows.size(), list.keys.size());
    QStringList out;
    for (const auto& row : list.rows)
        out << row.id.value_or(QStringLiteral("-"));
    return out;
}

class LibrarySearch_ : public ::testing::Test {
protected:
    /// Every row of every list read.
    SearchResult find(const char* term)
    {
        // The largest possible limit lifts the cap on rows, so the expected lists can be compared
        // whole. The windowed test calls searchNow() without it to get the default cap.
        return LibrarySearch::searchNow(fixture.store(), QString::fromUtf8(term), std::numeric_limits<std::size_t>::max());
    }
    // Built afresh for each test, so one that renames, prunes or deletes leaves nothing behind for
    // the next.
    SearchStore fixture;
};

TEST_F(LibrarySearch_, FoldsCaseAndAccentsAndMatchesEveryNameOfARow)
{
    const auto r = find("beyonce");
    EXPECT_EQ(ids(r.artists), QStringList{QStringLiteral("ar-b")}); // not the disabled library's
    EXPECT_EQ(ids(r.albumArtists), QStringList{QStringLiteral("ar-b")});
    // By the artist's name; newest year first, then the latest premiere date.
    EXPECT_EQ(ids(r.albums), (QStringList{QStringLiteral("y2016b"), QStringLiteral("y2016a"), QStringLiteral("y2001")}));
    EXPECT_EQ(ids(r.tracks), QStringList{hexId(20)}); // by its artist row
    EXPECT_EQ(ids(r.playlists), QStringList{QStringLiteral("pl-b")});
    // Stops the test here if the list is empty, since indexing rows[0] would then be undefined.
    ASSERT_EQ(r.playlists.size(), 1u);
    EXPECT_EQ(r.playlists.rows[0].itemCount, 2);
    EXPECT_EQ(ids(r.collections), QStringList{QStringLiteral("co-b")});
    ASSERT_EQ(r.albums.size(), 3u);
    EXPECT_EQ(r.albums.rows[0].artistName, QStringLiteral("Beyoncé"));
    EXPECT_EQ(r.albums.rows[0].artistId, QStringLiteral("ar-b"));

    const auto upper = find("ABBA");
    EXPECT_EQ(ids(upper.albums), QStringList{QStringLiteral("abba")});
    EXPECT_EQ(ids(upper.tracks), QStringList{hexId(23)}); // by its album's name
    ASSERT_EQ(upper.tracks.size(), 1u);
    EXPECT_EQ(upper.tracks.rows[0].albumName, QStringLiteral("abba gold"));
    // The picture comes from the album when there is one; a song without an album falls back to
    // its own id, as the reader thread test expects.
    EXPECT_EQ(upper.tracks.rows[0].imageItemId, QStringLiteral("abba"));
    EXPECT_EQ(upper.albums.rows[0].artistName, QStringLiteral("Untitled artist"));

    EXPECT_EQ(find("zzz"), SearchResult{});
}

TEST_F(LibrarySearch_, AlbumArtistsHaveAlbumsMostFirst)
{
    const auto r = find("mixtape");
    EXPECT_EQ(ids(r.artists), (QStringList{QStringLiteral("ar-few"), QStringLiteral("ar-none"), QStringLiteral("ar-many")}));
    // The two lists sort differently: artists by name (Five, Nobody, Twelve), album artists by
    // number of albums, so Twelve with 12 moves ahead of Five with 5.
    EXPECT_EQ(ids(r.albumArtists), (QStringList{QStringLiteral("ar-many"), QStringLiteral("ar-few")}));
    ASSERT_EQ(r.albumArtists.size(), 2u);
    EXPECT_EQ(r.albumArtists.rows[0].albumCount, 12);
    EXPECT_EQ(r.albumArtists.rows[1].albumCount, 5);
}

TEST_F(LibrarySearch_, PatternCharactersAndQuotesMatchThemselves)
{
    struct Case {
        const char* term;
        QStringList tracks;
    };
    // Read as a LIKE pattern, "e_l" would also match "pure love" in song 22, where the underscore
    // stands for the space, and "%" would match every title. "0 p" is the opposite check: song 21
    // has a percent sign between the 0 and the space, so only song 22 fits.
    const Case cases[] = {
        {"0%", {hexId(21)}}, {"e_l", {hexId(21)}}, {"e's", {hexId(21)}}, {"%", {hexId(21)}},
        {"_", {hexId(21)}},  {"'", {hexId(21)}},   {"0 p", {hexId(22)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(find(c.term).tracks), c.tracks) << c.term;
}

TEST_F(LibrarySearch_, WithNoEnabledLibraryOnlyPlaylistsAndCollectionsAreFound)
{
    // Playlists and collections were written without a library, so switching this one off can't
    // hide them. The shortened term still has to match both "Beyoncé" and "BEYONCE".
    fixture.store().localEdits().setLibraryEnabled(QStringLiteral("lib"), false);
    const auto r = find("beyonc");
    EXPECT_TRUE(r.artists.empty());
    EXPECT_TRUE(r.albumArtists.empty());
    EXPECT_TRUE(r.albums.empty());
    EXPECT_TRUE(r.tracks.empty());
    EXPECT_EQ(ids(r.playlists), QStringList{QStringLiteral("pl-b")});
    EXPECT_EQ(ids(r.collections), QStringList{QStringLiteral("co-b")});
}

TEST_F(LibrarySearch_, RunsOnItsReaderThread)
{
    LibrarySearch search{*fixture.persistence};
    // waitFor() runs an event loop until the task is done, which lets the result of the other
    // thread come back to this one.
    const SearchResult r = QCoro::waitFor(search.search(QStringLiteral("Halo")));
    EXPECT_EQ(ids(r.tracks), QStringList{hexId(20)});
    ASSERT_EQ(r.tracks.size(), 1u);
    EXPECT_FALSE(r.tracks.rows[0].hasAlbum);
    EXPECT_EQ(r.tracks.rows[0].artistsText, QStringLiteral("Beyoncé"));
    EXPECT_EQ(r.tracks.rows[0].imageItemId, hexId(20));
}

TEST_F(LibrarySearch_, TheNameIndexesFindExactlyWhatTestingEveryNameFinds)
{
    model::Store& s = fixture.store();
    // Song 24 brings quotation marks and full-width letters, song 25 runs of spaces and spaces at
    // both ends: text that an index may split or fold differently from a plain comparison.
    auto quoted = song(24, "Say \"When\" ＡＢＢＡ", "Someone", "abba", 200, at());
    auto spaced = song(25, "  three  spaces  ", "Someone", nullptr, 200, at());
    s.syncWrites().upsertTracks(QStringLiteral("lib"), {quoted, spaced}, at());
    // Belongs to the disabled library but sits on an album of the enabled one, so it must stay
    // hidden although its album is in scope.
    s.syncWrites().upsertTracks(QStringLiteral("off"), {song(26, "Lemonade elsewhere", "Other", "y2001", 200, at())}, at());
    const char* terms[] = {"beyonce", "BEYONCÉ", "ncé",  "lemonade", "mixtape", "abba", "ＡＢＢＡ", "y \"w", "\"", "e_l", "e's",
                           "0 p",     "100%",    "halo", "untitled", "  s",     "s  ",  "ree  sp",  "zzz",   "ab", "e"};
    // Runs each term both ways and compares whole results, order included. The terms include
    // single characters, bare punctuation and leading or trailing spaces; a failure names the term
    // and the stage.
    const auto compare = [&](const char* when) {
        for (const char* term : terms) {
            const QString t = QString::fromUtf8(term);
            const auto all = std::numeric_limits<std::size_t>::max();
            EXPECT_EQ(LibrarySearch::searchNow(s, t, all, LibrarySearch::Matching::Fastest),
                      LibrarySearch::searchNow(s, t, all, LibrarySearch::Matching::EveryName))
                << term << ", " << when;
        }
    };
    // New rows wait for the index, then are in it; renamed ones leave it and wait again.
    compare("rows pending, a library disabled");
    s.syncWrites().indexNames();
    compare("rows indexed, a library disabled");
    // Song 21 must stop answering to "100%" and start answering to "lemonade", while album y2016a
    // loses "lemonade" but is still found by its artist. Neither new name has been indexed at the
    // next comparison.
    s.syncWrites().upsertTracks(QStringLiteral("lib"), {song(21, "Lemonade pure", "Someone", nullptr, 200, at())}, at());
    s.syncWrites().upsertAlbums(QStringLiteral("lib"), {album(QStringLiteral("y2016a"), "Beyond early", "Beyoncé", 2016, at(1))},
                                at());
    compare("some rows renamed, a library disabled");
    // Changes the scope without writing a single name, so song 26 has to appear with no indexing
    // in between.
    s.localEdits().setLibraryEnabled(QStringLiteral("off"), true);
    compare("some rows renamed, every library enabled");
    s.syncWrites().indexNames();
    compare("rows indexed, every library enabled");
    // Fixed expectations, because the comparisons above would also pass if both ways of matching
    // were wrong alike.
    EXPECT_EQ(ids(find("lemonade").tracks), (QStringList{hexId(21), hexId(26)}));
    EXPECT_EQ(ids(find("y \"w").tracks), QStringList{hexId(24)});
}

TEST_F(LibrarySearch_, TheNameIndexesFollowRenamesAndRemovals)
{
    model::Store& s = fixture.store();
    s.syncWrites().indexNames();
    auto renamed = song(20, "Sorry", "Beyoncé", nullptr, 200, at(1));
    s.syncWrites().upsertTracks(QStringLiteral("lib"), {renamed}, at(1));
    auto gold = album(QStringLiteral("abba"), "Arrival", nullptr, 1976);
    s.syncWrites().upsertAlbums(QStringLiteral("lib"), {gold}, at(1));
    // No indexNames() has run since the renames, so the old names must be gone and the new ones
    // found while the rows are still pending.
    EXPECT_TRUE(find("halo").tracks.empty());
    EXPECT_EQ(ids(find("sorry").tracks), QStringList{hexId(20)});
    EXPECT_EQ(ids(find("arrival").albums), QStringList{QStringLiteral("abba")});
    EXPECT_EQ(ids(find("arrival").tracks), QStringList{hexId(23)}); // by its album's new name
    EXPECT_TRUE(find("gold").albums.empty());

    // What a sync no longer lists goes, and the account's data goes at sign-out.
    s.syncWrites().pruneRecords(model::Entity::Track, at(1));
    // Pruning drops the tracks last written before at(1). Song 20 was rewritten at that time and
    // stays; "Dancing Queen" still carries the earlier time and goes, although its album was
    // renamed at at(1).
    EXPECT_EQ(ids(find("sorry").tracks), QStringList{hexId(20)});
    EXPECT_TRUE(find("dancing").tracks.empty());
    // This insert is an FTS5 command and adds no row. If index and table disagree, SQLite reports
    // an error and SQLiteCpp throws it, which is what EXPECT_NO_THROW watches for.
    const auto consistent = [&](const char* index) {
        // Compares the index with the table it is built from.
        s.database().exec(std::string{"INSERT INTO "} + index + " (" + index + ", rank) VALUES ('integrity-check', 1)");
    };
    s.syncWrites().indexNames();
    EXPECT_NO_THROW(consistent("track_name_index"));
    EXPECT_NO_THROW(consistent("album_name_index"));
    s.deleteAll();
    // No indexNames() after deleteAll(): the deletion itself has to leave both indexes matching
    // their tables.
    EXPECT_NO_THROW(consistent("track_name_index"));
    EXPECT_NO_THROW(consistent("album_name_index"));
    EXPECT_TRUE(find("sorry").tracks.empty());
}

TEST_F(LibrarySearch_, AResultReadsItsFirstRowsAndTheRestWindowByWindow)
{
    model::Store& s = fixture.store();
    std::vector<model::TrackUpsert> many;
    for (int i = 0; i < 70; ++i)
        many.push_back(song(100 + i, QStringLiteral("Window song %1").arg(i).toUtf8().constData(), "Someone", nullptr, 1, at()));
    s.syncWrites().upsertTracks(QStringLiteral("lib"), many, at());

    const SearchResult r = LibrarySearch::searchNow(s, QStringLiteral("window"));
    // Every match has a key, but only the first kFirstRows are read as rows; the rest are fetched
    // later from their keys.
    ASSERT_EQ(r.tracks.keys.size(), 70u);
    ASSERT_EQ(r.tracks.rows.size(), LibrarySearch::kFirstRows);
    EXPECT_EQ(r.tracks.rows.front().id, hexId(100));
    // Skipping 64 of the 70 keys leaves six, for ids 100 + 64 = 164 up to 169, the last being
    // "Window song 69". The window must keep the order of the keys.
    const auto window = LibrarySearch::trackRows(s, std::span{r.tracks.keys}.subspan(64));
    ASSERT_EQ(window.size(), 6u);
    EXPECT_EQ(window.front().id, hexId(164));
    EXPECT_EQ(window.back().name, QStringLiteral("Window song 69"));

    // A row gone since the search comes back without an id, in its place.
    s.syncWrites().pruneRecords(model::Entity::Track, at(0).addSecs(1));
    // The result still holds the keys of the last two songs after their tracks were pruned. Two
    // rows must come back for two keys, so that a caller can go on matching rows to keys by
    // position.
    const auto gone = LibrarySearch::trackRows(s, std::span{r.tracks.keys}.subspan(68));
    ASSERT_EQ(gone.size(), 2u);
    EXPECT_FALSE(gone[0].id);
}

} // namespace
