// Home's sections on a store with an enabled and a disabled library: the queries (cuts, orders,
// scope), continue listening's walk, the quick-play enablement, the random album and the rebuild on a
// change of the enabled libraries.

#include "LibraryFixture.h"

#include "Sorvel/library/home/ContinueListeningModel.h"
#include "Sorvel/library/home/HomeQueries.h"
#include "Sorvel/library/home/HomeSections.h"
#include "Sorvel/library/home/QuickPlay.h"
#include "Sorvel/library/home/RandomAlbum.h"
#include "Sorvel/library/home/TileModels.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/session/AppState.h"

#include <SQLiteCpp/Database.h>

#include <QAbstractItemModelTester>

using namespace sorvel;
using namespace sorvel::library::home;
using sorvel::library::testing::day;
using PK = sorvel::model::PlaybackHistory::Kind;

namespace {

// Writes rows through the fixture's helpers or the store's own writers, makes a Home object over
// them and compares what it shows, row by row. The tile models take their library ids when their
// query is built, so scope() is read just before a model is made and a later change of libraries
// does not reach it. Models are given time to load or refresh before rows that depend on it are
// compared, while QuickPlay and RandomAlbum are asked straight after they are made. Continue
// listening reads the play history instead, which play() fills for the track that someMusic()
// stores.
class HomeTest : public library::testing::LibraryFixture {
protected:
    QStringList scope() { return model::SorvelQuery{store()}.libraryIds(); }

    // Reads through index() and data() as a view would, in row order, so one comparison checks
    // order and count together. A role without data gives an empty string and still takes its
    // place in the list.
    static QStringList ids(const QAbstractItemModel& model, int role = ItemIdRole)
    {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.index(row, 0).data(role).toString();
        return out;
    }
    // The key joins the kind and the id, as in "album:al1", so two kinds with the same id stay
    // apart.
    static QStringList cards(const ContinueListeningModel& model)
    {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.index(row, 0).data(ContinueListeningModel::KeyRole).toString();
        return out;
    }

