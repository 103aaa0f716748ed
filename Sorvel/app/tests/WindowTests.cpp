// The real window driven as a person drives it: what it shows signed out and signed in, the menus of
// each, the queue pane's shortcut and the second start that brings the window back.

#include "testing/window/WindowFixture.h"

#include "Sorvel/app/SingleInstance.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/session/SessionKeys.h"
#include "Sorvel/shell/ColorScheme.h"
#include "Sorvel/shell/FirstSyncController.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SidebarModel.h"

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"

#include <QJSValue>
#include <QMetaProperty>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <functional>
#include <memory>

using namespace sorvel;
using namespace sorvel::app;

namespace {

// Adds nothing to the fixture: it gives the tests below a suite name of their own, while the
// window, the app root, the settings, the test server and the finders come from WindowFixture.
// Suites that need a helper or another server argument derive from the same fixture beside it.
class WindowTest : public app::testing::WindowFixture {};

/// The objects in `window` (its object tree and its items) with a property that holds `target`: the
/// window's pages take typed models, never the application state.
QStringList holdersOf(QQuickWindow* window, const QObject* target)
{
    // An item can be reached both as a QObject child and as a child item, so the two walks below
    // overlap. This set keeps a holder from being listed twice and ends the recursion where the
    // two trees lead back to an object already visited.
    QSet<const QObject*> seen;
    QStringList holders;
    // A std::function rather than a plain lambda because the walk calls itself through this name.
    // It captures by reference, so it may be used only while this function runs.
    std::function<void(QObject*)> visit = [&](QObject* object) {
        if (!object || seen.contains(object))
            return;
        seen.insert(object);
        const QMetaObject* meta = object->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Filtering on the declared type comes before the read, so getters of numbers, strings
            // and the like are not run. QVariant has to stay in: a QML `var` property and a view's
            // `model` are declared as that and may hold an object.
            const bool objectTyped = property.metaType().flags().testFlag(QMetaType::PointerToQObject);
            if (!objectTyped && property.metaType() != QMetaType::fromType<QVariant>())
                continue;
            const QVariant value = property.read(object);
            // Compared by address only: an item view's `model` keeps the pointer it was given after that
            // model is gone, and a cast would read the dead object.
            const QObject* held = nullptr;
            // A value set from JavaScript can arrive wrapped as a QJSValue, whose toQObject()
            // gives null when it wraps no object. The other branch copies the pointer out of the
            // variant's storage without touching what it points to.
            if (value.metaType() == QMetaType::fromType<QJSValue>())
                held = value.value<QJSValue>().toQObject();
            else if (value.metaType().flags().testFlag(QMetaType::PointerToQObject))
                held = *static_cast<QObject* const*>(value.constData());
            // `target` must not be null: a property that holds no object leaves `held` null and
            // would then count as a holder. A hit is recorded as class and property name, so a
            // failing comparison prints where the object is held.
            if (held == target)
                holders << QStringLiteral("%1.%2").arg(QString::fromLatin1(meta->className()), QString::fromLatin1(property.name()));
        }
        for (QObject* child : object->children())
            visit(child);
        // An item's visual children need not be its QObject children, as with the rows a view
        // creates, so the object tree alone would miss parts of a page.
        if (auto* item = qobject_cast<QQuickItem*>(object))
            for (QQuickItem* child : item->childItems())
                visit(child);
    };
    visit(window);
    // Starts the visual walk at its root whether or not the window's object children led there. If
    // they did, `seen` turns this call into a no-op.
    visit(window->contentItem());
    return holders;
}

TEST_F(WindowTest, SignedOutTheWindowShowsTheSignInHostAndOnlyTheFileMenu)
{
    // Planted before the window opens, so that there is a stored step to clear. Without it the
    // check further down would pass even if the sign-in host left the setting alone.
    settings->setValue(model::keys::syncType, std::optional{model::SyncType{model::SyncType::Kind::Artists, {}}});
    open();
    // This page exists only between open() and start(), so it has to be checked here. Once start()
    // has run, the window moves on to the sign-in host.
    ASSERT_TRUE(waitForContent("signingInPage")) << "while the credentials are read";
    start();
    ASSERT_TRUE(waitForContent("signInHost"));
    auto* flow = find("signInFlow");
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->size(), QSizeF(800, 600));
    EXPECT_FALSE(settings->value(model::keys::syncType)) << "the sign-in host clears the stored step";
    EXPECT_EQ(menuTitles(), QStringList{QStringLiteral("File")});
    QObject* file = openMenu(QStringLiteral("File"));
    EXPECT_EQ(menuTexts(file), QStringList{QStringLiteral("Quit")});
    closeMenu(file);
    // No session, no settings window.
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    // The key click is delivered before it returns, so a window made by the shortcut would already
    // be found here; no wait is needed to show that none was made.
    EXPECT_FALSE(find<QObject>("settingsWindow"));
}

TEST_F(WindowTest, SignedInTheFirstSyncScreenGivesWayToTheMainViewWithItsMenus)
{
    auto* gate = openSignedIn();
    ASSERT_TRUE(gate);
    // The sync runs against a local test server and may be complete by now, in which case the
    // screen has rightly gone. It is looked for only while the gate still reports an unfinished
    // sync.
    if (!gate->completed()) {
        EXPECT_TRUE(find("firstSyncScreen")) << "shown until the first full sync completed";
    }
    ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    EXPECT_TRUE(settings->value(session::keys::initialSyncCompletedAt));
    // Goes through the loader's own item instead of searching for the main view by name, which
    // proves that the gate swapped its content and not merely that such an item exists somewhere
    // in the window.
    auto* gated = qobject_cast<QQuickItem*>(find("gateLoader")->property("item").value<QObject*>());
    ASSERT_TRUE(gated);
    EXPECT_EQ(gated->objectName(), QStringLiteral("mainView"));
    EXPECT_EQ(find("nowPlayingBar")->height(), 80);
    EXPECT_EQ(menuTitles(), (QStringList{QStringLiteral("File"), QStringLiteral("View"), QStringLiteral("Controls"),
                                         QStringLiteral("Account"), QStringLiteral("Help")}));
    // Nothing plays: Play and Previous Track are shown disabled.
    QObject* controls = openMenu(QStringLiteral("Controls"));
    // The entries are asserted to exist before their state is read: with no track they must be
    // present but disabled, not left out. The volume entry checked last does not depend on a track
    // and stays enabled.
    ASSERT_TRUE(controls);
    ASSERT_TRUE(menuItem(controls, QStringLiteral("Play")));
    EXPECT_FALSE(menuItem(controls, QStringLiteral("Play"))->isEnabled());
    EXPECT_FALSE(menuItem(controls, QStringLiteral("Previous Track"))->isEnabled());
    EXPECT_TRUE(menuItem(controls, QStringLiteral("Increase volume"))->isEnabled());
    closeMenu(controls);

    // Ctrl+I shows the queue pane and hides it again.
    auto* upNext = find("upNextPane");
    ASSERT_TRUE(upNext);
    EXPECT_FALSE(upNext->isVisible());
    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
    // The pane and the application state are checked together, since the shortcut has to change
    // the state and the pane has to follow it. Both happen within the key click, hence no wait.
    EXPECT_TRUE(upNext->isVisible());
    EXPECT_TRUE(root->appState().showUpNextInspector());
    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
    EXPECT_FALSE(upNext->isVisible());

    // The Account menu names the server; Sign Out brings back the sign-in host and the signed-out menus.
    QObject* account = openMenu(QStringLiteral("Account"));
    ASSERT_TRUE(account);
    // Texts are read while the menu is open. The server's address differs from run to run, so it
    // is taken from the running test server, while the version is a fixed text that the server
    // reports.
    const QStringList texts = menuTexts(account);
    EXPECT_TRUE(texts.contains(server->url().toString())) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Jellyfin v10.11.11"))) << texts.join(u'|').toStdString();
    click(menuItem(account, QStringLiteral("Sign out")));
    ASSERT_TRUE(waitForContent("signInHost"));
    EXPECT_EQ(menuTitles(), QStringList{QStringLiteral("File")});
}

