// Home and Downloads in the real window over the test server's demo library and over an empty one:
// reached by clicks, a tile opening its album, Play on a continue-listening card starting playback,
// the rebuild on a change of the enabled libraries, the cards' tiles and panel, the downloads'
// shuffle following a real download, the random album's card, and the empty sections hidden.

#include "testing/window/WindowFixture.h"

#include "Sorvel/library/home/HomeSections.h"
#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/ColorScheme.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SidebarModel.h"

#include <QSet>
#include <QStyleHints>
#include <QTest>

#include <functional>

using namespace sorvel;

namespace {

class HomeWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }

    bool openSynced()
    {
        auto* gate = openSignedIn();
        return gate && waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); });
    }

    /// The item named `name`, once the window has laid it out.
    QQuickItem* await(const char* name)
    {
        QQuickItem* item = nullptr;
        while (!(item = find(name)) || !item->isVisible() || item->width() <= 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return item;
    }

    /// The downloads list's row of the track `trackId`, once the window has laid it out: the album's
    /// downloads have rows of the same name.
    QQuickItem* awaitTrackRow(const QString& trackId)
    {
        const std::function<QQuickItem*(QQuickItem*)> row = [&](QQuickItem* item) -> QQuickItem* {
            if (!item->isVisible())
                return nullptr;
            if (item->objectName() == QLatin1String("trackDownloadRow") && item->width() > 0) {
                QQuickItem* shown = findItem(item, QLatin1String("trackDownloadRowItem"));
                if (shown && shown->property("trackId").toString() == trackId)
                    return item;
            }
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* found = row(child))
                    return found;
            return nullptr;
        };
        QQuickItem* found = nullptr;
        while (!(found = row(window->contentItem())))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return found;
    }

    static int count(QQuickItem* strip) { return strip->property("count").toInt(); }

    /// The first visible item under `item` that `match` accepts, depth first.
    static QQuickItem* visibleWhere(QQuickItem* item, const std::function<bool(QQuickItem*)>& match)
    {
        if (!item || !item->isVisible())
            return nullptr;
        if (match(item))
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = visibleWhere(child, match))
                return found;
        return nullptr;
    }
    /// The continue-listening card of `kind`, once the window has laid it out.
    QQuickItem* awaitCard(const QString& kind)
    {
        QQuickItem* found = nullptr;
        while (!(found = visibleWhere(window->contentItem(), [&](QQuickItem* item) {
                     return item->objectName() == QLatin1String("historyCard") && item->property("kind").toString() == kind
                            && item->width() > 0;
                 })))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return found;
    }
    /// Waits until the window shows a text reading `text` (a tool tip's).
    void awaitText(const QString& text)
    {
        while (!visibleWhere(window->contentItem(), [&](QQuickItem* item) {
            return item->inherits("QQuickText") && item->property("text").toString() == text;
        }))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    /// The sections Home shows now.
    library::home::HomeSections* sections()
    {
        return await("homeFlickable")->property("sections").value<library::home::HomeSections*>();
    }
    void recordPlay(model::PlaybackHistory::Kind kind, const std::optional<QString>& source)
    {
        auto& store = root->appState().persistence().store();
        const auto tracks = store.reads().fetch<model::Track>(model::FetchRequest{model::Entity::Track, {}, {}, 1, 0});
        ASSERT_FALSE(tracks.empty());
        ASSERT_TRUE(store.localEdits().recordPlay(*tracks.front().id, kind, source, QDateTime::currentDateTimeUtc()));
        root->appState().persistence().flushChanges();
    }
};

