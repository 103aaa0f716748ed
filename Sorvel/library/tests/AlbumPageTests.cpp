// The album page's model without a window: its states, derived values, other albums and Group by Movement.

#include "LibraryFixture.h"

#include "Sorvel/library/AlbumPageModel.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <SQLiteCpp/Database.h>

using namespace sorvel;
using namespace sorvel::library;
namespace fx = sorvel::library::testing;

namespace {

// Checks an album page's model against a small library store, a settings file and an app state,
// with no window. A test opens a page through open(), which waits for the page's two lists to be
// read, and then compares the values derived from them. Writes to the store reach a page that is
// already open through its live lists, so after such a write a test waits for a signal before it
// looks again. The free functions for the info line, the number column and the wide layout are
// tested with plain values and need no store.
class AlbumPageTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so settings or rows changed by one
    // test are not seen by the next. The environment takes raw pointers, so the store and the
    // settings must exist before the app state is made.
    void SetUp() override
    {
        settings = std::make_unique<model::Settings>(fixture.dir.filePath(QStringLiteral("settings.conf")));
        session::AppStateEnvironment environment;
        environment.session.persistence = fixture.persistence.get();
        environment.session.settings = settings.get();
        app = std::make_unique<session::AppState>(environment);
    }

    /// A page over `albumId` whose lists have all been read.
    std::unique_ptr<AlbumPageModel> open(const QString& albumId, const QVariant& artistId = {})
    {
        auto page = std::make_unique<AlbumPageModel>();
        page->setAppState(app.get());
        // An invalid variant, the default, means no album artist was given, and the list of other
        // albums then stays empty.
        page->setArtistIdValue(artistId);
        page->setAlbumId(albumId);
        settle(*page);
        return page;
    }
    // Returns void because ASSERT_TRUE needs it. A failed wait leaves only this function, so the
    // calling test goes on.
    static void settle(AlbumPageModel& page)
    {
        for (QAbstractItemModel* list : {page.tracks(), page.otherAlbums()}) {
            // The cast is unchecked: both lists must really be LiveQueryModel objects. A null list
            // stays null and ends the loop below at once.
            auto* live = static_cast<model::LiveQueryModel*>(list);
            // Loops because another refresh may be under way when one ends; the 10 seconds apply
            // to each refresh, not to the whole wait.
            while (live && live->refreshing()) {
                QSignalSpy refreshed{live, &model::LiveQueryModel::refreshed};
                ASSERT_TRUE(refreshed.wait(10000));
            }
        }
    }

    // Members are destroyed in reverse order, so the app state goes before the settings and the
    // store it points to. Keep this order.
    fx::LibraryStore fixture;
    std::unique_ptr<model::Settings> settings;
    std::unique_ptr<session::AppState> app;
};

} // namespace

TEST(AlbumPageText, InfoLineAndNumberColumn)
{
    // 3900 seconds are 65 minutes, hence 1 hour and 5 minutes. A year of 0 means unknown and is
    // left out together with its separator.
    EXPECT_EQ(albumInfoLine(2019, 12, 3900), QStringLiteral("2019 · 12 tracks · 1 hour, 5 minutes"));
    EXPECT_EQ(albumInfoLine(0, 12, 3900), QStringLiteral("12 tracks · 1 hour, 5 minutes"));
    EXPECT_EQ(albumInfoLine(0, 0, 0), QStringLiteral("0 tracks · 0 minutes"));
    // One track takes the singular, and the 5 seconds beyond 2 minutes are not shown.
    EXPECT_EQ(albumInfoLine(2001, 1, 125), QStringLiteral("2001 · 1 track · 2 minutes"));

    const auto numbered = [](const std::vector<qint64>& numbers) {
        std::vector<model::Track> tracks;
        for (qint64 n : numbers) {
            model::Track t;
            t.rowId = 1;
            t.indexNumber = n;
            tracks.push_back(t);
        }
        return tracks;
    };
    struct Case {
        std::vector<qint64> numbers;
        bool large;
        int width;
    };
    // The width follows the digits of the largest number, at 11 a digit or 15 in large text: 12
    // gives 2 × 11 = 22 or 2 × 15 = 30, and 101 gives 33. Zeros and an empty list still take one
    // digit.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, false, 22},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, true, 30},
        {{0, 0}, false, 11},
        {{}, true, 15},
        {{3, 0, 101}, false, 33},
    };
    for (const Case& c : cases)
        EXPECT_EQ(albumLeadingItemWidth(numbered(c.numbers), c.large), c.width);

    EXPECT_TRUE(albumPageIsWide(1280));
    // The limit is inclusive: 700 is wide, 699 is not.
    EXPECT_TRUE(albumPageIsWide(700));
    EXPECT_FALSE(albumPageIsWide(699));
}

