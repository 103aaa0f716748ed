// The sidebar and the sections in a window, driven with the mouse and the keyboard the way a person
// does, over a real store file: each row shows its destination, Back returns, the search field types.

#include "testing/Printing.h"
#include "testing/QtWarnings.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/session/SyncStatusLabel.h"
#include "Sorvel/shell/IconTable.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SidebarModel.h"
#include "testing/CapturedLog.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <optional>

// The QML modules are linked in statically, so their plugins must be imported by name here for the
// window's import of Sorvel.Shell to work.
Q_IMPORT_QML_PLUGIN(Sorvel_SessionPlugin)
Q_IMPORT_QML_PLUGIN(Sorvel_ShellPlugin)

using namespace sorvel;
using namespace sorvel::shell;

namespace {

// Pads the number to 32 lower-case hex digits, the form of the ids in this test: hexId(0xa1) is
// thirty zeros followed by a1.
QString hexId(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }
// One fixed UTC moment for all writes, so nothing stored depends on the clock.
QDateTime at() { return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC); }

// The four required properties must be given when the window is created. A page's heading comes
// from the headings table by its view's kind, except a genre, which shows its own id, and with no
// view it counts as Home. The window keeps the state that the toolbar signals change:
// lyricsRequests counts up, and upNextShown flips and flows back into the sections. dropOn puts
// the drag source 5 pixels up and left of the item's centre, so its hot spot at 5,5 lies on the
// centre, and returns the action the drop ended with.
const char* kWindow = R"(
import QtQuick
import QtQuick.Controls
import Sorvel.Shell

ApplicationWindow {
    id: window
    required property SidebarModel sidebarModel
    required property RouteManager routes
    required property QtObject syncStatus
    required property IconTable icons
    width: 1100
    height: 700
    visible: true
    property int lyricsRequests: 0
    property bool upNextShown: false

    SidebarView {
        id: sidebar
        objectName: "sidebar"
        sidebarModel: window.sidebarModel
        icons: window.icons
        width: 220
        height: parent.height
    }
    // The shell's own stand-in for the app's destination table: a page that names its destination.
    readonly property var headings: ({
        [Destination.Home]: "Home", [Destination.Library]: "Library", [Destination.Artists]: "Artists",
        [Destination.Albums]: "Albums", [Destination.Songs]: "Songs", [Destination.Playlists]: "Playlists",
        [Destination.Collections]: "Collections", [Destination.Genres]: "Genres",
        [Destination.Downloads]: "Downloads", [Destination.Artist]: "Artist", [Destination.Playlist]: "Playlist",
        [Destination.Album]: "Album", [Destination.FavoriteAlbums]: "Favorite albums",
        [Destination.FavoriteTracks]: "Favorite songs", [Destination.Collection]: "Collection"
    })
    Component {
        id: namedPages
        Item {
            id: namedPage
            property var activeView
            property IconTable icons
            property RouteManager routes
            readonly property int kind: activeView ? activeView.kind : Destination.Home
            readonly property string heading: kind === Destination.Genre ? activeView.id : window.headings[kind]
            Text {
                objectName: "pageHeading"
                text: namedPage.heading
            }
        }
    }
    SectionsView {
        objectName: "sections"
        pageComponent: namedPages
        routes: window.routes
        sidebarModel: window.sidebarModel
        syncStatus: window.syncStatus
        icons: window.icons
        x: sidebar.width
        width: parent.width - sidebar.width
        height: parent.height
        showUpNextInspector: window.upNextShown
        onLyricsRequested: window.lyricsRequests++
        onQueueToggled: window.upNextShown = !window.upNextShown
    }

    // Drags the way another view of the app does: our drag type carrying {"id": …}.
    Item {
        id: dragSource
        width: 10
        height: 10
        Drag.dragType: Drag.Internal
        Drag.hotSpot: Qt.point(5, 5)
    }
    function dropOn(item, format, data) {
        const p = item.mapToItem(dragSource.parent, item.width / 2, item.height / 2)
        dragSource.x = p.x - 5
        dragSource.y = p.y - 5
        const mime = {}
        mime[format] = data
        dragSource.Drag.mimeData = mime
        dragSource.Drag.keys = [format]
        dragSource.Drag.active = true
        const action = dragSource.Drag.drop()
        dragSource.Drag.active = false
        return action
    }
}
)";