TEST_F(HomeWindowTest, HomeOpensAnAlbumFromATilePlaysACardAndIsMadeAnewForALibraryChange)
{
    ASSERT_TRUE(openSynced());
    auto& store = root->appState().persistence().store();
    const auto albums = store.reads().fetch<model::Album>(model::FetchRequest::of(model::Entity::Album));
    ASSERT_FALSE(albums.empty());
    const auto tracks = store.reads().sortedTracks(*albums.front().id);
    ASSERT_FALSE(tracks.empty());
    ASSERT_TRUE(store.localEdits().recordPlay(*tracks.front().id, model::PlaybackHistory::Kind::Album, albums.front().id,
                                              QDateTime::currentDateTimeUtc()));
    root->appState().persistence().flushChanges();

    // Every section of the demo library shows; the favourites' shuffle is enabled, the downloads' not.
    QQuickItem* recent = await("recentlyAddedStrip");
    EXPECT_GT(count(recent), 0);
    EXPECT_TRUE(await("randomAlbumSection")->isVisible());
    EXPECT_TRUE(await("recentPlaylistsStrip")->isVisible());
    EXPECT_TRUE(find("shuffleAllButton")->isEnabled());
    EXPECT_FALSE(find("shuffleDownloadsButton")->isEnabled());

    // A click on the first tile opens its album on the Home stack.
    auto& routes = root->routeManager();
    QQuickItem* tile = await("recentlyAddedTile");
    click(tile);
    ASSERT_EQ(routes.homeStack()->depth(), 1);
    EXPECT_EQ(routes.homeStack()->values().last().kind(), shell::Destination::Album);
    settle();
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    ASSERT_EQ(routes.homeStack()->depth(), 0);
    settle();

    // Play on the album's continue-listening card starts playback.
    QQuickItem* card = await("historyCard");
    auto& playback = root->appState().sessionState()->playbackManager();
    ASSERT_FALSE(playback.currentTrack());
    click(findItem(card, QLatin1String("historyPlay")));
    playback.waitForCommands();
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrack().has_value(); }));
    EXPECT_EQ(playback.currentTrack()->id, tracks.front().id);
    EXPECT_EQ(routes.homeStack()->depth(), 0) << "the card's buttons do not navigate";
    // The card itself opens the album page.
    click(findItem(card, QLatin1String("historyCardTitle")));
    ASSERT_EQ(routes.homeStack()->depth(), 1);
    EXPECT_EQ(routes.homeStack()->values().last().id(), *albums.front().id);
    settle();
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    settle();

    // F5 runs the library refresh, which ends.
    auto* screen = await("homePage")->property("screen").value<library::home::HomeScreen*>();
    ASSERT_TRUE(screen);
    QSignalSpy refreshing{screen, &library::home::HomeScreen::refreshingChanged};
    QTest::keyClick(window, Qt::Key_F5);
    while (refreshing.size() < 2)
        ASSERT_TRUE(refreshing.wait(60'000));
    EXPECT_FALSE(screen->refreshing());

    // A change of the enabled libraries makes the sections anew, at the top of the page.
    auto* flick = qobject_cast<QQuickItem*>(await("homeFlickable"));
    flick->setProperty("contentY", 200);
    QPointer<QQuickItem> before = flick;
    emit root->appState().persistence().activeLibrariesChanged();
    if (before) {
        QSignalSpy destroyed{before.data(), &QObject::destroyed};
        ASSERT_TRUE(destroyed.wait(60'000)) << "the old sections go";
    }
    auto* rebuilt = await("homeFlickable");
    EXPECT_EQ(rebuilt->property("contentY").toReal(), 0);
    EXPECT_GT(count(await("recentlyAddedStrip")), 0);
}

// The continue-listening cards are fixed 220 x 280 tiles; their title and labelled Play and Shuffle
// buttons sit on a dark panel opaque enough that the title reads over white and over black art alike.
// A genre, the favourites and the downloads show a coloured tile of their own, an album its cover.
// The refresh is a named action of the section's toolbar.
TEST_F(HomeWindowTest, CardsAreFixedTilesWithAReadablePanelAndRefreshIsANamedToolbarAction)
{
    ASSERT_TRUE(openSynced());
    const auto albums =
        root->appState().persistence().store().reads().fetch<model::Album>(model::FetchRequest::of(model::Entity::Album));
    ASSERT_FALSE(albums.empty());
    recordPlay(model::PlaybackHistory::Kind::Download, std::nullopt);
    recordPlay(model::PlaybackHistory::Kind::Favorite, std::nullopt);
    recordPlay(model::PlaybackHistory::Kind::Album, albums.front().id);

    const struct {
        const char* kind;
        bool symbolTile;
    } cases[] = {{"album", false}, {"favorites", true}, {"downloads", true}};
    QSet<QRgb> tileColours;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        QQuickItem* card = awaitCard(QString::fromLatin1(c.kind));
        EXPECT_EQ(card->width(), 220);
        EXPECT_EQ(card->height(), 280);
        EXPECT_EQ(card->property("symbolTile").toBool(), c.symbolTile);
        if (c.symbolTile)
            tileColours.insert(card->property("tileColor").value<QColor>().rgb());

        QQuickItem* panel = findItem(card, QLatin1String("historyCardPanel"));
        QQuickItem* title = findItem(card, QLatin1String("historyCardTitle"));
        ASSERT_TRUE(panel && title);
        const QColor fill = panel->property("color").value<QColor>();
        const QColor ink = title->property("color").value<QColor>();
        for (const QColor art : {QColor{Qt::white}, QColor{Qt::black}}) {
            const QColor under = shell::ColorScheme::blend(fill, 1.0, art);
            EXPECT_GE(shell::ColorScheme::contrast(ink, under), 4.5) << "the title over " << art.name().toStdString();
        }
        EXPECT_LT(fill.lightnessF(), 0.5) << "a dark panel in light and dark alike";

        for (const auto& [name, text] : {std::pair{"historyPlay", "Play"}, std::pair{"historyShuffle", "Shuffle"}}) {
            QQuickItem* button = findItem(card, QLatin1String(name));
            ASSERT_TRUE(button);
            EXPECT_EQ(button->property("text").toString(), QLatin1String(text));
            EXPECT_NE(button->property("display").toInt(), 0) << name << " labelled, not a bare icon";
            const QRectF inside = card->mapRectFromItem(button, QRectF{0, 0, button->width(), button->height()});
            EXPECT_TRUE(QRectF(0, 0, card->width(), card->height()).contains(inside)) << name << " inside its card";
            EXPECT_TRUE(card->mapRectFromItem(panel, QRectF{0, 0, panel->width(), panel->height()}).contains(inside))
                << name << " on the panel";
        }
    }
    EXPECT_EQ(tileColours.size(), 2) << "the favourites and the downloads have colours of their own";

    // "Refresh" is in the section's toolbar, named, and runs the library refresh, which ends.
    QQuickItem* refresh = await("homeRefreshButton");
    EXPECT_EQ(refresh->property("text").toString(), QStringLiteral("Refresh"));
    EXPECT_NE(refresh->property("display").toInt(), 0) << "named, not a bare icon";
    bool inToolbar = false;
    for (QQuickItem* at = refresh; at && !inToolbar; at = at->parentItem())
        inToolbar = at->objectName() == QLatin1String("pageTools");
    EXPECT_TRUE(inToolbar);
    auto* screen = await("homePage")->property("screen").value<library::home::HomeScreen*>();
    ASSERT_TRUE(screen);
    QSignalSpy refreshing{screen, &library::home::HomeScreen::refreshingChanged};
    click(refresh);
    while (refreshing.size() < 2)
        ASSERT_TRUE(refreshing.wait(60'000));
    EXPECT_FALSE(screen->refreshing());
}

// "Shuffle downloads" says why it is disabled until a real download ends, then is enabled and
// shuffles the downloaded track.
TEST_F(HomeWindowTest, ShuffleDownloadsSaysWhyUntilADownloadEndsThenShufflesIt)
{
    ASSERT_TRUE(openSynced());
    QQuickItem* button = await("shuffleDownloadsButton");
    ASSERT_FALSE(button->isEnabled());
    QTest::mouseMove(window, button->mapToScene(QPointF{button->width() / 2, button->height() / 2}).toPoint());
    awaitText(QStringLiteral("There are no downloaded songs to shuffle."));

    auto& store = root->appState().persistence().store();
    const auto albums = store.reads().fetch<model::Album>(model::FetchRequest::of(model::Entity::Album));
    ASSERT_FALSE(albums.empty());
    const auto tracks = store.reads().sortedTracks(*albums.front().id);
    ASSERT_FALSE(tracks.empty());
    root->appState().download(tracks.front());
    ASSERT_TRUE(waitUntil(button, SIGNAL(enabledChanged()), [&] { return button->isEnabled(); }));

    auto& playback = root->appState().sessionState()->playbackManager();
    click(button);
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrackId().has_value(); }));
    EXPECT_EQ(playback.currentTrackId(), tracks.front().id) << "the one downloaded track";
    playback.yield(playback::PlayerCommand::pause());
    playback.waitForCommands();
}

// The random album's card: 140 high, its artist line above its title, Play alone on the card, and
// "Another album" as the header's bare symbol. Seeded, the pick is the same each time Home is made anew.
TEST_F(HomeWindowTest, TheRandomAlbumCardNamesItsArtistFirstAndASeededPickRepeats)
{
    rootOptions.randomAlbumSeed = 7;
    ASSERT_TRUE(openSynced());
    QQuickItem* title = await("randomAlbumTitle");
    QQuickItem* artist = await("randomAlbumArtist");
    library::home::RandomAlbum* album = sections()->randomAlbum();
    ASSERT_TRUE(album && album->available());
    EXPECT_EQ(title->property("text").toString(), album->title());
    EXPECT_EQ(artist->property("text").toString(), album->artistName());
    EXPECT_LE(artist->mapToScene({0, artist->height()}).y(), title->mapToScene({0, 0}).y()) << "the artist above the title";
    EXPECT_DOUBLE_EQ(artist->opacity(), 0.65);
    EXPECT_DOUBLE_EQ(title->opacity(), 1.0);
    EXPECT_EQ(title->property("font").value<QFont>().weight(), QFont::Medium);

    QQuickItem* card = await("randomAlbumCard");
    EXPECT_EQ(card->height(), 140);
    QQuickItem* play = await("randomAlbumPlay");
    EXPECT_EQ(play->property("text").toString(), QStringLiteral("Play"));
    EXPECT_FALSE(find("randomAlbumShufflePlay")) << "Play is the card's one button";
    QQuickItem* another = await("randomAlbumShuffle");
    EXPECT_EQ(another->property("text").toString(), QStringLiteral("Another album"));
    EXPECT_EQ(another->property("display").toInt(), 0) << "the symbol alone";

    auto& playback = root->appState().sessionState()->playbackManager();
    click(play);
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrack().has_value(); }));
    ASSERT_TRUE(playback.currentTrack()->album);
    EXPECT_EQ(playback.currentTrack()->album->id, album->albumId()) << "a track of the card's album";
    playback.yield(playback::PlayerCommand::pause());
    playback.waitForCommands();

    // A change of the enabled libraries makes the sections anew: the seeded pick is the same album.
    const QString shown = album->albumId();
    QPointer<QQuickItem> before = await("homeFlickable");
    emit root->appState().persistence().activeLibrariesChanged();
    if (before) {
        QSignalSpy destroyed{before.data(), &QObject::destroyed};
        ASSERT_TRUE(destroyed.wait(60'000)) << "the old sections go";
    }
    EXPECT_EQ(sections()->randomAlbum()->albumId(), shown);
}

// A shelf that runs past the window's edge shows arrow buttons that page it by the tiles it shows
// whole; at either end, and when the keyboard walks it, a whole tile sits at the page's margin and
// every tile shown is whole.
TEST_F(HomeWindowTest, AShelfPastTheEdgePagesByItsArrowsAndKeepsItsMargins)
{
    ASSERT_TRUE(openSynced());
    window->resize(1280, 800);
    QQuickItem* strip = await("recentlyAddedStrip");
    auto* list = strip->property("list").value<QQuickItem*>();
    QQuickItem* back = findItem(strip, QLatin1String("stripBack"));
    QQuickItem* forward = findItem(strip, QLatin1String("stripForward"));
    QQuickItem* viewport = findItem(strip, QLatin1String("stripViewport"));
    ASSERT_TRUE(list && back && forward && viewport);
    ASSERT_TRUE(
        waitUntil(list, SIGNAL(contentWidthChanged()), [&] { return list->property("contentWidth").toReal() > list->width(); }));
    ASSERT_TRUE(waitUntil(forward, SIGNAL(visibleChanged()), [&] { return forward->isVisible(); }));
    const qreal margin = 24;
    const auto x = [&] { return list->property("contentX").toReal(); };
    const qreal start = list->property("originX").toReal() - margin;
    // The tile at the strip's leading margin, by where it sits in the strip.
    const auto leading = [&]() -> QQuickItem* {
        int index = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, x() + margin), Q_ARG(qreal, 0));
        QQuickItem* tile = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, tile), Q_ARG(int, index));
        return tile;
    };

    struct Step {
        const char* what;
        std::function<void()> act;
        bool atStart;
        bool atEnd;
    } steps[] = {
        {"at rest", [] {}, true, false},
        {"the keyboard on the first tile", [&] { QMetaObject::invokeMethod(strip, "takeFocus"); }, true, false},
        {"a page on", [&] { click(forward); }, false, false},
        {"the last tile", [&] { QTest::keyClick(window, Qt::Key_End); }, false, true},
        {"a page back from the end", [&] { click(back); }, false, false},
        {"the first tile", [&] { QTest::keyClick(window, Qt::Key_Home); }, true, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // A grab polishes the strip, so that the tiles of the new position are made and laid out.
        window->grabWindow();
        EXPECT_EQ(back->isEnabled(), !step.atStart);
        EXPECT_EQ(forward->isEnabled(), !step.atEnd);
        // The tiles shown are whole: the edge cuts none through its name.
        const QRectF shown = viewport->mapRectToScene(QRectF{0, 0, viewport->width(), viewport->height()});
        int whole = 0;
        for (QQuickItem* tile : list->property("contentItem").value<QQuickItem*>()->childItems()) {
            const QRectF r = tile->mapRectToScene(QRectF{0, 0, tile->width(), tile->height()});
            if (!tile->isVisible() || r.right() <= shown.left() || r.left() >= shown.right())
                continue;
            EXPECT_GE(r.left(), shown.left() - 0.5) << "a tile cut at the leading edge";
            EXPECT_LE(r.right(), shown.right() + 0.5) << "a tile cut at the trailing edge";
            ++whole;
        }
        EXPECT_GT(whole, 1);
        if (step.atStart) {
            EXPECT_EQ(x(), start);
        }
        if (step.atEnd) {
            EXPECT_EQ(x(), list->property("originX").toReal() + list->property("contentWidth").toReal() - list->width() + margin);
            continue;
        }
        QQuickItem* tile = leading();
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->x() - x(), margin) << "a whole tile at the margin";
    }
}