    /// One play of track t1 from `source` at minute `minute`.
    void play(PK kind, const std::optional<QString>& source, int minute)
    {
        // Minute 3 is 180 seconds after day(100), so callers pass rising minutes to fix the order
        // of plays. The assertion returns from this helper alone: a play that is not recorded
        // fails the test, but the caller runs on.
        ASSERT_TRUE(store().localEdits().recordPlay(QStringLiteral("t1"), kind, source, day(100).addSecs(minute * 60)));
    }
    // The album names its artist by the name stored for ar1, which lets its page open with that
    // artist. Tests that call play() need this first, for t1.
    void someMusic()
    {
        artist(QStringLiteral("ar1"), QStringLiteral("Joni"));
        album(QStringLiteral("al1"), QStringLiteral("Blue"), 1, QStringLiteral("Joni"));
        track(QStringLiteral("t1"), QStringLiteral("River"), QStringLiteral("al1"), 1);
    }
};

TEST_F(HomeTest, StripsCutAtThirtyTwoNewestFirstWithinTheScope)
{
    // A higher number is a newer album. Favourites are 1 to 33, one more than the strip holds, so
    // both queries have something to cut.
    for (int i = 1; i <= 40; ++i)
        album(QStringLiteral("al%1").arg(i), QStringLiteral("Album %1").arg(i), i, {}, /*favorite*/ i <= 33);
    // At 99 it is newer than the others and a favourite too, so it would head both strips if the
    // scope did not keep it out.
    album(QStringLiteral("elsewhere"), QStringLiteral("Elsewhere"), 99, {}, true, QStringLiteral("off"));

    AlbumTileModel recent{*persistence, recentlyAddedAlbums(scope()), AlbumTileModel::Subtitle::Artist};
    AlbumTileModel favorites{*persistence, favoriteAlbums(scope()), AlbumTileModel::Subtitle::Artist};
    // Attached before the wait, so rows that arrive during it are checked against the model
    // contract as well. Fatal ends the run at the first breach.
    QAbstractItemModelTester recentTester{&recent, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester favoritesTester{&favorites, QAbstractItemModelTester::FailureReportingMode::Fatal};
    waitForLoad(recent);
    waitForLoad(favorites);

    // The ends prove the cut: 40 down to 9 is 32 albums, and 33 down to 2 is 32. The models are
    // held by reference because a QObject cannot be copied.
    const struct {
        const char* name;
        AlbumTileModel& model;
        QString first, last;
    } cases[] = {
        {"recently added: the 32 newest of 40", recent, QStringLiteral("al40"), QStringLiteral("al9")},
        {"favourites: 32 of 33, the oldest cut", favorites, QStringLiteral("al33"), QStringLiteral("al2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList shown = ids(c.model);
        // Must stop the test on failure, since front() and back() may not be called on an empty
        // list.
        ASSERT_EQ(shown.size(), kStripLimit);
        EXPECT_EQ(shown.front(), c.first);
        EXPECT_EQ(shown.back(), c.last);
        EXPECT_FALSE(shown.contains(QStringLiteral("elsewhere"))) << "a disabled library's album";
    }

    // A newer album pushes the oldest of the 32 out.
    album(QStringLiteral("al41"), QStringLiteral("Album 41"), 41);
    // The strip now runs from 41 down to 10, again 32 albums, so al9 is the one that drops out.
    waitForRefresh(recent);
    EXPECT_EQ(ids(recent).front(), QStringLiteral("al41"));
    EXPECT_EQ(ids(recent).back(), QStringLiteral("al10"));
}

TEST_F(HomeTest, AlbumTilesShowTheDisplayArtistAndOpenTheAlbumWithItsArtist)
{
    artist(QStringLiteral("ar1"), QStringLiteral("Joni"));
    album(QStringLiteral("al1"), QStringLiteral("Blue"), 3, QStringLiteral("Joni"));
    // Two gaps at once: no title, and an artist name that no stored artist carries. The tile still
    // shows that name, but its destination has no artist id.
    album(QStringLiteral("al2"), std::nullopt, 2, QStringLiteral("Nobody Stored"));
    // Without an artist name as well as without a stored artist, so the subtitle falls back to the
    // placeholder.
    album(QStringLiteral("al3"), QStringLiteral("Quiet"), 1);
    AlbumTileModel recent{*persistence, recentlyAddedAlbums(scope()), AlbumTileModel::Subtitle::Artist};
    waitForLoad(recent);
    // The numbers 3, 2 and 1 put the rows in the order written. The parentheses around the list
    // keep the macro from splitting it at its commas.
    EXPECT_EQ(ids(recent, TitleRole), (QStringList{"Blue", "Untitled album", "Quiet"}));
    EXPECT_EQ(ids(recent, SubtitleRole), (QStringList{"Joni", "Nobody Stored", "Untitled artist"}));
    EXPECT_EQ(recent.destination(0), shell::ActiveView::album(QStringLiteral("ar1"), QStringLiteral("al1"), std::nullopt));
    EXPECT_EQ(recent.destination(1), shell::ActiveView::album(std::nullopt, QStringLiteral("al2"), std::nullopt));
    // Checks the start of the address alone, so whatever follows the album's id may change freely.
    EXPECT_TRUE(recent.index(0).data(ArtworkRole).toUrl().toString().startsWith(QLatin1String("image://artwork/al1")));
}

TEST_F(HomeTest, RecentPlaylistsListOnlyPlaylistsWithEntriesNewestFirst)
{
    someMusic();
    playlist(QStringLiteral("p1"), QStringLiteral("Old"), 1, {QStringLiteral("t1")});
    // The newest of the three, so it would come first if playlists without entries were listed.
    playlist(QStringLiteral("p2"), QStringLiteral("Empty"), 3, {});
    playlist(QStringLiteral("p3"), QStringLiteral("New"), 2, {QStringLiteral("t1")});
    // Unlike the album queries, this one takes no library ids.
    PlaylistTileModel playlists{*persistence, recentPlaylists(), PlaylistTileModel::Subtitle::None};
    QAbstractItemModelTester tester{&playlists, QAbstractItemModelTester::FailureReportingMode::Fatal};
    waitForLoad(playlists);
    EXPECT_EQ(ids(playlists), (QStringList{"p3", "p1"}));
    EXPECT_EQ(ids(playlists, SubtitleRole), (QStringList{"", ""})) << "a playlist tile has no second line";
    EXPECT_EQ(playlists.destination(0), shell::ActiveView::playlist(QStringLiteral("p3")));

    // A first entry makes the empty playlist appear.
    playlist(QStringLiteral("p2"), QStringLiteral("Empty"), 3, {QStringLiteral("t1")});
    // p2 was written again under the same id, now with an entry. Its 3 is above the 2 and 1 of the
    // others, so it enters at the front and not at the end.
    waitForRefresh(playlists);
    EXPECT_EQ(ids(playlists), (QStringList{"p2", "p3", "p1"}));
}

TEST_F(HomeTest, ContinueListeningWalksTheHistoryToTenDistinctSources)
{
    someMusic();
    artist(QStringLiteral("ar2"), QStringLiteral("Anna"));
    // The genre "favorites" shares its id with the favourites' card, which is what the case on
    // keys by kind relies on.
    store().syncWrites().upsertGenres({QStringLiteral("hip hop"), QStringLiteral("favorites")}, day(0));
    // Eleven albums, one more than the row of cards takes.
    for (int i = 1; i <= 11; ++i)
        album(QStringLiteral("s%1").arg(i), QStringLiteral("Source %1").arg(i), 1);
    album(QStringLiteral("far"), QStringLiteral("Far"), 1, {}, false, QStringLiteral("off"));

    struct Play {
        PK kind;
        std::optional<QString> source;
    };
    // The walk goes from the newest play back, and a source counts where it is first met.
    // Replaying s1 after s1 to s10 gives s1, s10, s9 and so on to s2, still ten cards. In the case
    // with a deleted source, 13 plays less the three that give no card leave ten, so skipped plays
    // must not use up places. The genre played as "Hip Hop" ends on the key of the stored "hip
    // hop".
    const struct {
        const char* name;
        std::vector<Play> plays; // oldest first
        QStringList expected;    // newest first
    } cases[] = {
        {"no history, no cards", {}, {}},
        {"five plays of an album, then an artist",
         {{PK::Album, "al1"}, {PK::Album, "al1"}, {PK::Album, "al1"}, {PK::Album, "al1"}, {PK::Album, "al1"}, {PK::Artist, "ar2"}},
         {"artist:ar2", "album:al1"}},
        {"eleven sources give ten, the first played is left out",
         {{PK::Album, "s1"},
          {PK::Album, "s2"},
          {PK::Album, "s3"},
          {PK::Album, "s4"},
          {PK::Album, "s5"},
          {PK::Album, "s6"},
          {PK::Album, "s7"},
          {PK::Album, "s8"},
          {PK::Album, "s9"},
          {PK::Album, "s10"},
          {PK::Album, "s11"}},
         {"album:s11", "album:s10", "album:s9", "album:s8", "album:s7", "album:s6", "album:s5", "album:s4", "album:s3", "album:s2"}},
        {"a deleted source and plays without a source do not count",
         {{PK::Album, "s1"},
          {PK::Album, "s2"},
          {PK::Album, "s3"},
          {PK::Album, "s4"},
          {PK::Album, "s5"},
          {PK::Album, "s6"},
          {PK::Album, "s7"},
          {PK::Album, "s8"},
          {PK::Album, "s9"},
          {PK::Album, "gone"},
          {PK::None, std::nullopt},
          {PK::Playlist, "gone"},
          {PK::Album, "s10"}},
         {"album:s10", "album:s9", "album:s8", "album:s7", "album:s6", "album:s5", "album:s4", "album:s3", "album:s2", "album:s1"}},
        {"replaying the tenth source moves it to the front",
         {{PK::Album, "s1"},
          {PK::Album, "s2"},
          {PK::Album, "s3"},
          {PK::Album, "s4"},
          {PK::Album, "s5"},
          {PK::Album, "s6"},
          {PK::Album, "s7"},
          {PK::Album, "s8"},
          {PK::Album, "s9"},
          {PK::Album, "s10"},
          {PK::Album, "s1"}},
         {"album:s1", "album:s10", "album:s9", "album:s8", "album:s7", "album:s6", "album:s5", "album:s4", "album:s3", "album:s2"}},
        {"cards are keyed by kind: a genre named favorites is not the favourites",
         {{PK::Favorite, std::nullopt},
          {PK::Genre, "favorites"},
          {PK::Favorite, std::nullopt},
          {PK::Download, std::nullopt},
          {PK::Genre, "Hip Hop"}},
         {"genre:hip hop", "downloads:downloads", "favorites:favorites", "genre:favorites"}},
        {"history is not scoped: a disabled library's album keeps its card", {{PK::Album, "far"}}, {"album:far"}},
    };
    // Kept outside the loop so that play times go on rising from one case to the next and no two
    // plays share a time.
    int minute = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty history. The model is made after the plays are written,
        // so its first load already finds them all.
        store().database().exec("DELETE FROM playback_history");
        for (const Play& p : c.plays)
            play(p.kind, p.source, ++minute);
        ContinueListeningModel model{*persistence, nullptr};
        QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
        waitForLoad(model);
        EXPECT_EQ(cards(model), c.expected);
    }
}

TEST_F(HomeTest, ContinueListeningCardsFollowTheStoreAndOpenTheirPages)
{
    someMusic();
    // Has neither a title nor an artist, to show the placeholder title and a destination without
    // an artist id.
    album(QStringLiteral("al2"), std::nullopt, 1);
    store().syncWrites().upsertGenres({QStringLiteral("hip hop")}, day(0));
    playlist(QStringLiteral("p1"), QStringLiteral("Mix"), 1, {QStringLiteral("t1")});
    play(PK::Album, QStringLiteral("al1"), 1);
    play(PK::Album, QStringLiteral("al2"), 2);
    play(PK::Playlist, QStringLiteral("p1"), 3);
    play(PK::Genre, QStringLiteral("hip hop"), 4);
    play(PK::Download, std::nullopt, 5);
    play(PK::Favorite, std::nullopt, 6);
    play(PK::Artist, QStringLiteral("ar1"), 7);
    ContinueListeningModel model{*persistence, nullptr};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    waitForLoad(model);

    // Newest play first, so the reverse of minutes 1 to 7 above. The genre's title is capitalised
    // for show while its destination keeps the stored spelling.
    const struct {
        QString title;
        shell::ActiveView destination;
    } expected[] = {
        {"Joni", shell::ActiveView::artist(QStringLiteral("ar1"))},
        {"Favorites", shell::ActiveView::of(shell::Destination::FavoriteTracks)},
        {"Downloads", shell::ActiveView::of(shell::Destination::Downloads)},
        {"Hip Hop", shell::ActiveView::genre(QStringLiteral("hip hop"))},
        {"Mix", shell::ActiveView::playlist(QStringLiteral("p1"))},
        {"Untitled album", shell::ActiveView::album(std::nullopt, QStringLiteral("al2"), std::nullopt)},
        {"Blue", shell::ActiveView::album(QStringLiteral("ar1"), QStringLiteral("al1"), std::nullopt)},
    };
    // Must stop the test on failure: the loop indexes the expected rows by the model's row, and an
    // extra row would read past the array's end.
    ASSERT_EQ(model.rowCount(), int(std::size(expected)));
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(model.index(row).data(ContinueListeningModel::TitleRole).toString(), expected[row].title);
        EXPECT_EQ(model.destination(row), expected[row].destination);
    }

    // A new play moves its source to the front; a deleted source leaves the row.
    play(PK::Album, QStringLiteral("al1"), 8);
    // al1 was in the last row from its play at minute 1, and minute 8 brings it to the first.
    waitForRefresh(model);
    EXPECT_EQ(cards(model).front(), QStringLiteral("album:al1"));
    store().syncWrites().pruneRecords(model::Entity::Playlist, day(1));
    waitForRefresh(model);
    EXPECT_FALSE(cards(model).contains(QStringLiteral("playlist:p1")));
    // Seven sources less the pruned playlist. The replay of al1 moved its card and did not add
    // one.
    EXPECT_EQ(model.rowCount(), 6);
}

TEST_F(HomeTest, QuickPlayEnablesFavouritesLiveAndCountsDownloadsOnTheNotification)
{
    someMusic();
    // Serves twice: first as a favourite that must not enable the shuffle, and at the end as a
    // finished download that must not count.
    track(QStringLiteral("t2"), QStringLiteral("Far"), QStringLiteral("al1"), 1, /*favorite*/ true, QStringLiteral("off"));
    QuickPlay quickPlay{*persistence, nullptr, scope()};
    EXPECT_FALSE(quickPlay.canShuffleFavorites()) << "favourites only in a disabled library";
    EXPECT_FALSE(quickPlay.canShuffleDownloads());

    QSignalSpy favorites{&quickPlay, &QuickPlay::canShuffleFavoritesChanged};
    ASSERT_TRUE(store().localEdits().setFavorite(model::Entity::Track, QStringLiteral("t1"), true, day(2)));
    persistence->flushChanges();
    // wait() reports a signal that arrives while it runs, so the change has to come through the
    // event loop after flushChanges() has returned. The limit is 30 seconds.
    ASSERT_TRUE(favorites.wait(30'000));
    EXPECT_TRUE(quickPlay.canShuffleFavorites());

    // The session's download manager calls this on each change of its downloads.
    const auto post = [&] { quickPlay.countDownloads(); };
    const auto download =
        store().downloadRecords().startDownload(QStringLiteral("t1"), QUrl{QStringLiteral("http://s/t1")}, QStringLiteral("mp3"));
    ASSERT_TRUE(download);
    post();
    EXPECT_FALSE(quickPlay.canShuffleDownloads()) << "a pending download does not count";
    // Finishing the download alters the store but not the answer, which stays as last counted
    // until countDownloads() runs again.
    store().downloadRecords().finishDownload(download->rowId, QStringLiteral("t1.mp3"), 10);
    EXPECT_FALSE(quickPlay.canShuffleDownloads()) << "counted on the notification only";
    post();
    EXPECT_TRUE(quickPlay.canShuffleDownloads());
    store().downloadRecords().removeDownload(download->rowId);
    post();
    EXPECT_FALSE(quickPlay.canShuffleDownloads()) << "a removal posts the notification too";

    // A finished download of a disabled library's track does not count.
    const auto far =
        store().downloadRecords().startDownload(QStringLiteral("t2"), QUrl{QStringLiteral("http://s/t2")}, QStringLiteral("mp3"));
    ASSERT_TRUE(far);
    store().downloadRecords().finishDownload(far->rowId, QStringLiteral("t2.mp3"), 10);
    post();
    // The download of t1 was removed above, so this is the one finished download left, and the
    // library's scope alone makes the answer false.
    EXPECT_FALSE(quickPlay.canShuffleDownloads());
}

TEST_F(HomeTest, TheRandomAlbumIsACountAndAnOffset)
{
    QStringList asked;
    // Notes the bound it is asked for and returns the highest position within it. With three
    // albums it is asked for 3 and answers 2, which is al3.
    const auto generator = [&](qint64 bound) {
        asked << QString::number(bound);
        return bound - 1;
    };
    const struct {
        const char* name;
        QStringList albums; // of the enabled library
        bool available;
        QString shown;
    } cases[] = {
        {"no album: hidden", {}, false, {}},
        {"one album: always it", {"al1"}, true, "al1"},
        {"three albums: the position drawn", {"al1", "al2", "al3"}, true, "al3"},
    };
    // If this album were counted, the case with one album would ask the generator for a bound of
    // 2.
    album(QStringLiteral("far"), QStringLiteral("Far"), 1, {}, false, QStringLiteral("off"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Albums stay from case to case. The last case writes al1 again under the same id, so the
        // count is 3 and not 4.
        for (const QString& id : c.albums)
            album(id, id.toUpper(), 1);
        // Cleared before the object is made, because making it already draws the first album.
        asked.clear();
        RandomAlbum random{*persistence, nullptr, scope(), generator};
        EXPECT_EQ(random.available(), c.available);
        EXPECT_EQ(random.albumId(), c.shown);
        // One draw with the album count as its bound, and none when there is no album, since no
        // position would be valid.
        EXPECT_EQ(asked, c.albums.isEmpty() ? QStringList{} : QStringList{QString::number(c.albums.size())});
        if (c.available) {
            EXPECT_EQ(random.destination(), shell::ActiveView::album(std::nullopt, c.shown, std::nullopt))
                << "the random album opens without its artist";
            QSignalSpy changed{&random, &RandomAlbum::changed};
            random.shuffle();
            // The generator gives the same position again, so the album stays the same, yet the
            // signal is still sent once.
            EXPECT_EQ(changed.size(), 1);
            EXPECT_EQ(random.albumId(), c.shown);
        }
    }

    // The system's generator stays within the albums.
    RandomAlbum random{*persistence, nullptr, scope()};
    // An offset equal to the count would lie past the last album. Twenty draws check the range,
    // not how evenly the albums come up.
    for (int i = 0; i < 20; ++i) {
        random.shuffle();
        EXPECT_TRUE(QStringList({"al1", "al2", "al3"}).contains(random.albumId()));
    }
}

// A seeded generator draws the same albums each time it is made with its seed: the screenshots show
// one album in light and dark. It still draws more than one album.
TEST_F(HomeTest, ASeededPickRepeats)
{
    for (int i = 1; i <= 12; ++i)
        album(QStringLiteral("al%1").arg(i), QStringLiteral("Album %1").arg(i), i);
    // Ten picks: one from making the object and nine from shuffling. Each call makes a new
    // generator, so nothing carries over from an earlier sequence.
    const auto picks = [&](quint32 seed) {
        RandomAlbum random{*persistence, nullptr, scope(), RandomAlbum::seededGenerator(seed)};
        QStringList shown{random.albumId()};
        for (int i = 0; i < 9; ++i) {
            random.shuffle();
            shown << random.albumId();
        }
        return shown;
    };
    const QStringList first = picks(41);
    EXPECT_EQ(picks(41), first);
    // A generator that gave one fixed position would pass the comparison above, so the sequence
    // must also hold at least two different albums.
    EXPECT_GT(QSet<QString>(first.begin(), first.end()).size(), 1);

    // Home's sections made with a seeded generator show the same album each time they are made.
    HomeSections once{*persistence, nullptr, RandomAlbum::seededGenerator(41)};
    HomeSections again{*persistence, nullptr, RandomAlbum::seededGenerator(41)};
    // Equal to the first pick of a lone RandomAlbum with this seed, so the sections may not draw
    // from the generator before the random album does.
    EXPECT_EQ(once.randomAlbum()->albumId(), first.front());
    EXPECT_EQ(again.randomAlbum()->albumId(), first.front());
}

TEST_F(HomeTest, TheSectionsAreMadeAnewWithTheScopeOfEachLibraryChange)
{
    someMusic();
    // Newer than al1, 5 against 1, and a favourite, so it shows in two sections once its library
    // is enabled.
    album(QStringLiteral("far"), QStringLiteral("Far"), 5, {}, true, QStringLiteral("off"));
    session::AppStateEnvironment environment;
    // Plain pointers to objects the fixture owns, which have to outlive the application state made
    // from them.
    environment.session.persistence = persistence.get();
    environment.session.settings = settings.get();
    session::AppState app{environment};
    HomeScreen screen;
    screen.setAppState(&app);
    QSignalSpy generations{&screen, &HomeScreen::generationChanged};

    // Position 0 is valid whenever there is at least one album, so the random pick plays no part
    // in this test.
    HomeSections before{*persistence, nullptr, [](qint64) { return 0; }};
    EXPECT_EQ(before.libraryIds(), QStringList{QStringLiteral("lib")});
    EXPECT_EQ(ids(*before.recentlyAdded()), QStringList{QStringLiteral("al1")});
    EXPECT_EQ(before.favoriteAlbums()->rowCount(), 0);
    EXPECT_EQ(before.recentPlaylists()->rowCount(), 0);
    EXPECT_EQ(before.continueListening()->rowCount(), 0);

    // The library is already disabled, as the ids above show, so this call leaves the set as it
    // was and still counts as a generation. The next call is the one that widens the scope.
    persistence->setLibraryEnabled(QStringLiteral("off"), false);
    persistence->setLibraryEnabled(QStringLiteral("off"), true);
    EXPECT_EQ(generations.size(), 2) << "each change rebuilds, also one that returns to the first set";
    EXPECT_EQ(screen.generation(), 2);

    // The screen just counts generations here. The new scope is seen by making the sections again,
    // which read the enabled libraries as they are made.
    HomeSections after{*persistence, nullptr, [](qint64) { return 0; }};
    waitForLoad(*after.recentlyAdded());
    EXPECT_EQ(ids(*after.recentlyAdded()), (QStringList{"far", "al1"}));
    EXPECT_EQ(ids(*after.favoriteAlbums()), QStringList{QStringLiteral("far")});
    EXPECT_EQ(ids(*before.recentlyAdded()), QStringList{QStringLiteral("al1")}) << "the old sections keep their scope";

    screen.setAppState(nullptr);
    // With the state still set, this call would have raised the generation to 3.
    persistence->setLibraryEnabled(QStringLiteral("off"), true);
    EXPECT_EQ(screen.generation(), 2) << "without the application state nothing is followed";

    // Signed out, the refresh does nothing.
    screen.refresh();
    EXPECT_FALSE(screen.refreshing());
}

} // namespace