// Opens the window over a seeded store and fails a test in TearDown if QML or Qt printed a warning
// on the way. Members are destroyed in reverse order of declaration, which keeps the temporary
// directory until the store and the settings are closed, and keeps those two and the routes until
// the sidebar model built on them is gone.
class ShellViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first so that warnings from the rest of the set-up are gathered too.
        qtWarnings.emplace(messages);
        IconTable::installIconTheme();
        ASSERT_TRUE(dir.isValid());
        persistence = std::make_unique<model::PersistenceManager>(dir.filePath(QStringLiteral("store.sqlite")));
        settings = std::make_unique<model::Settings>(dir.filePath(QStringLiteral("settings.conf")));
        // Seeding comes before the model is built, so the rows are there at the first look and no
        // test has to wait for them.
        seed();
        sidebar = std::make_unique<SidebarModel>(*persistence, *settings, routes, nullptr);

        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        // Connected before the component is created, since a faulty binding can warn during
        // creation already.
        QObject::connect(engine.get(), &QQmlEngine::warnings, [this](const QList<QQmlError>& warnings) {
            for (const auto& w : warnings)
                messages << w.toString();
        });
        QQmlComponent component{engine.get()};
        component.setData(kWindow, QUrl{QStringLiteral("qrc:/ShellViewTest.qml")});
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // A required property left out here would make creation fail and return null, which the
        // assertion below reports with the component's error text. The created window belongs to
        // root; the component itself may go at the end of SetUp.
        root.reset(component.createWithInitialProperties({{QStringLiteral("sidebarModel"), QVariant::fromValue(sidebar.get())},
                                                          {QStringLiteral("routes"), QVariant::fromValue(&routes)},
                                                          {QStringLiteral("syncStatus"), QVariant::fromValue(&syncStatus)},
                                                          {QStringLiteral("icons"), QVariant::fromValue(&icons)}}));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow*>(root.get());
        ASSERT_TRUE(window);
        // Clicks are aimed by item positions, so the tests start only when the window is on
        // screen. A slow machine gets up to 60 seconds.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60'000));
    }

    void TearDown() override
    {
        // The window goes before the engine that runs its bindings, and the warning capture ends
        // after both, so messages printed while they are torn down count as well.
        root.reset();
        engine.reset();
        qtWarnings.reset();
        EXPECT_EQ(messages, QStringList{}) << "QML and Qt warnings";
    }

    // Writes one library, one album in it, a collection holding that album and a playlist without
    // tracks. The order follows the references: the album names the library, the collection names
    // the album.
    void seed()
    {
        store().syncWrites().upsertLibraries({{QStringLiteral("lib"), QStringLiteral("Music"), QStringLiteral("music")}}, at());
        model::AlbumUpsert album;
        album.id = hexId(0xa1);
        album.name = QStringLiteral("Blue");
        album.sortName = album.name;
        album.dateAdded = at();
        store().syncWrites().upsertAlbums(QStringLiteral("lib"), {album}, at());
        store().syncWrites().replaceCollection({hexId(0xc1), QStringLiteral("Jazz box"), QStringLiteral("jazz box")}, {hexId(0xa1)},
                                               at());
        store().syncWrites().replacePlaylist({hexId(0xb1), QStringLiteral("Road trip"), QStringLiteral("road trip"), {}, {}, at()}, {},
                                             at());
    }
    model::Store& store() { return persistence->store(); }

    // Walks the visual tree depth first and returns the first match, testing an item before its
    // children. A null item gives null.
    static QQuickItem* find(QQuickItem* item, const std::function<bool(QQuickItem*)>& match)
    {
        if (!item)
            return nullptr;
        if (match(item))
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child, match))
                return found;
        return nullptr;
    }
    // Without a parent, or with a null one, the search covers the whole window. A nested lookup
    // whose outer item was not found therefore does not fail by itself but searches everywhere.
    QQuickItem* named(const QString& name, QQuickItem* under = nullptr)
    {
        return find(under ? under : window->contentItem(), [&](QQuickItem* i) { return i->objectName() == name; });
    }
    /// The navigation host on screen.
    QQuickItem* currentHost()
    {
        // The sections' hosts can exist side by side, and the name's prefix fits them all, so the
        // current property decides.
        return find(window->contentItem(), [](QQuickItem* i) {
            return i->objectName().startsWith(QStringLiteral("navigationHost")) && i->property("current").toBool();
        });
    }
    /// The heading of the page on top of the section on screen.
    QString shownHeading()
    {
        QQuickItem* host = currentHost();
        if (!host)
            return {};
        // The stack holds only pushed pages. At depth 0 the section's own root page is on screen,
        // and otherwise the stack's current item is.
        QQuickItem* pages = named(QStringLiteral("pages"), host);
        QQuickItem* page = pages && pages->property("depth").toInt() > 0 ? pages->property("currentItem").value<QQuickItem*>()
                                                                         : named(QStringLiteral("rootPage"), host);
        if (QQuickItem* heading = named(QStringLiteral("pageHeading"), page))
            return heading->property("text").toString();
        // A page without a heading of its own (the songs table) is named by its toolbar; its heading
        // is what the page announces.
        QObject* shown = page ? page->property("item").value<QObject*>() : nullptr;
        return shown ? shown->property("heading").toString() : QString{};
    }
    // An empty result means either an empty title or no title item at all; tests read both as no
    // section title.
    QString shownTitle()
    {
        QQuickItem* title = named(QStringLiteral("sectionTitle"), currentHost());
        return title ? title->property("text").toString() : QString{};
    }
    // A StackView is busy while a push or pop transition runs. With no stack in the current host
    // the answer is false.
    bool stackViewBusy()
    {
        QQuickItem* pages = named(QStringLiteral("pages"), currentHost());
        return pages && pages->property("busy").toBool();
    }

    // Clicks the middle of the item in window coordinates: one 220 wide and 40 high at 0,100 is
    // hit at 110,120. The item must be laid out by then, because a size of zero would put the
    // click on its corner. A null item fails the test, but the assertion leaves only this helper
    // and the test goes on.
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF{item->width() / 2, item->height() / 2});
        QTest::mouseClick(window, button, Qt::NoModifier, centre.toPoint());
    }
    // Sleeps until an event arrives, handles what is queued and asks again. The condition must
    // therefore be one that event handling brings about.
    template <class F>
    void waitUntil(F done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Call this after a navigation and before reading the page or clicking on it: during the
    // transition the old and the new page can both be in the tree.
    void settle()
    {
        waitUntil([&] { return !stackViewBusy(); });
    }

    // Filled by the Qt capture and by the engine's warnings signal. It is declared before both so
    // that it outlives them.
    QStringList messages;
    std::optional<sorvel::testing::QtWarnings> qtWarnings;
    QTemporaryDir dir;
    std::unique_ptr<model::PersistenceManager> persistence;
    std::unique_ptr<model::Settings> settings;
    RouteManager routes;
    session::SyncStatusLabelModel syncStatus;
    IconTable icons;
    std::unique_ptr<SidebarModel> sidebar;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    // Not owned: this is root seen as a window, and it is valid only while root is.
    QQuickWindow* window = nullptr;
};

} // namespace