TEST_F(HomeWindowTest, DownloadsFromTheSidebarShowsNothingHereThenTheMarkedAlbum)
{
    ASSERT_TRUE(openSynced());
    clickSidebarRow(QStringLiteral("Downloads"));
    QQuickItem* empty = await("downloadsEmptyState");
    EXPECT_EQ(findItem(empty, QLatin1String("emptyStateTitle"))->property("text").toString(), QStringLiteral("Nothing here"));
    EXPECT_EQ(findItem(empty, QLatin1String("emptyStateHint"))->property("text").toString(),
              QStringLiteral("To download music, right-click an album or a song and choose Download."));

    // A marked album with a finished download shows the list with its row, which says what it takes,
    // as does the header for all of them; the rows start at the buttons' margin.
    auto& store = root->appState().persistence().store();
    const auto albums = store.reads().fetch<model::Album>(model::FetchRequest::of(model::Entity::Album));
    ASSERT_FALSE(albums.empty());
    const auto tracks = store.reads().sortedTracks(*albums.front().id);
    ASSERT_TRUE(store.localEdits().setMarkedForDownload(model::Entity::Album, *albums.front().id, QDateTime::currentDateTimeUtc()));
    const auto record =
        store.downloadRecords().startDownload(*tracks.front().id, QUrl{QStringLiteral("http://localhost/t")}, QStringLiteral("mp3"));
    ASSERT_TRUE(record);
    store.downloadRecords().finishDownload(record->rowId, QStringLiteral("t.mp3"), 3'000'000);
    root->appState().persistence().flushChanges();
    QQuickItem* row = await("albumDownloadRow");
    EXPECT_FALSE(empty->isVisible());
    EXPECT_EQ(findItem(row, QLatin1String("downloadRowDetail"))->property("text").toString(), QStringLiteral("3.0 MB"));
    QQuickItem* storage = await("downloadsStorage");
    EXPECT_EQ(storage->property("text").toString(), QStringLiteral("1 track · 3.0 MB on this computer"));
    const qreal margin = find("downloadsPlay")->mapToScene({0, 0}).x();
    const qreal artworkLeft = row->mapToScene({row->property("leftPadding").toReal(), 0}).x();
    EXPECT_EQ(artworkLeft, margin) << "the row's artwork on the page margin";
    EXPECT_NEAR(storage->mapToScene({storage->width(), 0}).x(), row->mapToScene({row->width(), 0}).x(), 1.0)
        << "the total ends where the rows' sizes end";
    click(row);
    auto& routes = root->routeManager();
    ASSERT_EQ(routes.downloadsStack()->depth(), 1);
    EXPECT_EQ(routes.downloadsStack()->values().last(),
              shell::ActiveView::album(albums.front().artistId, *albums.front().id, std::nullopt));
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    settle();

    // A track marked on its own has a row whose right click opens the track menu for it; its
    // "Favorite" marks that track in the store.
    const model::Track& track = tracks.at(1);
    ASSERT_TRUE(store.localEdits().setMarkedForDownload(model::Entity::Track, *track.id, QDateTime::currentDateTimeUtc()));
    root->appState().persistence().flushChanges();
    QQuickItem* trackRow = awaitTrackRow(*track.id);
    const QPointF centre = trackRow->mapToScene(QPointF{trackRow->width() / 2, trackRow->height() / 2});
    QTest::mouseClick(window, Qt::RightButton, {}, centre.toPoint());
    QQuickItem* page = await("downloadsList")->parentItem()->parentItem();
    QObject* menu = page->property("trackMenu").value<QObject*>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitUntil(menu, SIGNAL(openedChanged()), [&] { return menu->property("opened").toBool(); }));
    EXPECT_EQ(menu->property("trackId").toString(), *track.id);
    const QStringList entries = menuTexts(menu);
    EXPECT_TRUE(entries.contains(QStringLiteral("Remove download")));
    EXPECT_TRUE(entries.contains(QStringLiteral("Instant mix")));
    ASSERT_FALSE(track.isFavorite);
    QQuickItem* favorite = menuItem(menu, QStringLiteral("Favorite"));
    ASSERT_TRUE(favorite);
    click(favorite);
    EXPECT_TRUE(waitUntil(&root->appState().persistence(), SIGNAL(tablesChanged(sorvel::model::StoreChange)),
                          [&] { return store.reads().track(*track.id)->isFavorite; }));

    // The row is the shared track row: its title and length, the track as its drag, and a click plays
    // the track and marks the row as playing.
    trackRow = awaitTrackRow(*track.id);
    QQuickItem* shared = findItem(trackRow, QLatin1String("trackDownloadRowItem"));
    ASSERT_TRUE(shared);
    EXPECT_EQ(findItem(shared, QLatin1String("trackTitle"))->property("text").toString(), track.displayName());
    EXPECT_FALSE(findItem(shared, QLatin1String("trackDuration"))->property("text").toString().isEmpty());
    EXPECT_EQ(shared->property("trackId").toString(), *track.id);
    EXPECT_FALSE(shared->property("current").toBool());
    click(trackRow);
    auto& playback = root->appState().sessionState()->playbackManager();
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrackId() == *track.id; }));
    ASSERT_TRUE(waitUntil(shared, SIGNAL(currentChanged()), [&] { return shared->property("current").toBool(); }));
    playback.yield(playback::PlayerCommand::pause());
    playback.waitForCommands();
}

