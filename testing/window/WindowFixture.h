#pragma once
// The real main window (Main.qml through the composition root) over a real store, settings file and
// Secret Service, signed in to the test server when a test asks. Any QML warning fails the test.

#include "Sorvel/app/AppRoot.h"
#include "Sorvel/app/tools/DemoRun.h"
#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/session/AppState.h"
#include "testing/session/SyncFixture.h"
#include "Sorvel/shell/ColorScheme.h"
#include "Sorvel/shell/FirstSyncController.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SidebarModel.h"
#include "testing/AwaitTask.h"
#include "testing/QtWarnings.h"
#include "server-client/CredentialStore.h"

#include <QMenu>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvel::app::testing {

class WindowFixture : public session::testing::SyncFixture {
protected:
    void SetUp() override
    {
        qmlWarnings.emplace(seenQmlWarnings, &sorvel::testing::QtWarnings::qmlOnly);
        SyncFixture::SetUp();
        session.reset(); // the application state makes its own
        service = QStringLiteral("dev.vanto.Sorvel.tests.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Once per process: a second call, after the first test loaded the controls, only warns.
        static std::once_flag styled;
        std::call_once(styled, [] { QQuickStyle::setStyle(QStringLiteral("Fusion")); });
    }

    void TearDown() override
    {
        close();
        QCoro::waitFor(client::CredentialStore{service}.remove());
        SyncFixture::TearDown();
        qmlWarnings.reset();
        EXPECT_EQ(seenQmlWarnings, QStringList{}) << "QML warnings";
    }

    session::AppStateEnvironment appEnvironment()
    {
        session::AppStateEnvironment env;
        env.session = environment();
        env.keychainService = service;
        env.cacheDirectory = dir.filePath(QStringLiteral("cache/SorvelCache"));
        env.supportEmail = QStringLiteral("help@example.org");
        if (!mprisName.isEmpty()) {
            env.session.publishMpris = true;
            env.session.mprisName = mprisName;
        }
        return env;
    }

    /// Makes the app and its window. The stored session is read as at a start.
    void open()
    {
        root = std::make_unique<AppRoot>(appEnvironment(), rootOptions);
        engine = std::make_unique<QQmlApplicationEngine>();
        ASSERT_TRUE(root->load(*engine));
        window = root->window();
        ASSERT_TRUE(window);
        window->requestActivate();
    }
    /// Ends the app as the program does: the window while the engine stands, then the engine and the app.
    void close()
    {
        window = nullptr;
        if (root)
            root->unloadWindow();
        engine.reset();
        root.reset();
    }
    void start() { sorvel::testing::awaitTask(root->appState().start()); }
    void signIn() { sorvel::testing::awaitTask(root->appState().signIn(*credentials)); }

    /// Makes the window, signs in and reads the stored credentials as a start does; gives the first-sync
    /// gate. The signed-in content stays on screen through that second read (a new one would start the
    /// first sync again).
    shell::FirstSyncController* openSignedIn()
    {
        open();
        signIn();
        if (!waitForContent("contentView"))
            return nullptr;
        QPointer<QQuickItem> shown = content();
        start();
        EXPECT_TRUE(shown);
        EXPECT_EQ(content(), shown.data()) << "the signed-in content was made anew";
        return window->findChild<shell::FirstSyncController*>();
    }

    /// openSignedIn(), then waits until the first full sync completed.
    void openSynced()
    {
        auto* gate = openSignedIn();
        ASSERT_TRUE(gate);
        ASSERT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
    }

    /// Plays two tracks of the synced library (given in `played` when asked); waits until the player plays
    /// or loads.
    void playTwoTracks(std::vector<model::Track>* played = nullptr)
    {
        auto tracks = persistence->store().reads().fetch<model::Track>(model::FetchRequest::of(model::Entity::Track));
        ASSERT_GE(tracks.size(), 2u);
        tracks.resize(2);
        if (played)
            *played = tracks;
        auto& playback = root->appState().sessionState()->playbackManager();
        root->appState().play(tracks, 0);
        ASSERT_TRUE(waitUntil(&playback, SIGNAL(playbackStatusChanged()), [&] {
            return playback.playbackStatus() == player::PlaybackStatus::Playing
                   || playback.playbackStatus() == player::PlaybackStatus::Loading;
        }));
    }

    /// The visible item named `name` at or under `item` (hidden subtrees left out).
    static QQuickItem* visibleNamed(QQuickItem* item, const QString& name)
    {
        return tools::findVisibleItem(item, QLatin1String(name.toLatin1()));
    }

    /// The object named `name` in the window: through the object tree, else through the item tree
    /// (a Repeater's delegates are items of their row, not children of it).
    template <class T = QQuickItem>
    T* find(const char* name) const
    {
        return findIn<T>(window, name);
    }

    template <class T = QQuickItem>
    static T* findIn(QQuickWindow* in, const char* name)
    {
        if (!in)
            return nullptr;
        if (auto* found = in->findChild<T*>(QLatin1String(name)))
            return found;
        return qobject_cast<T*>(findItem(in->contentItem(), QLatin1String(name)));
    }

    static QQuickItem* findItem(QQuickItem* item, QLatin1String name) { return tools::findItem(item, name); }

    /// The item the window's content shows now.
    QQuickItem* content() const
    {
        auto* loader = find<QQuickItem>("windowContent");
        return loader ? qobject_cast<QQuickItem*>(loader->property("item").value<QObject*>()) : nullptr;
    }

    /// Waits, on `sender`'s `signal`, until `done` holds.
    template <class Done>
    static bool waitUntil(QObject* sender, const char* signal, Done done)
    {
        return tools::waitUntil(sender, signal, std::move(done));
    }

    /// Waits until the window shows the item named `name` as its content.
    bool waitForContent(const char* name)
    {
        auto* loader = find<QQuickItem>("windowContent");
        return loader && waitUntil(loader, SIGNAL(itemChanged()), [&] {
                   return content() && content()->objectName() == QLatin1String(name);
               });
    }

    /// Waits until the shown section's pages have ended their transition.
    void settle()
    {
        for (int i = 0; i < shell::RouteManager::StackCount; ++i) {
            QQuickItem* host = find(("navigationHost" + std::to_string(i)).c_str());
            if (!host || !host->property("current").toBool())
                continue;
            QQuickItem* pages = findItem(host, QLatin1String("pages"));
            ASSERT_TRUE(pages);
            ASSERT_TRUE(waitUntil(pages, SIGNAL(busyChanged()), [&] { return !pages->property("busy").toBool(); }));
        }
    }

    /// The object name of the sidebar row labelled `label` ("sidebarRow:" and the row's customisation id, or
    /// its label); empty when no row has that label.
    QString sidebarRowName(const QString& label) const
    {
        const auto& sidebar = root->sidebarModel();
        QString name;
        for (int i = 0; i < sidebar.rowCount(); ++i) {
            if (sidebar.index(i).data(shell::SidebarModel::LabelRole).toString() == label) {
                const QString id = sidebar.index(i).data(shell::SidebarModel::CustomizationIdRole).toString();
                name = QStringLiteral("sidebarRow:") + (id.isEmpty() ? label : id);
            }
        }
        return name;
    }

    /// Clicks the sidebar row labelled `label` once the list has laid it out.
    void clickSidebarRow(const QString& label)
    {
        const QByteArray name = sidebarRowName(label).toUtf8();
        ASSERT_FALSE(name.isEmpty()) << label.toStdString();
        QQuickItem* item = nullptr;
        while (!(item = find(name.constData())) || !item->isVisible() || item->width() <= 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        click(item);
    }

    QObject* menuBar() const
    {
        auto* loader = find<QQuickItem>("menuBarLoader");
        return loader ? loader->property("item").value<QObject*>() : nullptr;
    }

    static QQuickItem* itemAt(QObject* container, int index)
    {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(container, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item;
    }

    /// The titles of the menu bar's menus, mnemonics removed.
    QStringList menuTitles() const
    {
        QStringList titles;
        QObject* bar = menuBar();
        for (int i = 0; bar && i < bar->property("count").toInt(); ++i)
            titles << itemAt(bar, i)->property("text").toString().remove(u'&');
        return titles;
    }

    /// Drags the right edge of `pane` (the sidebar) `dx` pixels to the right, as a person does, in steps.
    void dragEdge(QQuickItem* pane, int dx)
    {
        ASSERT_TRUE(pane);
        const QPoint edge = pane->mapToScene(QPointF(pane->width(), pane->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, edge);
        for (int step = 10; step <= dx; step += 10)
            QTest::mouseMove(window, edge + QPoint(step, 0));
        QTest::mouseRelease(window, Qt::LeftButton, {}, edge + QPoint(dx, 0));
    }

    void click(QQuickItem* item)
    {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF{item->width() / 2, item->height() / 2});
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }

    /// Opens the menu titled `title` by a click on the menu bar; gives the open menu.
    QObject* openMenu(const QString& title)
    {
        QObject* bar = menuBar();
        for (int i = 0; bar && i < bar->property("count").toInt(); ++i) {
            QQuickItem* barItem = itemAt(bar, i);
            if (barItem->property("text").toString().remove(u'&') != title)
                continue;
            auto* menu = barItem->property("menu").value<QObject*>();
            click(barItem);
            if (!waitUntil(menu, SIGNAL(openedChanged()), [&] { return menu->property("opened").toBool(); }))
                return nullptr;
            return menu;
        }
        return nullptr;
    }

    /// Closes an open menu as a person does: a click on the empty end of the menu bar.
    void closeMenu(QObject* menu)
    {
        auto* bar = qobject_cast<QQuickItem*>(menuBar());
        ASSERT_TRUE(bar);
        const QPointF end = bar->mapToScene(QPointF{bar->width() - 4, bar->height() / 2});
        QTest::mouseClick(window, Qt::LeftButton, {}, end.toPoint());
        EXPECT_TRUE(waitUntil(menu, SIGNAL(visibleChanged()), [&] { return !menu->property("visible").toBool(); }));
    }

    /// The items of an open menu, by their text (hidden ones left out).
    static QQuickItem* menuItem(QObject* menu, const QString& text)
    {
        for (int i = 0; menu && i < menu->property("count").toInt(); ++i) {
            QQuickItem* item = itemAt(menu, i);
            if (item && item->isVisible() && item->property("text").toString() == text)
                return item;
        }
        return nullptr;
    }
    static QStringList menuTexts(QObject* menu)
    {
        QStringList texts;
        for (int i = 0; menu && i < menu->property("count").toInt(); ++i) {
            QQuickItem* item = itemAt(menu, i);
            if (item && item->isVisible())
                texts << item->property("text").toString();
        }
        return texts;
    }

    /// Makes the app ask a stand-in desktop portal of this test's own for light or dark (tests run side
    /// by side on one bus); gives the portal's bus name. Before open().
    QString useOwnPortal()
    {
        QString name = QStringLiteral("dev.vanto.Sorvel.tests.Portal") + QUuid::createUuid().toString(QUuid::Id128);
        rootOptions.colorSchemePortal = {QDBusConnection::sessionBus(), name};
        return name;
    }
    /// Waits until the app is dark (or light) as the portal told it.
    bool waitForPortalScheme(bool dark)
    {
        shell::ColorScheme& scheme = *root->colorScheme();
        return waitUntil(&scheme, SIGNAL(changed()),
                         [&] { return scheme.dark() == dark && scheme.source() == shell::ColorScheme::Source::Portal; });
    }

    /// The composition root's options: no tray and no crash reporter unless a test asks.
    AppRoot::Options rootOptions = [] {
        AppRoot::Options options;
        options.tray = false;
        options.reporter = nullptr;
        return options;
    }();
    /// Publishes the session's MPRIS object as org.mpris.MediaPlayer2.<mprisName> when set.
    QString mprisName;
    QString service;
    std::unique_ptr<AppRoot> root;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QPointer<QQuickWindow> window;

private:
    QStringList seenQmlWarnings;
    std::optional<sorvel::testing::QtWarnings> qmlWarnings;
};

} // namespace sorvel::app::testing