// Walks the rows by mouse. In each section it also pushes a page and goes back, so the next row
// starts with the stack at depth 0.
TEST_F(ShellViewTest, EachRowShowsItsDestinationAndBackReturns)
{
    // The heading comes from the page and the title from the toolbar. They differ where a row
    // stands for one stored item: the collection's page is headed Collection while the toolbar
    // reads Jazz box.
    struct Case {
        QString row;
        const char* heading;
        const char* title;
    };
    // Ids of stored items carry no closing parenthesis; that is their exact form. Home's row has
    // no Tab id and is written with its full object name. Home comes last because the checks after
    // the loop start from it and expect its row to stay highlighted.
    const std::vector<Case> cases{
        {QStringLiteral("Tab.artists"), "Artists", "Artists"},
        {QStringLiteral("Tab.albums"), "Albums", "Albums"},
        {QStringLiteral("Tab.songs"), "Songs", "Songs"},
        {QStringLiteral("Tab.genres"), "Genres", "Genres"},
        {QStringLiteral("Tab.downloads"), "Downloads", "Downloads"},
        {QStringLiteral("Tab.favoriteAlbums"), "Favorite albums", "Favorite albums"},
        {"Tab.collection(id=" + hexId(0xc1), "Collection", "Jazz box"},
        {QStringLiteral("Tab.favoriteTracks"), "Favorite songs", "Favorite songs"},
        {"Tab.playlist(id=" + hexId(0xb1), "Playlist", "Road trip"},
        {QStringLiteral("sidebarRow:Home"), "Home", "Home"},
    };
    // Before the first click the window already shows Home.
    EXPECT_EQ(shownHeading(), QStringLiteral("Home"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        click(named(c.row.startsWith(QStringLiteral("sidebarRow:")) ? c.row : QStringLiteral("sidebarRow:") + c.row));
        EXPECT_EQ(shownHeading(), QString::fromUtf8(c.heading));
        EXPECT_EQ(shownTitle(), QString::fromUtf8(c.title));

        // A page pushed in this section, then Back by the toolbar button.
        routes.navigate(ActiveView::artist(hexId(0xe1)));
        // No artist with this id is seeded. The window's pages need only the destination's kind
        // for their heading.
        settle();
        EXPECT_EQ(shownHeading(), QStringLiteral("Artist"));
        // A pushed page carries no section title; the title returns once the stack is empty again.
        EXPECT_EQ(shownTitle(), QString{});
        click(named(QStringLiteral("backButton"), currentHost()));
        settle();
        EXPECT_EQ(shownHeading(), QString::fromUtf8(c.heading));
        // The heading alone would not show that the page was really popped and not merely covered,
        // so the depth is checked as well.
        EXPECT_EQ(routes.selectedStack()->depth(), 0);
    }

    // The lists of playlists and of collections: the row they were opened from stays selected; their
    // group's header, a caption, is never drawn selected.
    QQuickItem* home = named(QStringLiteral("sidebarRow:Home"));
    ASSERT_TRUE(home);
    for (const auto& [destination, header] : {std::pair{Destination::Playlists, "sidebarRow:Tab.playlists"},
                                              std::pair{Destination::Collections, "sidebarRow:Tab.collections"}}) {
        // The group headers are looked up by their own ids, to show that the mark does not move to
        // them while the list they stand for is open.
        SCOPED_TRACE(header);
        routes.navigate(ActiveView::of(destination));
        settle();
        EXPECT_EQ(shownHeading(), destination == Destination::Playlists ? QStringLiteral("Playlists") : QStringLiteral("Collections"));
        EXPECT_FALSE(named(QString::fromLatin1(header))->property("highlighted").toBool());
        EXPECT_TRUE(home->property("highlighted").toBool());
        click(named(QStringLiteral("backButton"), currentHost()));
        settle();
    }
}

// Follows the Albums stack through both ways back: Jazz and an album, then Jazz alone, then
// nothing.
TEST_F(ShellViewTest, AltLeftAndTheMouseBackButtonGoBack)
{
    click(named(QStringLiteral("sidebarRow:Tab.albums")));
    routes.navigate(ActiveView::genre(QStringLiteral("Jazz")));
    routes.navigate(ActiveView::album(std::nullopt, hexId(0xa1), std::nullopt));
    settle();
    EXPECT_EQ(shownHeading(), QStringLiteral("Album"));

    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    settle();
    // A genre page is headed by its id, so Jazz shows that the right page came up and not just any
    // genre.
    EXPECT_EQ(shownHeading(), QStringLiteral("Jazz"));
    EXPECT_EQ(routes.albumsStack()->values(), QList{ActiveView::genre(QStringLiteral("Jazz"))});

    // The button counts here, not the place: the click lands in the middle of the page area and
    // must reach the back handling from there.
    click(named(QStringLiteral("pages"), currentHost()), Qt::BackButton);
    settle();
    EXPECT_EQ(shownHeading(), QStringLiteral("Albums"));
    EXPECT_EQ(routes.albumsStack()->depth(), 0);

    // Another section keeps its own stack: it comes back as it was left.
    routes.navigate(ActiveView::artist(hexId(0xe1)));
    // The artist page stays open on Albums while Songs is visited.
    settle();
    click(named(QStringLiteral("sidebarRow:Tab.songs")));
    EXPECT_EQ(shownHeading(), QStringLiteral("Songs"));
    click(named(QStringLiteral("sidebarRow:Tab.albums")));
    // The page pushed earlier is on top again, so choosing a row does not empty its section's
    // stack.
    EXPECT_EQ(shownHeading(), QStringLiteral("Artist"));
}

// Follows one field from focus to text to suggestions, then shows that the text belongs to the
// section, and inside a shared container to the row.
TEST_F(ShellViewTest, TheSearchFieldTypesSpacesAndOffersSuggestionsFromTwoCharacters)
{
    QQuickItem* field = named(QStringLiteral("searchField"), currentHost());
    click(field);
    ASSERT_TRUE(field->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_A);
    // The item may not exist yet. A null result passes the next check just as a hidden one does.
    QQuickItem* popup = named(QStringLiteral("suggestionsTerm"));
    EXPECT_FALSE(popup && popup->isVisible()) << "one character offers nothing";
    // Space must reach the field as a character and not be taken as a key for something else; the
    // text below would then be ab.
    QTest::keyClick(window, Qt::Key_Space);
    QTest::keyClick(window, Qt::Key_B);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("a b"));
    // Looked up anew on each pass, because the item can be made only when the popup opens.
    waitUntil([&] {
        popup = named(QStringLiteral("suggestionsTerm"), window->contentItem());
        return popup && popup->isVisible();
    });
    EXPECT_EQ(popup->property("text").toString(), QStringLiteral("Search for “a b”"));
    // The suggestions go: hidden, or unloaded with their popup.
    const QPointer<QQuickItem> shownTerm = popup;
    // Two steps back take the text from "a b" to "a " and then to "a", which is below the two
    // characters that suggestions need.
    QTest::keyClick(window, Qt::Key_Backspace);
    QTest::keyClick(window, Qt::Key_Backspace);
    waitUntil([&] { return !shownTerm || !shownTerm->isVisible(); });

    // Ctrl+F finds the field of the section on screen; each section keeps its own text.
    click(named(QStringLiteral("sidebarRow:Tab.songs")));
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    QQuickItem* songsField = named(QStringLiteral("searchField"), currentHost());
    // The two sections must have separate field objects, or the text checks below would compare a
    // field with itself.
    ASSERT_NE(songsField, field);
    EXPECT_TRUE(songsField->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_X);
    EXPECT_EQ(songsField->property("text").toString(), QStringLiteral("x"));
    // The Albums of the search are untouched: the first field still holds the single letter left
    // after the two backspaces.
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("a"));

    // Two rows of one group share a container, yet not their search text; Escape clears it.
    click(named("sidebarRow:Tab.collection(id=" + hexId(0xc1)));
    // The letter j is typed under Jazz box, must be gone under Favorite albums and must be back
    // when Jazz box is chosen again.
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_J);
    click(named(QStringLiteral("sidebarRow:Tab.favoriteAlbums")));
    QQuickItem* collectionsField = named(QStringLiteral("searchField"), currentHost());
    EXPECT_EQ(collectionsField->property("text").toString(), QString{});
    click(named("sidebarRow:Tab.collection(id=" + hexId(0xc1)));
    // Read from the same field object as before the click; only the text in it has changed with
    // the row.
    EXPECT_EQ(collectionsField->property("text").toString(), QStringLiteral("j"));
    // Escape goes to the item with the focus, and the row was clicked last, so the field gets the
    // focus back first.
    collectionsField->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(collectionsField->property("text").toString(), QString{});
}