TEST_F(WindowTest, WhilePlayingSpaceTypesASpaceInTheSearchFieldInsteadOfPausing)
{
    openSynced();
    playTwoTracks();
    auto& playback = root->appState().sessionState()->playbackManager();
    // Playback commands are carried out after the call that gives them returns. Waiting for them
    // here, and then for the current track, makes the status read below belong to the started
    // track.
    playback.waitForCommands();
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrack().has_value(); }));
    // A precondition of the final check: were playback paused already, a Space that wrongly
    // reached the shortcut would resume it, and "not paused" would still hold at the end.
    ASSERT_NE(playback.playbackStatus(), player::PlaybackStatus::Paused);

    // Several search fields share this object name, one for each section's toolbar. Clicking one
    // on a hidden section would prove nothing, so the visible one is chosen and the plain lookup
    // is just the fallback.
    QQuickItem* field = nullptr;
    for (QQuickItem* candidate : window->contentItem()->findChildren<QQuickItem*>(QStringLiteral("searchField"))) {
        if (candidate->isVisible())
            field = candidate;
    }
    if (!field)
        field = find("searchField");
    ASSERT_TRUE(field);
    click(field);
    ASSERT_TRUE(field->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_A);
    QTest::keyClick(window, Qt::Key_Space);
    QTest::keyClick(window, Qt::Key_B);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("a b"));
    // A pause sent by mistake might still be queued at this point. Letting the commands finish
    // first keeps the status check from passing merely because it came too early.
    playback.waitForCommands();
    EXPECT_NE(playback.playbackStatus(), player::PlaybackStatus::Paused) << "Space went to the field, not to Pause";
}

TEST_F(WindowTest, ASearchFromTheDesktopFillsTheSearchFieldOnScreen)
{
    auto* gate = openSignedIn();
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    // Connected before the search is requested, because the window is raised within that call and
    // the count is read right after it.
    QSignalSpy raised{root.get(), &AppRoot::raised};
    root->appState().showSearch(QStringLiteral("harbour"));
    EXPECT_EQ(raised.count(), 1);
    QQuickItem* field = nullptr;
    // The section on screen's field, the one that has the focus now.
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        // Visibility is not enough to tell the fields apart here; the active focus is what the
        // request has to set, so it also serves to pick the field. None focused leaves `field`
        // null and fails the assertion below.
        if (item->objectName() == QLatin1String("searchField") && item->hasActiveFocus())
            field = item;
        for (QQuickItem* child : item->childItems())
            visit(child);
    };
    visit(window->contentItem());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("harbour"));
    EXPECT_TRUE(field->hasActiveFocus());
    // Typing goes on from the end of the terms.
    QTest::keyClick(window, Qt::Key_S);
    // The letter tells where the cursor was: at the end it gives "harbours", at the start it would
    // give "sharbour", and with the terms selected it would replace them and leave "s".
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("harbours"));
}

TEST_F(WindowTest, SettingsOpenOnGeneralOnceAndCloseWithTheSession)
{
    // With a completion time stored before the window opens, the gate counts the first sync as
    // done, so this test need not wait for one to finish.
    settings->setValue(session::keys::initialSyncCompletedAt, std::optional{QDateTime::currentDateTimeUtc()});
    open();
    signIn();
    start();
    ASSERT_TRUE(waitForContent("contentView"));
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    auto* settingsWindow = find<QQuickWindow>("settingsWindow");
    ASSERT_TRUE(settingsWindow);
    EXPECT_TRUE(settingsWindow->isVisible());
    // Looked up inside the settings window, not the main one: it is a separate top-level window
    // with an item tree of its own.
    auto* panes = findIn(settingsWindow, "settingsPanes");
    ASSERT_TRUE(panes);
    EXPECT_EQ(panes->property("currentIndex").toInt(), 0) << "opens on General";
    QStringList toolbar;
    for (const char* name : {"pane-general", "pane-equalizer", "pane-account"})
        toolbar << findIn(settingsWindow, name)->property("text").toString();
    EXPECT_EQ(toolbar, (QStringList{QStringLiteral("General"), QStringLiteral("Equalizer"), QStringLiteral("Account")}));
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    // Counts the windows by name among the main window's children instead of comparing pointers,
    // so a second one made beside the first would show up as 2.
    EXPECT_EQ(window->findChildren<QQuickWindow*>(QStringLiteral("settingsWindow")).size(), 1) << "one window";

    // A guarded pointer turns null when the window is destroyed, which is what the check after the
    // sign-out relies on. The plain pointer would be left dangling and could not tell.
    QPointer<QQuickWindow> opened = settingsWindow;
    sorvel::testing::awaitTask(root->appState().signOut());
    EXPECT_FALSE(opened) << "the settings window goes with the session";
}

TEST_F(WindowTest, ASecondStartBringsBackTheClosedWindowAndExits)
{
    // The process id keeps this name apart from that of a running app and of other test processes
    // on the same session bus, which would otherwise receive or answer the raise request.
    const QString busName = QStringLiteral("dev.vanto.Sorvel.test") + QString::number(QCoreApplication::applicationPid());
    // Must be set before the instance is acquired and before the second process's environment is
    // copied from this one: both sides have to use the same bus name to meet.
    qputenv("SORVEL_BUS_NAME", busName.toUtf8());
    const QString dataHome = dir.filePath(QStringLiteral("xdg-data"));
    SingleInstance instance;
    // The test process plays the first instance. Its lock lies under the folder that the child
    // gets as XDG_DATA_HOME below, so the child finds the lock taken and asks for the window
    // instead of opening its own.
    ASSERT_TRUE(instance.acquire(dataHome + QStringLiteral("/Sorvel/sorvel.lock")));
    open();
    QObject::connect(&instance, &SingleInstance::raiseRequested, root.get(), &AppRoot::raise);
    start();
    ASSERT_TRUE(waitForContent("signInHost"));
    // Hiding stands for closing here. The wait that follows matters: the content has to be gone
    // before the second start, or finding it later would not show that it was built again.
    window->hide();
    EXPECT_TRUE(waitUntil(find("windowContent"), SIGNAL(itemChanged()), [&] { return !content(); }))
        << "a closed window keeps no content";

    QProcess second;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("xdg-config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("xdg-state")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    // Listens from before the process starts, so a raise request that arrives early is still
    // counted.
    QSignalSpy raised{root.get(), &AppRoot::raised};
    second.start(qEnvironmentVariable("SORVEL_BUILD_DIR") + QStringLiteral("/Sorvel/app/sorvel"), {});
    // This wait has to come first because it runs the event loop, in which this process answers
    // the second one's request. waitForFinished() blocks without serving that loop, so calling it
    // earlier would leave the child waiting for an answer.
    ASSERT_TRUE(waitUntil(root.get(), SIGNAL(raised()), [&] { return raised.size() == 1; }));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(waitForContent("signInHost")) << "built anew";
    // The environment belongs to the whole process, so the name is taken back for the tests that
    // run after this one.
    qunsetenv("SORVEL_BUS_NAME");
}

} // namespace

