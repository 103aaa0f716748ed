// The playlists and collections screens, their pages and the two creation sheets in the real window,
// driven by clicks over the demo library and over an empty one.

#include "testing/window/WindowFixture.h"

#include "Sorvel/model/DurationFormatStyle.h"
#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/model/MosaicQueries.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/ActiveView.h"
#include "Sorvel/shell/FirstSyncController.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SidebarModel.h"
#include "Sorvel/style/Theme.h"

#include <QColor>
#include <QTest>

#include <functional>

using namespace sorvel;

namespace {

// Shared steps for the tests below, which find items by object name and drive them with real
// clicks and keys. A derived class picks the library through serverArguments(), a test calls
// openAndSync() first, and the other helpers then work on the section whose host is current.
// Helpers that use ASSERT macros return void, because those macros leave the function with a plain
// return; that ends the helper, not the test that called it.
class CollectionsWindowTest : public app::testing::WindowFixture {
protected:
    // Signs in and then waits on the gate until it reports completion. Sidebar rows, pages and
    // direct reads of the store all depend on synced data, so this has to come before them in a
    // test.
    void openAndSync()
    {
        auto* gate = openSignedIn();
        ASSERT_TRUE(gate);
        ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    }

    // Each route stack has its own host item, named navigationHost0 up to navigationHost with
    // StackCount - 1. The one whose `current` property is true belongs to the section on screen;
    // null means that no host has claimed it yet.
    QQuickItem* currentHost() const
    {
        for (int i = 0; i < shell::RouteManager::StackCount; ++i) {
            QQuickItem* host = find(("navigationHost" + std::to_string(i)).c_str());
            if (host && host->property("current").toBool())
                return host;
        }
        return nullptr;
    }

    /// The page the current section shows: the top of its stack, else its root page's item.
    QQuickItem* shownPage() const
    {
        QQuickItem* host = currentHost();
        if (!host)
            return nullptr;
        QQuickItem* pages = findItem(host, QLatin1String("pages"));
        // A depth above 0 means that something was pushed, so the stack's current item is the
        // page. At depth 0 the section shows its root page, which lies outside the stack and has
        // to be found by name.
        QQuickItem* loader = pages && pages->property("depth").toInt() > 0 ? pages->property("currentItem").value<QQuickItem*>()
                                                                           : findItem(host, QLatin1String("rootPage"));
        // The page table's loader, then the page it loaded.
        for (int i = 0; i < 2 && loader; ++i) {
            // Each step follows the `item` property one loader inwards, at most twice. A page has
            // no such property, so the read gives null and the walk stops there. A loader that has
            // loaded nothing yet is returned itself, so the result can briefly be a loader and not
            // a page.
            auto* item = loader->property("item").value<QQuickItem*>();
            if (!item)
                break;
            loader = item;
        }
        return loader;
    }
    // Gives an empty string when there is no page, so a comparison in a test fails with a readable
    // message instead of dereferencing null.
    QString heading() const
    {
        QQuickItem* page = shownPage();
        return page ? page->property("heading").toString() : QString{};
    }

    /// Waits until the stack of the current section has finished its transition.
    void settle()
    {
        // A section without a host, or a host without its stack, fails at the assertion below and
        // not in the property read. Call this after a navigation and before reading shownPage(),
        // which could otherwise still meet the page that is leaving.
        QQuickItem* host = currentHost();
        QQuickItem* pages = host ? findItem(host, QLatin1String("pages")) : nullptr;
        ASSERT_TRUE(pages);
        ASSERT_TRUE(waitUntil(pages, SIGNAL(busyChanged()), [&] { return !pages->property("busy").toBool(); }));
    }

    /// The item named `name` inside `in`, once its list has laid it out.
    QQuickItem* laidOut(QQuickItem* in, const char* name)
    {
        QQuickItem* item = nullptr;
        // Lists create their rows while events are processed, so the search is repeated after each
        // batch; WaitForMoreEvents sleeps until there is something to handle. A null `in` returns
        // null at once. Otherwise the loop ends only when the item is found, so pass a name that
        // is going to appear and use findItem() to check that something is absent.
        while (in && !(item = findItem(in, QLatin1String(name))))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return item;
    }

    // Sidebar rows are named by their customization id, for example
    // "sidebarRow:Tab.favoriteAlbums". The search covers the whole window and waits like
    // laidOut(). The temporary byte array lives until the end of the full expression, so the
    // pointer into it stays valid during the call.
    QQuickItem* sidebarRow(const QString& customizationId)
    {
        return laidOut(window->contentItem(), ("sidebarRow:" + customizationId).toUtf8().constData());
    }

    /// The sidebar's first row whose customization id starts with `prefix`: (its item, its label).
    std::pair<QQuickItem*, QString> firstSidebarRow(const QString& prefix)
    {
        auto& sidebar = root->sidebarModel();
        // The sidebar lists the synced playlists and collections once its live lists have read them.
        const auto listed = [&] {
            for (int i = 0; i < sidebar.rowCount(); ++i)
                if (sidebar.index(i).data(shell::SidebarModel::CustomizationIdRole).toString().startsWith(prefix))
                    return true;
            return false;
        };
        // The result is not checked here: if no matching row arrives in time, the loop below finds
        // nothing either and the failure at the end reports which rows there were.
        waitUntil(&sidebar, SIGNAL(rowsInserted(QModelIndex, int, int)), listed);
        for (int i = 0; i < sidebar.rowCount(); ++i) {
            const QString id = sidebar.index(i).data(shell::SidebarModel::CustomizationIdRole).toString();
            if (!id.startsWith(prefix))
                continue;
            // The label first: waiting for the row's item runs the event loop, and a sidebar read meanwhile
            // can move other rows to this index.
            const QString label = sidebar.index(i).data(shell::SidebarModel::LabelRole).toString();
            return {sidebarRow(id), label};
        }
        // Reached when no row matched. The ids that are present go into the message, which tells
        // an empty sidebar from a changed id format. ADD_FAILURE is used because an ASSERT cannot
        // return the pair this function promises.
        QStringList ids;
        for (int i = 0; i < sidebar.rowCount(); ++i)
            ids << sidebar.index(i).data(shell::SidebarModel::CustomizationIdRole).toString();
        ADD_FAILURE() << "no sidebar row " << prefix.toStdString() << " among " << ids.join(u' ').toStdString();
        return {nullptr, {}};
    }