TEST_F(ShellViewTest, RowMenusHideRowsAndTheToolbarButtonsAct)
{
    click(named(QStringLiteral("sidebarRow:Tab.genres")), Qt::RightButton);
    QQuickItem* hide = nullptr;
    // The menu and its items are made and laid out after the click. Waiting for a height above
    // zero matters because the click below aims at the item's middle.
    waitUntil([&] {
        // The text alone could also match a label inside the entry, so the item's class is checked
        // too.
        hide = find(window->contentItem(), [](QQuickItem* i) {
            return i->property("text").toString() == QStringLiteral("Hide from sidebar") && i->isVisible()
                   && i->inherits("QQuickMenuItem");
        });
        return hide != nullptr && hide->height() > 0;
    });
    click(hide);
    // The model drops the row and the view then removes its item, so the test waits for the item
    // to go.
    waitUntil([&] { return named(QStringLiteral("sidebarRow:Tab.genres")) == nullptr; });
    EXPECT_TRUE(sidebar->customization().hidden.contains(QStringLiteral("Tab.genres")));

    // The lookup is limited to the Playlists header because other headers can have a button of the
    // same name.
    click(named(QStringLiteral("headerAction"), named(QStringLiteral("sidebarRow:Tab.playlists"))));
    EXPECT_TRUE(sidebar->showNewPlaylistForm());

    // The button does not keep its own state. A click emits queueToggled, the window flips
    // upNextShown, and the new value comes back through showUpNextInspector to the checked
    // property.
    QQuickItem* queue = named(QStringLiteral("queueButton"), currentHost());
    click(queue);
    EXPECT_TRUE(root->property("upNextShown").toBool());
    EXPECT_TRUE(queue->property("checked").toBool());
    click(queue);
    EXPECT_FALSE(root->property("upNextShown").toBool());
    EXPECT_FALSE(queue->property("checked").toBool());
    click(named(QStringLiteral("lyricsButton"), currentHost()));
    EXPECT_EQ(root->property("lyricsRequests").toInt(), 1);

    // The sync indicator shows only while a step runs.
    EXPECT_FALSE(named(QStringLiteral("syncIndicator"), currentHost())->isVisible());
    // The visibility is a plain binding on the model, so it is read right after the change with no
    // wait.
    syncStatus.setSyncType(model::SyncType{model::SyncType::Kind::Artists, {}});
    EXPECT_TRUE(named(QStringLiteral("syncIndicator"), currentHost())->isVisible());
    syncStatus.setSyncType(std::nullopt);
    EXPECT_FALSE(named(QStringLiteral("syncIndicator"), currentHost())->isVisible());

    // A narrow window: the compact rows, no queue button.
    window->setWidth(640);
    // The width reaches the model through the event loop. 640 is below the 800 pixels at which the
    // regular layout starts.
    waitUntil([&] { return !sidebar->regular(); });
    EXPECT_FALSE(named(QStringLiteral("queueButton"), currentHost())->isVisible());
    // The Library row exists in the compact layout only, so finding it proves that the rows
    // changed too and not just the flag.
    EXPECT_TRUE(named(QStringLiteral("sidebarRow:Tab.library")) != nullptr);
}

