// What a screen reader finds in the real window, screen by screen, over the demo library: every item
// the keyboard can reach has a role and a name, and so have rows, cells and sliders; each screen has a
// heading. The tree is read through Qt's accessibility interfaces, the ones the AT-SPI bridge serves.

#include "testing/window/WindowFixture.h"

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/NowPlayingController.h"
#include "Sorvel/shell/RouteManager.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlContext>
#include <QTest>

#include <functional>

using namespace sorvel;

namespace {

// The desktop's bridge switches accessibility off when no screen reader listens on the bus; here it
// stays on, as it is for a person who uses one.
[[maybe_unused]] const bool kAlwaysOn = qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");

/// What is wrong with the accessible items shown under `item`, one line each ("Button
/// 'playButton' (QQuickButton): no name"); nothing when all read well.
class AccessibilityAudit {
public:
    explicit AccessibilityAudit(QQuickWindow* window) : m_window(window) {}

    /// Every fault in the window.
    QStringList faults()
    {
        // As when a screen reader starts listening: the controls shown make their accessible parts.
        QAccessible::setActive(true);
        m_faults.clear();
        m_pageFaults.clear();
        m_pageHeadings = 0;
        m_roles.clear();
        m_headings = 0;
        m_read = 0;
        walkItems(m_window->contentItem());
        if (QAccessibleInterface* top = QAccessible::queryAccessibleInterface(m_window))
            walkTree(top, 0);
        else
            m_faults << QStringLiteral("the window has no accessible interface");
        return m_faults;
    }
    /// Headings seen by the last faults().
    int headings() const { return m_headings; }
    /// The faults and headings of the last faults() inside the section's pages (not in the sidebar,
    /// the toolbar, the menu bar or the now-playing bar).
    QStringList pageFaults() const { return m_pageFaults; }
    int pageHeadings() const { return m_pageHeadings; }
    /// Accessible items the last faults() read.
    int readCount() const { return m_read; }

private:
    static bool inPages(QObject* object)
    {
        for (auto* item = qobject_cast<QQuickItem*>(object); item; item = item->parentItem())
            if (item->objectName().startsWith(QLatin1String("navigationHost")))
                return true;
        return false;
    }
    void fault(QAccessibleInterface* readable, QObject* object, const char* what)
    {
        const QString line = describe(readable, object) + QLatin1String(what);
        m_faults << line;
        if (inPages(object))
            m_pageFaults << line;
    }
    static bool shown(QQuickItem* item)
    {
        for (QQuickItem* i = item; i; i = i->parentItem())
            if (!i->isVisible() || qFuzzyIsNull(i->opacity()))
                return false;
        return true;
    }
    static QString describe(QAccessibleInterface* readable, QObject* object)
    {
        const QString role = readable ? QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(readable->role()))
                                      : QStringLiteral("no interface");
        QString where;
        for (QObject* o = object; o && where.count(u'/') < 3; o = o->parent())
            if (!o->objectName().isEmpty())
                where = o->objectName() + (where.isEmpty() ? QString{} : QStringLiteral("/") + where);
        return QStringLiteral("%1 '%2' (%3)").arg(role, where, QString::fromLatin1(object ? object->metaObject()->className() : "?"));
    }

    /// Every item the keyboard can reach (Tab or a click's focus) is readable.
    void walkItems(QQuickItem* item)
    {
        if (!item || !item->isVisible() || qFuzzyIsNull(item->opacity()))
            return;
        // A disabled item takes no focus (Tab passes over it; a combo box's inner field is one).
        if (item->activeFocusOnTab() && item->isEnabled() && shown(item)) {
            QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(item);
            if (!readable || readable->role() == QAccessible::NoRole || readable->role() == QAccessible::Client)
                fault(readable, item, ": focusable without a role");
            // Qt 6.4 gives no text at all of a password field, its name neither; a reader says
            // "password text" by its role.
            else if (readable->text(QAccessible::Name).trimmed().isEmpty() && !readable->state().passwordEdit)
                fault(readable, item, ": focusable without a name");
        }
        for (QQuickItem* child : item->childItems())
            walkItems(child);
    }

