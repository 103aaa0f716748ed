// The album grid's column rule and cell lines, the Albums screen's orders and its model, without a window.

#include "LibraryFixture.h"

#include "Sorvel/library/albums/AlbumGridLayout.h"
#include "Sorvel/library/albums/AlbumListModel.h"
#include "Sorvel/library/albums/AlbumMenuModel.h"
#include "Sorvel/model/DragIdentifiers.h"
#include "Sorvel/library/albums/AlbumQueries.h"
#include "Sorvel/library/albums/AlbumsScreenModel.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/session/AppState.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace sorvel;
using namespace sorvel::library;
using model::AlbumsListOrder;
namespace fx = sorvel::library::testing;
using fx::LibraryStore;

namespace {

// Reads the ids through the model's role interface, as a view would, so the result is what the
// screen lists and in which row order.
QStringList ids(const QAbstractItemModel& model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, 0).data(AlbumIdRole).toString();
    return out;
}

// Runs the request straight against the store, with no live list between, so an order can be
// checked without waiting. An album without an id gives an empty string instead of being dropped,
// which keeps the length and positions of the result true to the fetch.
QStringList fetchIds(model::Store& store, const model::FetchRequest& request)
{
    QStringList out;
    for (const auto& album : store.reads().fetch<model::Album>(request))
        out << album.id.value_or(QString{});
    return out;
}

/// Waits until the live list has applied its background read.
void settle(model::LiveQueryModel& list)
{
    // The state is tested before each wait, so a list that is already idle returns at once. A
    // fresh spy per pass waits for the next signal, which covers a second read started while the
    // first was being applied.
    while (list.refreshing()) {
        QSignalSpy refreshed{&list, &model::LiveQueryModel::refreshed};
        // A fatal assertion leaves this helper but not the test that called it; after a timeout
        // the test fails yet runs on with the old rows.
        ASSERT_TRUE(refreshed.wait(10000));
    }
}

/// Runs a store write and waits until the live list has applied the read it causes.
template <class F>
void afterWrite(model::LiveQueryModel& list, F write)
{
    // The spy is connected before the write so that no announcement is lost between the two. Its
    // wait counts just the signals that arrive during the wait, so the write has to return before
    // the list is refreshed.
    QSignalSpy refreshed{&list, &model::LiveQueryModel::refreshed};
    write();
    ASSERT_TRUE(refreshed.wait(10000));
    // One refresh may not be the last: if the write has set off another read, this waits for that
    // too.
    settle(list);
}

} // namespace