    // Goes back with Alt+Left, the keyboard route and not a button, and waits for the transition,
    // so that a heading read right afterwards belongs to the page returned to.
    void back()
    {
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        settle();
    }

    /// Opens a creation sheet from its sidebar header, types `name` and presses Create; waits until it closes.
    void createFromSheet(const char* header, const char* sheetName, const QString& name)
    {
        // `header` is the customization id of a section header, such as "Tab.playlists", whose row
        // holds the button that opens the sheet. The sheet must reach `opened` before anything is
        // typed, or the first keys could arrive while it is still coming in.
        QQuickItem* row = sidebarRow(QString::fromLatin1(header));
        ASSERT_TRUE(row);
        click(findItem(row, QLatin1String("headerAction")));
        auto* sheet = find<QObject>(sheetName);
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(waitUntil(sheet, SIGNAL(openedChanged()), [&] { return sheet->property("opened").toBool(); }));
        // Both creation sheets call their button createButton, so a search from the window may
        // return the other sheet's. A button found among this sheet's own children replaces it,
        // the last one if there are several.
        auto* create = findIn<QQuickItem>(window, "createButton");
        for (QQuickItem* item : sheet->findChildren<QQuickItem*>(QStringLiteral("createButton")))
            create = item;
        auto* field = sheet->findChild<QQuickItem*>(QStringLiteral("nameField"));
        ASSERT_TRUE(field);
        ASSERT_TRUE(create);
        EXPECT_FALSE(create->isEnabled()) << "no name yet";
        click(field);
        // Keys are sent one character at a time through toLatin1(), which gives 0 for a character
        // outside Latin-1, so names passed in must keep to that range. The comparison with the
        // field's text below catches a key that was lost or changed.
        for (const QChar c : name)
            QTest::keyClick(window.data(), c.toLatin1());
        EXPECT_EQ(field->property("text").toString(), name);
        ASSERT_TRUE(create->isEnabled());
        click(create);
        // Success is judged by the sheet closing by itself, so this helper suits only creations
        // that the server accepts. Once the sheet is gone, the caller can click in the sidebar
        // again.
        ASSERT_TRUE(waitUntil(sheet, SIGNAL(visibleChanged()), [&] { return !sheet->property("visible").toBool(); }));
    }
};

// Runs against the server's demo library. The tests count on its content: a collection with
// albums, a playlist of more than two entries, a genre with albums, and at least one track.
class DemoLibraryWindowTest : public CollectionsWindowTest {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }
};