// A right click on a track's row opens the track's menu and nothing else: nothing plays and nothing
// becomes current, however long the run takes over it (the menu waits for no time).
TEST_F(HomeWindowTest, ARightClickOnATrackRowOpensItsMenuAndPlaysNothing)
{
    ASSERT_TRUE(openSynced());
    auto& playback = root->appState().sessionState()->playbackManager();

    // The first visible item whose name starts with `prefix`, once the window has laid one out.
    const std::function<QQuickItem*(QQuickItem*, QLatin1String)> visible = [&](QQuickItem* item, QLatin1String prefix) -> QQuickItem* {
        if (!item || !item->isVisible())
            return nullptr;
        if (item->objectName().startsWith(prefix) && item->width() > 0)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = visible(child, prefix))
                return found;
        return nullptr;
    };
    const auto awaitPrefix = [&](const char* prefix) {
        QQuickItem* item = nullptr;
        while (!(item = visible(window->contentItem(), QLatin1String(prefix))))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return item;
    };
    // The open menu: views make their rows without an object parent, so each item's own objects are searched.
    const std::function<QObject*(QQuickItem*)> openedMenu = [&](QQuickItem* item) -> QObject* {
        for (QObject* object : item->findChildren<QObject*>())
            if (object->inherits("QQuickMenu") && object->property("opened").toBool())
                return object;
        for (QQuickItem* child : item->childItems())
            if (QObject* found = openedMenu(child))
                return found;
        return nullptr;
    };

    const struct {
        const char* what;
        std::function<QQuickItem*()> row;
    } cases[] = {
        {"a track's row on its album's page",
         [&] {
             clickSidebarRow(QStringLiteral("Albums"));
             click(findItem(awaitPrefix("albumCell:"), QLatin1String("albumTitle")));
             return awaitPrefix("albumTrack:");
         }},
        {"one of an artist's top songs",
         [&] {
             clickSidebarRow(QStringLiteral("Artists"));
             click(awaitPrefix("artistRow"));
             return awaitPrefix("topSongRow");
         }},
        {"a downloaded track's row",
         [&]() -> QQuickItem* {
             auto& store = root->appState().persistence().store();
             const auto tracks = store.reads().fetch<model::Track>(model::FetchRequest::of(model::Entity::Track));
             if (tracks.empty())
                 return nullptr;
             const QString id = *tracks.front().id;
             if (!store.localEdits().setMarkedForDownload(model::Entity::Track, id, QDateTime::currentDateTimeUtc())
                 || !store.downloadRecords().startDownload(id, QUrl{QStringLiteral("http://localhost/t")}, QStringLiteral("mp3")))
                 return nullptr;
             root->appState().persistence().flushChanges();
             clickSidebarRow(QStringLiteral("Downloads"));
             return awaitTrackRow(id);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QQuickItem* row = c.row();
        ASSERT_TRUE(row);
        settle();
        const QPointF centre = row->mapToScene(QPointF{row->width() / 2, row->height() / 2});
        QTest::mouseClick(window, Qt::RightButton, {}, centre.toPoint());
        QObject* menu = nullptr;
        while (!(menu = openedMenu(window->contentItem())))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        playback.waitForCommands();
        EXPECT_FALSE(playback.currentTrackId().has_value()) << "the right click played " << playback.currentTrackId()->toStdString();
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil(menu, SIGNAL(visibleChanged()), [&] { return !menu->property("visible").toBool(); }));
    }
}