TEST_F(WindowTest, EachSidebarRowShowsItsSectionAndBackReturns)
{
    auto* gate = openSignedIn();
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    auto* sidebar = &root->sidebarModel();
    // A narrow window shows other sidebar rows, and the names clicked below belong to the regular
    // set, so the width is checked before anything is clicked.
    ASSERT_TRUE(sidebar->regular()) << "the window is wide enough for the regular rows";

    // Reads the heading of the page on screen: it finds the host marked current among the route
    // stacks, takes its top page or its root page, and looks for a heading there. An empty string
    // means that no current host or no heading was found.
    const auto heading = [&] {
        for (int i = 0; i < shell::RouteManager::StackCount; ++i) {
            QQuickItem* host = find(("navigationHost" + std::to_string(i)).c_str());
            if (!host || !host->property("current").toBool())
                continue;
            QQuickItem* pages = findItem(host, QLatin1String("pages"));
            // The root page is not part of the stack view, so a depth of 0 means that the section
            // itself is showing. From depth 1 on, the stack's current item is the page.
            QQuickItem* page = pages && pages->property("depth").toInt() > 0 ? pages->property("currentItem").value<QQuickItem*>()
                                                                             : findItem(host, QLatin1String("rootPage"));
            if (QQuickItem* text = findItem(page, QLatin1String("pageHeading")))
                return text->property("text").toString();
            // A page without a heading of its own (the songs table) announces its heading.
            QObject* shown = page ? page->property("item").value<QObject*>() : nullptr;
            return shown ? shown->property("heading").toString() : QString{};
        }
        return QString{};
    };
    // Home comes last on purpose: it leaves Home selected, so the genre opened afterwards is
    // pushed over Home and going back has to show that heading again.
    for (const char* row : {"Artists", "Albums", "Songs", "Genres", "Downloads", "Favorite albums", "Favorite songs", "Home"}) {
        SCOPED_TRACE(row);
        // The list lays its rows out when the window is next polished.
        clickSidebarRow(QString::fromLatin1(row));
        EXPECT_EQ(heading(), QString::fromLatin1(row));
        // Runs for each section because a page is examined only while it is loaded. Comparing with
        // an empty list, and not just testing for emptiness, makes a failure print the offending
        // properties.
        EXPECT_EQ(holdersOf(window, &root->appState()), QStringList{}) << "the page holds the application state";
    }

    // A destination opened in code lands on the selected section; Alt+Left returns.
    root->routeManager().navigate(shell::ActiveView::genre(QStringLiteral("Jazz")));
    EXPECT_EQ(heading(), QStringLiteral("Jazz"));
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    QQuickItem* pages = nullptr;
    for (int i = 0; i < shell::RouteManager::StackCount && !pages; ++i) {
        QQuickItem* host = find(("navigationHost" + std::to_string(i)).c_str());
        if (host && host->property("current").toBool())
            pages = findItem(host, QLatin1String("pages"));
    }
    ASSERT_TRUE(pages);
    // Going back animates the stack view. The heading is read only once the transition is over, so
    // that the current item is the page that stays.
    ASSERT_TRUE(waitUntil(pages, SIGNAL(busyChanged()), [&] { return !pages->property("busy").toBool(); }));
    EXPECT_EQ(heading(), QStringLiteral("Home"));

    // View ▸ "Customize sidebar…" opens the dialog.
    QObject* view = openMenu(QStringLiteral("View"));
    ASSERT_TRUE(view);
    click(menuItem(view, QStringLiteral("Customize sidebar…")));
    auto* dialog = find<QObject>("customizeSidebarDialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil(dialog, SIGNAL(openedChanged()), [&] { return dialog->property("opened").toBool(); }));
}

namespace {

// For tests that move the keyboard between several top-level windows. Key events are sent to a
// given window, but shortcuts depend on which window is active, so the tests change windows
// through these helpers.
class OtherWindowsTest : public app::testing::WindowFixture {
protected:
    /// Waits until `other` has the keyboard.
    bool focused(QWindow* other)
    {
        // Asks the application which window has the focus instead of trusting the signal's
        // argument, so a change to some third window keeps the wait going.
        return waitUntil(qApp, SIGNAL(focusWindowChanged(QWindow*)), [&] { return QGuiApplication::focusWindow() == other; });
    }
    /// Gives `other` the keyboard and waits until it has it.
    bool activate(QWindow* other)
    {
        // This is merely a request to the platform, which may grant it later; returning without
        // the wait would let the next key arrive while another window is still active.
        other->requestActivate();
        return focused(other);
    }
};

} // namespace

TEST_F(OtherWindowsTest, TheSettingsAndLyricsWindowsKeepTheAppsShortcutsAndTheirOwnEscape)
{
    int ends = 0;
    // Has to be in place before the app root is built from these options. It replaces the real end
    // of the process, so Ctrl+Q at the end of the test is counted and the test keeps running.
    rootOptions.endProcess = [&] { ++ends; };
    openSynced();
    std::vector<model::Track> tracks;
    // Hands back the tracks that were queued, so that the skip further down can be checked against
    // the second one's id.
    playTwoTracks(&tracks);
    auto& playback = root->appState().sessionState()->playbackManager();
    playback.waitForCommands();
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrack().has_value(); }));
    const auto paused = [&] { return playback.playbackStatus() == player::PlaybackStatus::Paused; };
    ASSERT_FALSE(paused());

    // The lyrics window names the track; Space pauses and plays from it, Ctrl+, opens the settings.
    QMetaObject::invokeMethod(window, "showLyricsWindow");
    QPointer<QQuickWindow> lyrics = find<QQuickWindow>("lyricsWindow");
    ASSERT_TRUE(lyrics);
    ASSERT_TRUE(activate(lyrics));
    EXPECT_EQ(lyrics->title(), playback.currentTrack()->displayName() + QStringLiteral(" – Lyrics"));
    QTest::keyClick(lyrics, Qt::Key_Space);
    playback.waitForCommands();
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(playbackStatusChanged()), paused));
    QTest::keyClick(lyrics, Qt::Key_Space);
    playback.waitForCommands();
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(playbackStatusChanged()), [&] { return !paused(); }));
    QTest::keyClick(lyrics, Qt::Key_Comma, Qt::ControlModifier);
    auto* settingsWindow = find<QQuickWindow>("settingsWindow");
    ASSERT_TRUE(settingsWindow);
    EXPECT_TRUE(settingsWindow->isVisible());
    // Waits without asking for activation: opening the settings from the lyrics window has to
    // bring them to the front by itself. Calling activate() here would hide it if that did not
    // happen.
    ASSERT_TRUE(focused(settingsWindow));

    // Escape closes the lyrics window.
    ASSERT_TRUE(activate(lyrics));
    QTest::keyClick(lyrics, Qt::Key_Escape);
    // Closing may hide the window or destroy it, and the guarded pointer covers both. Polling is
    // used instead of waiting on a signal of the window, as the sender could be gone before the
    // condition is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lyrics || !lyrics->isVisible(); }));

    // In the settings window: Space pauses, Ctrl+Right skips, Ctrl+Q quits.
    ASSERT_TRUE(activate(settingsWindow));
    QTest::keyClick(settingsWindow, Qt::Key_Space);
    playback.waitForCommands();
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(playbackStatusChanged()), paused));
    QTest::keyClick(settingsWindow, Qt::Key_Right, Qt::ControlModifier);
    playback.waitForCommands();
    // The player is paused at this point, so the change of track comes from the skip and not from
    // the first track reaching its end.
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrackId() == tracks[1].id; }));
    QTest::keyClick(settingsWindow, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(ends, 1);
}