// Walks through one window without a restart: first the pages opened from the sidebar, then the
// Playlists screen, then the Collections screen. Each part starts from where the last one left the
// window, so a step moved or removed can change what later steps see.
TEST_F(DemoLibraryWindowTest, PlaylistsAndCollectionsOpenTheirPagesAndBackReturns)
{
    openAndSync();
    auto& routes = root->routeManager();

    // The sidebar's own rows: a collection, the favourite albums and a playlist show their pages.
    const auto [collectionRow, collectionName] = firstSidebarRow(QStringLiteral("Tab.collection(id="));
    ASSERT_TRUE(collectionRow);
    click(collectionRow);
    EXPECT_EQ(heading(), collectionName);
    QQuickItem* grid = findItem(shownPage(), QLatin1String("albumSetGrid"));
    ASSERT_TRUE(grid);
    EXPECT_GT(grid->property("count").toInt(), 0) << "the collection's albums";
    // Play starts the first album by sort name at its first track.
    {
        const QString collectionId = root->sidebarModel()
                                         .index(root->sidebarModel().selectedRow())
                                         .data(shell::SidebarModel::CustomizationIdRole)
                                         .toString()
                                         .mid(QStringLiteral("Tab.collection(id=").size());
        const auto albums = persistence->store().reads().collectionAlbums(collectionId);
        ASSERT_FALSE(albums.empty());
        // The expected track is worked out from the store and not from the page: the first album
        // in the collection's order, then the first of that album's sorted tracks. Both lists are
        // checked for content before front() is used.
        const auto tracks = persistence->store().reads().sortedTracks(*albums.front().id);
        ASSERT_FALSE(tracks.empty());
        click(laidOut(shownPage(), "playButton"));
        auto& playback = root->appState().sessionState()->playbackManager();
        EXPECT_TRUE(
            waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrackId() == tracks.front().id; }));
        // Paused at once, so that the track does not play on into the next one while the later
        // steps wait for their pages. The playback manager is shared by the whole test, and the
        // double click further down waits for a new current track.
        playback.yield(playback::PlayerCommand::pause());
    }
    click(sidebarRow(QStringLiteral("Tab.favoriteAlbums")));
    EXPECT_EQ(heading(), QStringLiteral("Favorite albums"));
    const auto [playlistRow, playlistName] = firstSidebarRow(QStringLiteral("Tab.playlist(id="));
    ASSERT_TRUE(playlistRow);
    click(playlistRow);
    EXPECT_EQ(heading(), playlistName);
    // The playlist's entries in the table of playlist entries.
    QQuickItem* view = findItem(shownPage(), QLatin1String("playlistItemsTable"));
    ASSERT_TRUE(view);
    auto* entries = view->property("model").value<QAbstractItemModel*>();
    ASSERT_TRUE(entries);
    // The type is checked by its class name through the meta-object, so the test needs no header
    // for the model. The model's properties, signals and invokable methods are reached by name in
    // the same way below.
    ASSERT_TRUE(entries->inherits("sorvel::tracks::PlaylistItemsTableModel"));
    ASSERT_TRUE(waitUntil(entries, SIGNAL(loadedChanged()), [&] { return entries->property("loaded").toBool(); }));
    // At least three entries are needed, because the double click below aims at the third.
    EXPECT_GT(entries->rowCount(), 2) << "the playlist's songs";

    // A double click on the third entry plays the playlist from it.
    QQuickItem* table = findItem(view, QLatin1String("songsTable"));
    ASSERT_TRUE(table);
    // The model being loaded is not enough: the table view takes over the rows in its own time,
    // and a click before that would land on an empty area.
    ASSERT_TRUE(waitUntil(table, SIGNAL(rowsChanged()), [&] { return table->property("rows").toInt() > 2; }));
    QString third;
    // Row indexes start at 0, so 2 is the third entry. The call runs directly on this thread and
    // has filled `third` when it returns; if the method could not be called, the string stays
    // empty and the next assertion stops the test.
    QMetaObject::invokeMethod(entries, "trackIdForRow", Q_RETURN_ARG(QString, third), Q_ARG(int, 2));
    ASSERT_FALSE(third.isEmpty());
    // Rows are 32 high, so the third spans 64 to 96 and 32 * 2 + 16 = 80 is its middle. This holds
    // while the table is scrolled to its top; a different row height needs new numbers here.
    QTest::mouseDClick(window, Qt::LeftButton, {}, table->mapToScene(QPointF{table->width() / 2, 32 * 2 + 16}).toPoint());
    auto& playback = root->appState().sessionState()->playbackManager();
    EXPECT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrackId() == third; }));
    const auto from = playback.playingBackFrom();
    // Two states pass: no origin at all, or an origin of the kind Nothing. Any other kind would
    // mean that the play was attributed to some source.
    EXPECT_TRUE(!from || from->kind == playback::PlayingBackFrom::Kind::Nothing) << "the play names no playlist";
    playback.yield(playback::PlayerCommand::pause());

    // The Playlists screen: a row opens its playlist, Back returns.
    click(sidebarRow(QStringLiteral("Home")));
    routes.navigate(shell::ActiveView::of(shell::Destination::Playlists));
    settle();
    EXPECT_EQ(heading(), QStringLiteral("Playlists"));
    QQuickItem* first = laidOut(shownPage(), "playlistRow_0");
    ASSERT_TRUE(first);
    EXPECT_TRUE(laidOut(findItem(currentHost(), QLatin1String("sectionToolbar")), "playlistsMoreButton")->isVisible())
        << "the screen's menu in the toolbar";
    EXPECT_LE(first->mapToItem(shownPage(), QPointF{0, 0}).y(), 8) << "the first row at the top";
    // Playlists and collections share one row: the list rows' height, a 32 px picture, the name beside it.
    const auto geometry = [&](QQuickItem* row) {
        // Four numbers describe a row: its height, the picture's width and height, and the left
        // edge of the name. If either part is missing the list is empty, which cannot equal a list
        // of four, so the comparison fails without touching null.
        QQuickItem* picture = findItem(row, QLatin1String("rowArtwork"));
        QQuickItem* name = findItem(row, QLatin1String("rowTitle"));
        return picture && name ? QList<qreal>{row->height(), picture->width(), picture->height(), name->mapToItem(row, {0, 0}).x()}
                               : QList<qreal>{};
    };
    const QList<qreal> listRow = geometry(first);
    // The name starts at 24 + 32 + 12 = 68: the left margin, the picture, then the gap. The
    // collection rows further down are compared with this same list, so a change to one kind of
    // row must be made to both.
    EXPECT_EQ(listRow, (QList<qreal>{44, 32, 32, 24 + 32 + 12}));
    // Read before the click, because the click replaces the page that holds this row.
    const QString firstName = first->property("name").toString();
    click(first);
    settle();
    EXPECT_EQ(heading(), firstName);
    back();
    EXPECT_EQ(heading(), QStringLiteral("Playlists"));

    // The Collections screen: the favourites entry and a collection open their pages.
    routes.navigate(shell::ActiveView::of(shell::Destination::Collections));
    settle();
    EXPECT_EQ(heading(), QStringLiteral("Collections"));
    // "More…" sits in the section's toolbar, and the list begins at the page's top: no row above it
    // holds only the menu.
    QQuickItem* toolbar = findItem(currentHost(), QLatin1String("sectionToolbar"));
    ASSERT_TRUE(toolbar);
    QQuickItem* more = laidOut(toolbar, "collectionsMoreButton");
    ASSERT_TRUE(more);
    EXPECT_TRUE(more->isVisible());
    // Here findItem() is right and laidOut() would be wrong: the button must be absent from the
    // page, and laidOut() keeps waiting until it finds its item.
    EXPECT_EQ(findItem(shownPage(), QLatin1String("collectionsMoreButton")), nullptr);
    QQuickItem* favourites = laidOut(shownPage(), "favoriteAlbumsRow");
    ASSERT_TRUE(favourites);
    EXPECT_LE(favourites->mapToItem(shownPage(), QPointF{0, 0}).y(), 8) << "the first row at the top";
    // It holds the one entry that shows or hides the empty collections.
    for (const char* text : {"Show empty collections", "Hide empty collections"}) {
        click(more);
        auto* menu = more->findChild<QObject*>(QStringLiteral("moreMenu"));
        ASSERT_TRUE(menu);
        ASSERT_TRUE(waitUntil(menu, SIGNAL(openedChanged()), [&] { return menu->property("opened").toBool(); }));
        QQuickItem* entry = menuItem(menu, QString::fromLatin1(text));
        ASSERT_TRUE(entry) << text;
        click(entry);
        ASSERT_TRUE(waitUntil(menu, SIGNAL(visibleChanged()), [&] { return !menu->property("visible").toBool(); }));
    }
    EXPECT_FALSE(settings->value(model::keys::showEmptyCollections)) << "shown, then hidden again";
    QQuickItem* collection = laidOut(shownPage(), "collectionRow_0");
    ASSERT_TRUE(collection);
    EXPECT_EQ(geometry(collection), listRow);
    EXPECT_EQ(geometry(favourites), listRow);
    // The favourites' tile is pink at 0.8, with its heart.
    {
        // The tile is looked up inside the favourites' picture and not in the page, since other
        // rows can hold a placeholder of the same name.
        QQuickItem* tile = findItem(findItem(favourites, QLatin1String("rowArtwork")), QLatin1String("mosaicPlaceholder"));
        ASSERT_TRUE(tile);
        EXPECT_TRUE(tile->isVisible());
        const QColor fill = tile->property("color").value<QColor>();
        // The opacity is compared with a small tolerance, as colour channels are stored as
        // integers. The hue is checked just by red being above green and above blue, so another
        // shade of pink still passes.
        EXPECT_NEAR(fill.alphaF(), 0.8, 0.01);
        EXPECT_GT(fill.redF(), fill.greenF()) << "pink";
        EXPECT_GT(fill.redF(), fill.blueF()) << "pink";
    }
    const QString title = collection->property("title").toString();
    QQuickItem* count = findItem(collection, QLatin1String("rowSubtitle"));
    ASSERT_TRUE(count);
    // The leading space makes the match cover both "1 album" and "3 albums" while still asking for
    // a number or word in front.
    EXPECT_TRUE(count->property("text").toString().contains(QLatin1String(" album"))) << "the row counts its albums";
    click(collection);
    settle();
    EXPECT_EQ(heading(), title);
    back();
    click(laidOut(shownPage(), "favoriteAlbumsRow"));
    settle();
    EXPECT_EQ(heading(), QStringLiteral("Favorite albums"));
    back();
    EXPECT_EQ(heading(), QStringLiteral("Collections"));
}