// The rows above the tracks and the tracks themselves keep the list rows' height and cover; the
// favourites entry is named as the sidebar names that list and tells where its downloads stand; a
// track still to download shows so on its row; the pointer on an album's or a track's row shows its
// remove button, whose click removes that download and its row.
TEST_F(HomeWindowTest, DownloadsRowsShowTheirStateAndRemoveTheirDownloadFromTheirButton)
{
    // As on a desktop: the offscreen platform has hover effects off, and the rows would never see the pointer.
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    ASSERT_TRUE(openSynced());
    auto& store = root->appState().persistence().store();
    const auto albums = store.reads().fetch<model::Album>(model::FetchRequest::of(model::Entity::Album));
    ASSERT_GE(albums.size(), 2u);
    const auto albumTracks = store.reads().sortedTracks(*albums.front().id);
    const auto others = store.reads().sortedTracks(*albums.at(1).id);
    ASSERT_FALSE(albumTracks.empty());
    ASSERT_FALSE(others.empty());
    const model::Track& waiting = others.front();
    root->appState().settings().setValue(model::keys::keepFavoritesDownloaded, true);
    ASSERT_TRUE(store.localEdits().setMarkedForDownload(model::Entity::Album, *albums.front().id, QDateTime::currentDateTimeUtc()));
    const auto finished = store.downloadRecords().startDownload(*albumTracks.front().id, QUrl{QStringLiteral("http://localhost/a")},
                                                                QStringLiteral("mp3"));
    ASSERT_TRUE(finished);
    store.downloadRecords().finishDownload(finished->rowId, QStringLiteral("a.mp3"), 2'000'000);
    ASSERT_TRUE(store.localEdits().setMarkedForDownload(model::Entity::Track, *waiting.id, QDateTime::currentDateTimeUtc()));
    ASSERT_TRUE(store.downloadRecords().startDownload(*waiting.id, QUrl{QStringLiteral("http://localhost/w")}, QStringLiteral("mp3")));
    root->appState().persistence().flushChanges();
    clickSidebarRow(QStringLiteral("Downloads"));

    QQuickItem* favorites = await("favoritesDownloadRow");
    EXPECT_EQ(findItem(favorites, QLatin1String("downloadRowTitle"))->property("text").toString(), QStringLiteral("Favorites"));
    EXPECT_FALSE(findItem(favorites, QLatin1String("downloadRowDetail"))->property("text").toString().isEmpty())
        << "the favourites show their size as the other rows do";
    EXPECT_TRUE(findItem(favorites, QLatin1String("favouritesTile"))->isVisible()) << "their own tile, not a cover";
    QQuickItem* album = await("albumDownloadRow");
    for (QQuickItem* row : {favorites, album}) {
        EXPECT_GE(row->height(), 44);
        EXPECT_EQ(findItem(row, QLatin1String("downloadRowArtwork"))->width(), 40);
    }

    QQuickItem* trackRow = awaitTrackRow(*waiting.id);
    QQuickItem* mark = findItem(findItem(trackRow, QLatin1String("trackDownloadRowItem")), QLatin1String("downloadMarker"));
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isVisible()) << "a download still to come shows on its row";
    EXPECT_EQ(mark->property("kind").toString(), QStringLiteral("progress"));

    // The button shows only under the pointer, and removes what its row names.
    const auto removeFrom = [&](QQuickItem* row) {
        QQuickItem* remove = findItem(row, QLatin1String("downloadRemoveButton"));
        ASSERT_TRUE(remove);
        EXPECT_FALSE(remove->isVisible());
        QTest::mouseMove(window, row->mapToScene(QPointF{row->width() / 2, row->height() / 2}).toPoint());
        ASSERT_TRUE(waitUntil(remove, SIGNAL(visibleChanged()), [&] { return remove->isVisible(); }));
        EXPECT_EQ(remove->property("text").toString(), QStringLiteral("Remove download"));
        EXPECT_FALSE(findItem(row, QLatin1String("downloadRowDetail"))->isVisible()) << "the button takes the size's place";
        click(remove);
    };
    removeFrom(trackRow);
    auto& manager = root->appState().persistence();
    ASSERT_TRUE(waitUntil(&manager, SIGNAL(tablesChanged(sorvel::model::StoreChange)),
                          [&] { return !store.downloadRecords().download(*waiting.id); }));
    EXPECT_FALSE(store.reads().track(*waiting.id)->markedForDownloadAt);
    removeFrom(album);
    ASSERT_TRUE(waitUntil(&manager, SIGNAL(tablesChanged(sorvel::model::StoreChange)),
                          [&] { return !store.reads().album(*albums.front().id)->markedForDownloadAt; }));
    EXPECT_FALSE(store.downloadRecords().download(*albumTracks.front().id));
    root->appState().settings().setValue(model::keys::keepFavoritesDownloaded, false);
}

