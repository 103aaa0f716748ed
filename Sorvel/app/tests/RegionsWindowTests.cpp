// Tab and Shift+Tab in the real window over the demo library: they go round the window's regions
// (sidebar, section toolbar, page, up-next pane, now-playing bar) through the controls inside each,
// and the keyboard never lands on an item a person cannot see. No mouse event is sent.

#include "testing/window/WindowFixture.h"

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/RouteManager.h"

#include <QTest>

#include <optional>

using namespace sorvel;

namespace {

/// The regions in their Tab order, by the object names of their items.
const QStringList kRegions = {QStringLiteral("sidebar"), QStringLiteral("sectionToolbar"), QStringLiteral("pageContent"),
                              QStringLiteral("upNextPane"), QStringLiteral("nowPlayingBar")};

class RegionsWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }

    static QQuickWindow* keyboardWindow() { return qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow()); }
    static QQuickItem* focused() { return keyboardWindow() ? keyboardWindow()->activeFocusItem() : nullptr; }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(keyboardWindow(), key, modifiers); }

    /// The region `item` lies in (an index into kRegions), -1 outside all.
    static int regionOf(QQuickItem* item)
    {
        for (; item; item = item->parentItem())
            if (const auto at = kRegions.indexOf(item->objectName()); at >= 0)
                return int(at);
        return -1;
    }
    static QString describe(QQuickItem* item)
    {
        if (!item)
            return QStringLiteral("nothing");
        QString where;
        for (QQuickItem* i = item; i && where.count(u'/') < 3; i = i->parentItem())
            if (!i->objectName().isEmpty())
                where = i->objectName() + (where.isEmpty() ? QString{} : QStringLiteral("/") + where);
        return QStringLiteral("'%1' (%2)").arg(where, QString::fromLatin1(item->metaObject()->className()));
    }
    /// Why a person could not see `item` where it has the focus; empty when they can.
    QString unseen(QQuickItem* item) const
    {
        for (QQuickItem* i = item; i; i = i->parentItem())
            if (!i->isVisible() || qFuzzyIsNull(i->opacity()))
                return QStringLiteral("hidden by ") + describe(i);
        // What is left of it inside the window and inside every ancestor that clips.
        QRectF left = item->mapRectToScene(QRectF{0, 0, item->width(), item->height()})
                      & QRectF{0, 0, qreal(window->width()), qreal(window->height())};
        for (QQuickItem* i = item->parentItem(); i && !left.isEmpty(); i = i->parentItem())
            if (i->clip())
                left &= i->mapRectToScene(QRectF{0, 0, i->width(), i->height()});
        return left.isEmpty() ? QStringLiteral("outside the window or clipped away") : QString{};
    }

    /// The items `key` gives the focus to, from the focused one round to it again (at most `limit`);
    /// each is checked to show as it gets the focus.
    QList<QQuickItem*> round(Qt::Key key, Qt::KeyboardModifiers modifiers, int limit = 300)
    {
        QList<QQuickItem*> seen;
        QQuickItem* start = focused();
        for (int i = 0; i < limit; ++i) {
            press(key, modifiers);
            QQuickItem* now = focused();
            seen << now;
            EXPECT_EQ(unseen(now).toStdString(), "") << describe(now).toStdString();
            if (now == start)
                break;
        }
        return seen;
    }

    /// The regions of `items` in order, each run of one region written once.
    static QStringList runs(const QList<QQuickItem*>& items)
    {
        QStringList out;
        for (QQuickItem* item : items) {
            const int at = regionOf(item);
            const QString name = at >= 0 ? kRegions[at] : QStringLiteral("outside the regions: ") + describe(item);
            if (out.isEmpty() || out.back() != name)
                out << name;
        }
        return out;
    }
};

} // namespace