// Compares the page of one playlist with what the store says about it. The parts run in a fixed
// order: the menu is closed before the buttons are used, the window is widened after the layout
// checks at its first size, and playing comes last.
TEST_F(DemoLibraryWindowTest, APlaylistsHeaderCountsItsSongsPlaysItAndKeepsToTheReadableColumn)
{
    openAndSync();
    const auto [playlistRow, playlistName] = firstSidebarRow(QStringLiteral("Tab.playlist(id="));
    ASSERT_TRUE(playlistRow);
    click(playlistRow);
    settle();
    QQuickItem* page = shownPage();
    QQuickItem* header = findItem(page, QLatin1String("playlistHeader"));
    QQuickItem* table = findItem(page, QLatin1String("songsTable"));
    ASSERT_TRUE(header && table);
    // The summary below always says "tracks", so the playlist needs at least two rows for the
    // expected text to be right.
    ASSERT_TRUE(waitUntil(table, SIGNAL(rowsChanged()), [&] { return table->property("rows").toInt() > 1; }));
    const int rows = table->property("rows").toInt();

    // The title, the count of the entries the table shows in the Playlists screen's word, and their
    // length as an album gives it.
    EXPECT_EQ(findItem(header, QLatin1String("headerTitle"))->property("text").toString(), playlistName);
    auto* pageModel = page->property("model").value<QObject*>();
    ASSERT_TRUE(pageModel);
    const QString playlistId = pageModel->property("playlistId").toString();
    // The page knows the playlist by its string id, while the queries for totals and covers take
    // the store's row id. Reading the playlist first gives that row id, and also the image tag
    // that is needed for the cover.
    const auto stored = persistence->store().reads().playlist(playlistId);
    ASSERT_TRUE(stored);
    const qint64 seconds = model::ListTotalsQuery::ofPlaylist(persistence->store(), stored->rowId).seconds;
    QQuickItem* subtitle = findItem(header, QLatin1String("headerSubtitle"));
    const QString summary =
        QStringLiteral("%1 tracks · %2").arg(rows).arg(model::DurationFormatStyle{}.format(std::chrono::seconds{seconds}));
    EXPECT_TRUE(waitUntil(subtitle, SIGNAL(textChanged()), [&] { return subtitle->property("text").toString() == summary; }))
        << subtitle->property("text").toString().toStdString();
    // The table begins 24 under the header.
    QQuickItem* entriesView = findItem(page, QLatin1String("playlistItemsTable"));
    ASSERT_TRUE(entriesView);
    // Both points are mapped into the page, as the two items can have different parents. The point
    // at the header's full height is its bottom edge, so the difference is the empty space between
    // them.
    EXPECT_EQ(entriesView->mapToItem(page, QPointF{0, 0}).y() - header->mapToItem(page, QPointF{0, header->height()}).y(), 24);

    // Without a picture of its own, the header shows the mosaic of its covers: four, one, or the tile.
    QQuickItem* cover = findItem(header, QLatin1String("playlistCover"));
    ASSERT_TRUE(cover);
    const std::size_t covers = model::MosaicCoversQuery::ofPlaylist(persistence->store(), stored->rowId).size();
    // The order of the cases is the rule: an image of its own wins whatever the covers are.
    // Without one, 4 or more covers give "mosaic", 1 to 3 give "cover" and 0 gives "placeholder".
    // For example, 3 covers show a single one and not a mosaic with a hole.
    const QString shows = stored->primaryImageTag ? QStringLiteral("own")
                          : covers >= 4           ? QStringLiteral("mosaic")
                          : covers > 0            ? QStringLiteral("cover")
                                                  : QStringLiteral("placeholder");
    EXPECT_TRUE(waitUntil(cover, SIGNAL(showsChanged()), [&] { return cover->property("shows").toString() == shows; }))
        << cover->property("shows").toString().toStdString() << " for " << covers << " covers";

    // "More" lists what a playlist offers besides playing: its download, which marks it.
    QQuickItem* more = findItem(header, QLatin1String("headerOverflow"));
    ASSERT_TRUE(more);
    EXPECT_TRUE(more->isVisible());
    auto* menu = page->findChild<QObject*>(QStringLiteral("playlistMenu"));
    ASSERT_TRUE(menu);
    // Returns whether the menu opened and leaves the assertion to the caller, so that a failure
    // ends the test itself and is reported at the step that needed the menu.
    const auto openMenuOfPage = [&] {
        click(more);
        return waitUntil(menu, SIGNAL(openedChanged()), [&] { return menu->property("opened").toBool(); });
    };
    ASSERT_TRUE(openMenuOfPage());
    QStringList menuEntries;
    // The menu's count includes entries that are hidden for this playlist, so they are filtered by
    // visibility. This works only while the menu is open, because items in a closed popup count as
    // not visible.
    for (int i = 0; i < menu->property("count").toInt(); ++i)
        if (QQuickItem* item = itemAt(menu, i); item && item->isVisible())
            menuEntries << item->property("text").toString();
    EXPECT_EQ(menuEntries, QStringList{QStringLiteral("Download")});
    QQuickItem* download = menuItem(menu, QStringLiteral("Download"));
    ASSERT_TRUE(download && download->isEnabled());
    EXPECT_NE(download->property("iconName").toString(), QStringLiteral("checkmark"));
    click(download);
    ASSERT_TRUE(waitUntil(menu, SIGNAL(visibleChanged()), [&] { return !menu->property("visible").toBool(); }));
    // `stored` was read before the click and cannot show the mark, so the playlist is read again
    // on each check. The wait hangs on the store's change signal, because the mark is written
    // after the click has returned.
    ASSERT_TRUE(waitUntil(persistence.get(), SIGNAL(tablesChanged(sorvel::model::StoreChange)), [&] {
        const auto now = persistence->store().reads().playlist(playlistId);
        return now && now->markedForDownloadAt.has_value();
    }));
    // Marked, the entry shows its check and cannot be chosen again.
    ASSERT_TRUE(waitUntil(download, SIGNAL(enabledChanged()), [&] { return !download->isEnabled(); }));
    ASSERT_TRUE(openMenuOfPage());
    EXPECT_EQ(download->property("iconName").toString(), QStringLiteral("checkmark"));
    // Closes the menu without choosing anything and waits until it is gone, as an open menu would
    // take the clicks meant for the header's buttons.
    QTest::keyClick(window.data(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(menu, SIGNAL(visibleChanged()), [&] { return !menu->property("visible").toBool(); }));

    // Play is the accent's primary button, Shuffle the secondary beside it; both compact.
    QQuickItem* play = findItem(header, QLatin1String("headerPlay"));
    QQuickItem* shuffle = findItem(header, QLatin1String("headerShuffle"));
    ASSERT_TRUE(play && shuffle);
    // The palette the app draws with, which every control takes.
    const style::Theme* theme = style::Theme::of(qmlEngine(play));
    ASSERT_TRUE(theme);
    const auto fill = [](QQuickItem* button) {
        // The colour is read from the button's background item, which is what is painted, and not
        // from a property of the button.
        return button->property("background").value<QQuickItem*>()->property("color").value<QColor>();
    };
    EXPECT_EQ(fill(play), theme->accent());
    EXPECT_EQ(fill(shuffle), theme->button());
    for (QQuickItem* button : {play, shuffle}) {
        EXPECT_GE(button->width(), 120);
        EXPECT_LE(button->width(), 180);
    }

    // On a wide window the table keeps to a column of at most 1,100 with the page's 24 margin, the
    // header lined up with it.
    QQuickItem* column = findItem(page, QLatin1String("songsColumn"));
    ASSERT_TRUE(column);
    window->resize(2000, window->height());
    // At a window width of 2,000 the limit decides the column's width, so exactly 1,100 is
    // expected. The next check confirms that the page is wider than 1,100 + 2 * 24 = 1,148;
    // without that, the column could be narrow for lack of room. The left edge at 24 shows that
    // the column is not centred.
    ASSERT_TRUE(waitUntil(column, SIGNAL(widthChanged()), [&] { return column->width() == 1100; }));
    EXPECT_GT(page->width(), 1100 + 2 * 24);
    EXPECT_EQ(column->mapToItem(page, QPointF{0, 0}).x(), 24);
    EXPECT_EQ(header->mapToItem(page, QPointF{0, 0}).x(), 24);
    EXPECT_LE(header->width(), 1100);

    // Play plays the playlist from its first entry.
    QString first;
    // The first entry's id is read from the table's model just before the click, so the expected
    // track follows the order on screen.
    auto* entries = findItem(page, QLatin1String("playlistItemsTable"))->property("model").value<QAbstractItemModel*>();
    ASSERT_TRUE(entries);
    QMetaObject::invokeMethod(entries, "trackIdForRow", Q_RETURN_ARG(QString, first), Q_ARG(int, 0));
    auto& playback = root->appState().sessionState()->playbackManager();
    click(play);
    EXPECT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrackId() == first; }));
    playback.yield(playback::PlayerCommand::pause());
}

