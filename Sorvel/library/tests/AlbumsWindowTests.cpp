// The Albums screen and the album page in the real window, by clicks, over the demo library on the
// test server and over an empty one. Any QML warning fails a test (WindowFixture).

#include "testing/window/WindowFixture.h"

#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SidebarModel.h"
#include "testing/CapturedLog.h"

#include <QFont>
#include <QQmlProperty>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

using namespace sorvel;

namespace {

class AlbumsWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }

    void openSynced()
    {
        open();
        signIn();
        start();
        ASSERT_TRUE(waitForContent("contentView"));
        auto* gate = window->findChild<shell::FirstSyncController*>();
        ASSERT_TRUE(gate);
        ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    }

    /// The page the selected section shows on top, and the StackView it sits in (none for a root page).
    QQuickItem* shownPage(QQuickItem** stackView = nullptr) const
    {
        for (int i = 0; i < shell::RouteManager::StackCount; ++i) {
            QQuickItem* host = find(("navigationHost" + std::to_string(i)).c_str());
            if (!host || !host->property("current").toBool())
                continue;
            QQuickItem* pages = findItem(host, QLatin1String("pages"));
            if (stackView)
                *stackView = pages;
            QQuickItem* page = pages && pages->property("depth").toInt() > 0 ? pages->property("currentItem").value<QQuickItem*>()
                                                                             : findItem(host, QLatin1String("rootPage"));
            return page ? page->property("item").value<QQuickItem*>() : nullptr;
        }
        return nullptr;
    }
    QString heading() const
    {
        QQuickItem* page = shownPage();
        return page ? page->property("heading").toString() : QString{};
    }
    /// Waits until the shown page's StackView has finished its transition.
    bool settled()
    {
        QQuickItem* pages = nullptr;
        shownPage(&pages);
        return !pages || waitUntil(pages, SIGNAL(busyChanged()), [&] { return !pages->property("busy").toBool(); });
    }

    /// Waits until the item named `name` is in the shown page (a view lays its delegates out when polished).
    QQuickItem* waitForItem(const char* name)
    {
        QQuickItem* item = nullptr;
        for (int turns = 0; !(item = findItem(shownPage(), QLatin1String(name))) && turns < 2000; ++turns)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return item;
    }
};

class EmptyAlbumsWindowTest : public AlbumsWindowTest {
protected:
    QStringList serverArguments() const override
    {
        return {QStringLiteral("--tracks"),      QStringLiteral("0"), QStringLiteral("--albums"),    QStringLiteral("0"),
                QStringLiteral("--artists"),     QStringLiteral("0"), QStringLiteral("--playlists"), QStringLiteral("0"),
                QStringLiteral("--collections"), QStringLiteral("0")};
    }
};

} // namespace