TEST_F(AlbumPageTest, ATwelveTrackAlbum)
{
    auto page = open(QStringLiteral("al-post"), QStringLiteral("ar-b"));
    // Stays attached to the list until the test ends and aborts the run if the model breaks the
    // item model contract.
    QAbstractItemModelTester tracks{page->tracks(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    EXPECT_EQ(page->state(), AlbumPageModel::State::Ready);
    EXPECT_EQ(page->title(), QStringLiteral("Post"));
    EXPECT_EQ(page->artistName(), QStringLiteral("Björk"));
    EXPECT_EQ(page->albumArtistId(), QStringLiteral("ar-b"));
    EXPECT_EQ(page->infoLine(), QStringLiteral("1995 · 12 tracks · 1 hour, 5 minutes"));
    EXPECT_EQ(page->trackCount(), 12);
    EXPECT_TRUE(page->showTrackNumber());
    EXPECT_FALSE(page->showArtistLabel()) << "every track by the same artist";
    EXPECT_EQ(page->leadingItemWidth(), 22);
    page->setLargeText(true);
    EXPECT_EQ(page->leadingItemWidth(), 30);
    EXPECT_FALSE(page->canGroupByMovement());
    EXPECT_EQ(page->tracks()->index(0, 0).data(AlbumPageModel::TrackIdRole).toString(), QStringLiteral("t-post-1"));
    EXPECT_EQ(page->tracks()->index(11, 0).data(AlbumPageModel::TrackDurationRole).toString(), QStringLiteral("5:25"));

    // The artist's other albums in any library, newest release first, this one left out.
    QStringList others;
    for (int row = 0; row < page->otherAlbums()->rowCount(); ++row)
        others << page->otherAlbums()->index(row, 0).data(AlbumIdRole).toString();
    EXPECT_EQ(others, (QStringList{"al-hidden", "al-homogenic", "al-debut"}));
    EXPECT_EQ(page->moreByTitle(), QStringLiteral("More by Björk"));

    // Derived values are worked out per change of a list, not per read.
    const int computed = page->recomputations();
    for (int i = 0; i < 100; ++i)
        (void)page->infoLine();
    EXPECT_EQ(page->recomputations(), computed);
}

TEST_F(AlbumPageTest, StatesAndSmallAlbums)
{
    EXPECT_EQ(open(QStringLiteral("no-such-album"))->state(), AlbumPageModel::State::NotFound);

    // Opened without an album artist: no other albums.
    auto debut = open(QStringLiteral("al-debut"));
    EXPECT_EQ(debut->otherAlbumCount(), 0);
    EXPECT_FALSE(debut->showTrackNumber()) << "its one track is unnumbered";
    // Though the number is not shown, the column keeps the width of one digit.
    EXPECT_EQ(debut->leadingItemWidth(), 11);
    EXPECT_EQ(debut->infoLine(), QStringLiteral("1993 · 1 track · 1 minute"));

    auto untitled = open(QStringLiteral("al-untitled"));
    EXPECT_EQ(untitled->title(), QStringLiteral("Untitled album"));
    EXPECT_EQ(untitled->artistName(), QStringLiteral("Untitled artist"));
    EXPECT_EQ(untitled->releaseYear(), 0);
    EXPECT_EQ(untitled->infoLine(), QStringLiteral("0 tracks · 0 minutes")) << "no tracks, no sync: the layout";
    EXPECT_TRUE(untitled->canGroupByMovement()) << "an album without tracks counts as all movements";

    // While a sync step runs, an album without tracks waits with the spinner until its tracks arrive.
    settings->setValue(model::keys::syncType, std::optional{model::SyncType{model::SyncType::Kind::Tracks}});
    // Read straight after the setting is written, with no wait. Only the page without tracks
    // changes; the one with a track stays ready.
    EXPECT_EQ(untitled->state(), AlbumPageModel::State::Loading);
    EXPECT_EQ(debut->state(), AlbumPageModel::State::Ready);
    // wait() counts only signals that arrive while it runs, so the refresh has to come through the
    // event loop after the write has returned.
    QSignalSpy refreshed{static_cast<model::LiveQueryModel*>(untitled->tracks()), &model::LiveQueryModel::refreshed};
    fixture.store().syncWrites().upsertTracks(
        QStringLiteral("lib"), {fx::track(QStringLiteral("t-u"), "al-untitled", 1, 30, QStringLiteral("Lone"))}, fx::day(0));
    ASSERT_TRUE(refreshed.wait(10000));
    settle(*untitled);
    EXPECT_EQ(untitled->state(), AlbumPageModel::State::Ready);
    settings->setValue(model::keys::syncType, std::optional<model::SyncType>{});

    // The album removed while the page is open.
    QSignalSpy derived{untitled.get(), &AlbumPageModel::derivedChanged};
    fixture.store().syncWrites().pruneRecords(model::Entity::Album, fx::day(1));
    // derivedChanged may also fire for other changes, so the state is checked again after each
    // one. If no signal comes within 10 seconds the test fails instead of hanging.
    while (untitled->state() != AlbumPageModel::State::NotFound)
        ASSERT_TRUE(derived.wait(10000));
}

TEST_F(AlbumPageTest, MovementsAndGroupingWrittenOnlyWhenChanged)
{
    // Written before the page opens, so that the page has a stored true to load.
    fixture.store().localEdits().setAllowGroupingByMovement(QStringLiteral("al-homogenic"), true);
    auto page = open(QStringLiteral("al-homogenic"), QStringLiteral("ar-b"));
    EXPECT_TRUE(page->canGroupByMovement()) << "every track names its work before a colon";
    EXPECT_TRUE(page->showArtistLabel()) << "one track credits a guest";
    EXPECT_EQ(page->tracks()->index(0, 0).data(AlbumPageModel::TrackIdRole).toString(), QStringLiteral("t-hom-1"));
    EXPECT_TRUE(page->groupByMovement()) << "loaded from the album";

    // Rows this connection has changed so far: the page writes through it.
    const auto changes = [&] { return fixture.store().database().getTotalChanges(); };
    // The count is cumulative for the connection, so it is taken after the setup write above and
    // only differences are compared.
    const auto before = changes();
    page->setGroupByMovement(true);
    EXPECT_EQ(changes(), before) << "the same value is not written back";
    page->setGroupByMovement(false);
    // SQLite's total also includes rows changed by triggers, so exactly one row was touched.
    EXPECT_EQ(changes(), before + 1);
    EXPECT_FALSE(fixture.store().reads().album(QStringLiteral("al-homogenic"))->allowGroupingByMovement);
    EXPECT_FALSE(page->groupByMovement());
}

TEST_F(AlbumPageTest, GoToAlbumArtistPushesTheArtistOnTheSelectedSection)
{
    // Declared before the pages, which hold a plain pointer to it, so that it outlives them.
    shell::RouteManager routes;
    routes.select(shell::Section::Albums);
    app->setShowNowPlayingSheet(true);
    // Opened without an artist id, so the artist pushed below has to come from the album's own
    // record.
    auto page = open(QStringLiteral("al-post"));
    page->setRoutes(&routes);
    page->goToAlbumArtist();
    ASSERT_EQ(routes.albumsStack()->depth(), 1);
    EXPECT_EQ(routes.albumsStack()->values().front(), shell::ActiveView::artist(QStringLiteral("ar-b")));
    EXPECT_FALSE(app->showNowPlayingSheet()) << "the sheets close first";

    // An album without an artist row goes nowhere.
    auto untitled = open(QStringLiteral("al-untitled"));
    untitled->setRoutes(&routes);
    untitled->goToAlbumArtist();
    // Still 1: the entry pushed from the first page, as both pages share these routes.
    EXPECT_EQ(routes.albumsStack()->depth(), 1);
}