// Opens one menu by pointer and by key and compares where it lands, then checks its entries for a
// playlist and for the favourite songs.
TEST_F(ShellViewTest, ARowsMenuLeavesTheRowWholeAndAPlaylistsOffersDownload)
{
    QQuickItem* row = named(QStringLiteral("sidebarRow:Tab.playlist(id=") + hexId(0xb1));
    ASSERT_TRUE(row);
    // Puts an item's rectangle into window coordinates, so that items with different parents can
    // be compared.
    const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF{0, 0, item->width(), item->height()}); };
    // The menu is a popup and not an item in the visual tree, so it is looked up among the
    // window's child objects.
    QObject* menu = window->findChild<QObject*>(QStringLiteral("rowMenu"));
    EXPECT_FALSE(menu) << "made at its first use";

    // By the pointer: past the row's right edge, so the ring round the row is not covered; by the menu
    // key: under the row.
    const auto open = [&](const std::function<void()>& how) {
        how();
        waitUntil([&] {
            menu = window->findChild<QObject*>(QStringLiteral("rowMenu"));
            return menu && menu->property("opened").toBool();
        });
        auto* background = menu->property("background").value<QQuickItem*>();
        EXPECT_TRUE(named(QStringLiteral("menuRing"), row)->property("shown").toBool());
        return background ? sceneRect(background) : QRectF{};
    };
    const QRectF byPointer = open([&] { click(row, Qt::RightButton); });
    // Half a pixel is allowed for rounding: beside a row that ends at 220, a menu starting at
    // 219.5 still passes.
    EXPECT_GE(byPointer.left(), sceneRect(row).right() - 0.5);
    QStringList shown;
    QStringList iconNames;
    for (const char* name : {"rowMenuPlay", "rowMenuShuffle", "rowMenuDownload", "rowMenuHide"}) {
        SCOPED_TRACE(name);
        auto* entry = find(window->contentItem(), [&](QQuickItem* i) { return i->objectName() == QLatin1String(name); });
        ASSERT_TRUE(entry);
        EXPECT_TRUE(entry->isVisible());
        shown << entry->property("text").toString();
        auto* icon = named(QStringLiteral("menuIcon"), entry);
        ASSERT_TRUE(icon);
        // The icon keeps a width of 16 in all four entries, so their texts line up.
        EXPECT_EQ(icon->width(), 16);
        iconNames << icon->property("name").toString();
    }
    EXPECT_EQ(shown, (QStringList{"Play", "Shuffle", "Download", "Hide from sidebar"}));
    EXPECT_EQ(iconNames, (QStringList{"media-playback-start", "media-playlist-shuffle", "download", "view-hidden"}));
    QMetaObject::invokeMethod(menu, "close");
    // The menu stays visible through its closing transition, so this waits for the real end before
    // the next gesture opens it again.
    waitUntil([&] { return !menu->property("visible").toBool(); });

    // The menu key goes to whatever has the focus, and a plain click first gives it to this row.
    click(row);
    const QRectF byKey = open([&] { QTest::keyClick(window, Qt::Key_Menu); });
    EXPECT_GE(byKey.top(), sceneRect(row).bottom() - 0.5);
    QMetaObject::invokeMethod(menu, "close");
    waitUntil([&] { return !menu->property("visible").toBool(); });

    // The favourite songs have no Download.
    click(named(QStringLiteral("sidebarRow:Tab.favoriteTracks")), Qt::RightButton);
    // The same menu object serves the other rows, so the pointer found earlier is still good here.
    waitUntil([&] { return menu->property("opened").toBool(); });
    // The entry is expected to exist and be hidden, not to be missing: the result is used without
    // a null check.
    EXPECT_FALSE(
        find(window->contentItem(), [](QQuickItem* i) { return i->objectName() == QLatin1String("rowMenuDownload"); })->isVisible());
    QMetaObject::invokeMethod(menu, "close");
}

