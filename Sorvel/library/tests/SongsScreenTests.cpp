// The songs and favourites screens without a window: the six stored orders on both screens, header
// clicks storing orders, and the defaults.

#include "Sorvel/library/SongsScreenModel.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/tracks/SongsTableModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace sorvel;

namespace {

// A fixed moment plus `n` days of 86,400,000 ms, so the dates do not depend on the clock and a
// larger `n` is later.
QDateTime day(int n) { return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + n * 86'400'000LL, Qt::UTC); }

model::TrackUpsert song(const char* id, const char* name, const char* albumId, qint64 disc, qint64 index, bool favorite, qint64 plays)
{
    model::TrackUpsert t;
    t.id = QString::fromLatin1(id);
    t.name = QString::fromUtf8(name);
    // The sort name is the plain lower-case title, with no padding of numbers: as text, "track 10"
    // comes before "track 2", which the sortName case relies on.
    t.sortName = t.name->toLower();
    // A null `albumId` gives a null string, that is, a track with no album.
    t.albumId = QString::fromLatin1(albumId);
    t.discNumber = disc;
    t.indexNumber = index;
    t.isFavorite = favorite;
    t.playCount = plays;
    // Every track gets the same date, so an order by date can only come from the albums, added on
    // day 1 and day 2.
    t.dateAdded = day(0);
    return t;
}