TEST(AlbumGridLayout, ColumnsFitAtLeast150WideAndAtMost200)
{
    struct Case {
        double width;
        int columns;
        double cell;
    };
    // The cells share the width left after gaps of 16, and a column is added once all can be 150
    // wide. Three need 3 * 150 + 2 * 16 = 482, so 481 still gives two, whose (481 - 16) / 2 =
    // 232.5 is capped at 200. At 1000 six fit, since seven would need 1146. Below 150 there is
    // still one column, as wide as the view, down to 0.
    const Case cases[] = {
        {320, 2, 152}, {150, 1, 150}, {1000, 6, (1000.0 - 80) / 6},    {100, 1, 100}, {0, 1, 0},
        {482, 3, 150}, {481, 2, 200}, {2000, 12, (2000.0 - 176) / 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const AlbumGridMetrics m = albumGridMetrics(c.width);
        EXPECT_EQ(m.columns, c.columns);
        EXPECT_DOUBLE_EQ(m.cellWidth, c.cell);
    }
    // Starts at 150 because a narrower view cannot hold the minimum. The step of 7 lands on many
    // widths between column changes, where the cap and the margins come into play.
    for (double width = 150; width <= 3000; width += 7) {
        SCOPED_TRACE(width);
        const AlbumGridMetrics m = albumGridMetrics(width);
        EXPECT_GE(m.cellWidth, 150);
        EXPECT_LE(m.cellWidth, 200);
        // Also run where there is one column, so cellX has to carry on with the same step past the
        // last column.
        EXPECT_DOUBLE_EQ(m.cellX(1) - m.cellX(0), m.cellWidth + 16);
        // Centred: as much room to the left of the first cell as to the right of the last.
        const double right = width - (m.cellX(m.columns - 1) + m.cellWidth);
        EXPECT_NEAR(m.leftMargin, right, 1e-9);
        EXPECT_GE(m.leftMargin, 0);
    }
}

TEST(AlbumGridLayout, AGridViewOfTheWidthShowsTheColumnsAndPlacesCellsSixteenApart)
{
    AlbumGridLayout layout;
    layout.setWidth(1000);
    // The view finds its column count by dividing its width by the slot width, rounded down. For
    // six columns at 1000 a slot can be at most 166.67 wide; anything above that would drop the
    // sixth column.
    EXPECT_EQ(int(1000 / layout.slotWidth()), layout.columns()) << "a GridView of that width makes as many columns";
    // Cells stand 169.33 apart (153.33 plus the gap of 16), more than a slot is wide, so a cell
    // cannot sit at the same place in each slot. The offset makes up the difference column by
    // column, and the sum must land on the x that the metrics give.
    for (int column = 0; column < layout.columns(); ++column)
        EXPECT_NEAR(column * layout.slotWidth() + layout.offsetInSlot(column), albumGridMetrics(1000).cellX(column), 1e-9);
}

TEST(AlbumCell, TitleAndSecondLine)
{
    LibraryStore fixture;
    const auto debut = *fixture.store().reads().album(QStringLiteral("al-debut"));
    const auto untitled = *fixture.store().reads().album(QStringLiteral("al-untitled"));
    model::Album year2019 = debut;
    // Nothing but this field differs from the copied album, so the line changing from 1993 to 2019
    // shows that the year is read from it.
    year2019.releaseYear_ = 2019;
    struct Case {
        const model::Album* album;
        AlbumGridSecondaryTitleType type;
        const char* title;
        const char* line;
    };
    // The untitled album covers the fallbacks: the title, the year and the artist each have their
    // own text, and none of them is left blank. The title stays the same whichever second line is
    // asked for.
    const Case cases[] = {
        {&debut, AlbumGridSecondaryTitleType::Artist, "Debut", "Björk"},
        {&debut, AlbumGridSecondaryTitleType::Year, "Debut", "1993"},
        {&year2019, AlbumGridSecondaryTitleType::Year, "Debut", "2019"},
        {&untitled, AlbumGridSecondaryTitleType::Year, "Untitled album", "Unknown"},
        {&untitled, AlbumGridSecondaryTitleType::Artist, "Untitled album", "Untitled artist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The expected texts are decoded as UTF-8 because "Björk" is not ASCII; Latin-1 would
        // split the ö into two characters.
        EXPECT_EQ(albumCellTitle(*c.album), QString::fromUtf8(c.title));
        EXPECT_EQ(albumCellSecondLine(*c.album, c.type), QString::fromUtf8(c.line));
    }
}

TEST(AlbumsOrder, RawValuesAndMenuEntries)
{
    struct Case {
        const char* raw;
        AlbumsListOrder order;
    };
    // The match is on the whole string and is case-sensitive, so neither "Name" nor the prefix
    // "release" finds its order.
    const Case cases[] = {
        {"dateAdded", AlbumsListOrder::DateAdded},
        {"albumArtist", AlbumsListOrder::AlbumArtist},
        {"name", AlbumsListOrder::Name},
        {"releaseYear", AlbumsListOrder::ReleaseYear},
        // Anything else names no order: the key's default.
        {"Name", AlbumsListOrder::DateAdded},
        {"", AlbumsListOrder::DateAdded},
        {"release", AlbumsListOrder::DateAdded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(albumsOrderFromRaw(QString::fromLatin1(c.raw)), c.order);
    }
    QStringList labels;
    QStringList raws;
    // Labels and raw values are gathered in one pass, so equal positions in the two lists belong
    // to the same entry. Their sequence is the menu's own and puts name before album artist.
    for (const auto& entry : albumsSortEntries()) {
        labels << QString::fromLatin1(entry.label);
        raws << model::toRaw(entry.order);
    }
    EXPECT_EQ(labels, (QStringList{"Recently added", "Album name", "Album artist", "Release"}));
    EXPECT_EQ(raws, (QStringList{"dateAdded", "name", "albumArtist", "releaseYear"}));
}

TEST(AlbumsOrder, EachOrderListsTheEnabledLibrariesAlbums)
{
    LibraryStore fixture;
    const model::SorvelQuery query{fixture.store()};
    struct Case {
        AlbumsListOrder order;
        QStringList expected;
    };
    // The untitled album comes first by name although its cell reads "Untitled album": the sort
    // uses the stored name, not the fallback text. By release it comes last, as it has no year.
    const Case cases[] = {
        {AlbumsListOrder::DateAdded, {"al-untitled", "al-arrival", "al-post", "al-debut", "al-homogenic"}},
        // By the linked artist's sort name; the album without an artist row sorts first.
        {AlbumsListOrder::AlbumArtist, {"al-untitled", "al-arrival", "al-debut", "al-post", "al-homogenic"}},
        {AlbumsListOrder::Name, {"al-untitled", "al-arrival", "al-debut", "al-homogenic", "al-post"}},
        // Two albums of 1995: the later premiere first.
        {AlbumsListOrder::ReleaseYear, {"al-homogenic", "al-post", "al-debut", "al-arrival", "al-untitled"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(model::toRaw(c.order).toStdString());
        EXPECT_EQ(fetchIds(fixture.store(), albumsRequest(query, c.order)), c.expected);
    }

    // Same year and premiere date: the store's order.
    fixture.store().syncWrites().upsertAlbums(
        QStringLiteral("lib"), {fx::album("al-twin", "Twin", "ABBA", 1995, fx::date(1995, 9, 22), fx::day(9))}, fx::day(0));
    const QStringList release = fetchIds(fixture.store(), albumsRequest(query, AlbumsListOrder::ReleaseYear));
    // Just the first three are compared, since the added album is of 1995 and can move nothing but
    // the albums of that year. It has to come between the two that were there before.
    EXPECT_EQ(release.mid(0, 3), (QStringList{"al-homogenic", "al-twin", "al-post"}));

    fixture.store().localEdits().setLibraryEnabled(QStringLiteral("lib"), false);
    // A new query is built after the library is switched off, so the result does not hang on what
    // the earlier query object may have kept. With the one library off, the list is empty and not
    // unfiltered.
    EXPECT_TRUE(fetchIds(fixture.store(), albumsRequest(model::SorvelQuery{fixture.store()}, AlbumsListOrder::Name)).isEmpty());
}

// Gives each test its own store, settings file and app state. The app state is handed plain
// pointers to the other two, so the members are declared in order of dependence: destruction runs
// backwards and takes the app state first, then the settings, then the store with its directory.
class AlbumsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<model::Settings>(fixture.dir.filePath(QStringLiteral("settings.conf")));
        session::AppStateEnvironment environment;
        environment.session.persistence = fixture.persistence.get();
        environment.session.settings = settings.get();
        app = std::make_unique<session::AppState>(environment);
    }

    LibraryStore fixture;
    std::unique_ptr<model::Settings> settings;
    std::unique_ptr<session::AppState> app;
};

TEST_F(AlbumsScreenTest, FollowsTheStoredOrderWhereverItIsChanged)
{
    // Stored before the screen gets its app state, so the first read must already use this order
    // instead of loading by the default and sorting again.
    settings->setValue(model::keys::albumsSortOrder, AlbumsListOrder::AlbumArtist);
    AlbumsScreenModel screen;
    screen.setAppState(app.get());
    ASSERT_TRUE(screen.albums());
    // Attached before the first read is applied, so the model's reset and insert signals are
    // checked too. In fatal mode a broken model contract ends the run at the offending call.
    QAbstractItemModelTester tester{screen.albums(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    settle(*screen.albumList());
    EXPECT_EQ(screen.sortOrder(), QStringLiteral("albumArtist"));
    // Starts at row 1 because row 0 is the album without an artist row, which sorts ahead of the
    // named artists.
    EXPECT_EQ(ids(*screen.albums()).mid(1, 2), (QStringList{"al-arrival", "al-debut"})) << "A first";
    EXPECT_EQ(screen.count(), 5);

    // Collects all checked entries instead of looking for the expected one, so a second check mark
    // would fail the comparison.
    QStringList checked;
    for (const QVariant& entry : screen.sortEntries())
        if (entry.toMap().value(QStringLiteral("checked")).toBool())
            checked << entry.toMap().value(QStringLiteral("order")).toString();
    EXPECT_EQ(checked, QStringList{"albumArtist"});
    EXPECT_EQ(screen.sortLabel(), QStringLiteral("Album artist")) << "the sort button names the order in force";

    // The checked entry does nothing; another is stored and re-sorts.
    QSignalSpy stored{settings.get(), &model::Settings::albumsSortOrderChanged};
    screen.choose(QStringLiteral("albumArtist"));
    // An unknown name has to be turned away before it is converted: albumsOrderFromRaw would read
    // it as dateAdded, which differs from the order in force and would be stored.
    screen.choose(QStringLiteral("bogus"));
    EXPECT_EQ(stored.count(), 0);
    screen.choose(QStringLiteral("dateAdded"));
    EXPECT_EQ(settings->storedValue(QStringLiteral("albumsSortOrder")).toString(), QStringLiteral("dateAdded"));
    settle(*screen.albumList());
    EXPECT_EQ(ids(*screen.albums()).front(), QStringLiteral("al-untitled")) << "the newest first";

    // Changed elsewhere (another screen): this one follows at once.
    settings->setValue(model::keys::albumsSortOrder, AlbumsListOrder::ReleaseYear);
    settle(*screen.albumList());
    EXPECT_EQ(screen.sortOrder(), QStringLiteral("releaseYear"));
    EXPECT_EQ(screen.sortLabel(), QStringLiteral("Release"));
    EXPECT_EQ(ids(*screen.albums()).mid(0, 2), (QStringList{"al-homogenic", "al-post"}));

    // Every cell shows the artist line, whatever the order.
    EXPECT_EQ(screen.albums()->index(0, 0).data(AlbumArtistLineRole).toString(), QStringLiteral("Björk"));
}

TEST_F(AlbumsScreenTest, AnUnknownStoredOrderReadsAsRecentlyAdded)
{
    // A valid order other than the default is stored first. If the edit below did not reach the
    // new settings object, the screen would report "name" and the test would fail.
    settings->setValue(model::keys::albumsSortOrder, AlbumsListOrder::Name);
    QSettings raw{fixture.dir.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat};
    settings.reset();
    raw.setValue(QStringLiteral("albumsSortOrder"), QStringLiteral("byColour"));
    // Writes the edit out to the file before the settings are opened on it again.
    raw.sync();
    settings = std::make_unique<model::Settings>(fixture.dir.filePath(QStringLiteral("settings.conf")));
    session::AppStateEnvironment environment;
    environment.session.persistence = fixture.persistence.get();
    environment.session.settings = settings.get();
    // The app state from SetUp was given a pointer to the settings object that has been replaced,
    // so a new one is built around the new object.
    app = std::make_unique<session::AppState>(environment);
    AlbumsScreenModel screen;
    screen.setAppState(app.get());
    EXPECT_EQ(screen.sortOrder(), QStringLiteral("dateAdded"));
}

TEST_F(AlbumsScreenTest, ListsNothingWithNoLibraryEnabledAndFollowsTheStore)
{
    AlbumsScreenModel screen;
    screen.setAppState(app.get());
    QAbstractItemModelTester tester{screen.albums(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    settle(*screen.albumList());
    EXPECT_EQ(screen.count(), 5);

    // A synced album appears in place; the others keep their rows.
    afterWrite(*screen.albumList(), [&] {
        fixture.store().syncWrites().upsertAlbums(
            QStringLiteral("lib"), {fx::album("al-new", "Vespertine", "Björk", 2001, std::nullopt, fx::day(20))}, fx::day(0));
    });
    // No order is stored in this test, so the default, recently added, applies. Day 20 is later
    // than the other albums' dates, which puts the new one in row 0.
    EXPECT_EQ(ids(*screen.albums()).front(), QStringLiteral("al-new"));
    EXPECT_EQ(screen.count(), 6);

    fixture.persistence->setLibraryEnabled(QStringLiteral("lib"), false);
    settle(*screen.albumList());
    EXPECT_EQ(screen.count(), 0) << "the screen shows \"No albums\"";
}

TEST_F(AlbumsScreenTest, TheMenuMarksFavouritesAndDownloadsAndCellsDragTheirId)
{
    AlbumMenuModel menu;
    menu.setAppState(app.get());
    menu.setAlbumId(QStringLiteral("al-post"));
    EXPECT_TRUE(menu.hasAlbum());
    EXPECT_FALSE(menu.favorite());
    EXPECT_FALSE(menu.canQueue()) << "signed out: nothing plays";
    EXPECT_FALSE(menu.collectionManagement());

    // Written to the store at once, so the label flips when the menu is next built.
    QSignalSpy stored{fixture.persistence.get(), &model::PersistenceManager::tablesChanged};
    menu.toggleFavorite();
    // The store is checked before each wait, so a write that has already landed needs no signal,
    // and an announcement about something else just leads to another check.
    while (!fixture.store().reads().album(QStringLiteral("al-post"))->isFavorite)
        ASSERT_TRUE(stored.wait(10000));
    menu.prepare();
    EXPECT_TRUE(menu.favorite());

    menu.toggleDownload();
    // The menu takes its state from the store in prepare(), hence the call after each toggle.
    // Unlike the favourite, the download mark is not waited for: it must be readable as soon as
    // toggleDownload returns.
    menu.prepare();
    EXPECT_TRUE(menu.markedForDownload());
    menu.toggleDownload();
    menu.prepare();
    EXPECT_FALSE(menu.markedForDownload());

    // Collections by sort name, an unnamed one as "Untitled collection", whatever libraries they hold.
    fixture.store().syncWrites().replaceCollection({QStringLiteral("c-b"), QStringLiteral("Box"), QStringLiteral("box")},
                                                   {QStringLiteral("al-hidden")}, fx::day(0));
    fixture.store().syncWrites().replaceCollection({QStringLiteral("c-a"), std::nullopt, QStringLiteral("a")}, {}, fx::day(0));
    settings->setValue(model::keys::enabledCollectionManagement, true);
    menu.prepare();
    QStringList names;
    for (const QVariant& entry : menu.collections())
        names << entry.toMap().value(QStringLiteral("name")).toString();
    EXPECT_EQ(names, (QStringList{"Untitled collection", "Box"}));

    // A cell's drag payload is the album's id under the album drag type.
    AlbumsScreenModel screen;
    screen.setAppState(app.get());
    settle(*screen.albumList());
    const QString payload = screen.albums()->index(0, 0).data(AlbumDragDataRole).toString();
    // Parsing the payload back, as a drop target would, tests the format together with the id and
    // does not tie the test to the exact JSON text.
    const auto dropped = model::AlbumId::fromJson(payload.toUtf8());
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->id, screen.albums()->index(0, 0).data(AlbumIdRole).toString());
}