    /// Rows, cells, sliders and headings in the tree the bridge serves.
    void walkTree(QAccessibleInterface* node, int depth)
    {
        if (!node || !node->isValid() || depth > 64)
            return;
        const QAccessible::State state = node->state();
        if (state.invisible)
            return;
        ++m_read;
        m_roles[node->role()] += 1;
        const QString name = node->text(QAccessible::Name).trimmed();
        switch (node->role()) {
        case QAccessible::ListItem:
        case QAccessible::Row:
        case QAccessible::Cell:
        case QAccessible::TreeItem:
            if (name.isEmpty())
                fault(node, node->object(), ": a row or cell without a name");
            break;
        case QAccessible::Slider:
            if (name.isEmpty())
                fault(node, node->object(), ": a slider without a name");
            if (!node->valueInterface() || !node->valueInterface()->currentValue().isValid())
                fault(node, node->object(), ": a slider without a value");
            break;
        case QAccessible::Heading:
            if (name.isEmpty())
                fault(node, node->object(), ": a heading without a name");
            else if (++m_headings; inPages(node->object()))
                ++m_pageHeadings;
            break;
        default: break;
        }
        for (int i = 0; i < node->childCount(); ++i)
            walkTree(node->child(i), depth + 1);
    }

    QQuickWindow* m_window;
    QStringList m_faults;
    QStringList m_pageFaults;
    int m_headings = 0;
    int m_pageHeadings = 0;
    int m_read = 0;
    QMap<int, int> m_roles;

public:
    /// The roles the last faults() read, with their counts ("Button 12, ListItem 30").
    QString roles() const
    {
        QStringList out;
        for (auto it = m_roles.cbegin(); it != m_roles.cend(); ++it)
            out << QStringLiteral("%1 %2")
                       .arg(QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(it.key())))
                       .arg(it.value());
        return out.join(QStringLiteral(", "));
    }
};

class AccessibilityTreeWindowTest : public app::testing::WindowFixture {
protected:
    QStringList serverArguments() const override { return {QStringLiteral("--demo")}; }
    void SetUp() override
    {
        WindowFixture::SetUp();
        // As when a screen reader listens: the controls then make their accessible parts.
        QAccessible::setActive(true);
    }