/// Alpha (by Zed, 2000, added first) with two discs; Beta (by Abe, 1990, added later); a track of a
/// disabled library.
class SongsScreen_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        persistence = std::make_unique<model::PersistenceManager>(dir.filePath(QStringLiteral("store.sqlite")));
        model::Store& s = persistence->store();
        s.syncWrites().upsertLibraries({{QStringLiteral("lib"), QStringLiteral("Music"), QStringLiteral("music")},
                                        {QStringLiteral("off"), QStringLiteral("Other"), QStringLiteral("other")}},
                                       day(0));
        s.localEdits().setLibraryEnabled(QStringLiteral("off"), false);
        s.syncWrites().upsertArtists(QStringLiteral("lib"),
                                     {{QStringLiteral("ar-z"), QStringLiteral("Zed"), QStringLiteral("zed")},
                                      {QStringLiteral("ar-a"), QStringLiteral("Abe"), QStringLiteral("abe")}},
                                     day(0));
        model::AlbumUpsert alpha;
        alpha.id = QStringLiteral("alpha");
        alpha.name = QStringLiteral("Alpha");
        alpha.sortName = QStringLiteral("alpha");
        alpha.albumArtist = QStringLiteral("Zed");
        alpha.releaseYear = 2000;
        alpha.dateAdded = day(1);
        model::AlbumUpsert beta = alpha;
        beta.id = QStringLiteral("beta");
        beta.name = QStringLiteral("Beta");
        beta.sortName = QStringLiteral("beta");
        beta.albumArtist = QStringLiteral("Abe");
        beta.releaseYear = 1990;
        beta.dateAdded = day(2);
        s.syncWrites().upsertAlbums(QStringLiteral("lib"), {alpha, beta}, day(0));
        // a11 and a21 share track number 1 and 5 plays but sit on different discs, and a12 is the
        // one track here that is no favourite.
        s.syncWrites().upsertTracks(QStringLiteral("lib"),
                                    {song("a11", "Track 10", "alpha", 1, 1, true, 5), song("a21", "Track 2", "alpha", 2, 1, true, 5),
                                     song("a12", "track 3", "alpha", 1, 2, false, 1), song("b1", "Bravo", "beta", 1, 1, true, 9)},
                                    day(0));
        // A favourite with 99 plays would lead the playCount order and belong on both screens, so
        // it shows up in the results at once if disabled libraries are not left out.
        s.syncWrites().upsertTracks(QStringLiteral("off"), {song("x", "Elsewhere", nullptr, 1, 1, true, 99)}, day(0));
        settings = std::make_unique<model::Settings>(dir.filePath(QStringLiteral("settings.conf")));
        session::AppStateEnvironment environment;
        environment.session.persistence = persistence.get();
        environment.session.settings = settings.get();
        environment.keychainService = QStringLiteral("dev.vanto.Sorvel.tests.unused");
        app = std::make_unique<session::AppState>(environment);
    }

    /// The ids in the table for `order` on one screen.
    QStringList rows(const char* order, bool favorites)
    {
        tracks::SongsTableModel table;
        QAbstractItemModelTester tester{&table, QAbstractItemModelTester::FailureReportingMode::Fatal};
        table.setFavoritesOnly(favorites);
        table.setSortOrder(QString::fromLatin1(order));
        // The order, the filter and the spy are all in place before the store is handed over,
        // since that is what starts the load. The rows come in later, through the event loop, and
        // `wait` runs one for up to ten seconds. The check is an EXPECT because an ASSERT cannot
        // be used in a method that returns a value.
        QSignalSpy refreshed{&table, &tracks::SongsTableModel::rowsRefreshed};
        table.setPersistence(persistence.get());
        EXPECT_TRUE(refreshed.wait(10'000));
        QStringList ids;
        for (const auto& row : table.rows())
            ids << row.id;
        return ids;
    }

    QTemporaryDir dir;
    std::unique_ptr<model::PersistenceManager> persistence;
    std::unique_ptr<model::Settings> settings;
    std::unique_ptr<session::AppState> app;
};

TEST_F(SongsScreen_, TheSixOrdersOnBothScreens)
{
    struct Case {
        const char* order;
        QStringList songs;
        QStringList favorites;
    };
    // Each favourites list is the songs list without a12, except under sortName. Years run from
    // the newest, so Alpha (2000) leads Beta (1990), and play counts from the highest: 9, 5, 5, 1.
    // By artist, Abe's Beta comes before Zed's Alpha.
    const Case cases[] = {
        // An album's tracks by number alone: the two discs interleave.
        {"albumName", {"a11", "a21", "a12", "b1"}, {"a11", "a21", "b1"}},
        {"albumArtist", {"b1", "a11", "a21", "a12"}, {"b1", "a11", "a21"}},
        {"releaseYear", {"a11", "a21", "a12", "b1"}, {"a11", "a21", "b1"}},
        // The album's date, newest first.
        {"dateAdded", {"b1", "a11", "a21", "a12"}, {"b1", "a11", "a21"}},
        {"playCount", {"b1", "a11", "a21", "a12"}, {"b1", "a11", "a21"}},
        // Titles as the locale orders them ("Track 2" before "Track 10") on Songs; sort names, plainly,
        // on Favorites.
        {"sortName", {"b1", "a21", "a12", "a11"}, {"b1", "a11", "a21"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows(c.order, false), c.songs) << c.order;
        EXPECT_EQ(rows(c.order, true), c.favorites) << c.order << " (favorites)";
    }
}

TEST_F(SongsScreen_, HeaderClicksStoreTheirOrderAndEachScreenHasItsDefault)
{
    library::SongsScreenModel songs;
    songs.setAppState(app.get());
    library::SongsScreenModel favorites;
    favorites.setFavorites(true);
    favorites.setAppState(app.get());
    // Nothing is stored yet, so these are the two defaults.
    EXPECT_EQ(songs.sortOrder(), QStringLiteral("albumName"));
    EXPECT_EQ(favorites.sortOrder(), QStringLiteral("dateAdded"));

    struct Click {
        const char* column;
        const char* stored;
    };
    library::SongsScreenModel other; // a second Songs screen shares the stored order
    other.setAppState(app.get());
    QSignalSpy otherChanged{&other, &library::SongsScreenModel::sortOrderChanged};
    // The last column is clicked twice: the second click keeps dateAdded as the stored order and
    // neither reverses nor clears it.
    for (const Click& c : {Click{"title", "sortName"}, Click{"artists", "albumArtist"}, Click{"album", "albumName"},
                           Click{"dateAdded", "dateAdded"}, Click{"dateAdded", "dateAdded"}}) {
        songs.sortBy(QString::fromLatin1(c.column));
        EXPECT_EQ(songs.sortOrder(), QString::fromLatin1(c.stored)) << c.column;
        EXPECT_EQ(other.sortOrder(), QString::fromLatin1(c.stored)) << c.column;
    }
    // From the default albumName the first four clicks each store a different order, sortName,
    // albumArtist, albumName and dateAdded, so at least four signals reach the second screen; the
    // repeated click changes nothing and needs none.
    EXPECT_GE(otherChanged.count(), 4);
    // These columns have no order to store, so a click on one leaves the last order, dateAdded, in
    // place.
    for (const char* column : {"duration", "favorite", ""}) {
        songs.sortBy(QString::fromLatin1(column));
        EXPECT_EQ(songs.sortOrder(), QStringLiteral("dateAdded")) << column;
    }
    EXPECT_EQ(favorites.sortOrder(), QStringLiteral("dateAdded"));
    favorites.sortBy(QStringLiteral("title"));
    EXPECT_EQ(favorites.sortOrder(), QStringLiteral("sortName"));
    EXPECT_EQ(songs.sortOrder(), QStringLiteral("dateAdded")) << "each screen keeps its own";
}

} // namespace