TEST_F(AlbumsWindowTest, TheAlbumsScreenOpensAnAlbumFromItsGridAndBackReturns)
{
    openSynced();
    clickSidebarRow(QStringLiteral("Albums"));
    EXPECT_EQ(heading(), QStringLiteral("Albums"));
    QQuickItem* grid = waitForItem("albumsGrid");
    ASSERT_TRUE(grid);
    ASSERT_TRUE(waitUntil(grid, SIGNAL(countChanged()), [&] { return grid->property("count").toInt() == 30; }));
    EXPECT_EQ(grid->property("columns").toInt(), int(std::floor((grid->width() + 16) / 166)));

    // The newest album first (the stored default order).
    const auto newest = store().reads().fetch<model::Album>(
        model::FetchRequest{model::Entity::Album, {}, QStringLiteral("album.date_added DESC, album.pk DESC"), 1, 0});
    ASSERT_EQ(newest.size(), 1u);
    const QString albumId = *newest.front().id;
    QQuickItem* cell = waitForItem(("albumCell:" + albumId).toUtf8().constData());
    ASSERT_TRUE(cell);
    EXPECT_EQ(findItem(cell, QLatin1String("albumTitle"))->property("text").toString(), *newest.front().name);
    EXPECT_EQ(findItem(cell, QLatin1String("albumSecondLine"))->property("text").toString(), newest.front().artistName());

    // A favourite's heart sits on a 24 px disc in its cover's corner, so that it reads on pale art.
    {
        const auto inOrder = store().reads().fetch<model::Album>(
            model::FetchRequest{model::Entity::Album, {}, QStringLiteral("album.date_added DESC, album.pk DESC"), std::nullopt, 0});
        const auto favourite = std::find_if(inOrder.begin(), inOrder.end(), [](const model::Album& a) { return a.isFavorite; });
        ASSERT_NE(favourite, inOrder.end()) << "the demo library has a favourite album";
        QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, int(favourite - inOrder.begin())),
                                  Q_ARG(int, 4 /* GridView.Contain */));
        QQuickItem* favouriteCell = waitForItem(("albumCell:" + *favourite->id).toUtf8().constData());
        ASSERT_TRUE(favouriteCell);
        QQuickItem* disc = findItem(favouriteCell, QLatin1String("favoriteDisc"));
        QQuickItem* heart = disc ? findItem(disc, QLatin1String("favoriteMarker")) : nullptr;
        QQuickItem* favouriteCover = findItem(favouriteCell, QLatin1String("albumCover"));
        ASSERT_TRUE(disc && heart && favouriteCover);
        EXPECT_EQ(disc->width(), 24);
        EXPECT_EQ(disc->height(), 24);
        EXPECT_EQ(disc->property("radius").toReal(), 12) << "a disc";
        EXPECT_GT(disc->property("color").value<QColor>().alphaF(), 0.5) << "enough to calm the art under the heart";
        EXPECT_LT(disc->property("color").value<QColor>().alphaF(), 1.0) << "translucent";
        const QRectF discRect = disc->mapRectToItem(favouriteCover, QRectF{0, 0, disc->width(), disc->height()});
        const QRectF heartRect = heart->mapRectToItem(favouriteCover, QRectF{0, 0, heart->width(), heart->height()});
        EXPECT_TRUE(discRect.contains(heartRect)) << "the heart on its disc";
        EXPECT_NEAR(discRect.center().x(), heartRect.center().x(), 0.5);
        EXPECT_NEAR(discRect.center().y(), heartRect.center().y(), 0.5);
        EXPECT_NEAR(discRect.right(), favouriteCover->width() - 8, 0.5) << "in the top right corner";
        EXPECT_NEAR(discRect.top(), 8, 0.5);
        QMetaObject::invokeMethod(grid, "positionViewAtBeginning");
        cell = waitForItem(("albumCell:" + albumId).toUtf8().constData());
        ASSERT_TRUE(cell);
    }

    // The cover alone opens the album menu; nothing plays, so "Play next" and "Play later" are disabled.
    const auto rightClick = [&](QQuickItem* item) {
        const QPointF centre = item->mapToScene(QPointF{item->width() / 2, item->height() / 2});
        QTest::mouseClick(window, Qt::RightButton, {}, centre.toPoint());
    };
    rightClick(findItem(cell, QLatin1String("albumTitle")));
    rightClick(findItem(cell, QLatin1String("albumSecondLine")));
    EXPECT_FALSE(grid->property("albumMenu").value<QObject*>()) << "no menu was asked for";
    rightClick(findItem(cell, QLatin1String("albumCover")));
    QObject* menu = grid->property("albumMenu").value<QObject*>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitUntil(menu, SIGNAL(openedChanged()), [&] { return menu->property("opened").toBool(); }));
    const QStringList entries = menuTexts(menu);
    EXPECT_TRUE(
        entries.contains(newest.front().isFavorite ? QStringLiteral("Remove as favorite") : QStringLiteral("Mark as favorite")));
    EXPECT_TRUE(entries.contains(QStringLiteral("Add to collection…")));
    ASSERT_TRUE(menuItem(menu, QStringLiteral("Play next")));
    EXPECT_FALSE(menuItem(menu, QStringLiteral("Play next"))->isEnabled());
    EXPECT_FALSE(menuItem(menu, QStringLiteral("Play later"))->isEnabled());
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(menu, SIGNAL(visibleChanged()), [&] { return !menu->property("visible").toBool(); }));

    // The sort menu: "Album name" is stored and re-sorts the grid; the first cell is the first by sort name.
    // The button, in the section's toolbar, shows the sort symbol and tells the order in force.
    QQuickItem* sortButton = nullptr;
    while (!(sortButton = visibleNamed(window->contentItem(), QStringLiteral("albumsSortButton"))))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QQuickItem* toolbar = sortButton;
    while (toolbar && toolbar->objectName() != QLatin1String("sectionToolbar"))
        toolbar = toolbar->parentItem();
    EXPECT_TRUE(toolbar) << "the sort menu is the toolbar's";
    EXPECT_EQ(sortButton->property("display").toInt(), 0 /* AbstractButton.IconOnly */);
    EXPECT_FALSE(QQmlProperty::read(sortButton, QStringLiteral("icon.name")).toString().isEmpty()) << "the sort symbol";
    EXPECT_EQ(sortButton->property("font").value<QFont>().weight(), QFont::Medium);
    EXPECT_EQ(sortButton->property("label").toString(), QStringLiteral("Recently added"));
    click(sortButton);
    QObject* sortMenu = sortButton->findChild<QObject*>(QStringLiteral("albumsSortMenu"));
    ASSERT_TRUE(sortMenu);
    ASSERT_TRUE(waitUntil(sortMenu, SIGNAL(openedChanged()), [&] { return sortMenu->property("opened").toBool(); }));
    EXPECT_EQ(menuTexts(sortMenu), (QStringList{"Recently added", "Album name", "Album artist", "Release"}));
    click(menuItem(sortMenu, QStringLiteral("Album name")));
    EXPECT_EQ(settings->value(model::keys::albumsSortOrder), model::AlbumsListOrder::Name);
    EXPECT_TRUE(waitUntil(sortButton, SIGNAL(labelChanged()),
                          [&] { return sortButton->property("label").toString() == QLatin1String("Album name"); }));
    const auto byName = store().reads().fetch<model::Album>(
        model::FetchRequest{model::Entity::Album, {}, QStringLiteral("album.sort_name, album.pk"), 1, 0});
    ASSERT_TRUE(waitForItem(("albumCell:" + *byName.front().id).toUtf8().constData()));
    ASSERT_TRUE(waitUntil(sortMenu, SIGNAL(visibleChanged()), [&] { return !sortMenu->property("visible").toBool(); }));
    settings->setValue(model::keys::albumsSortOrder, model::AlbumsListOrder::DateAdded);
    EXPECT_TRUE(waitUntil(sortButton, SIGNAL(labelChanged()), [&] {
        return sortButton->property("label").toString() == QLatin1String("Recently added");
    })) << "the order changed elsewhere";
    cell = waitForItem(("albumCell:" + albumId).toUtf8().constData());
    ASSERT_TRUE(cell);

    click(findItem(cell, QLatin1String("albumTitle")));
    ASSERT_TRUE(settled());
    const auto pushed = root->routeManager().albumsStack()->values();
    ASSERT_EQ(pushed.size(), 1);
    EXPECT_EQ(pushed.front(), shell::ActiveView::album(std::nullopt, albumId, std::nullopt));

    // The album page, in the wide layout at this width; Play starts the album from its first track.
    EXPECT_EQ(heading(), *newest.front().name);
    QQuickItem* wide = waitForItem("albumWideLayout");
    ASSERT_TRUE(wide);

    // Pulled down by a drag, the header stays at the top of the list and grows by the pull; let go,
    // the list comes back and the header has its height again.
    QQuickItem* band = waitForItem("albumHeaderBand");
    ASSERT_TRUE(band);
    EXPECT_EQ(band->height(), 300);
    const QPoint from = wide->mapToScene(QPointF{wide->width() / 2, 120}).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 12; ++step)
        QTest::mouseMove(window, from + QPoint{0, step * 15});
    const qreal pulled = wide->property("originY").toReal() - wide->property("contentY").toReal();
    EXPECT_GT(pulled, 40);
    EXPECT_NEAR(band->height(), 300 + pulled, 0.5);
    EXPECT_NEAR(band->mapToScene(QPointF{0, 0}).y(), wide->mapToScene(QPointF{0, 0}).y(), 0.5);
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint{0, 180});
    ASSERT_TRUE(waitUntil(wide, SIGNAL(movingChanged()), [&] { return !wide->property("moving").toBool(); }));
    EXPECT_EQ(band->height(), 300);

    const auto tracks = store().reads().sortedTracks(albumId);
    ASSERT_FALSE(tracks.empty());
    QQuickItem* play = waitForItem("albumPlayButton");
    ASSERT_TRUE(play);
    auto& playback = root->appState().sessionState()->playbackManager();
    click(play);
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrackId() == tracks.front().id; }));

    // A click on the third row plays from it.
    QQuickItem* third = waitForItem("albumTrack:2");
    ASSERT_TRUE(third);
    click(third);
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrackId() == tracks.at(2).id; }));
    // The playing row is marked; its right click opens the track's menu, with "Play next" enabled.
    QQuickItem* marker = findItem(third, QLatin1String("playingMarker"));
    ASSERT_TRUE(marker);
    ASSERT_TRUE(waitUntil(marker, SIGNAL(visibleChanged()), [&] { return marker->isVisible(); }));
    rightClick(third);
    QObject* trackMenu = shownPage()->property("trackMenu").value<QObject*>();
    ASSERT_TRUE(trackMenu);
    ASSERT_TRUE(waitUntil(trackMenu, SIGNAL(openedChanged()), [&] { return trackMenu->property("opened").toBool(); }));
    ASSERT_TRUE(menuItem(trackMenu, QStringLiteral("Play next")));
    EXPECT_TRUE(menuItem(trackMenu, QStringLiteral("Play next"))->isEnabled());
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(trackMenu, SIGNAL(visibleChanged()), [&] { return !trackMenu->property("visible").toBool(); }));
    playback.yield(playback::PlayerCommand::pause());
    playback.waitForCommands();

    // A narrow window shows the track-list layout.
    window->resize(600, 700);
    ASSERT_TRUE(waitForItem("albumTrackListLayout"));
    window->resize(1280, 800);
    ASSERT_TRUE(waitForItem("albumWideLayout"));

    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(settled());
    EXPECT_EQ(heading(), QStringLiteral("Albums"));
    EXPECT_EQ(root->routeManager().albumsStack()->depth(), 0);
}