    /// Waits until the shown section's pages have ended their transition and an item named as one of
    /// `name`'s alternatives ("list|empty") shows in the window.
    void showing(const char* name)
    {
        settle();
        const QStringList names = QString::fromLatin1(name).split(u'|');
        const auto shows = [&] {
            return std::any_of(names.begin(), names.end(), [&](const QString& n) { return visibleNamed(window->contentItem(), n); });
        };
        while (!shows())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The frame that lays the rows out.
        QSignalSpy swapped{window, &QQuickWindow::frameSwapped};
        window->update();
        ASSERT_TRUE(swapped.wait(60'000));
    }
    /// The whole window reads well on the screen: its pages, the sidebar, the toolbar, the up-next pane
    /// and the now-playing bar.
    void expectReadable(const char* screen, bool ownHeading) { expectReadable(window, screen, ownHeading); }
    static void expectReadable(QQuickWindow* in, const char* screen, bool ownHeading)
    {
        SCOPED_TRACE(screen);
        AccessibilityAudit audit{in};
        EXPECT_EQ(audit.faults().join(QLatin1Char('\n')).toStdString(), "");
        if (ownHeading) {
            EXPECT_GT(audit.pageHeadings(), 0)
                << "the page has a heading; " << audit.readCount() << " items read: " << audit.roles().toStdString();
        }
    }

    /// How a screen reader reads the item named `name` (shown, in `in`): its role, name and state.
    struct Read {
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        bool checkable = false;
        bool checked = false;
    };
    static Read read(QQuickWindow* in, const char* name)
    {
        QQuickItem* item = visibleNamed(in->contentItem(), QString::fromLatin1(name));
        QAccessibleInterface* readable = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        if (!readable)
            return {};
        const QAccessible::State state = readable->state();
        return {readable->role(), readable->text(QAccessible::Name), bool(state.checkable), bool(state.checked)};
    }
};
} // namespace

// The audit itself: an item the keyboard reaches but a screen reader cannot name is found.
TEST_F(AccessibilityTreeWindowTest, TheAuditFindsAFocusableItemWithoutARoleOrAName)
{
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 60'000));
    struct Case {
        const char* qml;
        const char* item;
        const char* fault;
    };
    const Case cases[] = {
        {"import QtQuick\nItem { objectName: 'bare'; width: 20; height: 20; activeFocusOnTab: true }", "'bare' (",
         "): focusable without a role"},
        {"import QtQuick\nimport QtQuick.Controls\nButton { objectName: 'iconOnly'; icon.name: 'edit-find' }", "Button 'iconOnly' (",
         "): focusable without a name"},
        {"import QtQuick\nRectangle { objectName: 'unnamedRow'; width: 20; height: 20; Accessible.role: Accessible.ListItem }",
         "ListItem 'unnamedRow' (", "): a row or cell without a name"},
        {"import QtQuick\nimport QtQuick.Controls\nSlider { objectName: 'unnamedSlider' }", "Slider 'unnamedSlider' (",
         "): focusable without a name"},
    };
    const auto reports = [](const QStringList& faults, const Case& c) {
        return std::any_of(faults.begin(), faults.end(),
                           [&](const QString& f) { return f.contains(QLatin1String(c.item)) && f.endsWith(QLatin1String(c.fault)); });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qml);
        QQmlComponent component{engine.get()};
        component.setData(c.qml, QUrl{QStringLiteral("qrc:/AuditProbe.qml")});
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        std::unique_ptr<QObject> probe{component.create()};
        auto* item = qobject_cast<QQuickItem*>(probe.get());
        ASSERT_TRUE(item);
        item->setParentItem(window->contentItem());
        const QStringList faults = AccessibilityAudit{window}.faults();
        EXPECT_TRUE(reports(faults, c)) << faults.join(QLatin1Char('\n')).toStdString();
        item->setParentItem(nullptr);
        EXPECT_FALSE(reports(AccessibilityAudit{window}.faults(), c)) << "gone with the item";
    }
}

TEST_F(AccessibilityTreeWindowTest, EveryScreenOfTheLibraryReadsWell)
{
    open();
    start();
    ASSERT_TRUE(waitForContent("signInHost"));
    expectReadable("sign-in", false);
    // The server page and the credentials page after it, as Continue brings them.
    QQuickItem* stack = find("loginStack");
    ASSERT_TRUE(stack);
    const auto shownPage = [&] { return stack->property("currentItem").value<QQuickItem*>(); };
    const auto next = [&](int depth) {
        QQuickItem* button = findItem(shownPage(), QLatin1String("continueButton"));
        ASSERT_TRUE(button);
        QMetaObject::invokeMethod(button, "clicked");
        ASSERT_TRUE(waitUntil(stack, SIGNAL(busyChanged()),
                              [&] { return stack->property("depth").toInt() == depth && !stack->property("busy").toBool(); }));
    };
    next(2);
    expectReadable("the server page", false);
    shownPage()->property("controller").value<QObject*>()->setProperty("host", server->url().toString());
    next(3);
    expectReadable("the credentials page", false);
    close();
    openSynced();
    auto& routes = root->routeManager();
    auto& store = root->appState().persistence().store();

    // The section roots carry their title in the toolbar; Home and the item pages have their own.
    struct Screen {
        const char* name;
        shell::Section::Kind section;
        const char* shows;
        bool ownHeading;
    };
    const Screen screens[] = {
        {"Home", shell::Section::Home, "recentlyAddedStrip", true},
        {"Albums", shell::Section::Albums, "albumsGrid", false},
        {"Artists", shell::Section::Artists, "artistsList", false},
        {"Songs", shell::Section::Songs, "songsTable", false},
        {"Genres", shell::Section::Genres, "genresList", false},
        {"Library", shell::Section::Library, "libraryFlick", false},
        {"favourite songs", shell::Section::Playlists, "songsTable", false},
        {"favourite albums", shell::Section::Collections, "albumSetGrid|albumSetEmptyState", false},
        {"Downloads", shell::Section::Downloads, "downloadsList|downloadsEmptyState", false},
    };
    for (const Screen& screen : screens) {
        routes.select(screen.section);
        showing(screen.shows);
        expectReadable(screen.name, screen.ownHeading);
    }

    const auto albums = store.reads().fetch<model::Album>(model::FetchRequest::of(model::Entity::Album));
    const auto artists = store.reads().fetch<model::Artist>(model::FetchRequest::of(model::Entity::Artist));
    const auto playlists = store.reads().fetch<model::Playlist>(model::FetchRequest::of(model::Entity::Playlist));
    ASSERT_FALSE(albums.empty());
    ASSERT_FALSE(artists.empty());
    ASSERT_FALSE(playlists.empty());
    struct Page {
        const char* name;
        shell::Section::Kind section;
        shell::Destination::Kind kind;
        QString id;
        const char* shows;
    };
    const Page pages[] = {
        {"the playlists", shell::Section::Library, shell::Destination::Playlists, {}, "playlistsList|playlistsEmptyState"},
        {"the collections", shell::Section::Library, shell::Destination::Collections, {}, "collectionsList|collectionsEmptyState"},
        {"an album", shell::Section::Albums, shell::Destination::Album, *albums.front().id, "albumWideLayout|albumTrackListLayout"},
        {"an artist", shell::Section::Artists, shell::Destination::Artist, *artists.front().id, "artistHeader"},
        {"a playlist", shell::Section::Playlists, shell::Destination::Playlist, *playlists.front().id, "songsTable"},
    };
    for (const Page& page : pages) {
        routes.select(page.section);
        routes.navigate(routes.destination(page.kind, page.id));
        showing(page.shows);
        expectReadable(page.name, page.kind == shell::Destination::Album || page.kind == shell::Destination::Artist);
    }
}

