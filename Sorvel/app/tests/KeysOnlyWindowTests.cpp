// A whole path through the app by keys alone, over the demo library: no mouse event is sent.

#include "testing/window/WindowFixture.h"

#include "Sorvel/model/EqualizerConfiguration.h"
#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/RouteManager.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <QTest>

using namespace sorvel;
using namespace sorvel::app;

namespace {

class KeysOnlyWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }

    /// The window with the keyboard.
    static QQuickWindow* keyboardWindow() { return qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow()); }
    static QQuickItem* focused() { return keyboardWindow() ? keyboardWindow()->activeFocusItem() : nullptr; }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(keyboardWindow(), key, modifiers); }

    static bool inside(QQuickItem* item, const QString& name)
    {
        for (; item; item = item->parentItem())
            if (item->objectName() == name)
                return true;
        return false;
    }
    /// Presses `key` until `done` holds, at most `limit` times (each press moves the focus one place).
    template <class Done>
    bool stepUntil(Qt::Key key, Done done, int limit = 40, Qt::KeyboardModifiers modifiers = {})
    {
        for (int i = 0; i < limit && !done(); ++i)
            press(key, modifiers);
        return done();
    }
    /// Waits until `other` has the keyboard.
    bool keyboardIn(QWindow* other)
    {
        return waitUntil(qApp, SIGNAL(focusWindowChanged(QWindow*)), [&] { return QGuiApplication::focusWindow() == other; });
    }
    playback::PlaybackManager& manager() { return root->appState().sessionState()->playbackManager(); }
};

} // namespace

