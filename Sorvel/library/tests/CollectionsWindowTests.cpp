// The playlists and collections screens, their pages and the two creation sheets in the real window,
// driven by clicks over the demo library and over an empty one.

#include "testing/window/WindowFixture.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/ActiveView.h"
#include "Sorvel/shell/FirstSyncController.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SidebarModel.h"
#include "Sorvel/style/Theme.h"

#include <QTest>

#include <functional>

using namespace sorvel;

namespace {

class CollectionsWindowTest : public app::testing::WindowFixture {
protected:
    void openAndSync()
    {
        auto* gate = openSignedIn();
        ASSERT_TRUE(gate);
        ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    }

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
        QQuickItem* loader = pages && pages->property("depth").toInt() > 0 ? pages->property("currentItem").value<QQuickItem*>()
                                                                           : findItem(host, QLatin1String("rootPage"));
        // The page table's loader, then the page it loaded.
        for (int i = 0; i < 2 && loader; ++i) {
            auto* item = loader->property("item").value<QQuickItem*>();
            if (!item)
                break;
            loader = item;
        }
        return loader;
    }
    QString heading() const
    {
        QQuickItem* page = shownPage();
        return page ? page->property("heading").toString() : QString{};
    }

    /// Waits until the stack of the current section has finished its transition.
    void settle()
    {
        QQuickItem* host = currentHost();
        QQuickItem* pages = host ? findItem(host, QLatin1String("pages")) : nullptr;
        ASSERT_TRUE(pages);
        ASSERT_TRUE(waitUntil(pages, SIGNAL(busyChanged()), [&] { return !pages->property("busy").toBool(); }));
    }

    /// The item named `name` inside `in`, once its list has laid it out.
    QQuickItem* laidOut(QQuickItem* in, const char* name)
    {
        QQuickItem* item = nullptr;
        while (in && !(item = findItem(in, QLatin1String(name))))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return item;
    }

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
        QStringList ids;
        for (int i = 0; i < sidebar.rowCount(); ++i)
            ids << sidebar.index(i).data(shell::SidebarModel::CustomizationIdRole).toString();
        ADD_FAILURE() << "no sidebar row " << prefix.toStdString() << " among " << ids.join(u' ').toStdString();
        return {nullptr, {}};
    }

    void back()
    {
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        settle();
    }

    /// Opens a creation sheet from its sidebar header, types `name` and presses Create; waits until it closes.
    void createFromSheet(const char* header, const char* sheetName, const QString& name)
    {
        QQuickItem* row = sidebarRow(QString::fromLatin1(header));
        ASSERT_TRUE(row);
        click(findItem(row, QLatin1String("headerAction")));
        auto* sheet = find<QObject>(sheetName);
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(waitUntil(sheet, SIGNAL(openedChanged()), [&] { return sheet->property("opened").toBool(); }));
        auto* create = findIn<QQuickItem>(window, "createButton");
        for (QQuickItem* item : sheet->findChildren<QQuickItem*>(QStringLiteral("createButton")))
            create = item;
        auto* field = sheet->findChild<QQuickItem*>(QStringLiteral("nameField"));
        ASSERT_TRUE(field);
        ASSERT_TRUE(create);
        EXPECT_FALSE(create->isEnabled()) << "no name yet";
        click(field);
        for (const QChar c : name)
            QTest::keyClick(window.data(), c.toLatin1());
        EXPECT_EQ(field->property("text").toString(), name);
        ASSERT_TRUE(create->isEnabled());
        click(create);
        ASSERT_TRUE(waitUntil(sheet, SIGNAL(visibleChanged()), [&] { return !sheet->property("visible").toBool(); }));
    }
};

