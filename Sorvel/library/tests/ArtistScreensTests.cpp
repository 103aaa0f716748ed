// The artist page's, Artists screen's, genre page's and Library page's requests and live lists over a
// store with two libraries, one disabled.

#include "LibraryFixture.h"

#include "Sorvel/library/GenrePageModel.h"
#include "Sorvel/library/LibraryPageModel.h"
#include "Sorvel/library/LibraryQueries.h"
#include "Sorvel/library/artists/ArtistPageModel.h"
#include "Sorvel/library/artists/ArtistQueries.h"
#include "Sorvel/library/artists/ArtistsScreenModel.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/shell/ActiveView.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

// gtest finds PrintTo by the argument's namespace, so it must sit in the one Qt was built with.
// Failures then show the text itself.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace sorvel;
using namespace sorvel::library;
using namespace sorvel::library::testing;

namespace {

class ArtistScreens : public ::testing::Test {
protected:
    // Runs once the fixture member is built and before a test attaches a model or a spy.
    void SetUp() override { fixture.persistence->flushChanges(); }
    model::Store& store() { return fixture.store(); }
    model::SorvelQuery query() { return model::SorvelQuery{store()}; }

    // Keeps the order and the duplicates of the result, so an artist stored in two libraries
    // appears twice. A row without an id shows as "?" instead of vanishing into an empty string.
    template <class T>
    QStringList ids(const model::FetchRequest& request)
    {
        QStringList out;
        for (const auto& row : store().reads().fetch<T>(request))
            out << row.id.value_or(QStringLiteral("?"));
        return out;
    }
    QStringList genreNames(const model::FetchRequest& request)
    {
        QStringList out;
        for (const auto& row : store().reads().fetch<model::Genre>(request))
            out << row.name.value_or(QString{});
        return out;
    }
    // Finds the role's number by its name, as QML does, and reads every row as text: a bool
    // becomes "true" or "false", a year "1980". A misspelt role gives -1, which is no role the
    // model names, so the comparison fails.
    static QStringList column(QAbstractItemModel* model, const char* role)
    {
        const int key = model->roleNames().key(role, -1);
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->data(model->index(row, 0), key).toString();
        return out;
    }

