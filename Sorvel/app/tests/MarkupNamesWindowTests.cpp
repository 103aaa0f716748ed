// Names from the server are text, never markup: a library whose artist, album, genre, tracks, playlist,
// collection, library and lyrics are all named with tags, shown on every screen of the real window, in
// its panes, sheets and menus. Each text item showing such a name draws it as plain text. And the
// window goes as narrow as its compact layout.

#include "testing/window/WindowFixture.h"

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/nowplaying/LyricsController.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/FirstSyncController.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SidebarModel.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QSet>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <functional>

using namespace sorvel;
using namespace sorvel::app;
using shell::ActiveView;
using shell::Destination::Kind;

namespace {

/// The tag every name carries; a name drawn as markup would show "bold" in bold and lose the tag.
const QString kTag = QStringLiteral("<b>");

class MarkupNamesWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override
    {
        return {QStringLiteral("--tracks"),      QStringLiteral("12"), QStringLiteral("--albums"),    QStringLiteral("2"),
                QStringLiteral("--artists"),     QStringLiteral("1"),  QStringLiteral("--playlists"), QStringLiteral("0"),
                QStringLiteral("--collections"), QStringLiteral("0")};
    }

    QString add(const QJsonObject& item)
    {
        return server->control(QStringLiteral("/__control/items/add"), item).value(QStringLiteral("Id")).toString();
    }
    static QString named(const char* what)
    {
        return QStringLiteral("Aa <b>%1</b> <img src=\"http://127.0.0.1:9/x.png\">").arg(QLatin1String(what));
    }

    /// The library of tagged names, made before the sign-in syncs it.
    void addTaggedLibrary()
    {
        library = add({{"type", "CollectionFolder"}, {"name", named("library")}, {"collectionType", "music"}});
        artist = add({{"type", "MusicArtist"}, {"name", named("artist")}});
        album = add({{"type", "MusicAlbum"},
                     {"name", named("album")},
                     {"artistId", artist},
                     {"libraryId", library},
                     {"genres", QJsonArray{named("genre")}}});
        const QJsonObject added = server->control(QStringLiteral("/__control/items/add"),
                                                  {{"type", "Audio"}, {"name", named("track")}, {"count", 3}, {"albumId", album}});
        for (const auto& id : added.value(QStringLiteral("Ids")).toArray())
            tracks << id.toString();
        playlist = add({{"type", "Playlist"}, {"name", named("playlist")}, {"trackIds", QJsonArray{tracks[0], tracks[1]}}});
        collection = add({{"type", "BoxSet"}, {"name", named("collection")}, {"itemIds", QJsonArray{album}}});
        server->control(QStringLiteral("/__control/items/userdata"), {{"id", album}, {"isFavorite", true}});
        server->control(QStringLiteral("/__control/items/userdata"), {{"id", tracks[0]}, {"isFavorite", true}});
        QJsonArray lines;
        for (int i = 0; i < 3; ++i)
            lines.append(QJsonObject{{"text", named("line")}, {"start", qint64(i) * 10'000'000}});
        server->control(QStringLiteral("/__control/items/lyrics"), {{"id", tracks[0]}, {"lines", lines}});
    }

    /// Every text item under `root` (through the item tree and the object tree) showing a tag.
    static void collect(QObject* root, QSet<QObject*>& seen, std::vector<QObject*>& found)
    {
        const auto visit = [&](QObject* object) {
            if (seen.contains(object))
                return;
            seen.insert(object);
            if ((object->inherits("QQuickText") || object->inherits("QQuickTextEdit"))
                && object->property("text").toString().contains(kTag))
                found.push_back(object);
        };
        std::function<void(QQuickItem*)> items = [&](QQuickItem* item) {
            visit(item);
            for (QQuickItem* child : item->childItems())
                items(child);
        };
        if (auto* window = qobject_cast<QQuickWindow*>(root))
            items(window->contentItem());
        else if (auto* item = qobject_cast<QQuickItem*>(root))
            items(item);
        for (QObject* child : root->findChildren<QObject*>())
            visit(child);
    }

    struct Shown {
        int visible = 0;    // tagged names on screen
        QStringList markup; // tagged names drawn as markup, by their item
    };
    Shown shown(QQuickWindow* in) const
    {
        QSet<QObject*> seen;
        std::vector<QObject*> found;
        collect(in, seen, found);
        Shown out;
        for (QObject* text : found) {
            auto* item = qobject_cast<QQuickItem*>(text);
            if (item && item->isVisible() && item->opacity() > 0)
                ++out.visible;
            // Text.PlainText and TextEdit.PlainText are 0.
            if (text->property("textFormat").toInt() != 0) {
                QString where = text->objectName();
                for (QObject* up = text->parent(); where.isEmpty() && up; up = up->parent())
                    where = up->objectName();
                out.markup << QStringLiteral("%1 in %2: %3")
                                  .arg(QLatin1String(text->metaObject()->className()), where, text->property("text").toString());
            }
        }
        return out;
    }

    /// Waits until `in` shows at least `count` tagged names, then expects none drawn as markup.
    void expectPlainNames(QQuickWindow* in, int count, const std::string& screen)
    {
        SCOPED_TRACE(screen);
        Shown now;
        for (int turns = 0; (now = shown(in)).visible < count && turns < 100'000; ++turns)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_GE(now.visible, count) << "the screen shows the tagged names";
        EXPECT_EQ(now.markup, QStringList{}) << "drawn as markup";
    }

    QString library, artist, album, playlist, collection;
    QStringList tracks;
};

} // namespace