// Works through the dialog by its controls and checks the model after each change, then the layout
// in a high and a low window, and last the way back to the defaults.
TEST_F(ShellViewTest, TheCustomizeDialogHidesAndMovesRows)
{
    sidebar->requestCustomization();
    QQuickItem* list = nullptr;
    // A list without height has not been laid out yet, and clicks on its controls would miss.
    waitUntil([&] {
        list = named(QStringLiteral("customizationList"));
        return list && list->isVisible() && list->height() > 0;
    });
    // Finds a control in the dialog's list by class and text and waits until it exists. The search
    // starts at the list, so a sidebar row with the same text cannot match.
    const auto control = [&](const QString& text, const char* type) {
        QQuickItem* found = nullptr;
        waitUntil([&] {
            found = find(list, [&](QQuickItem* i) { return i->inherits(type) && i->property("text").toString() == text; });
            return found != nullptr;
        });
        return found;
    };
    QQuickItem* genres = control(QStringLiteral("Genres"), "QQuickCheckBox");
    EXPECT_TRUE(genres->property("checked").toBool());
    click(genres);
    // The model changes with the click itself, while the sidebar item goes later and has to be
    // waited for.
    EXPECT_TRUE(sidebar->customization().hidden.contains(QStringLiteral("Tab.genres")));
    waitUntil([&] { return named(QStringLiteral("sidebarRow:Tab.genres")) == nullptr; });
    EXPECT_FALSE(control(QStringLiteral("Home"), "QQuickCheckBox")->isEnabled()) << "Home cannot be hidden";

    click(control(QStringLiteral("Move Songs up"), "QQuickToolButton"));
    // The order was Home 0, Artists 1, Albums 2, Songs 3, so one step up puts Songs at 2.
    EXPECT_EQ(sidebar->index(2).data(SidebarModel::LabelRole).toString(), QStringLiteral("Songs"));
    EXPECT_FALSE(control(QStringLiteral("Move Artists up"), "QQuickToolButton")->isVisible()) << "nothing moves above Home";
    EXPECT_TRUE(control(QStringLiteral("Move Artists down"), "QQuickToolButton")->isVisible());

    // The Playlists group is listed with its rows: where the window has room the dialog shows them all;
    // in a low window the list scrolls under a scroll bar that stays, so more is seen to follow.
    control(QStringLiteral("Playlists"), "QQuickCheckBox");
    // Called for its wait alone: it returns only once the playlist's own row is in the list.
    control(QStringLiteral("Road trip"), "QQuickCheckBox");
    const auto contentHeight = [&] { return list->property("contentHeight").toDouble(); };
    // No more content than height means that nothing needs scrolling, with half a pixel for
    // rounding.
    EXPECT_LE(contentHeight(), list->height() + 0.5);
    QQuickItem* bar = named(QStringLiteral("customizationScrollBar"));
    ASSERT_TRUE(bar);
    // 400 is low enough that the same rows no longer fit.
    window->setHeight(400);
    waitUntil([&] { return list->height() + 0.5 < contentHeight(); });
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->property("policy").toInt(), 2) << "ScrollBar.AlwaysOn";
    // The window gets its height back before the buttons are measured.
    window->setHeight(700);
    waitUntil([&] { return contentHeight() <= list->height() + 0.5; });
    const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF{0, 0, item->width(), item->height()}); };

    // "Restore defaults" stands in the button row, at its other end from Close, and undoes the changes.
    QQuickItem* restore = named(QStringLiteral("auxiliaryButton"));
    QQuickItem* close = named(QStringLiteral("acceptButton"));
    ASSERT_TRUE(restore && close);
    EXPECT_EQ(restore->property("text").toString(), QStringLiteral("Restore defaults"));
    // Equal centres put both buttons on one line, whatever their heights.
    EXPECT_DOUBLE_EQ(sceneRect(restore).center().y(), sceneRect(close).center().y());
    EXPECT_LT(sceneRect(restore).right(), sceneRect(close).left());
    // The gap from the list's left edge to Restore defaults must be smaller than the gap between
    // the two buttons, which rules out a pair standing together on the right.
    EXPECT_LT(sceneRect(restore).left() - sceneRect(list).left(), sceneRect(close).left() - sceneRect(restore).right());
    click(restore);
    // An empty customization is the default arrangement, so the hidden row and the moved row are
    // both undone.
    EXPECT_EQ(sidebar->customization(), SidebarCustomization{});
    waitUntil([&] { return named(QStringLiteral("sidebarRow:Tab.genres")) != nullptr; });
}