// Outside the pages while an album plays: the sidebar is a list of named rows, the bar's buttons and
// sliders and the up-next pane read well, the toggles tell their state, and so do the settings window's
// panes and the lyrics window.
TEST_F(AccessibilityTreeWindowTest, TheBarTheSidebarTheQueueAndTheOtherWindowsReadWell)
{
    openSynced();
    ASSERT_TRUE(waitUntil(find("gateLoader"), SIGNAL(itemChanged()), [&] { return find("mainView") != nullptr; }));
    auto& store = root->appState().persistence().store();
    const auto albums = store.reads().fetch<model::Album>(model::FetchRequest{model::Entity::Album, {}, QString(), 1, 0});
    ASSERT_EQ(albums.size(), 1u);
    auto& playback = root->appState().sessionState()->playbackManager();
    root->appState().play(albums.front(), 0);
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(currentTrackChanged()), [&] { return playback.currentTrack().has_value(); }));
    root->appState().setShowUpNextInspector(true);
    auto* upNext = find("upNextList");
    ASSERT_TRUE(waitUntil(upNext, SIGNAL(countChanged()), [&] { return upNext->property("count").toInt() > 0; }));
    showing("upNextList");
    expectReadable("playing, with the queue", true);

    // What the items are read as, and how the toggles' state follows their mode.
    auto* nowPlaying = root->nowPlaying();
    // The play command reaches the player after the current track changes: until the bar's status leaves
    // Paused, its button still reads "Play".
    ASSERT_TRUE(waitUntil(nowPlaying, SIGNAL(statusChanged()),
                          [&] { return nowPlaying->status() != shell::NowPlayingController::Status::Paused; }));
    const QString title = nowPlaying->title();
    struct Item {
        const char* name;
        QAccessible::Role role;
        QString readAs;
        bool checkable;
        std::function<bool()> checked;
    };
    const auto no = [] { return false; };
    const Item items[] = {
        {"sidebarList", QAccessible::List, QStringLiteral("Sidebar"), false, no},
        {"sidebarRow:Tab.albums", QAccessible::ListItem, QStringLiteral("Albums"), false, no},
        {"sectionTitle", QAccessible::Heading, QStringLiteral("Home"), false, no},
        {"upNextPane", QAccessible::Pane, QStringLiteral("Up Next"), false, no},
        {"upNextHeading", QAccessible::Heading, QStringLiteral("Up Next"), false, no},
        {"nowPlayingBar", QAccessible::ToolBar, QStringLiteral("Now playing"), false, no},
        {"currentTrack", QAccessible::Button, title, false, no},
        {"playPauseButton", QAccessible::Button, QStringLiteral("Pause"), false, no},
        {"shuffleToggle", QAccessible::Button, QStringLiteral("Shuffle"), true, [&] { return nowPlaying->shuffling(); }},
        {"repeatToggle", QAccessible::Button, QStringLiteral("Repeat"), true,
         [&] { return nowPlaying->repeatMode() != shell::NowPlayingController::RepeatMode::None; }},
        {"favoriteToggle", QAccessible::Button, QStringLiteral("Favorite"), true, [&] { return nowPlaying->favorite(); }},
        {"volumeSlider", QAccessible::Slider, QStringLiteral("Volume %1 percent").arg(qRound(nowPlaying->volume() * 100)), false, no},
        {"queueButton", QAccessible::Button, QStringLiteral("View queue"), true,
         [&] { return root->appState().showUpNextInspector(); }},
        {"lyricsButton", QAccessible::Button, QStringLiteral("View lyrics"), false, no},
    };
    const auto expectRead = [&] {
        for (const Item& item : items) {
            SCOPED_TRACE(item.name);
            const Read r = read(window, item.name);
            EXPECT_EQ(r.role, item.role);
            EXPECT_EQ(r.name, item.readAs);
            EXPECT_EQ(r.checkable, item.checkable);
            EXPECT_EQ(r.checked, item.checked());
        }
    };
    {
        SCOPED_TRACE("the modes off");
        expectRead();
    }
    nowPlaying->toggleShuffle();
    nowPlaying->toggleRepeat();
    ASSERT_TRUE(waitUntil(nowPlaying, SIGNAL(modesChanged()), [&] {
        return nowPlaying->shuffling() && nowPlaying->repeatMode() != shell::NowPlayingController::RepeatMode::None;
    }));
    {
        SCOPED_TRACE("shuffle and repeat on");
        expectRead();
        EXPECT_TRUE(read(window, "shuffleToggle").checked);
    }

    // The settings window, pane by pane: its pane buttons say which is open.
    QMetaObject::invokeMethod(window, "showSettingsWindow");
    auto* settingsWindow = find<QQuickWindow>("settingsWindow");
    ASSERT_TRUE(settingsWindow);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settingsWindow, 60'000));
    QQuickItem* panes = findIn(settingsWindow, "settingsPanes");
    ASSERT_TRUE(panes);
    const char* paneButtons[] = {"pane-general", "pane-equalizer", "pane-account"};
    for (int i = 0; i < 3; ++i) {
        panes->setProperty("currentIndex", i);
        SCOPED_TRACE(paneButtons[i]);
        QSignalSpy swapped{settingsWindow, &QQuickWindow::frameSwapped};
        settingsWindow->update();
        ASSERT_TRUE(swapped.wait(60'000));
        expectReadable(settingsWindow, paneButtons[i], false);
        for (int b = 0; b < 3; ++b) {
            const Read r = read(settingsWindow, paneButtons[b]);
            EXPECT_TRUE(r.checkable) << paneButtons[b];
            EXPECT_EQ(r.checked, b == i) << paneButtons[b];
        }
    }
    settingsWindow->close();

    // The lyrics window over the playing track.
    QMetaObject::invokeMethod(window, "showLyricsWindow");
    auto* lyricsWindow = find<QQuickWindow>("lyricsWindow");
    ASSERT_TRUE(lyricsWindow);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lyricsWindow, 60'000));
    QSignalSpy swapped{lyricsWindow, &QQuickWindow::frameSwapped};
    lyricsWindow->update();
    ASSERT_TRUE(swapped.wait(60'000));
    expectReadable(lyricsWindow, "the lyrics window", false);
    lyricsWindow->close();
}