TEST_F(KeysOnlyWindowTest, SignInPlayQueueVolumeEqualizerAndSignOutByKeysAlone)
{
    qputenv("SORVEL_DEMO_SERVER", server->url().toString().toUtf8());
    open();
    start();
    qunsetenv("SORVEL_DEMO_SERVER");
    ASSERT_TRUE(waitForContent("signInHost"));
    ASSERT_TRUE(keyboardIn(window));

    // The demo library: Tab to its button, Space.
    ASSERT_TRUE(stepUntil(Qt::Key_Tab, [&] { return focused() && focused()->objectName() == QLatin1String("demoButton"); }));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitForContent("contentView"));
    auto* gate = window->findChild<shell::FirstSyncController*>();
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    ASSERT_TRUE(waitUntil(find("gateLoader"), SIGNAL(itemChanged()), [&] { return find("mainView") != nullptr; }));

    // Albums: F6 to the sidebar, Down to its row.
    auto& routes = root->routeManager();
    ASSERT_TRUE(stepUntil(
        Qt::Key_F6, [&] { return inside(focused(), QStringLiteral("sidebar")); }, 6));
    ASSERT_TRUE(stepUntil(
        Qt::Key_Down, [&] { return routes.selected() == shell::SectionValue::of(shell::Section::Albums); }, 12));

    // Into the page: to the grid, the first cell, Return opens its album.
    ASSERT_TRUE(stepUntil(
        Qt::Key_F6, [&] { return inside(focused(), QStringLiteral("pageContent")); }, 6));
    ASSERT_TRUE(stepUntil(Qt::Key_Tab, [&] { return focused() && focused()->objectName() == QLatin1String("albumsGrid"); }));
    QQuickItem* grid = focused();
    ASSERT_TRUE(waitUntil(grid, SIGNAL(countChanged()), [&] { return grid->property("count").toInt() > 0; }));
    press(Qt::Key_Right);
    ASSERT_EQ(grid->property("currentIndex").toInt(), 0);
    const QString albumId = grid->property("currentItem").value<QQuickItem*>()->property("albumId").toString();
    press(Qt::Key_Return);
    ASSERT_EQ(routes.albumsStack()->depth(), 1);
    const auto tracks = store().reads().sortedTracks(albumId);
    ASSERT_GE(tracks.size(), 3u);

    // Its second track: Tab to the track list, Down twice (the first shows the first row), Return.
    const auto onTrackList = [&] { return focused() && findItem(focused(), QLatin1String("albumTrack:0")) != nullptr; };
    QQuickItem* list = nullptr;
    for (int i = 0; i < 40 && !onTrackList(); ++i)
        press(Qt::Key_Tab);
    ASSERT_TRUE(onTrackList());
    list = focused();
    ASSERT_TRUE(stepUntil(
        Qt::Key_Down, [&] { return list->property("currentIndex").toInt() == 1; }, 3));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(currentTrackChanged()), [&] { return manager().currentTrackId() == tracks[1].id; }));

    // Up next: Ctrl+I shows it, F6 reaches it, Return plays its first row (the album's third track).
    press(Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(root->appState().showUpNextInspector());
    auto* upNext = find("upNextList");
    ASSERT_TRUE(waitUntil(upNext, SIGNAL(countChanged()), [&] { return upNext->property("count").toInt() > 0; }));
    ASSERT_TRUE(stepUntil(
        Qt::Key_F6, [&] { return inside(focused(), QStringLiteral("upNextPane")); }, 6));
    EXPECT_EQ(upNext->property("currentIndex").toInt(), 0);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil(&manager(), SIGNAL(currentTrackChanged()), [&] { return manager().currentTrackId() == tracks[2].id; }));

    // The volume: F6 to the bar, Tab to its slider, Page Down.
    ASSERT_TRUE(stepUntil(
        Qt::Key_F6, [&] { return inside(focused(), QStringLiteral("nowPlayingBar")); }, 6));
    ASSERT_TRUE(stepUntil(
        Qt::Key_Tab, [&] { return focused() && focused()->objectName() == QLatin1String("volumeSlider"); }, 20));
    const float volume = root->appState().playback().outputVolume();
    press(Qt::Key_PageDown);
    EXPECT_NEAR(root->appState().playback().outputVolume(), volume - 0.2f, 1e-4);
    EXPECT_NEAR(settings->value(model::keys::volume), volume - 0.2f, 1e-4);

    // The settings: Ctrl+, opens them; Tab to Equalizer, Space; Tab to the 1 kHz band, Up three times.
    press(Qt::Key_Comma, Qt::ControlModifier);
    auto* settingsWindow = find<QQuickWindow>("settingsWindow");
    ASSERT_TRUE(settingsWindow);
    ASSERT_TRUE(keyboardIn(settingsWindow));
    ASSERT_TRUE(stepUntil(
        Qt::Key_Tab, [&] { return focused() && focused()->objectName() == QLatin1String("pane-equalizer"); }, 10));
    press(Qt::Key_Space);
    ASSERT_EQ(findIn(settingsWindow, "settingsPanes")->property("currentIndex").toInt(), 1);
    const auto onBand = [&](int band) {
        QQuickItem* f = focused();
        if (!f || f->objectName() != QLatin1String("bandSlider"))
            return false;
        return f->parentItem() && f->parentItem()->property("band").toInt() == band;
    };
    ASSERT_TRUE(stepUntil(
        Qt::Key_Tab, [&] { return onBand(3); }, 20));
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Up);
    EXPECT_FLOAT_EQ(settings->value(model::keys::equalizerConfiguration).setting.custom[3], 3.0f);
    ASSERT_TRUE(root->appState().playback().equalizer());
    EXPECT_FLOAT_EQ(root->appState().playback().equalizer()->bands()[3].gain, 3.0f);

    // Back to the main window: Escape closes the settings.
    QPointer<QQuickWindow> openSettings = settingsWindow;
    press(Qt::Key_Escape);
    EXPECT_TRUE(!openSettings || !openSettings->isVisible());
    // The desktop hands the keyboard back to the main window (the test platform leaves that to us).
    window->requestActivate();
    ASSERT_TRUE(keyboardIn(window));

    // Sign out from the settings' Account pane: Ctrl+, again, Tab to Account, Space, Tab to
    // "Sign out…", Space, Return confirms.
    press(Qt::Key_Comma, Qt::ControlModifier);
    settingsWindow = find<QQuickWindow>("settingsWindow");
    ASSERT_TRUE(settingsWindow);
    ASSERT_TRUE(keyboardIn(settingsWindow));
    ASSERT_TRUE(stepUntil(
        Qt::Key_Tab, [&] { return focused() && focused()->objectName() == QLatin1String("pane-account"); }, 10));
    press(Qt::Key_Space);
    ASSERT_TRUE(stepUntil(
        Qt::Key_Tab, [&] { return focused() && focused()->objectName() == QLatin1String("signOut"); }, 10));
    press(Qt::Key_Space);
    auto* alert = settingsWindow->findChild<QObject*>(QStringLiteral("signOutAlert"));
    ASSERT_TRUE(alert);
    ASSERT_TRUE(waitUntil(alert, SIGNAL(openedChanged()), [&] { return alert->property("opened").toBool(); }));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitForContent("signInHost"));
    EXPECT_EQ(root->appState().sessionState(), nullptr);
}