TEST_F(WindowTest, MenusShowTheirShortcutsRightAlignedAndEscapeLeavesNoTitleMarked)
{
    auto* gate = openSignedIn();
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));

    // One menu entry with the shortcut text it must show. An empty shortcut means that the entry
    // shows none, and then its alignment is not checked either.
    struct Entry {
        const char* menu;
        const char* text;
        const char* shortcut;
    };
    const Entry entries[] = {
        {"File", "Settings…", "Ctrl+,"},     {"View", "Toggle sidebar", "F9"},         {"View", "Toggle queue", "Ctrl+I"},
        {"View", "Customize sidebar…", ""},  {"Controls", "Next Track", "Ctrl+Right"}, {"Controls", "Increase volume", "Ctrl+Up"},
        {"Account", "Sync", "Ctrl+Shift+R"},
    };
    QObject* bar = menuBar();
    ASSERT_TRUE(bar);
    // Collects the titles drawn as marked. The ampersand that marks a title's mnemonic is removed,
    // so "&File" compares equal to "File". The result is a list so that a second title left marked
    // would fail the check.
    const auto marked = [&] {
        QStringList titles;
        for (int i = 0; i < bar->property("count").toInt(); ++i)
            if (itemAt(bar, i)->property("marked").toBool())
                titles << itemAt(bar, i)->property("text").toString().remove(u'&');
        return titles;
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.text);
        QObject* menu = openMenu(QString::fromUtf8(e.menu));
        ASSERT_TRUE(menu);
        EXPECT_EQ(marked(), QStringList{QString::fromUtf8(e.menu)}) << "the open menu's title is marked";
        QQuickItem* item = menuItem(menu, QString::fromUtf8(e.text));
        ASSERT_TRUE(item);
        auto* label = item->findChild<QQuickItem*>(QStringLiteral("menuLabel"));
        auto* shortcut = item->findChild<QQuickItem*>(QStringLiteral("menuShortcut"));
        ASSERT_TRUE(label && shortcut);
        EXPECT_EQ(shortcut->property("text").toString().toStdString(), e.shortcut);
        EXPECT_EQ(label->property("horizontalAlignment").toInt(), int(Qt::AlignLeft));
        EXPECT_FALSE(label->property("truncated").toBool());
        // The shortcut's right edge, taken in the entry's coordinates, must meet the entry's width
        // less its right padding: in an entry 240 wide with a padding of 12 it would end at 228,
        // give or take half a pixel.
        if (*e.shortcut) {
            EXPECT_NEAR(shortcut->mapToItem(item, QPointF(shortcut->width(), 0)).x(),
                        item->width() - item->property("rightPadding").toDouble(), 0.5);
        }
        // Escape closes the menu; once the pointer moves on no title stays marked.
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil(menu, SIGNAL(visibleChanged()), [&] { return !menu->property("visible").toBool(); }));
        QTest::mouseMove(window, QPoint(window->width() / 2, window->height() / 2));
        EXPECT_EQ(marked(), QStringList{});
    }
}

TEST_F(WindowTest, ReturnAndEscapeCloseEachAlertAndTheCustomizeSheet)
{
    auto* gate = openSignedIn();
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    auto& state = root->appState();
    // `raise` brings the dialog up through the app's state or model, and `raised` reads that state
    // back, so the same steps can check that closing by key also clears what opened it.
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::function<bool()> raised;
    };
    // The customize sheet is opened by a request, with no flag here to read back. Its `raised` is
    // a filler, and the loop leaves that check out for it.
    const Case cases[] = {
        {"appAlert", [&] { state.setAlertText(QStringLiteral("Could not add to collection: no network.")); },
         [&] { return !state.alertText().isEmpty(); }},
        {"notAllowedAlert", [&] { state.setShowForbiddenCollectionManagementAlert(true); },
         [&] { return state.showForbiddenCollectionManagementAlert(); }},
        {"customizeSidebarDialog", [&] { root->sidebarModel().requestCustomization(); }, [] { return true; }},
    };
    for (const auto& c : cases) {
        // The dialog is raised anew for each key, three dialogs times two keys. This also shows
        // that a dialog closed by Return can be opened again, since the Escape round follows on
        // the same window.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(::testing::Message() << c.name << (key == Qt::Key_Return ? " Return" : " Escape"));
            c.raise();
            auto* dialog = find<QObject>(c.name);
            ASSERT_TRUE(dialog);
            // Visible is not yet opened: the key is sent only after the opening transition. In the
            // same way the wait after the key ends when the dialog is no longer visible, once
            // closing is complete.
            ASSERT_TRUE(waitUntil(dialog, SIGNAL(openedChanged()), [&] { return dialog->property("opened").toBool(); }));
            QTest::keyClick(window, key);
            ASSERT_TRUE(waitUntil(dialog, SIGNAL(visibleChanged()), [&] { return !dialog->property("visible").toBool(); }));
            // Compared as a string_view so that the characters are compared; two plain C string
            // pointers would compare by address.
            if (std::string_view{c.name} != "customizeSidebarDialog") {
                EXPECT_FALSE(c.raised()) << "what raised the alert is cleared";
            }
        }
    }
}