TEST_F(AlbumsWindowTest, MoreByOpensTheArtistsOtherAlbumAndAMissingAlbumIsNotFound)
{
    openSynced();
    clickSidebarRow(QStringLiteral("Albums"));
    ASSERT_TRUE(waitForItem("albumsGrid"));

    // Opened with its album artist, the page lists the artist's other albums under "More by".
    const auto albums = store().reads().fetch<model::Album>(model::FetchRequest{
        model::Entity::Album, {QStringLiteral("album.artist_id IS NOT NULL"), {}}, QStringLiteral("album.pk"), 1, 0});
    ASSERT_EQ(albums.size(), 1u);
    const model::Album& album = albums.front();
    const auto others = store().reads().fetch<model::Album>(
        model::FetchRequest{model::Entity::Album,
                            {QStringLiteral("artist.id = ? AND album.id != ?"), {*album.artistId, *album.id}},
                            QStringLiteral("album.release_year DESC, album.premiere_date DESC, album.pk"),
                            std::nullopt,
                            0});
    ASSERT_FALSE(others.empty());
    root->routeManager().navigate(shell::ActiveView::album(album.artistId, *album.id, std::nullopt));
    ASSERT_TRUE(settled());
    QQuickItem* list = waitForItem("albumWideLayout");
    ASSERT_TRUE(list);
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    QQuickItem* moreBy = waitForItem("albumMoreBy");
    ASSERT_TRUE(moreBy);
    EXPECT_EQ(moreBy->property("text").toString(), QStringLiteral("More by ") + album.artistName());
    QQuickItem* other = waitForItem(("moreByCell:" + *others.front().id).toUtf8().constData());
    ASSERT_TRUE(other);
    click(findItem(other, QLatin1String("albumCover")));
    ASSERT_TRUE(settled());
    EXPECT_EQ(root->routeManager().albumsStack()->values().back(),
              shell::ActiveView::album(album.artistId, *others.front().id, std::nullopt));
    EXPECT_EQ(heading(), *others.front().name);

    // An id the store does not hold.
    root->routeManager().navigate(shell::ActiveView::album(std::nullopt, QStringLiteral("0000"), std::nullopt));
    ASSERT_TRUE(settled());
    QQuickItem* missing = waitForItem("albumNotFound");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->isVisible());
    EXPECT_EQ(findItem(missing, QLatin1String("emptyStateTitle"))->property("text").toString(), QStringLiteral("Album not found"));
    EXPECT_EQ(missing->property("symbol").toString(), QStringLiteral("square.stack"));
}