    // gtest builds a new test object for each test, so edits made by one test don't reach the
    // next.
    ArtistsStore fixture;
};

TEST_F(ArtistScreens, TheFourArtistQueriesKeepToTheirLibrariesAndOrders)
{
    const QString joni = QStringLiteral("ar-joni");
    // All queries run while this table is filled, before the first comparison. The track t4 is
    // expected for both artists: it is credited to Joni and sits on one of Anna's albums. Joni's
    // t2 is left out until it has a play, which the page model's test below records.
    const struct {
        const char* what;
        QStringList got;
        QStringList expected;
    } cases[] = {
        {"the artist's rows, one per library", ids<model::Artist>(artistRequest(joni)), {"ar-joni", "ar-joni"}},
        {"no row for an unknown id", ids<model::Artist>(artistRequest(QStringLiteral("ar-none"))), {}},
        {"own albums from every library, newest year first",
         ids<model::Album>(artistAlbumsRequest(joni)),
         {"offjoni", "hejira", "blue"}},
        {"appears on: enabled libraries only, an album without an artist row included",
         ids<model::Album>(appearsOnRequest(query(), joni)),
         {"loose", "court"}},
        {"appears on: an artist on no other's album", ids<model::Album>(appearsOnRequest(query(), QStringLiteral("ar-anna"))), {}},
        {"top songs: played, credited or on the artist's albums, most played first, then the newer album",
         ids<model::Track>(topTracksRequest(query(), joni)),
         {"t4", "t3", "t1", "t6", "t5"}},
        {"top songs of an album artist include its albums' tracks credited to others",
         ids<model::Track>(topTracksRequest(query(), QStringLiteral("ar-anna"))),
         {"t4", "t7"}},
        {"artists: with an album, enabled libraries, by letter then sort name",
         ids<model::Artist>(artistsListRequest(query())),
         {"ar-anna", "ar-joni"}},
    };
    // EXPECT instead of ASSERT lets the remaining cases report after one fails.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(ArtistScreens, TopSongsAreCutAtTwenty)
{
    std::vector<model::TrackUpsert> many;
    // The fourth argument falls from 100 for m00 to 76 for m24, so the expected order is that of
    // the ids. Two digits keep the ids equally long. The temporary byte array lives until the call
    // returns, which keeps the pointer valid.
    for (int i = 0; i < 25; ++i)
        many.push_back(creditedTrack(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), "blue",
                                     {QStringLiteral("Joni")}, 100 - i, i + 3));
    store().syncWrites().upsertTracks(QStringLiteral("lib"), many, day(0));
    const QStringList top = ids<model::Track>(topTracksRequest(query(), QStringLiteral("ar-joni")));
    // Fatal, because front() and back() must not be called on an empty list. With m00 first and
    // m19 last, the five lowest, m20 to m24, have been cut.
    ASSERT_EQ(top.size(), 20);
    EXPECT_EQ(top.front(), QStringLiteral("m00"));
    EXPECT_EQ(top.back(), QStringLiteral("m19"));
}

TEST_F(ArtistScreens, TopSongColumnsAndHeaderFade)
{
    // Columns hold four songs and the last takes the rest, so 9 songs give 4, 4 and 1. An empty
    // list has no columns at all, not one empty column.
    const struct {
        int count;
        std::vector<int> columns;
    } grids[] = {{20, {4, 4, 4, 4, 4}}, {9, {4, 4, 1}}, {1, {1}}, {4, {4}}, {0, {}}};
    for (const auto& g : grids)
        EXPECT_EQ(topSongColumns(g.count), g.columns) << g.count;
    // Column and row count from zero: 2 * 4 + 1 = 9, the tenth song.
    EXPECT_EQ(topSongPosition(2, 1), 9);
    EXPECT_EQ(topSongPosition(0, 0), 0);

    // The values fit the curve 3v² - 2v³, held between 0 and 1. For 0.25 that is 0.1875 - 0.03125
    // = 0.15625, and 1.2 and -0.3 end at the limits.
    const struct {
        double v;
        double t;
    } fades[] = {{0.25, 0.15625}, {0.5, 0.5}, {1.0, 1.0}, {1.2, 1.0}, {0.0, 0.0}, {-0.3, 0.0}};
    for (const auto& f : fades)
        EXPECT_DOUBLE_EQ(headerFade(f.v), f.t) << f.v;
}

TEST_F(ArtistScreens, GenresMatchByEqualityIgnoringCaseAndAccentsNeverAsAPattern)
{
    // The characters *, ? and % are wildcards in SQLite's GLOB and LIKE, so each of these names
    // would find genres if it were used as a pattern. "hip" shows that the start of a name isn't
    // enough, and an empty name finds nothing.
    const struct {
        const char* name;
        QStringList genres;
    } cases[] = {
        {"hip hop", {"hip hop"}},
        {"HIP HOP", {"hip hop"}},
        {"r&b", {"R&B"}},
        {"R*B", {}},
        {"R?B", {}},
        {"electro", {QString::fromUtf8("Électro")}},
        {"hip", {}},
        {"%", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(genreNames(genreRequest(QString::fromUtf8(c.name))), c.genres) << c.name;

    // Albums of the enabled libraries only, by sort name.
    EXPECT_EQ(ids<model::Album>(genreAlbumsRequest(query(), QStringLiteral("Hip Hop"))), (QStringList{"blue", "court"}));
    // The album request has its own comparison with the name, so the wildcard is tried there as
    // well.
    EXPECT_EQ(ids<model::Album>(genreAlbumsRequest(query(), QStringLiteral("R*B"))), QStringList{});
}

TEST_F(ArtistScreens, GenreAlbumsSortByCodePointsMissingSortNamesFirstTiesInStoreOrder)
{
    // Overwrites the sort name the helper set; a null pointer leaves the album with none. The
    // genre puts these albums in the same list as the fixture's "hejira".
    auto named = [](const char* id, const char* sortName) {
        auto a = creditedAlbum(id, id, nullptr, 0, {QStringLiteral("R&B")});
        a.sortName = sortName ? std::optional<QString>{QString::fromUtf8(sortName)} : std::nullopt;
        return a;
    };
    // "Zed" before "alpha" (upper case first), a decomposed "é" sorts as the composed one.
    store().syncWrites().upsertAlbums(QStringLiteral("lib"),
                                      {named("x-lower", "alpha"), named("x-upper", "Zed"), named("x-none", nullptr),
                                       named("x-tie2", "same"), named("x-tie1", "same"), named("x-decomposed", "e\xcc\x81t\xc3\xa9"),
                                       named("x-f", "f")},
                                      day(0));
    // "Z" (0x5A) comes before "a" (0x61). The decomposed name begins with a plain "e" and would
    // land between "alpha" and "f" if compared as stored; composed, it begins with U+00E9 and goes
    // last. The two "same" albums keep the order they were written in, x-tie2 first, where sorting
    // by id would swap them.
    EXPECT_EQ(ids<model::Album>(genreAlbumsRequest(query(), QStringLiteral("r&b"))),
              (QStringList{"x-none", "x-upper", "x-lower", "x-f", "hejira", "x-tie2", "x-tie1", "x-decomposed"}));
}

TEST_F(ArtistScreens, TheLibraryPageShowsTheSixtyNewestAlbums)
{
    std::vector<model::AlbumUpsert> page;
    // One album more than the page shows. The last argument runs from 100 for n00 to 160 for n60,
    // so newest first starts at n60 and drops n00.
    for (int i = 0; i < 61; ++i)
        page.push_back(
            creditedAlbum(QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), "N", nullptr, 0, {}, 100 + i));
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), page, day(0));
    const QStringList recent = ids<model::Album>(recentAlbumsRequest(query()));
    ASSERT_EQ(recent.size(), 60);
    EXPECT_EQ(recent.front(), QStringLiteral("n60"));
    EXPECT_EQ(recent.back(), QStringLiteral("n01"));