class DemoLibraryWindowTest : public CollectionsWindowTest {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }
};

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
        const auto tracks = persistence->store().reads().sortedTracks(*albums.front().id);
        ASSERT_FALSE(tracks.empty());
        click(laidOut(shownPage(), "playButton"));
        auto& playback = root->appState().sessionState()->playbackManager();
        EXPECT_TRUE(
            waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrackId() == tracks.front().id; }));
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
    ASSERT_TRUE(entries->inherits("sorvel::tracks::PlaylistItemsTableModel"));
    ASSERT_TRUE(waitUntil(entries, SIGNAL(loadedChanged()), [&] { return entries->property("loaded").toBool(); }));
    EXPECT_GT(entries->rowCount(), 2) << "the playlist's songs";

    // A double click on the third entry plays the playlist from it.
    QQuickItem* table = findItem(view, QLatin1String("songsTable"));
    ASSERT_TRUE(table);
    ASSERT_TRUE(waitUntil(table, SIGNAL(rowsChanged()), [&] { return table->property("rows").toInt() > 2; }));
    QString third;
    QMetaObject::invokeMethod(entries, "trackIdForRow", Q_RETURN_ARG(QString, third), Q_ARG(int, 2));
    ASSERT_FALSE(third.isEmpty());
    QTest::mouseDClick(window, Qt::LeftButton, {}, table->mapToScene(QPointF{table->width() / 2, 32 * 2 + 16}).toPoint());
    auto& playback = root->appState().sessionState()->playbackManager();
    EXPECT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrackId() == third; }));
    const auto from = playback.playingBackFrom();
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
        QQuickItem* picture = findItem(row, QLatin1String("rowArtwork"));
        QQuickItem* name = findItem(row, QLatin1String("rowTitle"));
        return picture && name ? QList<qreal>{row->height(), picture->width(), picture->height(), name->mapToItem(row, {0, 0}).x()}
                               : QList<qreal>{};
    };
    const QList<qreal> listRow = geometry(first);
    EXPECT_EQ(listRow, (QList<qreal>{44, 32, 32, 24 + 32 + 12}));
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
    const QString title = collection->property("title").toString();
    QQuickItem* count = findItem(collection, QLatin1String("rowSubtitle"));
    ASSERT_TRUE(count);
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
    ASSERT_TRUE(waitUntil(table, SIGNAL(rowsChanged()), [&] { return table->property("rows").toInt() > 1; }));
    const int rows = table->property("rows").toInt();

    // The title and the count of the entries the table shows, in the Playlists screen's word.
    EXPECT_EQ(findItem(header, QLatin1String("headerTitle"))->property("text").toString(), playlistName);
    EXPECT_EQ(findItem(header, QLatin1String("headerSubtitle"))->property("text").toString(), QStringLiteral("%1 tracks").arg(rows));

    // Play is the accent's primary button, Shuffle the secondary beside it; both compact.
    QQuickItem* play = findItem(header, QLatin1String("headerPlay"));
    QQuickItem* shuffle = findItem(header, QLatin1String("headerShuffle"));
    ASSERT_TRUE(play && shuffle);
    // The palette the app draws with, which every control takes.
    const style::Theme* theme = style::Theme::of(qmlEngine(play));
    ASSERT_TRUE(theme);
    const auto fill = [](QQuickItem* button) {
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
    ASSERT_TRUE(waitUntil(column, SIGNAL(widthChanged()), [&] { return column->width() == 1100; }));
    EXPECT_GT(page->width(), 1100 + 2 * 24);
    EXPECT_EQ(column->mapToItem(page, QPointF{0, 0}).x(), 24);
    EXPECT_EQ(header->mapToItem(page, QPointF{0, 0}).x(), 24);
    EXPECT_LE(header->width(), 1100);

    // Play plays the playlist from its first entry.
    QString first;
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
    const QString playlist = QStringLiteral("Road & Rail + 50% #2");
    createFromSheet("Tab.playlists", "newPlaylistSheet", playlist);
    EXPECT_TRUE(firstSidebarRow(QStringLiteral("Tab.playlist(id=")).first);
    const auto playlists = persistence->store().reads().fetch<model::Playlist>(model::FetchRequest::of(model::Entity::Playlist));
    EXPECT_TRUE(std::any_of(playlists.begin(), playlists.end(), [&](const auto& p) { return p.name == playlist; }));

    const QString collection = QStringLiteral("Box of rain");
    createFromSheet("Tab.collections", "newCollectionSheet", collection);
    const auto collections = persistence->store().reads().fetch<model::Collection>(model::FetchRequest::of(model::Entity::Collection));
    EXPECT_TRUE(std::any_of(collections.begin(), collections.end(), [&](const auto& c) { return c.name == collection; }));
}

TEST_F(DemoLibraryWindowTest, ARefusedCreationShowsItsAlertAndKeepsTheSheetOpen)
{
    openAndSync();
    fault({{QStringLiteral("path"), QStringLiteral("^/Collections$")},
           {QStringLiteral("method"), QStringLiteral("POST")},
           {QStringLiteral("status"), 403}});
    QQuickItem* header = sidebarRow(QStringLiteral("Tab.collections"));
    ASSERT_TRUE(header);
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
    EXPECT_EQ(field->property("text").toString(), QStringLiteral(" "));
    EXPECT_TRUE(create->isEnabled()) << "the same name can be sent again";
}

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
        back();
    }
    routes.navigate(shell::ActiveView::collection(QStringLiteral("nowhere")));
    settle();
    QQuickItem* missing = findItem(shownPage(), QLatin1String("albumSetEmptyState"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->property("title").toString(), QStringLiteral("Collection not found"));
}

} // namespace