TEST_F(MarkupNamesWindowTest, EveryScreenDrawsTaggedNamesAsPlainText)
{
    addTaggedLibrary();
    openSynced();
    auto& routes = root->routeManager();
    const QString genre = named("genre");

    const struct {
        const char* screen;
        ActiveView view;
        int names; // tagged names the screen shows at least
    } screens[] = {
        {"home", ActiveView::of(Kind::Home), 1},
        {"artists", ActiveView::of(Kind::Artists), 1},
        {"albums", ActiveView::of(Kind::Albums), 2},
        {"songs", ActiveView::of(Kind::Songs), 3},
        {"genres", ActiveView::of(Kind::Genres), 1},
        {"favorite albums", ActiveView::of(Kind::FavoriteAlbums), 2},
        {"favorite songs", ActiveView::of(Kind::FavoriteTracks), 1},
        {"artist", ActiveView::artist(artist), 2},
        {"album", ActiveView::album(std::nullopt, album, std::nullopt), 4},
        {"genre", ActiveView::genre(genre), 2},
        {"playlist", ActiveView::playlist(playlist), 3},
        {"collection", ActiveView::collection(collection), 2},
    };
    for (const auto& s : screens) {
        routes.navigate(s.view);
        expectPlainNames(window, s.names, s.screen);
    }

    // The playing track in the bar and the queue pane.
    const auto queued = store().reads().fetch<model::Track>(model::FetchRequest::of(model::Entity::Track));
    std::vector<model::Track> ours;
    for (const auto& track : queued)
        if (track.id && tracks.contains(*track.id))
            ours.push_back(track);
    ASSERT_EQ(ours.size(), 3u);
    auto& playback = root->appState().sessionState()->playbackManager();
    root->appState().play(ours, 0);
    playback.waitForCommands();
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrackId() == tracks[0]; }));
    playback.yield(playback::PlayerCommand::pause());
    playback.waitForCommands();
    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
    expectPlainNames(window, 4, "now playing and up next");

    // The search field's suggestions.
    routes.navigate(ActiveView::of(Kind::Songs));
    QQuickItem* field = nullptr;
    for (int i = 0; i < shell::RouteManager::StackCount && !field; ++i) {
        QQuickItem* host = find(("navigationHost" + std::to_string(i)).c_str());
        if (host && host->property("current").toBool())
            field = findItem(host, QLatin1String("searchField"));
    }
    ASSERT_TRUE(field);
    click(field);
    QTest::keyClick(window, Qt::Key_A, Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_A);
    expectPlainNames(window, 3, "search suggestions");
    QTest::keyClick(window, Qt::Key_Escape);

    // The sheets: add to playlist (the playlist's name) and the track's details.
    root->appState().setShowAddToPlaylistSheetForTrack(ours[2]);
    expectPlainNames(window, 1, "add to playlist");
    QTest::keyClick(window, Qt::Key_Escape);
    root->appState().setShowTrackInfoSheet(ours[0]);
    expectPlainNames(window, 3, "track details");
    QTest::keyClick(window, Qt::Key_Escape);

    // The lyrics window.
    ASSERT_TRUE(QMetaObject::invokeMethod(window, "showLyricsWindow"));
    auto* lyricsWindow = find<QQuickWindow>("lyricsWindow");
    ASSERT_TRUE(lyricsWindow);
    expectPlainNames(lyricsWindow, 3, "lyrics");
    lyricsWindow->close();

    // Settings: the library's name in the list of libraries.
    ASSERT_TRUE(QMetaObject::invokeMethod(window, "showSettingsWindow"));
    auto* settingsWindow = find<QQuickWindow>("settingsWindow");
    ASSERT_TRUE(settingsWindow);
    expectPlainNames(settingsWindow, 1, "settings");
    settingsWindow->close();

    // The narrow window: the compact sidebar and the library list.
    window->resize(600, 700);
    ASSERT_TRUE(waitUntil(&root->sidebarModel(), SIGNAL(regularChanged()), [&] { return !root->sidebarModel().regular(); }));
    routes.navigate(ActiveView::of(Kind::Library));
    expectPlainNames(window, 1, "libraries");
}

// The compact sidebar appears below 800 px: the window goes that narrow, and the queue pane's least width
// is added while it shows.
TEST_F(MarkupNamesWindowTest, TheWindowGoesAsNarrowAsItsCompactLayout)
{
    openSynced();
    auto* mainView = find("mainView");
    ASSERT_TRUE(mainView);
    const int narrowest = mainView->property("minimumLayoutWidth").toInt();
    EXPECT_LT(window->minimumWidth(), 700);
    EXPECT_EQ(window->minimumWidth(), narrowest);
    window->resize(narrowest, 700);
    EXPECT_EQ(window->width(), narrowest);
    auto* sidebar = &root->sidebarModel();
    EXPECT_TRUE(waitUntil(sidebar, SIGNAL(regularChanged()), [&] { return !sidebar->regular(); })) << "the compact sidebar shows";
    // The compact sidebar is the narrower rail: the window may go narrower still.
    const int compact = mainView->property("minimumLayoutWidth").toInt();
    EXPECT_LE(compact, narrowest);
    EXPECT_EQ(window->minimumWidth(), compact);
    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
    EXPECT_GT(window->minimumWidth(), compact) << "the queue pane takes its own least width";
    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(window->minimumWidth(), compact);
}