TEST_F(DemoLibraryWindowTest, TheSheetsCreateAPlaylistAndACollection)
{
    openAndSync();
    // The characters &, +, % and # have meanings of their own in a URL. A name put unescaped into
    // a query would be cut or changed, and the exact comparison with the store below would then
    // fail.
    const QString playlist = QStringLiteral("Road & Rail + 50% #2");
    createFromSheet("Tab.playlists", "newPlaylistSheet", playlist);
    EXPECT_TRUE(firstSidebarRow(QStringLiteral("Tab.playlist(id=")).first);
    const auto playlists = persistence->store().reads().fetch<model::Playlist>(model::FetchRequest::of(model::Entity::Playlist));
    // The names are optional, and an empty one compares unequal to any text, so unnamed playlists
    // need no check of their own. The order of the fetch does not matter here.
    EXPECT_TRUE(std::any_of(playlists.begin(), playlists.end(), [&](const auto& p) { return p.name == playlist; }));

    const QString collection = QStringLiteral("Box of rain");
    createFromSheet("Tab.collections", "newCollectionSheet", collection);
    const auto collections = persistence->store().reads().fetch<model::Collection>(model::FetchRequest::of(model::Entity::Collection));
    EXPECT_TRUE(std::any_of(collections.begin(), collections.end(), [&](const auto& c) { return c.name == collection; }));
}