    LibraryPageModel screen;
    screen.setPersistence(fixture.persistence.get());
    // Checks the model's structure now and at each later change. In Fatal mode a broken rule
    // aborts the whole test program instead of failing one expectation.
    QAbstractItemModelTester tester{screen.recentAlbums(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    EXPECT_EQ(screen.recentAlbums()->rowCount(), 60);
    QStringList labels;
    for (const auto& link : LibraryPageModel::links())
        labels << link.toMap().value(QStringLiteral("label")).toString();
    EXPECT_EQ(labels, (QStringList{"Artists", "Albums", "Songs", "Playlists", "Collections", "Genres", "Favorites"}));
    // The kind travels to QML as a plain integer, so it is compared with the enum's value.
    EXPECT_EQ(LibraryPageModel::links().last().toMap().value(QStringLiteral("kind")).toInt(), int(shell::Destination::FavoriteTracks));
}

TEST_F(ArtistScreens, ArtistPageModelShowsTheArtistItsListsAndFollowsTheStore)
{
    ArtistPageModel page;
    // A store alone is enough for the page to read its rows; no app state is set in these tests.
    page.setPersistence(fixture.persistence.get());
    page.setArtistId(QStringLiteral("ar-joni"));
    ASSERT_TRUE(page.found());
    EXPECT_EQ(page.name(), QStringLiteral("Joni"));
    EXPECT_TRUE(page.hasBackdrop());
    // Only the start is compared, which leaves open what follows the image kind in the address.
    EXPECT_TRUE(page.backdropSource().toString().startsWith(QStringLiteral("image://artwork/ar-joni/Backdrop")));
    EXPECT_FALSE(page.markedForDownload());

    // The testers stay attached to the end of the test, so the row inserted by the later play is
    // checked too.
    QAbstractItemModelTester top{page.topSongs(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester albums{page.albums(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester appears{page.appearsOn(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    EXPECT_EQ(column(page.topSongs(), "trackId"), (QStringList{"t4", "t3", "t1", "t6", "t5"}));
    // Name and year are joined by a dot. "Court" has no year and so gets no dot either.
    EXPECT_EQ(column(page.topSongs(), "subtitle"),
              (QStringList{"Court", QString::fromUtf8("Hejira · 1976"), QString::fromUtf8("Blue · 1971"), "Untitled album",
                           QString::fromUtf8("Loose · 1990")}));
    // Five songs fill columns of 4 and 1, so row 3 ends the first column and row 4 the second.
    EXPECT_EQ(column(page.topSongs(), "lastInColumn"), (QStringList{"false", "false", "false", "true", "true"}));
    EXPECT_EQ(column(page.albums(), "yearLine"), (QStringList{"1980", "1976", "1971"}));
    // A missing year is spelled out here, while the song subtitle simply drops it.
    EXPECT_EQ(column(page.appearsOn(), "yearLine"), (QStringList{"1990", "Unknown"}));

    // A first play of another of the artist's tracks adds it; a download mark shows at once.
    QSignalSpy topChanged{page.topSongs(), &model::LiveQueryModel::countChanged};
    QSignalSpy artistChanged{&page, &ArtistPageModel::artistChanged};
    ASSERT_TRUE(store().localEdits().recordPlay(QStringLiteral("t2"), model::PlaybackHistory::Kind::None, std::nullopt, day(9)));
    ASSERT_TRUE(store().localEdits().setMarkedForDownload(model::Entity::Artist, QStringLiteral("ar-joni"), day(9)));
    // wait() counts only signals that come after it is called, so this relies on the refresh
    // arriving through the event loop and not during the write itself.
    ASSERT_TRUE(topChanged.wait(60'000));
    EXPECT_EQ(column(page.topSongs(), "trackId"), (QStringList{"t4", "t3", "t1", "t6", "t5", "t2"}));
    // The mark may already have arrived during the wait above, so it is read before waiting again.
    while (!page.markedForDownload())
        ASSERT_TRUE(artistChanged.wait(60'000));
}

TEST_F(ArtistScreens, AnUnknownArtistIsNotFoundAndItsActionsDoNothing)
{
    ArtistPageModel page;
    page.setPersistence(fixture.persistence.get());
    page.setArtistId(QStringLiteral("ar-none"));
    EXPECT_FALSE(page.found());
    EXPECT_EQ(page.name(), QString{});
    EXPECT_EQ(page.topSongs()->rowCount(), 0);
    // Without an artist and without an app state, each action has to return early. Reaching the
    // last check is the main result.
    page.play();
    page.playTopSong(0);
    page.instantMix();
    EXPECT_FALSE(page.found());
}

TEST_F(ArtistScreens, TheArtistsScreenAndTheGenrePageListTheirRows)
{
    ArtistsScreenModel artists;
    artists.setPersistence(fixture.persistence.get());
    QAbstractItemModelTester tester{artists.artists(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    EXPECT_EQ(column(artists.artists(), "name"), (QStringList{"Anna", "Joni"}));
    EXPECT_EQ(column(artists.artists(), "artistId"), (QStringList{"ar-anna", "ar-joni"}));

    // With no enabled library there is no artist to list.
    store().localEdits().setLibraryEnabled(QStringLiteral("lib"), false);
    // A new model reads the changed store at once, so the empty list can be checked without
    // waiting for a live refresh.
    ArtistsScreenModel none;
    none.setPersistence(fixture.persistence.get());
    EXPECT_EQ(none.artists()->rowCount(), 0);
    // The genre page below lists albums of this library, so it has to be enabled again first.
    store().localEdits().setLibraryEnabled(QStringLiteral("lib"), true);

    GenrePageModel genre;
    genre.setPersistence(fixture.persistence.get());
    genre.setName(QStringLiteral("hip hop"));
    // The heading capitalises each word of the name. It doesn't depend on the genre being found,
    // as the "jazz fusion" case below shows.
    EXPECT_EQ(genre.heading(), QStringLiteral("Hip Hop"));
    EXPECT_TRUE(genre.found());
    QAbstractItemModelTester albums{genre.albums(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    EXPECT_EQ(column(genre.albums(), "albumId"), (QStringList{"blue", "court"}));
    EXPECT_EQ(column(genre.albums(), "artistLine"), (QStringList{"Joni", "Anna"}));

    // The same page is given another name, so the result for the earlier genre must not linger.
    genre.setName(QStringLiteral("jazz fusion"));
    EXPECT_FALSE(genre.found());
    EXPECT_EQ(genre.heading(), QStringLiteral("Jazz Fusion"));

    // A sync that adds the genre turns the empty page into the genre's page.
    QSignalSpy found{&genre, &GenrePageModel::foundChanged};
    store().syncWrites().upsertGenres({QStringLiteral("Jazz Fusion")}, day(1));
    ASSERT_TRUE(found.wait(60'000));
    EXPECT_TRUE(genre.found());

    GenresScreenModel genres;
    genres.setPersistence(fixture.persistence.get());
    QAbstractItemModelTester list{genres.genres(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    // Code point order again: "R" (0x52), "h" (0x68), "É" (0xC9). "Jazz Fusion" is in the store by
    // now but was given no album here, and it isn't expected in the list.
    EXPECT_EQ(column(genres.genres(), "name"), (QStringList{"R&B", "hip hop", QString::fromUtf8("Électro")}));
    // The title is for display and the name keeps the stored spelling, so only "hip hop" differs
    // between them.
    EXPECT_EQ(column(genres.genres(), "title"), (QStringList{"R&B", "Hip Hop", QString::fromUtf8("Électro")}));
}

} // namespace
