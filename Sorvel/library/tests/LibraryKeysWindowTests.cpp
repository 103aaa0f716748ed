// The album grid and the Home shelves in the real window over the demo library, driven by keys alone:
// no mouse event is sent.

#include "testing/window/WindowFixture.h"

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/shell/RouteManager.h"

#include <QAccessible>
#include <QTest>

using namespace sorvel;

namespace {

// The desktop's bridge switches accessibility off when no screen reader listens on the bus; here it
// stays on, as it is for a person who uses one.
[[maybe_unused]] const bool kAlwaysOn = qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");

// Both tests open the synced window, wait for the item they drive, focus it once by hand and then
// send keys, so each check depends on where the key before it left the focus.
class LibraryKeysWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }
    void SetUp() override
    {
        WindowFixture::SetUp();
        // As when a screen reader listens: the controls then make their accessible parts.
        QAccessible::setActive(true);
    }

    /// The visible item named `name`, once the window has laid it out.
    QQuickItem* await(const char* name)
    {
        // An item can be visible before the layout has given it a size, so a width of zero counts
        // as not there yet. The loop sleeps until the next event and has no time limit of its own:
        // pass only names that the open page will show.
        QQuickItem* item = nullptr;
        while (!(item = visibleNamed(window->contentItem(), QString::fromLatin1(name))) || item->width() <= 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return item;
    }
    static int intOf(QObject* o, const char* name) { return o->property(name).toInt(); }
    /// The accessible name of `item`.
    static QString readName(QQuickItem* item)
    {
        // A missing item and an item without an accessible interface both give an empty string, so
        // callers need no null check of their own.
        QAccessibleInterface* readable = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return readable ? readable->text(QAccessible::Name) : QString{};
    }
};

} // namespace

TEST_F(LibraryKeysWindowTest, TheAlbumGridMovesByCellJumpsToItsEndsOpensTheMenuAndTheAlbum)
{
    openSynced();
    auto& routes = root->routeManager();
    routes.select(shell::Section::Albums);
    QQuickItem* grid = await("albumsGrid");
    // The End step below expects index 29, the last of these 30 albums, so a change to the demo
    // library's album count has to be made in both places.
    ASSERT_TRUE(waitUntil(grid, SIGNAL(countChanged()), [&] { return intOf(grid, "count") == 30; }));
    // Laid out at the window's width.
    ASSERT_TRUE(waitUntil(grid, SIGNAL(columnsChanged()), [&] { return intOf(grid, "columns") > 1; }));
    // Read only after the layout has made more than one column: the expected indexes below are
    // worked out from it, and in a single column Down would be no different from Right.
    const int columns = intOf(grid, "columns");
    grid->forceActiveFocus();
    ASSERT_TRUE(grid->hasActiveFocus());
    EXPECT_TRUE(grid->activeFocusOnTab());

    struct Step {
        const char* keys;
        Qt::Key key;
        int index;
    };
    // Each step starts from the cell the one before it reached. With five columns, for example,
    // the indexes run 0, 1, 6, 5, 0, 29, 0, 5. The last Down leaves the cell at the start of the
    // second row current, and the menu and Return checks use that cell.
    const Step steps[] = {
        {"the first arrow shows the first cell", Qt::Key_Right, 0},
        {"Right", Qt::Key_Right, 1},
        {"Down", Qt::Key_Down, 1 + columns},
        {"Left", Qt::Key_Left, columns},
        {"Up", Qt::Key_Up, 0},
        {"End", Qt::Key_End, 29},
        {"Home", Qt::Key_Home, 0},
        {"Down", Qt::Key_Down, columns},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        QTest::keyClick(window, step.key);
        ASSERT_EQ(intOf(grid, "currentIndex"), step.index);
        // The grid's current item is a slot; the cell that draws the album is held in the slot's
        // `cell` property.
        auto* slot = grid->property("currentItem").value<QQuickItem*>();
        ASSERT_TRUE(slot);
        auto* cell = slot->property("cell").value<QQuickItem*>();
        ASSERT_TRUE(cell);
        QQuickItem* ring = visibleNamed(cell, QStringLiteral("focusRing"));
        ASSERT_TRUE(ring) << "the keyboard cell shows its ring";
        // Round the cover and both its lines: the cell reads as one item.
        for (const char* part : {"albumCover", "albumTitle", "albumSecondLine"}) {
            QQuickItem* inside = findItem(cell, QLatin1String(part));
            ASSERT_TRUE(inside) << part;
            const QRectF ringRect = ring->mapRectToScene(QRectF{0, 0, ring->width(), ring->height()});
            EXPECT_TRUE(ringRect.contains(inside->mapRectToScene(QRectF{0, 0, inside->width(), inside->height()}))) << part;
        }
        const QRectF shown = cell->mapRectToItem(grid, QRectF{0, 0, cell->width(), cell->height()});
        EXPECT_GE(shown.top(), grid->property("contentY").toReal() - grid->y() - 1);
    }

    auto* cell = grid->property("currentItem").value<QQuickItem*>()->property("cell").value<QQuickItem*>();
    const QString albumId = cell->property("albumId").toString();
    const auto album = root->appState().persistence().store().reads().album(albumId);
    ASSERT_TRUE(album);
    EXPECT_EQ(readName(cell), *album->name + QStringLiteral(", ") + album->artistName());

    // The menu key and Shift+F10 open the cell's album menu; Escape closes it.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers{}}, std::pair{Qt::Key_F10, Qt::KeyboardModifiers{Qt::ShiftModifier}}}) {
        QTest::keyClick(window, key, modifiers);
        QObject* menu = grid->property("albumMenu").value<QObject*>();
        ASSERT_TRUE(menu);
        // `opened` turns true only when the opening transition is over, and below `visible` turns
        // false only when the closing one is. Waiting for both keeps the second key of the loop
        // from reaching a menu that is still closing.
        ASSERT_TRUE(waitUntil(menu, SIGNAL(openedChanged()), [&] { return menu->property("opened").toBool(); }));
        EXPECT_EQ(menu->property("albumId").toString(), albumId);
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil(menu, SIGNAL(visibleChanged()), [&] { return !menu->property("visible").toBool(); }));
        EXPECT_EQ(routes.albumsStack()->depth(), 0) << "the menu key opens no page";
    }

    // Return opens the album.
    ASSERT_TRUE(grid->hasActiveFocus()) << "the focus came back to the grid from the menu";
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(routes.albumsStack()->depth(), 1);
    EXPECT_EQ(routes.albumsStack()->values().last().kind(), shell::Destination::Album);
    EXPECT_EQ(routes.albumsStack()->values().last().id(), albumId);
    settle();
}