TEST_F(DemoLibraryWindowTest, ARefusedCreationShowsItsAlertAndKeepsTheSheetOpen)
{
    openAndSync();
    // Set after the sync, so that the library is already there. The pattern is anchored at both
    // ends and the method is POST: it matches the request to /Collections itself, not a longer
    // path below it nor a read of the same path.
    fault({{QStringLiteral("path"), QStringLiteral("^/Collections$")},
           {QStringLiteral("method"), QStringLiteral("POST")},
           {QStringLiteral("status"), 403}});
    QQuickItem* header = sidebarRow(QStringLiteral("Tab.collections"));
    ASSERT_TRUE(header);
    // The steps of createFromSheet() are repeated here, because that helper ends by waiting for
    // the sheet to close, which must not happen in this test.
    click(findItem(header, QLatin1String("headerAction")));
    auto* sheet = find<QObject>("newCollectionSheet");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil(sheet, SIGNAL(openedChanged()), [&] { return sheet->property("opened").toBool(); }));
    auto* field = sheet->findChild<QQuickItem*>(QStringLiteral("nameField"));
    auto* create = sheet->findChild<QQuickItem*>(QStringLiteral("createButton"));
    ASSERT_TRUE(field && create);
    click(field);
    QTest::keyClick(window.data(), Qt::Key_Space);
    ASSERT_TRUE(create->isEnabled()) << "a name of one space";
    click(create);

    auto* alert = sheet->findChild<QObject*>(QStringLiteral("createErrorAlert"));
    ASSERT_TRUE(alert);
    ASSERT_TRUE(waitUntil(alert, SIGNAL(openedChanged()), [&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), QStringLiteral("Could not create collection"));
    EXPECT_TRUE(sheet->property("visible").toBool()) << "the sheet stays open";
    auto* close = alert->findChild<QQuickItem*>(QStringLiteral("closeErrorButton"));
    ASSERT_TRUE(close);
    click(close);
    ASSERT_TRUE(waitUntil(alert, SIGNAL(visibleChanged()), [&] { return !alert->property("visible").toBool(); }));
    EXPECT_TRUE(sheet->property("visible").toBool());
    // The typed name must survive the refusal, so that the user can try again without typing it
    // anew. The single space also shows that the field's text is kept as it was, not trimmed.
    EXPECT_EQ(field->property("text").toString(), QStringLiteral(" "));
    EXPECT_TRUE(create->isEnabled()) << "the same name can be sent again";
}

// Takes the genre with the most albums, so that the grid has something to show, and compares the
// header and the grid with the same store requests. A genre is addressed by its name, not by an
// id.
TEST_F(DemoLibraryWindowTest, AGenresHeaderShowsItsNameCountsAndCoversOverItsAlbums)
{
    openAndSync();
    const auto genres = persistence->store().reads().fetch<model::Genre>(model::requests::genreWithMostAlbums());
    ASSERT_FALSE(genres.empty());
    const QString name = *genres.front().name;
    root->routeManager().navigate(shell::ActiveView::genre(name));
    settle();
    QQuickItem* page = shownPage();
    QQuickItem* header = laidOut(page, "genreHeader");
    ASSERT_TRUE(header);
    EXPECT_EQ(findItem(header, QLatin1String("headerTitle"))->property("text").toString(), heading());

    // The albums the grid shows and their tracks, counted.
    const model::SorvelQuery scope{persistence->store()};
    // The counts come from the two requests for this genre, and the albums request is used again
    // for the covers below. The header's text, the grid's count and the mosaic are thus all held
    // to one selection of albums.
    const qint64 albums = persistence->store().reads().count(model::requests::genreAlbumsRequest(scope, name));
    const qint64 songs = persistence->store().reads().count(model::requests::genreTracksRequest(scope, name));
    ASSERT_GT(albums, 0);
    QQuickItem* subtitle = findItem(header, QLatin1String("headerSubtitle"));
    // The plural is chosen for each number by itself: 1 album with 12 tracks gives "1 album · 12
    // tracks", and 3 albums with 1 track give "3 albums · 1 track".
    const QString summary =
        QStringLiteral("%1 album%2 · %3 track%4").arg(albums).arg(albums == 1 ? "" : "s").arg(songs).arg(songs == 1 ? "" : "s");
    EXPECT_TRUE(waitUntil(subtitle, SIGNAL(textChanged()), [&] { return subtitle->property("text").toString() == summary; }))
        << subtitle->property("text").toString().toStdString();
    QQuickItem* grid = findItem(page, QLatin1String("genreAlbums"));
    ASSERT_TRUE(grid);
    ASSERT_TRUE(waitUntil(grid, SIGNAL(countChanged()), [&] { return grid->property("count").toInt() == albums; }));
    // The grid starts 24 under the header, at the header's left edge.
    EXPECT_EQ(grid->mapToItem(page, QPointF{0, 0}).y() - header->mapToItem(page, QPointF{0, header->height()}).y(), 24);
    EXPECT_EQ(grid->mapToItem(page, QPointF{0, 0}).x(), header->mapToItem(page, QPointF{0, 0}).x());

    // The mosaic of the first covers of those albums; a genre has no menu of its own.
    const auto covers = model::MosaicCoversQuery::ofAlbums(persistence->store(), model::requests::genreAlbumsRequest(scope, name));
    QQuickItem* cover = findItem(header, QLatin1String("genreCover"));
    ASSERT_TRUE(cover);
    const QString shows = covers.size() >= 4 ? QStringLiteral("mosaic")
                          : covers.empty()   ? QStringLiteral("placeholder")
                                             : QStringLiteral("cover");
    EXPECT_TRUE(waitUntil(cover, SIGNAL(showsChanged()), [&] { return cover->property("shows").toString() == shows; }));
    // The header item has the overflow button here too, but hidden. The test therefore asks for
    // its visibility and not for its absence.
    EXPECT_FALSE(findItem(header, QLatin1String("headerOverflow"))->isVisible());

    // Play plays the genre.
    auto& playback = root->appState().sessionState()->playbackManager();
    click(findItem(header, QLatin1String("playButton")));
    // Any current track satisfies this: the test shows that playing starts, not which track comes
    // first.
    EXPECT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrackId().has_value(); }));
    playback.yield(playback::PlayerCommand::pause());
}