TEST_F(WindowTest, F6GoesRoundTheRegionsAndAClickOnThePageTakesTheKeyboardFromTheSearch)
{
    auto* gate = openSignedIn();
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    // The order is part of the test: it is the sequence in which F6 has to visit the regions, and
    // the indices computed below count along it.
    const QStringList regionNames{QStringLiteral("sidebar"), QStringLiteral("sectionToolbar"), QStringLiteral("pageContent"),
                                  QStringLiteral("upNextPane"), QStringLiteral("nowPlayingBar")};
    // Climbs from the focused item to the nearest ancestor that bears a region's name. It gives an
    // empty string when nothing is focused or the focus lies outside the regions, which then fails
    // the lookup in `order`.
    const auto region = [&] {
        for (QQuickItem* i = window->activeFocusItem(); i; i = i->parentItem())
            if (regionNames.contains(i->objectName()))
                return i->objectName();
        return QString();
    };
    const auto visibleFocus = [&] {
        for (QQuickItem* i = window->activeFocusItem(); i; i = i->parentItem())
            if (!i->isVisible())
                return false;
        return window->activeFocusItem() != nullptr;
    };
    for (const bool queue : {false, true}) {
        SCOPED_TRACE(queue ? "with the queue pane" : "without it");
        // The shortcut toggles, so it is sent only when the pane is not yet in the state this pass
        // wants. Sending it regardless would invert the pane.
        if (root->appState().showUpNextInspector() != queue)
            QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
        QStringList order = regionNames;
        if (!queue)
            order.removeAll(QStringLiteral("upNextPane"));
        QStringList seen;
        // Two full turns, so 8 presses without the queue pane and 10 with it. The second turn
        // shows that the cycle closes and leaves out nothing that the first one visited.
        for (int i = 0; i < order.size() * 2; ++i) {
            QTest::keyClick(window, Qt::Key_F6);
            seen << region();
            EXPECT_TRUE(visibleFocus()) << "focus on a hidden item in " << seen.last().toStdString();
        }
        // Round from wherever it began, each region once a turn.
        const int start = order.indexOf(seen.first());
        ASSERT_GE(start, 0) << seen.join(u',').toStdString();
        // The first press may land in whichever region follows the old focus, so positions count
        // from there. With four regions and a start at 1, the visits run 1, 2, 3, 0 and then the
        // same again.
        for (int i = 0; i < seen.size(); ++i)
            EXPECT_EQ(seen[i], order[(start + i) % order.size()]) << seen.join(u',').toStdString();
        // Shift+F6 goes back one.
        QTest::keyClick(window, Qt::Key_F6, Qt::ShiftModifier);
        // The last press stood at start + size - 1, so one step back is start + size - 2, wrapped
        // round. With start 1, 8 visits and 4 regions, F6 ended on index 0 and Shift+F6 must reach
        // index 3.
        EXPECT_EQ(region(), order[(start + seen.size() - 2 + order.size()) % order.size()]);
    }

    // A press on the page takes the keyboard from the search field.
    auto* field = visibleNamed(window->contentItem(), QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    click(field);
    ASSERT_TRUE(field->hasActiveFocus());
    auto* page = visibleNamed(window->contentItem(), QStringLiteral("pageContent"));
    ASSERT_TRUE(page);
    // Pressed near the bottom right corner, 10 px in from both edges, with the point converted to
    // scene coordinates because the mouse event is sent to the window.
    QTest::mouseClick(window, Qt::LeftButton, {}, page->mapToScene(QPointF(page->width() - 10, page->height() - 10)).toPoint());
    EXPECT_FALSE(field->hasActiveFocus());
    // Losing the focus is checked by its effect as well: a letter typed now must not reach the
    // field, which was empty before and has to stay so.
    QTest::keyClick(window, Qt::Key_A);
    EXPECT_EQ(field->property("text").toString(), QString());
}

TEST_F(WindowTest, TheWindowsSizePositionSidebarWidthAndQueuePaneAreKeptAcrossStarts)
{
    auto* gate = openSignedIn();
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    const QRect placed{40, 50, 1000, 700};
    window->setGeometry(placed);
    // The window system applies a new geometry in its own time. The wait listens to the height but
    // compares the whole rectangle, so that position and width have settled too before the app is
    // closed.
    ASSERT_TRUE(waitUntil(window, SIGNAL(heightChanged(int)), [&] { return window->geometry() == placed; }));

    // The sidebar's edge dragged 60 px to the right; the queue pane shown.
    auto* sidebar = find("sidebar");
    ASSERT_TRUE(sidebar);
    const double before = sidebar->width();
    dragEdge(sidebar, 60);
    // The measured width is what the next start must restore, not the computed one: the drag may
    // land up to 2 px away from the 60 asked for, while the restored width is held to 1 px.
    const double widened = sidebar->width();
    EXPECT_NEAR(widened, before + 60, 2);
    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(root->appState().showUpNextInspector());

    // The next start.
    close();
    // Opened again within the same fixture, with the settings and the session kept, so no new
    // sign-in is needed. Items found before belong to the earlier window, so the checks below look
    // them up again.
    open();
    start();
    ASSERT_TRUE(waitForContent("contentView"));
    ASSERT_TRUE(waitUntil(find("gateLoader"), SIGNAL(itemChanged()), [&] { return find("mainView") != nullptr; }));
    EXPECT_EQ(window->geometry(), placed);
    EXPECT_NEAR(find("sidebar")->width(), widened, 1);
    EXPECT_TRUE(root->appState().showUpNextInspector());
    EXPECT_TRUE(find("upNextPane")->isVisible());
}

namespace {

// Runs the test server with its demo library, as the tests of this suite need more to show than a
// bare one: at least two playlists, albums by a known artist, and enough names to overflow the
// suggestions.
class DemoWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }

    /// The sidebar row item `customizationId` names, once the list has laid it out.
    QQuickItem* sidebarRowItem(const QString& customizationId)
    {
        const std::string name = ("sidebarRow:" + customizationId).toStdString();
        QQuickItem* item = nullptr;
        // Rows get their items only when the list lays them out, so events are processed until the
        // item turns up. Waiting for more events sleeps between turns instead of spinning.
        while (!(item = find(name.c_str())))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return item;
    }
    /// The customization ids of the rows drawn marked.
    QStringList markedRows()
    {
        QStringList marked;
        auto& sidebar = root->sidebarModel();
        // Walks the model's rows and looks up the item of each one. A row without a customization
        // id goes by its label, both in the item's name and in the result. A row that has no item
        // yet is passed over, not reported as unmarked.
        for (int i = 0; i < sidebar.rowCount(); ++i) {
            const QString id = sidebar.index(i).data(shell::SidebarModel::CustomizationIdRole).toString();
            const QString label = sidebar.index(i).data(shell::SidebarModel::LabelRole).toString();
            QQuickItem* row = find(("sidebarRow:" + (id.isEmpty() ? label : id)).toStdString().c_str());
            if (row && row->property("highlighted").toBool())
                marked << (id.isEmpty() ? label : id);
        }
        return marked;
    }
};

} // namespace

TEST_F(DemoWindowTest, TheSidebarMarksTheRowOfThePageShownAndRingsTheRowItsMenuActsOn)
{
    openSynced();
    auto& routes = root->routeManager();
    const auto playlists = store().reads().fetch<model::Playlist>(model::FetchRequest::of(model::Entity::Playlist));
    ASSERT_GE(playlists.size(), 2u);
    const QString playlistRow = "Tab.playlist(id=" + *playlists.front().id;
    // Called for its wait alone: markedRows() skips rows that are not laid out, so a mark on this
    // playlist could go unnoticed if the row had no item when the marks are read.
    sidebarRowItem(playlistRow);
    EXPECT_EQ(markedRows(), QStringList{QStringLiteral("Home")});

    // A page to open over Home and the one row that must be marked while it shows. The mark
    // follows the page if it has a row of its own, though the selected section does not change.
    struct Case {
        const char* name;
        shell::ActiveView page;
        QString marked;
    };
    const Case cases[] = {
        {"a playlist opened over Home", shell::ActiveView::playlist(*playlists.front().id), playlistRow},
        // A group's header is a caption, never the selected row: Home, whence the list was opened, stays.
        {"the list of playlists", shell::ActiveView::of(shell::Destination::Playlists), QStringLiteral("Home")},
        {"the list of collections", shell::ActiveView::of(shell::Destination::Collections), QStringLiteral("Home")},
        {"a genre", shell::ActiveView::genre(QStringLiteral("Jazz")), QStringLiteral("Tab.genres")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the stack so that each page is opened straight over Home. Otherwise the page of
        // the case before would lie beneath it and could decide which row is marked.
        routes.homeStack()->setValues({});
        routes.navigate(c.page);
        EXPECT_EQ(routes.selected(), shell::SectionValue{}) << "the section stays Home";
        EXPECT_EQ(markedRows(), QStringList{c.marked});
    }
    routes.homeStack()->setValues({});
    EXPECT_EQ(markedRows(), QStringList{QStringLiteral("Home")}) << "back on Home";

    // A right click on another playlist's row rings it while its menu is open; the mark stays on Home.
    QQuickItem* other = sidebarRowItem("Tab.playlist(id=" + *playlists.back().id);
    // A ring is made the first time it shows.
    const auto ringShown = [&](QQuickItem* row) {
        // No ring item and a hidden ring both count as not shown, since the item does not exist
        // until the row's menu has been opened for the first time.
        auto* ring = findItem(row, QLatin1String("menuRing"));
        return ring && ring->isVisible();
    };
    EXPECT_FALSE(ringShown(other));
    QTest::mouseClick(window, Qt::RightButton, {}, other->mapToScene(QPointF{other->width() / 2, other->height() / 2}).toPoint());
    auto* menu = find<QObject>("rowMenu");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitUntil(menu, SIGNAL(openedChanged()), [&] { return menu->property("opened").toBool(); }));
    auto* ring = findItem(other, QLatin1String("menuRing"));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_FALSE(ringShown(sidebarRowItem(playlistRow))) << "only the row it acts on";
    EXPECT_EQ(markedRows(), QStringList{QStringLiteral("Home")}) << "a right click does not open the row's page";
    // The selected section and the mark are checked apart, because the mark can move without the
    // section changing, as the cases above show.
    EXPECT_EQ(routes.selected(), shell::SectionValue{});
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(menu, SIGNAL(visibleChanged()), [&] { return !menu->property("visible").toBool(); }));
    EXPECT_FALSE(ring->isVisible());
}