// The click chooses the row from which the arrow keys go on.
TEST_F(ShellViewTest, ArrowKeysMoveThroughTheSidebarFromAClickedRow)
{
    click(named(QStringLiteral("sidebarRow:Tab.downloads")));
    QTest::keyClick(window, Qt::Key_Down);
    // The step passes the header and lands on Favorite albums, whose section is the Collections
    // section itself.
    EXPECT_EQ(routes.selected(), SectionValue::of(Section::Collections)) << "over the Collections header";
    EXPECT_EQ(shownHeading(), QStringLiteral("Favorite albums"));
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_EQ(shownHeading(), QStringLiteral("Downloads"));

    // Shift+F10 opens the row's menu; its first item plays.
    QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier);
    QQuickItem* play = nullptr;
    waitUntil([&] {
        play = find(window->contentItem(), [](QQuickItem* i) {
            return i->inherits("QQuickMenuItem") && i->property("text").toString() == QStringLiteral("Play") && i->isVisible();
        });
        // The entry must be laid out as well as visible, which shows that the menu has really come
        // up.
        return play && play->height() > 0;
    });
    QTest::keyClick(window, Qt::Key_Escape);
}

// Drops through the window and directly on the model, first without and then with the right to
// manage collections.
TEST_F(ShellViewTest, AlbumsDroppedOnACollectionRowAreTaken)
{
    // Captures from before the first drop, because refusals are logged too.
    sorvel::testing::CapturedLog log;
    QSignalSpy finished{sidebar.get(), &SidebarModel::dropFinished};
    QQuickItem* collection = named("sidebarRow:Tab.collection(id=" + hexId(0xc1));
    ASSERT_TRUE(collection);
    // Calls the window's QML function and returns its drop action as a number. A QML function
    // takes and returns QVariants through the meta-object, hence the wrapping.
    const auto dropOn = [&](QQuickItem* row, const char* format, const QString& data) {
        QVariant action;
        EXPECT_TRUE(QMetaObject::invokeMethod(root.get(), "dropOn", Q_RETURN_ARG(QVariant, action),
                                              Q_ARG(QVariant, QVariant::fromValue(row)), Q_ARG(QVariant, QString::fromLatin1(format)),
                                              Q_ARG(QVariant, data)));
        return action.toInt();
    };
    const QString album = QStringLiteral("{\"id\":\"") + hexId(0xa1) + QStringLiteral("\"}");
    // Without the right to manage collections, as the album menu: not taken.
    settings->setValue(model::keys::enabledCollectionManagement, false);
    EXPECT_EQ(dropOn(collection, "dev.vanto.Sorvel.AlbumId", album), int(Qt::IgnoreAction));
    // The model's drop calls take a row number, so the collection is looked up by its id. It stays
    // -1 if the row is missing.
    int row = -1;
    for (int i = 0; i < sidebar->rowCount(); ++i)
        if (sidebar->index(i).data(SidebarModel::CustomizationIdRole).toString() == "Tab.collection(id=" + hexId(0xc1))
            row = i;
    ASSERT_GE(row, 0);
    EXPECT_FALSE(sidebar->canDrop(row, {QStringLiteral("dev.vanto.Sorvel.AlbumId")}));
    // The model refuses by itself as well, so the rule does not rest on the view asking canDrop
    // first.
    EXPECT_FALSE(sidebar->drop(row, QStringLiteral("dev.vanto.Sorvel.AlbumId"), album.toUtf8()));
    EXPECT_EQ(finished.count(), 0);
    settings->setValue(model::keys::enabledCollectionManagement, true);
    // The same data on the same row is now copied, so the setting takes effect without a restart.
    EXPECT_EQ(dropOn(collection, "dev.vanto.Sorvel.AlbumId", album), int(Qt::CopyAction));
    EXPECT_EQ(finished.count(), 1);
    // Other loggers may write in the meantime, so only the lines of this one are compared.
    QStringList dropped;
    for (const auto& line : log.lines())
        if (line.logger == "ContentView")
            dropped << QString::fromStdString(line.text);
    // The refused drag, the canDrop question and the direct drop together leave one refusal line;
    // the accepted drop leaves the other.
    EXPECT_EQ(dropped, (QStringList{"Refused a drop onto collection.id=" + hexId(0xc1) + ": collection management is not allowed",
                                    "Dropped 1 album(s) onto collection.id=" + hexId(0xc1)}));

    // Text, or albums onto a playlist: not taken.
    EXPECT_EQ(dropOn(collection, "text/plain", hexId(0xa1)), int(Qt::IgnoreAction));
    EXPECT_EQ(dropOn(named("sidebarRow:Tab.playlist(id=" + hexId(0xb1)), "dev.vanto.Sorvel.AlbumId", album), int(Qt::IgnoreAction));
    // The count is still the 1 from the accepted drop: neither refusal reported a finished drop.
    EXPECT_EQ(finished.count(), 1);
}