class EmptyHomeWindowTest : public HomeWindowTest {
protected:
    QStringList serverArguments() const override
    {
        return {QStringLiteral("--tracks"),      QStringLiteral("0"), QStringLiteral("--albums"),    QStringLiteral("0"),
                QStringLiteral("--artists"),     QStringLiteral("0"), QStringLiteral("--playlists"), QStringLiteral("0"),
                QStringLiteral("--collections"), QStringLiteral("0")};
    }
};

TEST_F(EmptyHomeWindowTest, AnEmptyLibraryShowsOnlyQuickPlayAndTheRecentlyAddedTitle)
{
    ASSERT_TRUE(openSynced());
    QQuickItem* recent = await("recentlyAddedStrip");
    EXPECT_EQ(count(recent), 0);
    for (const char* hidden : {"continueListeningStrip", "randomAlbumSection", "recentPlaylistsStrip", "favoriteAlbumsStrip"}) {
        SCOPED_TRACE(hidden);
        ASSERT_TRUE(find(hidden));
        EXPECT_FALSE(find(hidden)->isVisible());
    }
    EXPECT_TRUE(find("shuffleAllButton")->isEnabled()) << "never disabled";
    EXPECT_FALSE(find("shuffleFavoritesButton")->isEnabled());
    EXPECT_FALSE(find("shuffleDownloadsButton")->isEnabled());
    click(find("shuffleAllButton")); // plays nothing, and fails nothing

    clickSidebarRow(QStringLiteral("Downloads"));
    EXPECT_TRUE(await("downloadsEmptyState")->isVisible());
}

} // namespace