// Two letters bring more suggestions than the popup holds: it ends on a whole row, is as wide as its
// field, shows the typed letters of each name in bold and starts its titles on its covers' edge. The
// field's clear button empties the search and leaves the keyboard in the field.
TEST_F(DemoWindowTest, TheSearchSuggestionsEndOnAWholeRowAndTheClearButtonEmptiesTheField)
{
    openSynced();
    QQuickItem* field = visibleNamed(window->contentItem(), QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    QQuickItem* clear = findItem(field, QLatin1String("clearButton"));
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isVisible());
    click(field);
    ASSERT_TRUE(field->hasActiveFocus());
    QTest::keyClick(window, 'l');
    QTest::keyClick(window, 'a');
    // The popup's list is an item of the window's overlay, made once the term has two letters.
    QQuickItem* list = nullptr;
    // The list is looked up anew on each turn, as it does not exist until the popup is made, and
    // then has to gain rows. The number of turns is bounded, so a popup that stays away ends in
    // the assertion below and not in an endless loop.
    for (int turns = 0; turns < 100000 && !(list && list->property("count").toInt() > 0); ++turns) {
        list = visibleNamed(window->contentItem(), QStringLiteral("suggestionsList"));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ASSERT_TRUE(list && list->property("count").toInt() > 0);
    // Positions and heights are settled when the window is polished; read before that, they could
    // be those of a half laid out list.
    ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
    ASSERT_TRUE(list->isVisible());
    const qreal shown = list->height();
    // A precondition: if everything fitted, the popup would end on a whole row by itself and the
    // checks below would prove nothing.
    ASSERT_LT(shown, list->property("contentHeight").toDouble()) << "more suggestions than the popup holds";
    // The list must stand at its beginning. A list view's content need not start at 0, so the
    // origin is used both here and for the row positions below.
    ASSERT_EQ(list->property("contentY").toDouble(), list->property("originY").toDouble());
    auto* content = list->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(content);
    qreal lastBottom = 0;
    bool lastIsTitle = false;
    for (QQuickItem* item : content->childItems()) {
        if (!item->isVisible())
            continue;
        const qreal top = item->y() - list->property("originY").toDouble();
        const qreal bottom = top + item->height();
        // A row must lie wholly above the popup's lower edge or wholly below it. With 300 shown,
        // rows at 260–300 and 300–340 pass, while one at 280–320 is cut through. The half pixel
        // allows for rounding.
        EXPECT_TRUE(bottom <= shown + 0.5 || top >= shown - 0.5) << "cut through: " << top << "–" << bottom << " in " << shown;
        // Child items are in no promised order, so the last whole row is found as the one with the
        // greatest bottom edge that still fits. The check after the loop then requires that edge
        // to be the popup's own.
        if (bottom <= shown + 0.5 && bottom > lastBottom) {
            lastBottom = bottom;
            lastIsTitle = item->property("section").isValid();
        }
    }
    EXPECT_NEAR(lastBottom, shown, 0.5) << "the popup ends where its last whole row does";
    EXPECT_FALSE(lastIsTitle) << "no section title without a row under it";

    // The list's grandparent is the frame that is drawn. Its edge and width are compared with the
    // field in scene coordinates, since the popup lives in the overlay and not under the field.
    QQuickItem* frame = list->parentItem() ? list->parentItem()->parentItem() : nullptr;
    ASSERT_TRUE(frame);
    EXPECT_DOUBLE_EQ(frame->mapToScene({0, 0}).x(), field->mapToScene({0, 0}).x());
    EXPECT_DOUBLE_EQ(frame->width(), field->width());
    int marked = 0;
    for (QQuickItem* row : content->childItems()) {
        QQuickItem* title = row->isVisible() ? findItem(row, QLatin1String("suggestionTitle")) : nullptr;
        if (!title || title->property("text").toString().isEmpty())
            continue;
        // A name holding the letters has them in bold; one found by another name (an album by its
        // artist) has none.
        const QString text = title->property("text").toString();
        // The pattern is greedy, from the first opening tag to the last closing one. A title with
        // two bold runs would capture the text between them as well and fail the comparison below,
        // so one run is expected.
        const QRegularExpressionMatch bold = QRegularExpression{QStringLiteral("<b>(.*)</b>")}.match(text);
        // The plain title decides whether bold is due, as the displayed text contains the tags.
        // The comparison ignores case, so "Lake" counts as holding "la".
        if (!row->property("title").toString().contains(QStringLiteral("la"), Qt::CaseInsensitive)) {
            EXPECT_FALSE(bold.hasMatch()) << text.toStdString();
            continue;
        }
        ASSERT_TRUE(bold.hasMatch()) << text.toStdString();
        EXPECT_EQ(bold.captured(1).toLower(), QStringLiteral("la")) << text.toStdString();
        ++marked;
    }
    // Guards against a list in which each row was found through some other name: the bold checks
    // above would then have been skipped without a failure.
    EXPECT_GT(marked, 0);

    // The section titles start on the covers' left edge.
    QList<qreal> edges;
    for (QQuickItem* item : content->childItems()) {
        if (!item->isVisible())
            continue;
        // A section title spans the row and insets its text, so its padding is added to get the
        // edge of the letters. For a suggestion the cover's own left edge counts.
        if (item->property("section").isValid())
            edges << item->mapToScene({item->property("leftPadding").toDouble(), 0}).x();
        else if (QQuickItem* cover = findItem(item, QLatin1String("suggestionCover")))
            edges << cover->mapToScene({0, 0}).x();
    }
    ASSERT_GT(edges.size(), 2);
    for (const qreal edge : std::as_const(edges))
        EXPECT_NEAR(edge, edges.front(), 0.5);

    // Escape first closes the suggestions; the clear button then empties the field.
    QTest::keyClick(window, Qt::Key_Escape);
    // The button still showing means that Escape closed the popup without emptying the field, so
    // the click that follows has something to clear.
    ASSERT_TRUE(clear->isVisible());
    click(clear);
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_EQ(visibleNamed(window->contentItem(), QStringLiteral("suggestionsList")), nullptr)
        << "the search itself is empty, not only the field";
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_FALSE(clear->isVisible());
}

// Every page starts its content one margin in from the page's left edge: its leftmost text or picture
// (a cover, a title, a button's label) lies 24 px in, whatever the page.
TEST_F(DemoWindowTest, EveryPageStartsItsContentOneMarginIn)
{
    openSynced();
    auto& routes = root->routeManager();
    const auto albums = store().reads().fetch<model::Album>(model::requests::newestAlbumWithArtist());
    const auto playlists = store().reads().fetch<model::Playlist>(model::FetchRequest::of(model::Entity::Playlist));
    const auto artists = store().reads().fetch<model::Artist>(model::FetchRequest::of(model::Entity::Artist));
    ASSERT_FALSE(albums.empty());
    ASSERT_FALSE(playlists.empty());
    ASSERT_FALSE(artists.empty());
    // One page to measure. `shownItem` keeps the measurement from starting on a page whose content
    // has not arrived, and `edge`, where set, replaces the search for the leftmost drawing.
    struct Case {
        const char* name;
        std::optional<shell::ActiveView> page; // none: Home itself
        const char* shownItem;                 // a visible item that tells the page has its content
        const char* edge = nullptr;            // where a table starts (its cells inset their own texts)
    };
    const Case cases[] = {
        {"Home", std::nullopt, "recentlyAddedStrip"},
        {"Albums", shell::ActiveView::of(shell::Destination::Albums), "albumTitle"},
        {"Artists", shell::ActiveView::of(shell::Destination::Artists), "artistsList"},
        {"Songs", shell::ActiveView::of(shell::Destination::Songs), "songsTable", "songsColumn"},
        {"Genres", shell::ActiveView::of(shell::Destination::Genres), "genresList"},
        {"Playlists", shell::ActiveView::of(shell::Destination::Playlists), "playlistsList"},
        {"Downloads", shell::ActiveView::of(shell::Destination::Downloads), "albumDownloadRow"},
        {"an album", shell::ActiveView::album(albums.front().artistId, *albums.front().id, std::nullopt), "albumTrack:0"},
        {"an artist", shell::ActiveView::artist(*artists.front().id), "headerTitle"},
        {"a playlist", shell::ActiveView::playlist(*playlists.front().id), "headerTitle", "songsColumn"},
        {"a genre", shell::ActiveView::genre(QStringLiteral("Jazz")), "albumTitle"},
    };
    // Something downloaded, so that Downloads lists rows.
    root->appState().download(albums.front());
    // Writes the pending changes to the store, so that the download just requested is there when
    // the Downloads page reads its rows.
    root->appState().persistence().flushChanges();
    // Found once, before the loop: the pages are all opened on Home's stack, so the current host
    // and its content area stay the same from case to case.
    QQuickItem* content = nullptr;
    for (int i = 0; i < shell::RouteManager::StackCount && !content; ++i) {
        QQuickItem* host = find(("navigationHost" + std::to_string(i)).c_str());
        if (host && host->property("current").toBool())
            content = findItem(host, QLatin1String("pageContent"));
    }
    ASSERT_TRUE(content);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routes.homeStack()->setValues({});
        if (c.page)
            routes.navigate(*c.page);
        settle();
        QQuickItem* shown = nullptr;
        for (int turns = 0; turns < 100000 && !shown; ++turns) {
            shown = visibleNamed(content, QString::fromLatin1(c.shownItem));
            if (!shown)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        ASSERT_TRUE(shown) << c.shownItem;
        ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
        const QRectF page = content->mapRectToScene(QRectF{0, 0, content->width(), content->height()});
        // Starts at the page's right edge, so a page on which nothing is drawn measures its full
        // width and fails the 24 px check instead of passing.
        qreal leftmost = page.right();
        QString what;
        // Opacity multiplies down the tree, so an item at full opacity under a parent at 0 is not
        // seen although isVisible() is true. Such a branch is dropped whole, as happens with pages
        // or placeholders faded out.
        const std::function<void(QQuickItem*, qreal)> walk = [&](QQuickItem* item, qreal opacity) {
            opacity *= item->opacity();
            if (!item->isVisible() || opacity <= 0)
                return;
            // Only what can be seen as the start of the content counts: a text with characters or
            // an image with some width. Containers and empty labels often begin at the page's edge
            // and would give 0.
            const bool draws = (item->inherits("QQuickText") && !item->property("text").toString().isEmpty())
                               || (item->inherits("QQuickImage") && item->width() > 0);
            if (draws) {
                const QRectF area = item->mapRectToScene(QRectF{0, 0, item->width(), item->height()});
                // Items scrolled out of the page, such as later covers of a strip, lie outside its
                // rectangle and must not set the edge.
                if (area.intersects(page) && area.left() < leftmost) {
                    leftmost = area.left();
                    what = item->inherits("QQuickText") ? item->property("text").toString() : item->objectName();
                }
            }
            for (QQuickItem* child : item->childItems())
                walk(child, opacity);
        };
        if (c.edge) {
            QQuickItem* edge = visibleNamed(content, QString::fromLatin1(c.edge));
            ASSERT_TRUE(edge) << c.edge;
            leftmost = edge->mapToScene(QPointF{0, 0}).x();
            what = QString::fromLatin1(c.edge);
        } else {
            walk(content, 1.0);
        }
        // Measured from the page's left edge and not the window's, so the sidebar's width plays no
        // part. The message names the text or item that was found leftmost.
        EXPECT_NEAR(leftmost - page.left(), 24, 0.5) << "starts at \"" << what.toStdString() << "\"";
    }
}

TEST_F(DemoWindowTest, TheTrackSheetsHaveTheirDefaultButtonInTheAccentAndEscapeCancels)
{
    openSynced();
    auto& state = root->appState();
    const auto tracks = store().reads().fetch<model::Track>(model::FetchRequest::of(model::Entity::Track));
    ASSERT_FALSE(tracks.empty());
    const model::Track& track = tracks.front();
    const QPalette palette = root->colorScheme()->palette();
    // A sheet, the button that Return stands for in it, how to raise it and how to read whether it
    // is still wanted. Closing has to clear that state, or the same sheet could not be raised
    // again.
    struct Case {
        const char* sheet;
        const char* defaultButton;
        std::function<void()> raise;
        std::function<bool()> raised;
    };
    const Case cases[] = {
        {"addToPlaylistSheet", "addButton", [&] { state.setShowAddToPlaylistSheetForTrack(track); },
         [&] { return state.showAddToPlaylistSheetForTrack().has_value(); }},
        {"trackInfoSheet", "closeButton", [&] { state.setShowTrackInfoSheet(track); },
         [&] { return state.showTrackInfoSheet().has_value(); }},
        {"newPlaylistSheet", "createButton", [&] { root->sidebarModel().setShowNewPlaylistForm(true); },
         [&] { return root->sidebarModel().showNewPlaylistForm(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        c.raise();
        auto* sheet = find<QObject>(c.sheet);
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(waitUntil(sheet, SIGNAL(openedChanged()), [&] { return sheet->property("opened").toBool(); }));
        auto* title = sheet->findChild<QQuickItem*>(QStringLiteral("dialogTitle"));
        ASSERT_TRUE(title);
        EXPECT_GT(title->property("font").value<QFont>().pointSizeF(), QGuiApplication::font().pointSizeF()) << "a headline";
        QQuickItem* button = nullptr;
        for (QQuickItem* each : sheet->findChildren<QQuickItem*>(QLatin1String(c.defaultButton)))
            button = each;
        ASSERT_TRUE(button);
        // A button may be disabled until there is input, for instance a name or a chosen playlist.
        // The expected accent is then taken from the palette's disabled group, so the check holds
        // for both states.
        EXPECT_EQ(button->property("fill").value<QColor>(),
                  palette.color(button->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Highlight))
            << "the default button is the accent";
        EXPECT_GE(button->height(), 32);
        // The button, the content and the background sit under different parents, so all three are
        // converted to scene coordinates before their edges are compared.
        const QRectF area = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        auto* content = sheet->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(content);
        const QRectF inner = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
        auto* background = sheet->property("background").value<QQuickItem*>();
        const QRectF outer = background->mapRectToScene(QRectF(0, 0, background->width(), background->height()));
        EXPECT_NEAR(inner.left() - outer.left(), 24, 1) << "24 margins";
        EXPECT_NEAR(outer.right() - area.right(), 24, 1) << "the buttons keep the margin";
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil(sheet, SIGNAL(visibleChanged()), [&] { return !sheet->property("visible").toBool(); }));
        EXPECT_FALSE(c.raised()) << "what raised the sheet is cleared";
    }

    // Return closes the details, whose one button is the default; in the new playlist's name field it
    // runs nothing.
    state.setShowTrackInfoSheet(track);
    auto* details = find<QObject>("trackInfoSheet");
    ASSERT_TRUE(waitUntil(details, SIGNAL(openedChanged()), [&] { return details->property("opened").toBool(); }));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil(details, SIGNAL(visibleChanged()), [&] { return !details->property("visible").toBool(); }));
    EXPECT_TRUE(!state.showTrackInfoSheet());

    root->sidebarModel().setShowNewPlaylistForm(true);
    auto* creation = find<QObject>("newPlaylistSheet");
    ASSERT_TRUE(waitUntil(creation, SIGNAL(openedChanged()), [&] { return creation->property("opened").toBool(); }));
    auto* field = creation->findChild<QQuickItem*>(QStringLiteral("nameField"));
    ASSERT_TRUE(field);
    // The sheet being open does not mean that the field has the keyboard yet. Without this wait
    // the letter and Return could go to the sheet and test something else.
    ASSERT_TRUE(waitUntil(field, SIGNAL(activeFocusChanged(bool)), [&] { return field->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_A);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(creation->property("visible").toBool()) << "Return in the name field runs nothing";
    // Asks the server what it received, since a sheet that stays open does not rule out a request.
    // Each comparison adds 0 or 1, and the method is checked so that reading the playlists does
    // not count.
    int posts = 0;
    for (const auto& request : server->requests())
        posts += request.value(QStringLiteral("path")).toString() == QLatin1String("/Playlists")
                 && request.value(QStringLiteral("method")).toString() == QLatin1String("POST");
    EXPECT_EQ(posts, 0) << "nothing was created";
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(creation, SIGNAL(visibleChanged()), [&] { return !creation->property("visible").toBool(); }));
}

namespace {

/// The first-sync screen in a window of its own, over a gate of no session; the test hands the screen
/// each stored step.
constexpr const char* kFirstSyncWindow = R"(
import QtQuick
import QtQuick.Controls
import Sorvel.App
import Sorvel.Shell
ApplicationWindow {
    width: 800
    height: 600
    visible: true
    required property FirstSyncController gate
    property alias syncTypeJson: screen.syncTypeJson
    FirstSyncScreen { id: screen; anchors.fill: parent; controller: gate }
}
)";

// Searches the item and its descendants depth first, hidden ones included, and returns the first
// of that name or null. `item` must not be null. The test below has no fixture and so none of its
// finders.
QQuickItem* namedIn(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = namedIn(child, name))
            return found;
    return nullptr;
}

} // namespace

// Needs neither an account nor a server, so it is a plain test: it builds the screen in a small
// window and sets the stored step as text, which makes each state reachable without timing a real
// sync.
TEST(FirstSyncScreen, ShowsABarFilledByTheStepsCountAndMovingWithoutOne)
{
    // Declared first so that it is destroyed last: locals go in reverse order, so the window goes
    // before the gate it refers to, and both before the engine that runs the window's bindings.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component{&engine};
    component.setData(kFirstSyncWindow, QUrl{});
    // A gate of no session: it runs nothing, and the screen is handed each step to show.
    shell::FirstSyncController gate;
    // `gate` is a required property and has to be given at creation; setting it afterwards would
    // be too late and the creation would fail.
    std::unique_ptr<QObject> root{component.createWithInitialProperties({{QStringLiteral("gate"), QVariant::fromValue(&gate)}})};
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60'000));
    QQuickItem* bar = namedIn(window->contentItem(), QStringLiteral("firstSyncProgress"));
    QQuickItem* step = namedIn(window->contentItem(), QStringLiteral("firstSyncStep"));
    QQuickItem* text = namedIn(window->contentItem(), QStringLiteral("firstSyncText"));
    ASSERT_TRUE(bar && step && text);
    EXPECT_TRUE(bar->isVisible());
    // The kit's bar: a thin rounded groove, not a slab.
    QQuickItem* groove = bar->property("background").value<QQuickItem*>();
    QQuickItem* fill = namedIn(bar, QStringLiteral("progressFill"));
    QQuickItem* run = namedIn(bar, QStringLiteral("progressRun"));
    ASSERT_TRUE(groove && fill && run);
    EXPECT_EQ(bar->height(), 6);
    EXPECT_DOUBLE_EQ(groove->property("radius").toDouble(), bar->height() / 2);
    // Each sentence on a line of its own: no word is left alone on a last line.
    EXPECT_EQ(text->property("lineCount").toInt(), 2);

    // The sign-in steps' column, centred in the screen; the bar as wide as the column.
    QQuickItem* screen = namedIn(window->contentItem(), QStringLiteral("firstSyncScreen"));
    QQuickItem* column = namedIn(window->contentItem(), QStringLiteral("onboardingColumn"));
    QQuickItem* count = namedIn(window->contentItem(), QStringLiteral("firstSyncCount"));
    ASSERT_TRUE(screen && column && count);
    // Converted to the screen's coordinates, as the column's own position is relative to its
    // parent and would not show whether it is centred.
    const QRectF box = column->mapRectToItem(screen, QRectF{0, 0, column->width(), column->height()});
    EXPECT_DOUBLE_EQ(box.width(), 380.0);
    EXPECT_NEAR(box.center().x(), screen->width() / 2, 0.5);
    EXPECT_NEAR(box.center().y(), screen->height() / 2, 0.5);
    EXPECT_DOUBLE_EQ(bar->width(), 380.0);

    // Digit groups as an English desktop writes them.
    const QLocale before;
    // The default locale belongs to the whole process, so the earlier one was copied just before
    // and is put back at the end. Without a fixed locale the expected "1,600" would depend on the
    // machine.
    QLocale::setDefault(QLocale{QLocale::English, QLocale::UnitedStates});
    struct Case {
        const char* stored;
        bool indeterminate;
        double value;
        const char* step;
        const char* count;
    };
    // The value is current divided by total: 400 of 1600 gives 0.25. A count past the total is
    // held to it in both places, so 1700 of 1600 fills the bar to 1.0 and reads "1,600 of 1,600
    // tracks". A step without a total, or no step, makes the bar indeterminate with no count.
    const Case cases[] = {
        {"", true, 0.0, "", ""},
        {R"({"libraries":{}})", true, 0.0, "Syncing libraries", ""},
        {R"({"artists":{"_0":{"indeterminate":{}}}})", true, 0.0, "Syncing artists", ""},
        // The total is known before the first page: an empty bar with its count, not a moving one.
        {R"({"tracks":{"_0":{"determinate":{"current":0,"total":1600}}}})", false, 0.0, "Syncing tracks", "0 of 1,600 tracks"},
        {R"({"tracks":{"_0":{"determinate":{"current":400,"total":1600}}}})", false, 0.25, "Syncing tracks", "400 of 1,600 tracks"},
        {R"({"tracks":{"_0":{"determinate":{"current":1700,"total":1600}}}})", false, 1.0, "Syncing tracks", "1,600 of 1,600 tracks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Goes through the window's alias to the screen, whose bindings follow at once, so texts
        // and values can be read directly. Only the layout has to wait for the polish below.
        root->setProperty("syncTypeJson", QString::fromUtf8(c.stored));
        EXPECT_EQ(bar->property("indeterminate").toBool(), c.indeterminate);
        EXPECT_DOUBLE_EQ(bar->property("value").toDouble(), c.value);
        EXPECT_EQ(step->property("text").toString(), QString::fromUtf8(c.step));
        EXPECT_EQ(count->property("text").toString(), QString::fromUtf8(c.count));
        // The count ends where the bar ends, once the row is laid out anew.
        ASSERT_TRUE(QQuickTest::qWaitForPolish(window, 60'000));
        if (*c.count) {
            EXPECT_NEAR(count->mapToItem(bar, QPointF{count->width(), 0}).x(), bar->width(), 0.5);
        }
        // Filled as far as the count has come; without a count, a run that moves along the groove.
        EXPECT_EQ(fill->isVisible(), !c.indeterminate);
        EXPECT_EQ(run->isVisible(), c.indeterminate);
        if (c.indeterminate) {
            // A moving run cannot be checked against a fixed position, so one position is noted
            // and the wait ends when another is seen.
            const qreal from = run->x();
            ASSERT_TRUE(tools::waitUntil(run, SIGNAL(xChanged()), [&] { return run->x() != from; }));
            EXPECT_LT(run->width(), bar->width());
        } else {
            // The bar is 380 wide, so a value of 0.25 must fill 95 of it, 0 nothing and 1.0 the
            // whole groove.
            EXPECT_NEAR(fill->width(), bar->width() * c.value, 0.5);
        }
    }
    QLocale::setDefault(before);
}