TEST_F(DemoLibraryWindowTest, TheNewPlaylistSheetSaysWhenTheNameIsTakenAndAlignsItsSwitch)
{
    openAndSync();
    const auto playlists = persistence->store().reads().fetch<model::Playlist>(model::FetchRequest::of(model::Entity::Playlist));
    ASSERT_FALSE(playlists.empty());
    ASSERT_TRUE(playlists.front().name);
    // Upper case and a trailing space make a text that differs from the stored name but should
    // count as the same: "Road trip" becomes "ROAD TRIP ". The name is typed through toLatin1()
    // below, so the first playlist's name has to be within Latin-1.
    const QString taken = playlists.front().name->toUpper() + QLatin1Char(' ');

    QQuickItem* header = sidebarRow(QStringLiteral("Tab.playlists"));
    ASSERT_TRUE(header);
    click(findItem(header, QLatin1String("headerAction")));
    auto* sheet = find<QObject>("newPlaylistSheet");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil(sheet, SIGNAL(openedChanged()), [&] { return sheet->property("opened").toBool(); }));
    EXPECT_GE(sheet->property("width").toReal(), 480);
    auto* field = sheet->findChild<QQuickItem*>(QStringLiteral("nameField"));
    auto* caption = sheet->findChild<QQuickItem*>(QStringLiteral("nameTakenCaption"));
    auto* toggle = sheet->findChild<QQuickItem*>(QStringLiteral("publicSwitch"));
    auto* toggleCaption = sheet->findChild<QQuickItem*>(QStringLiteral("publicCaption"));
    ASSERT_TRUE(field && caption && toggle && toggleCaption);

    // The switch at the field's left edge, its caption under its label.
    const auto left = [](QQuickItem* item) { return item->mapToScene(QPointF{0, 0}).x(); };
    auto* indicator = toggle->property("indicator").value<QQuickItem*>();
    auto* label = toggle->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(indicator && label);
    EXPECT_EQ(left(indicator), left(field));
    // The label item starts further left than its text, which is moved in by leftPadding to make
    // room for the switch. Adding the padding gives the place where the text begins, and the
    // caption must line up with that.
    EXPECT_EQ(left(toggleCaption), left(label) + label->property("leftPadding").toReal());

    // An existing name, in other letters and with a space after it: the caption says so; Create stays.
    click(field);
    for (const QChar c : taken)
        QTest::keyClick(window.data(), c.toLatin1());
    EXPECT_TRUE(waitUntil(caption, SIGNAL(visibleChanged()), [&] { return caption->isVisible(); }));
    EXPECT_EQ(caption->property("text").toString(), QStringLiteral("A playlist with this name already exists."));
    auto* create = sheet->findChildren<QQuickItem*>(QStringLiteral("createButton")).value(0);
    ASSERT_TRUE(create);
    // The caption is a hint and does not block: two playlists may share a name, so Create stays
    // usable.
    EXPECT_TRUE(create->isEnabled());
    // One more letter makes a new name.
    QTest::keyClick(window.data(), Qt::Key_X);
    EXPECT_TRUE(waitUntil(caption, SIGNAL(visibleChanged()), [&] { return !caption->isVisible(); }));
    QTest::keyClick(window.data(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(sheet, SIGNAL(visibleChanged()), [&] { return !sheet->property("visible").toBool(); }));
}