TEST_F(RegionsWindowTest, TabAndShiftTabGoRoundEveryRegionOverShownItemsOnly)
{
    openSynced();
    ASSERT_TRUE(waitUntil(find("gateLoader"), SIGNAL(itemChanged()), [&] { return find("mainView") != nullptr; }));
    ASSERT_TRUE(waitUntil(qApp, SIGNAL(focusWindowChanged(QWindow*)), [&] { return QGuiApplication::focusWindow() == window; }));
    auto& routes = root->routeManager();
    auto& store = root->appState().persistence().store();
    const auto albums = store.reads().fetch<model::Album>(model::FetchRequest::of(model::Entity::Album));
    ASSERT_FALSE(albums.empty());
    // An album queued and paused: the bar's transport and the up-next list take the keyboard too.
    auto& playback = root->appState().sessionState()->playbackManager();
    root->appState().play(albums.front(), 0);
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(playbackStatusChanged()),
                          [&] { return playback.playbackStatus() == player::PlaybackStatus::Playing; }));
    root->nowPlaying()->pause();
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(playbackStatusChanged()),
                          [&] { return playback.playbackStatus() == player::PlaybackStatus::Paused; }));
    root->appState().setShowUpNextInspector(true);
    auto* upNext = find("upNextList");
    ASSERT_TRUE(waitUntil(upNext, SIGNAL(countChanged()), [&] { return upNext->property("count").toInt() > 0; }));

    // Screens whose pages hold many controls: the Home shelves, the album grid, an album's tracks,
    // the song table, a playlist's tracks.
    const auto playlists = store.reads().fetch<model::Playlist>(model::FetchRequest::of(model::Entity::Playlist));
    ASSERT_FALSE(playlists.empty());
    struct Screen {
        const char* name;
        shell::Section::Kind section;
        std::optional<shell::Destination::Kind> page;
        QString id;
        const char* shows;
    };
    const Screen screens[] = {
        {"Home", shell::Section::Home, std::nullopt, {}, "recentlyAddedStrip"},
        {"Albums", shell::Section::Albums, std::nullopt, {}, "albumsGrid"},
        {"an album", shell::Section::Albums, shell::Destination::Album, *albums.front().id, "albumWideLayout|albumTrackListLayout"},
        {"Songs", shell::Section::Songs, std::nullopt, {}, "songsTable"},
        {"a playlist", shell::Section::Playlists, shell::Destination::Playlist, *playlists.front().id, "songsTable"},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        routes.select(screen.section);
        if (screen.page)
            routes.navigate(routes.destination(*screen.page, screen.id));
        const QStringList names = QString::fromLatin1(screen.shows).split(u'|');
        const auto shows = [&] {
            return std::any_of(names.begin(), names.end(), [&](const QString& n) { return visibleNamed(window->contentItem(), n); });
        };
        while (!shows())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The page pushed has ended its transition (the section's root page is hidden then).
        for (int i = 0; i < shell::RouteManager::StackCount; ++i) {
            QQuickItem* host = find(("navigationHost" + std::to_string(i)).c_str());
            QQuickItem* pages = host && host->property("current").toBool() ? findItem(host, QLatin1String("pages")) : nullptr;
            if (pages) {
                ASSERT_TRUE(waitUntil(pages, SIGNAL(busyChanged()), [&] { return !pages->property("busy").toBool(); }));
            }
        }

        // From the sidebar (F6 reaches it) once round by Tab.
        for (int i = 0; i < 6 && regionOf(focused()) != 0; ++i)
            press(Qt::Key_F6);
        ASSERT_EQ(regionOf(focused()), 0) << describe(focused()).toStdString();
        QQuickItem* start = focused();
        const QList<QQuickItem*> forward = round(Qt::Key_Tab, {});
        ASSERT_EQ(forward.back(), start) << "Tab came back to where it started";
        // Each region in turn, and controls inside each: the bar's and the toolbar's several.
        EXPECT_EQ(runs(forward).join(u',').toStdString(), (kRegions.mid(1) + kRegions.mid(0, 1)).join(u',').toStdString());
        const auto within = [&](int region) {
            return std::count_if(forward.begin(), forward.end(), [&](QQuickItem* i) { return regionOf(i) == region; });
        };
        EXPECT_GE(within(1), 3) << "the search field, lyrics and queue in the toolbar";
        EXPECT_GE(within(3), 1) << "the up-next list";
        EXPECT_GE(within(4), 9) << "the bar's track, transport, volume, queue and lyrics";

        // Shift+Tab goes the same way back.
        ASSERT_EQ(focused(), start);
        QList<QQuickItem*> backward = round(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(backward.back(), start) << "Shift+Tab came back to where it started: " << [&] {
            QStringList went;
            for (QQuickItem* i : backward.mid(0, 30))
                went << describe(i);
            return went.join(u'\n').toStdString();
        }();
        QList<QQuickItem*> expected{forward.rbegin() + 1, forward.rend()};
        expected << start;
        QStringList gone, wanted;
        for (QQuickItem* i : backward)
            gone << describe(i);
        for (QQuickItem* i : expected)
            wanted << describe(i);
        EXPECT_EQ(gone.join(u'\n').toStdString(), wanted.join(u'\n').toStdString());
    }
}