// The wide album page over an album with a guest: the header stands at its band's foot, a heart beside "More…" marks the album as a
// favourite, and, the tracks naming more than one artist text, every row shows its artists under its title, the album artist's own
// tracks too.
TEST_F(AlbumsWindowTest, TheWideHeaderStandsAtItsFootHasAHeartAndEveryRowNamesItsArtists)
{
    openSynced();
    clickSidebarRow(QStringLiteral("Albums"));
    ASSERT_TRUE(waitForItem("albumsGrid"));

    // An album whose tracks credit more than one artist text, some of them the album artist alone.
    std::optional<model::Album> album;
    int plainRow = -1;
    int guestRow = -1;
    for (const model::Album& candidate : store().reads().fetch<model::Album>(model::FetchRequest::of(model::Entity::Album))) {
        const auto tracks = store().reads().sortedTracks(*candidate.id);
        int plain = -1;
        int guest = -1;
        for (int i = 0; i < int(tracks.size()); ++i)
            (tracks[std::size_t(i)].artistsText() == candidate.artistName() ? plain : guest) = i;
        if (plain >= 0 && guest >= 0) {
            album = candidate;
            plainRow = plain;
            guestRow = guest;
            break;
        }
    }
    ASSERT_TRUE(album) << "the demo library has an album with a guest";
    root->routeManager().navigate(shell::ActiveView::album(std::nullopt, *album->id, std::nullopt));
    ASSERT_TRUE(settled());
    QQuickItem* list = waitForItem("albumWideLayout");
    ASSERT_TRUE(list);

    // At rest the header stands at the band's foot, 20 above its edge, the cover the page's margin in.
    QQuickItem* header = waitForItem("albumHeader");
    ASSERT_TRUE(header);
    QQuickItem* band = waitForItem("albumHeaderBand");
    ASSERT_TRUE(band);
    QQuickItem* cover = findItem(header, QLatin1String("headerCover"));
    ASSERT_TRUE(cover);
    window->grabWindow();
    EXPECT_NEAR(band->mapRectToScene(QRectF{0, 0, band->width(), band->height()}).bottom()
                    - header->mapRectToScene(QRectF{0, 0, header->width(), header->height()}).bottom(),
                20, 0.5)
        << "below the header";
    EXPECT_NEAR(cover->mapToItem(list, QPointF{0, 0}).x(), 24, 0.5) << "beside the cover";

    // The heart beside "More…": a click marks the album as a favourite in the store, and it fills.
    QQuickItem* heart = waitForItem("albumFavoriteButton");
    QQuickItem* more = waitForItem("albumMoreButton");
    ASSERT_TRUE(heart && more);
    EXPECT_GT(heart->mapToScene(QPointF{0, 0}).x(), more->mapToScene(QPointF{more->width(), 0}).x());
    EXPECT_NEAR(heart->mapToScene(QPointF{0, heart->height() / 2}).y(), more->mapToScene(QPointF{0, more->height() / 2}).y(), 0.5);
    const bool was = album->isFavorite;
    EXPECT_EQ(heart->property("favourite").toBool(), was);
    click(heart);
    ASSERT_TRUE(waitUntil(heart, SIGNAL(favouriteChanged()), [&] { return heart->property("favourite").toBool() == !was; }));
    EXPECT_EQ(store().reads().album(*album->id)->isFavorite, !was);
    EXPECT_EQ(visibleNamed(heart, QStringLiteral("favouriteFilled")) != nullptr, !was) << "filled in the accent while on";
    click(heart);
    ASSERT_TRUE(waitUntil(heart, SIGNAL(favouriteChanged()), [&] { return heart->property("favourite").toBool() == was; }));

    // The artists line: under the guest's title and under the album artist's own tracks alike.
    for (const int row : {plainRow, guestRow}) {
        SCOPED_TRACE(row);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 4 /* ListView.Contain */));
        QQuickItem* track = waitForItem(("albumTrack:" + std::to_string(row)).c_str());
        ASSERT_TRUE(track);
        EXPECT_EQ(track->height(), 44);
        QQuickItem* artists = findItem(track, QLatin1String("trackArtists"));
        ASSERT_TRUE(artists);
        EXPECT_TRUE(artists->isVisible()) << artists->property("text").toString().toStdString();
    }
}