TEST_F(DemoLibraryWindowTest, TheAddToPlaylistSheetListsPlaylistRowsAndMarksTheChosenOne)
{
    openAndSync();
    const auto tracks = persistence->store().reads().fetch<model::Track>(model::FetchRequest::of(model::Entity::Track));
    ASSERT_FALSE(tracks.empty());
    const auto playlists = persistence->store().reads().fetch<model::Playlist>(model::FetchRequest::of(model::Entity::Playlist));
    ASSERT_FALSE(playlists.empty());
    // The sheet is opened through the app state with a track, without going through a track's
    // menu, so this test does not depend on any track list.
    root->appState().setShowAddToPlaylistSheetForTrack(tracks.front());
    auto* sheet = find<QObject>("addToPlaylistSheet");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil(sheet, SIGNAL(openedChanged()), [&] { return sheet->property("opened").toBool(); }));
    auto* content = sheet->property("contentItem").value<QQuickItem*>();
    // Rows are named after their playlist, with "Untitled playlist" standing in when there is no
    // name. The lookup must build the same text, or laidOut() would wait for a row that does not
    // exist.
    const QString rowName = "playlistRow:" + playlists.front().name.value_or(QStringLiteral("Untitled playlist"));
    QQuickItem* row = laidOut(content, rowName.toUtf8().constData());
    ASSERT_TRUE(row);

    // Each row a playlist's row: its picture 40 square with corners rounded by 4.
    QQuickItem* picture = findItem(row, QLatin1String("rowArtwork"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 40);
    EXPECT_EQ(picture->height(), 40);
    EXPECT_EQ(picture->property("radius").toReal(), 4);
    EXPECT_GE(row->height(), 40);

    // Each row's picture: the playlist's own, else the mosaic of four covers, one cover when it has
    // fewer, the placeholder tile when none.
    for (const model::Playlist& playlist : playlists) {
        const QString name = playlist.name.value_or(QStringLiteral("Untitled playlist"));
        SCOPED_TRACE(name.toStdString());
        QQuickItem* shown = laidOut(content, ("playlistRow:" + name).toUtf8().constData());
        ASSERT_TRUE(shown);
        const std::size_t covers = model::MosaicCoversQuery::ofPlaylist(persistence->store(), playlist.rowId).size();
        EXPECT_EQ(findItem(shown, QLatin1String("rowArtwork"))->property("shows").toString(),
                  playlist.primaryImageTag ? QStringLiteral("own")
                  : covers >= 4            ? QStringLiteral("mosaic")
                  : covers > 0             ? QStringLiteral("cover")
                                           : QStringLiteral("placeholder"));
    }

    // As tall as its rows, from the sheets' least height: no empty list under the last row.
    QQuickItem* list = findItem(content, QLatin1String("playlistList"));
    ASSERT_TRUE(list);
    const qreal height = sheet->property("height").toReal();
    EXPECT_GE(height, 400);
    // At the least height of 400 a short list may leave space under its last row, so nothing is
    // checked then. A taller sheet has grown for its rows, and the content must fill the list:
    // contentHeight below the list's height would mean an empty strip.
    if (height > 400) {
        EXPECT_GE(list->property("contentHeight").toReal(), list->height());
    }

    // The chosen row carries the 16 px checkmark in the accent.
    QQuickItem* mark = findItem(row, QLatin1String("selectedMark"));
    ASSERT_TRUE(mark);
    // The mark exists in the row from the start and is hidden until the row is chosen, so it is
    // checked before the click as well as after it.
    EXPECT_FALSE(mark->isVisible());
    click(row);
    ASSERT_TRUE(waitUntil(mark, SIGNAL(visibleChanged()), [&] { return mark->isVisible(); }));
    EXPECT_EQ(mark->width(), 16);
    EXPECT_EQ(mark->height(), 16);
    const style::Theme* theme = style::Theme::of(qmlEngine(mark));
    ASSERT_TRUE(theme);
    EXPECT_EQ(mark->property("ink").value<QColor>(), theme->accent());
    QTest::keyClick(window.data(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil(sheet, SIGNAL(openedChanged()), [&] { return !sheet->property("opened").toBool(); }));
}

// Runs against a server whose library has nothing in it: every kind of item is set to 0. Each
// count is an argument of its own after its option, so options and values must stay in pairs.
class EmptyLibraryWindowTest : public CollectionsWindowTest {
protected:
    QStringList serverArguments() const override
    {
        return {QStringLiteral("--tracks"),      QStringLiteral("0"), QStringLiteral("--albums"),    QStringLiteral("0"),
                QStringLiteral("--artists"),     QStringLiteral("0"), QStringLiteral("--playlists"), QStringLiteral("0"),
                QStringLiteral("--collections"), QStringLiteral("0")};
    }
};

TEST_F(EmptyLibraryWindowTest, TheScreensShowTheirEmptyStates)
{
    openAndSync();
    auto& routes = root->routeManager();
    // One screen to visit, with the object name of its empty state and the title that it must
    // show. Another screen without arguments can be covered by adding a row to the table below.
    struct Case {
        shell::Destination::Kind destination;
        const char* emptyState;
        const char* title;
    };
    const Case cases[] = {
        {shell::Destination::Playlists, "playlistsEmptyState", "No playlists"},
        {shell::Destination::Collections, "collectionsEmptyState", "No collections"},
        {shell::Destination::FavoriteAlbums, "albumSetEmptyState", "Nothing here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        routes.navigate(shell::ActiveView::of(c.destination));
        settle();
        QQuickItem* empty = findItem(shownPage(), QLatin1String(c.emptyState));
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->isVisible());
        EXPECT_EQ(empty->property("title").toString(), QString::fromLatin1(c.title));
        // Goes back after each case, so that the next screen is opened from the same starting page
        // and the stack does not grow.
        back();
    }
    // The library has no collections, so this id cannot be found. The page still opens and uses
    // the same empty state item as the favourite albums, but its title must say that the
    // collection is missing and not that it is empty.
    routes.navigate(shell::ActiveView::collection(QStringLiteral("nowhere")));
    settle();
    QQuickItem* missing = findItem(shownPage(), QLatin1String("albumSetEmptyState"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->property("title").toString(), QStringLiteral("Collection not found"));
}

} // namespace