TEST_F(LibraryKeysWindowTest, HomeShelvesMoveByTileUpAndDownBetweenShelvesAndReturnOpens)
{
    openSynced();
    auto& routes = root->routeManager();
    QQuickItem* recent = await("recentlyAddedStrip");
    // The steps go as far as index 2, and with more than three tiles End lands on a tile that
    // Right has not already reached.
    ASSERT_TRUE(waitUntil(recent, SIGNAL(countChanged()), [&] { return intOf(recent, "count") > 3; }));
    QQuickItem* playlists = await("recentPlaylistsStrip");
    // The named item here holds the strip in its `item` property, whereas `recentlyAddedStrip` is
    // the strip itself; each strip then gives its tiles through `list`.
    auto* playlistsStrip = playlists->property("item").value<QQuickItem*>();
    ASSERT_TRUE(playlistsStrip);
    ASSERT_TRUE(waitUntil(playlistsStrip, SIGNAL(countChanged()), [&] { return intOf(playlistsStrip, "count") > 0; }));
    auto* recentList = recent->property("list").value<QQuickItem*>();
    auto* playlistsList = playlistsStrip->property("list").value<QQuickItem*>();
    ASSERT_TRUE(recentList && playlistsList);
    EXPECT_TRUE(recentList->activeFocusOnTab());
    EXPECT_FALSE(find("continueListeningStrip")->isVisible()) << "nothing was played yet";

    recentList->forceActiveFocus();
    ASSERT_TRUE(recentList->hasActiveFocus());
    const int count = intOf(recentList, "count");
    struct Step {
        const char* keys;
        Qt::Key key;
        QQuickItem* list;
        int index;
    };
    // `Key_unknown` sends nothing, so the first step checks what focus alone does. With 12 tiles
    // the indexes run 0, 1, 2, 1, 11, 0, then 0 on the playlists shelf, and 0, 0, 1 back on the
    // first.
    const Step steps[] = {
        {"focus shows the first tile", Qt::Key_unknown, recentList, 0},
        {"Right", Qt::Key_Right, recentList, 1},
        {"Right", Qt::Key_Right, recentList, 2},
        {"Left", Qt::Key_Left, recentList, 1},
        {"End", Qt::Key_End, recentList, count - 1},
        {"Home", Qt::Key_Home, recentList, 0},
        {"Down: the next shelf with tiles", Qt::Key_Down, playlistsList, 0},
        {"Up: back", Qt::Key_Up, recentList, 0},
        {"Up on the first shelf stays", Qt::Key_Up, recentList, 0},
        {"Right", Qt::Key_Right, recentList, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        if (step.key != Qt::Key_unknown)
            QTest::keyClick(window, step.key);
        // The focus tells which shelf is active, as both lists can stand at index 0.
        ASSERT_TRUE(step.list->hasActiveFocus());
        ASSERT_EQ(intOf(step.list, "currentIndex"), step.index);
        auto* tile = step.list->property("currentItem").value<QQuickItem*>();
        ASSERT_TRUE(tile);
        EXPECT_TRUE(tile->property("keyboardFocus").toBool());
        EXPECT_TRUE(visibleNamed(tile, QStringLiteral("focusRing"))) << "the keyboard tile shows its ring";
        EXPECT_FALSE(readName(tile).isEmpty());
    }

    // The last step left the second recently added tile current, so Return has to push an album
    // page and not a playlist.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(routes.homeStack()->depth(), 1);
    EXPECT_EQ(routes.homeStack()->values().last().kind(), shell::Destination::Album);
    settle();
}