TEST_F(EmptyAlbumsWindowTest, AnEmptyLibrarySaysItHasNoAlbums)
{
    openSynced();
    clickSidebarRow(QStringLiteral("Albums"));
    QQuickItem* empty = waitForItem("albumsEmpty");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(findItem(empty, QLatin1String("emptyStateTitle"))->property("text").toString(), QStringLiteral("No albums"));
    EXPECT_EQ(empty->property("symbol").toString(), QStringLiteral("square.stack"));
    EXPECT_EQ(findItem(empty, QLatin1String("emptyStateDescription"))->property("text").toString(),
              QStringLiteral("It looks like your library doesn't have any albums."));
}

// A page pushed on a section's stack names itself in the toolbar: the destination's own title, else
// the page's heading.
TEST_F(AlbumsWindowTest, PushedPagesShowTheirTitleInTheToolbar)
{
    openSynced();
    clickSidebarRow(QStringLiteral("Albums"));
    ASSERT_TRUE(waitForItem("albumsGrid"));

    const auto playlists = store().reads().fetch<model::Playlist>(model::FetchRequest::of(model::Entity::Playlist));
    const auto collections = store().reads().fetch<model::Collection>(model::FetchRequest::of(model::Entity::Collection));
    const auto genres = store().reads().fetch<model::Genre>(model::FetchRequest::of(model::Entity::Genre));
    const auto albums = store().reads().fetch<model::Album>(model::FetchRequest::of(model::Entity::Album));
    ASSERT_FALSE(playlists.empty());
    ASSERT_FALSE(collections.empty());
    ASSERT_FALSE(genres.empty());
    ASSERT_FALSE(albums.empty());
    const struct {
        shell::ActiveView view;
        QString title; // empty: the page's heading, which must not be empty
    } cases[] = {
        {shell::ActiveView::playlist(*playlists.front().id), *playlists.front().name},
        {shell::ActiveView::collection(*collections.front().id), *collections.front().name},
        {shell::ActiveView::album(std::nullopt, *albums.front().id, std::nullopt), *albums.front().name},
        {shell::ActiveView::genre(*genres.front().name), {}},
        {shell::ActiveView::of(shell::Destination::FavoriteTracks), QStringLiteral("Favorite songs")},
        {shell::ActiveView::of(shell::Destination::Genres), QStringLiteral("Genres")},
        {shell::ActiveView::of(shell::Destination::Downloads), QStringLiteral("Downloads")},
        {shell::ActiveView::of(shell::Destination::Artists), QStringLiteral("Artists")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view.kindName().toStdString());
        root->routeManager().navigate(c.view);
        ASSERT_TRUE(settled());
        QQuickItem* page = nullptr;
        while (!(page = shownPage()) || page->property("heading").toString().isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const QString expected = c.title.isEmpty() ? page->property("heading").toString() : c.title;
        QQuickItem* host = nullptr;
        for (int i = 0; i < shell::RouteManager::StackCount && !host; ++i) {
            QQuickItem* candidate = find(("navigationHost" + std::to_string(i)).c_str());
            if (candidate && candidate->property("current").toBool())
                host = candidate;
        }
        ASSERT_TRUE(host);
        EXPECT_EQ(findItem(host, QLatin1String("sectionTitle"))->property("text").toString(), expected);
    }
}

// A click on a track row plays the album from it, so a double click is one play: its second click does
// not start the row again. In both layouts of the page.
TEST_F(AlbumsWindowTest, ADoubleClickOnATrackRowPlaysItOnce)
{
    openSynced();
    const auto albums =
        store().reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, QStringLiteral("album.pk"), 1, 0});
    ASSERT_EQ(albums.size(), 1u);
    const auto tracks = store().reads().sortedTracks(*albums.front().id);
    ASSERT_GE(tracks.size(), 3u);
    root->routeManager().navigate(shell::ActiveView::album(std::nullopt, *albums.front().id, std::nullopt));
    ASSERT_TRUE(settled());
    auto& playback = root->appState().sessionState()->playbackManager();

    struct Case {
        const char* layout;
        QSize size;
        int row;
    } cases[] = {{"albumWideLayout", {1280, 800}, 1}, {"albumTrackListLayout", {600, 700}, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        window->resize(c.size);
        QQuickItem* layout = waitForItem(c.layout);
        ASSERT_TRUE(layout);
        QQuickItem* row = nullptr;
        if (QLatin1String(c.layout) == QLatin1String("albumWideLayout")) {
            row = waitForItem(("albumTrack:" + std::to_string(c.row)).c_str());
        } else {
            // The track list's rows, in order under its header.
            std::vector<QQuickItem*> rows;
            for (int turns = 0; rows.size() <= std::size_t(c.row) && turns < 2000; ++turns) {
                rows.clear();
                std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
                    if (item->objectName() == QLatin1String("trackRow") && item->isVisible())
                        rows.push_back(item);
                    for (QQuickItem* child : item->childItems())
                        visit(child);
                };
                visit(layout);
                std::sort(rows.begin(), rows.end(),
                          [](QQuickItem* a, QQuickItem* b) { return a->property("index").toInt() < b->property("index").toInt(); });
                if (rows.size() <= std::size_t(c.row))
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            }
            ASSERT_GT(rows.size(), std::size_t(c.row));
            row = rows[std::size_t(c.row)];
        }
        ASSERT_TRUE(row);
        const QString wanted = *tracks.at(std::size_t(c.row)).id;
        sorvel::testing::CapturedLog log;
        const QPoint centre = row->mapToScene(QPointF{row->width() / 2, row->height() / 2}).toPoint();
        QTest::mouseDClick(window, Qt::LeftButton, {}, centre);
        playback.waitForCommands();
        ASSERT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrackId() == wanted; }));
        playback.yield(playback::PlayerCommand::pause());
        playback.waitForCommands();
        EXPECT_EQ(log.linesStartingWith("SorvelAudioPlayer", "play(item=" + wanted.toStdString()).size(), 1u);
    }
}

// The album page picks its layout by its own width, not the window's: beside the sidebar a regular
// window can leave the page too narrow for the wide header. On a wide window the header and the
// tracks keep to the readable column inside the page's margins.
TEST_F(AlbumsWindowTest, TheAlbumPageLaysOutByItsOwnWidthInTheReadableColumn)
{
    openSynced();
    const auto albums =
        store().reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, QStringLiteral("album.pk"), 1, 0});
    ASSERT_EQ(albums.size(), 1u);
    root->routeManager().navigate(shell::ActiveView::album(std::nullopt, *albums.front().id, std::nullopt));
    ASSERT_TRUE(settled());

    struct Case {
        int windowWidth;
        bool pageWide;
        const char* layout;
    } cases[] = {{2000, true, "albumWideLayout"}, {880, false, "albumTrackListLayout"}, {1280, true, "albumWideLayout"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowWidth);
        window->resize(c.windowWidth, 800);
        ASSERT_TRUE(waitForItem(c.layout));
        QQuickItem* page = shownPage();
        ASSERT_TRUE(page);
        // The window is of regular width each time; the page alone decides.
        EXPECT_GE(window->width(), shell::SidebarModel::kRegularWidth);
        EXPECT_EQ(page->width() >= shell::SidebarModel::kRegularWidth, c.pageWide);
        if (c.windowWidth != 2000)
            continue;
        QQuickItem* header = waitForItem("albumHeader");
        QQuickItem* track = waitForItem("albumTrack:0");
        ASSERT_TRUE(header && track);
        ASSERT_TRUE(waitUntil(track, SIGNAL(widthChanged()), [&] { return track->width() == 1100; }));
        EXPECT_GT(page->width(), 1100 + 2 * 24);
        for (QQuickItem* item : {header, track}) {
            EXPECT_EQ(item->mapToItem(page, QPointF{0, 0}).x(), 24);
            EXPECT_EQ(item->width(), 1100);
        }
    }
}
