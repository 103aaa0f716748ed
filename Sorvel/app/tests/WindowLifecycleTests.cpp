// What lives beside the main window, on the real window: closing it without a tray, MPRIS Raise over the
// session bus and a second start, the alerts, the one lyrics window, sign-out, and the crash reporter's scope tags in a report.

#include "testing/window/WindowFixture.h"

#include "Sorvel/app/SingleInstance.h"

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/shell/ErrorReporter.h"
#include "Sorvel/shell/RouteManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSystemTrayIcon>

#include <algorithm>
#include <optional>
#include <stdexcept>

using namespace sorvel;
using namespace sorvel::app;

namespace {

class WindowLifecycleTest : public app::testing::WindowFixture {
protected:
    /// Calls the app's MPRIS root object through dbus-send, this thread answering meanwhile.
    QString mpris(const QStringList& call)
    {
        QProcess client;
        client.start(QStringLiteral("dbus-send"), QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                              QStringLiteral("--dest=org.mpris.MediaPlayer2.") + mprisName,
                                                              QStringLiteral("/org/mpris/MediaPlayer2")}
                                                      + call);
        EXPECT_TRUE(
            waitUntil(&client, SIGNAL(finished(int, QProcess::ExitStatus)), [&] { return client.state() == QProcess::NotRunning; }));
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
        return QString::fromUtf8(client.readAllStandardOutput());
    }
    QString canRaise()
    {
        return mpris({QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("string:org.mpris.MediaPlayer2"),
                      QStringLiteral("string:CanRaise")});
    }
    void raiseByMpris() { mpris({QStringLiteral("org.mpris.MediaPlayer2.Raise")}); }

    /// Closes the window as its close button does; waits until its content is gone.
    void closeWindow()
    {
        window->close();
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(waitUntil(find("windowContent"), SIGNAL(itemChanged()), [&] { return !content(); }))
            << "a closed window keeps no content";
    }

    /// The first visible item under `item` whose text is `text`.
    static QQuickItem* itemWithText(QQuickItem* item, const QString& text)
    {
        if (!item)
            return nullptr;
        if (item->isVisible() && item->property("text").toString() == text)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (auto* found = itemWithText(child, text))
                return found;
        }
        return nullptr;
    }

    /// The visible toolbar button named `name` (each section has its own toolbar).
    QQuickItem* visibleNamed(const QString& name) const { return WindowFixture::visibleNamed(window->contentItem(), name); }

    /// A start of the real app over this test's data folder and bus name.
    QProcessEnvironment secondStartEnvironment() const
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("xdg-data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("xdg-config")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("xdg-state")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    void TearDown() override
    {
        WindowFixture::TearDown();
        qunsetenv("SORVEL_BUS_NAME");
    }

    /// A crash reporter writing into the test's folder, for the app that open() makes.
    shell::ErrorReporter& useReporter()
    {
        shell::ErrorReporterOptions options;
        options.reportsFolder = dir.filePath(QStringLiteral("reports"));
        m_reporter.emplace(options);
        rootOptions.reporter = &*m_reporter;
        return *m_reporter;
    }

    shell::FirstSyncController* openSignedInAndSynced()
    {
        auto* gate = openSignedIn();
        EXPECT_TRUE(gate);
        if (gate) {
            EXPECT_TRUE(waitUntil(gate, SIGNAL(completedChanged()), [&] { return gate->completed(); }));
        }
        EXPECT_TRUE(waitForContent("contentView"));
        return gate;
    }

private:
    std::optional<shell::ErrorReporter> m_reporter;
};

TEST_F(WindowLifecycleTest, WithoutATrayClosingEndsTheAppUnlessItPlaysAndMprisRaiseBringsTheWindowBack)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "offscreen has no tray";
    int ended = 0;
    rootOptions.tray = true; // asked for, as the app does; the desktop has none
    rootOptions.endProcess = [&] { ++ended; };
    mprisName = QStringLiteral("SorvelWindowTest%1").arg(QCoreApplication::applicationPid());
    // This test's instance: its own bus name and lock, as a start takes them.
    qputenv("SORVEL_BUS_NAME",
            (QStringLiteral("dev.vanto.Sorvel.lifecycle") + QString::number(QCoreApplication::applicationPid())).toUtf8());
    SingleInstance instance;
    ASSERT_TRUE(instance.acquire(dir.filePath(QStringLiteral("xdg-data/Sorvel/sorvel.lock"))));
    openSignedInAndSynced();
    QObject::connect(&instance, &SingleInstance::raiseRequested, root.get(), &AppRoot::raise);
    ASSERT_FALSE(root->tray());
    EXPECT_TRUE(canRaise().contains(QLatin1String("boolean true"))) << "a window can be shown";

    // Nothing plays, nothing downloads: closing the window ends the app.
    closeWindow();
    EXPECT_EQ(ended, 1);

    // Raise shows the window and builds its content anew.
    QSignalSpy raised{root.get(), &AppRoot::raised};
    raiseByMpris();
    ASSERT_TRUE(waitUntil(root.get(), SIGNAL(raised()), [&] { return raised.size() == 1; }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(waitForContent("contentView")) << "built anew";

    // While it plays, closing keeps the app, and Raise still reaches it.
    playTwoTracks();
    closeWindow();
    EXPECT_EQ(ended, 1) << "the app stays while it plays";
    EXPECT_TRUE(canRaise().contains(QLatin1String("boolean true")));
    raiseByMpris();
    ASSERT_TRUE(waitUntil(root.get(), SIGNAL(raised()), [&] { return raised.size() == 2; }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(waitForContent("contentView"));

    // A second start reaches it too, and ends.
    closeWindow();
    QProcess second;
    second.setProcessEnvironment(secondStartEnvironment());
    second.start(qEnvironmentVariable("SORVEL_BUILD_DIR") + QStringLiteral("/Sorvel/app/sorvel"), {});
    ASSERT_TRUE(waitUntil(root.get(), SIGNAL(raised()), [&] { return raised.size() == 3; }));
    ASSERT_TRUE(
        waitUntil(&second, SIGNAL(finished(int, QProcess::ExitStatus)), [&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(waitForContent("contentView"));
    EXPECT_EQ(ended, 1);
}

TEST_F(WindowLifecycleTest, TheAlertsOpenWithTheirStateAndClearItOnOkAndTheLyricsWindowIsOne)
{
    openSignedInAndSynced();
    auto& playback = root->appState().sessionState()->playbackManager();
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<bool()> isSet;
    };
    const std::vector<Case> cases{
        {"playbackErrorAlert",
         [&] {
             // What the player reports on a failed item.
             static_cast<player::SorvelPlayerDelegate&>(playback).didError(
                 std::make_exception_ptr(std::runtime_error{"the stream ended early"}));
         },
         [&] { return playback.error().has_value(); }},
        {"notAllowedAlert", [&] { root->appState().setShowForbiddenCollectionManagementAlert(true); },
         [&] { return root->appState().showForbiddenCollectionManagementAlert(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* dialog = find<QObject>(c.name);
        ASSERT_TRUE(dialog);
        c.set();
        ASSERT_TRUE(waitUntil(dialog, SIGNAL(openedChanged()), [&] { return dialog->property("opened").toBool(); }));
        auto* ok = itemWithText(qobject_cast<QQuickItem*>(dialog->property("footer").value<QObject*>()), QStringLiteral("OK"));
        ASSERT_TRUE(ok);
        click(ok);
        EXPECT_TRUE(waitUntil(dialog, SIGNAL(visibleChanged()), [&] { return !dialog->property("visible").toBool(); }));
        EXPECT_FALSE(c.isSet()) << "closing clears the state";
    }
    EXPECT_EQ(find<QObject>("playbackErrorAlert")->property("title").toString(), QStringLiteral("Playback error"));
    EXPECT_EQ(find<QObject>("notAllowedAlert")->property("title").toString(), QStringLiteral("Not allowed"));

    // "View lyrics" makes the window on demand; asked again, the same one comes forward.
    EXPECT_FALSE(find<QQuickWindow>("lyricsWindow"));
    click(visibleNamed(QStringLiteral("lyricsButton")));
    QPointer<QQuickWindow> lyrics = find<QQuickWindow>("lyricsWindow");
    ASSERT_TRUE(lyrics);
    EXPECT_TRUE(lyrics->isVisible());
    EXPECT_EQ(lyrics->title(), QStringLiteral("View lyrics"));
    lyrics->hide();
    click(visibleNamed(QStringLiteral("lyricsButton")));
    EXPECT_EQ(find<QQuickWindow>("lyricsWindow"), lyrics.data()) << "raised, not made again";
    EXPECT_TRUE(lyrics->isVisible());
    EXPECT_EQ(window->findChildren<QQuickWindow*>(QStringLiteral("lyricsWindow")).size(), 1) << "one window";
    // Closed, it goes; the next request makes it anew.
    lyrics->close();
    // The loader lets the window go by a deferred delete, which no nested loop of a test runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(lyrics.isNull()) << "a closed lyrics window goes";
    click(visibleNamed(QStringLiteral("lyricsButton")));
    auto* again = find<QQuickWindow>("lyricsWindow");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isVisible());
}

// The player, the pages and the lyrics window of one account never reach the next; and a sign-out that
// cannot wipe the store says so over the sign-in page it ends on.
TEST_F(WindowLifecycleTest, SignOutLeavesNothingOfTheAccountAndAFailedWipeShowsOverTheSignInPage)
{
    openSignedInAndSynced();
    playTwoTracks();
    auto& routes = root->routeManager();
    routes.select(shell::Section::Albums);
    const auto album = persistence->store().reads().fetch<model::Album>(model::FetchRequest::of(model::Entity::Album)).front();
    routes.navigate(shell::ActiveView::album(std::nullopt, *album.id, std::nullopt));
    ASSERT_EQ(routes.albumsStack()->depth(), 1);
    click(visibleNamed(QStringLiteral("lyricsButton")));
    ASSERT_TRUE(find<QQuickWindow>("lyricsWindow"));
    // A store whose rows refuse to go: the wipe fails and the app starts over with a new file.
    // (On a store connection: it waits for the search index's rebuild that the sync started.)
    persistence->openConnection()->database().exec(
        "CREATE TRIGGER keep_albums BEFORE DELETE ON albums BEGIN SELECT RAISE(ABORT, 'kept'); END");

    sorvel::testing::awaitTask(root->appState().signOut());
    ASSERT_TRUE(waitForContent("signInHost"));
    auto* alert = find<QObject>("appAlert");
    ASSERT_TRUE(alert);
    EXPECT_TRUE(waitUntil(alert, SIGNAL(openedChanged()), [&] { return alert->property("opened").toBool(); }))
        << "the failure shows over the sign-in page";
    EXPECT_TRUE(root->appState().alertText().contains(QLatin1String("could not be removed")))
        << root->appState().alertText().toStdString();
    EXPECT_EQ(count(model::Entity::Album), 0) << "the store started over";
    EXPECT_FALSE(settings->value(model::keys::playbackQueueSnapshot)) << "the saved queue goes with the account";
    EXPECT_EQ(routes.selected(), shell::SectionValue{});
    for (int i = 0; i < shell::RouteManager::StackCount; ++i)
        EXPECT_EQ(routes.stack(i)->depth(), 0) << "stack " << i;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(find<QQuickWindow>("lyricsWindow"));
    auto* ok = itemWithText(qobject_cast<QQuickItem*>(alert->property("footer").value<QObject*>()), QStringLiteral("OK"));
    ASSERT_TRUE(ok);
    click(ok);
    EXPECT_TRUE(waitUntil(alert, SIGNAL(visibleChanged()), [&] { return !alert->property("visible").toBool(); }));
    EXPECT_TRUE(root->appState().alertText().isEmpty());

    // The next sign-in starts with an empty player and the first pages.
    signIn();
    ASSERT_TRUE(waitForContent("contentView"));
    auto& playback = root->appState().sessionState()->playbackManager();
    EXPECT_FALSE(playback.currentTrackId().has_value());
    EXPECT_EQ(routes.albumsStack()->depth(), 0);
}

TEST_F(WindowLifecycleTest, AReportCarriesTheServerVersionAndReachabilityTags)
{
    shell::ErrorReporter& reporter = useReporter();
    openSignedInAndSynced();
    const auto version = settings->value(model::keys::serverVersion);
    ASSERT_TRUE(version) << "the sync stores the server's version";

    reporter.captureMessage(QStringLiteral("something went wrong"));
    const QStringList reports = reporter.pendingReports();
    ASSERT_EQ(reports.size(), 1);
    QFile file{reports.front()};
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject tags = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("tags")).toObject();
    EXPECT_EQ(tags.value(QLatin1String("jellyfin.version")).toString(), version->description());
    EXPECT_TRUE((QStringList{QStringLiteral("unknown"), QStringLiteral("notReachable"), QStringLiteral("ethernetOrWifi"),
                             QStringLiteral("cellular")})
                    .contains(tags.value(QLatin1String("network.reachability")).toString()))
        << QJsonDocument{tags}.toJson().toStdString();

    // Signed out, the server's version is no longer true of anything.
    sorvel::testing::awaitTask(root->appState().signOut());
    EXPECT_FALSE(reporter.tags().contains(QStringLiteral("jellyfin.version")));
}

TEST_F(WindowLifecycleTest, TheSessionsStreamChoicesAndFailuresReachTheReporter)
{
    shell::ErrorReporter& reporter = useReporter();
    openSignedInAndSynced();

    // A track heard for a second had its stream chosen.
    playTwoTracks();
    auto& playback = root->appState().sessionState()->playbackManager();
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(elapsedSecondsChanged()), [&] { return playback.elapsedSeconds() >= 1; }));
    const auto breadcrumbs = reporter.breadcrumbs();
    EXPECT_TRUE(std::any_of(breadcrumbs.begin(), breadcrumbs.end(), [](const shell::Breadcrumb& b) {
        return b.category == QLatin1String("SorvelPlayerItem") && b.message == QLatin1String("buildStreamUrl") && b.data
               && b.data->contains(QLatin1String("codec"));
    }));

    // A file where the cache folder belongs cannot be cleared: one report says so.
    const QString cache = dir.filePath(QStringLiteral("cache/SorvelCache"));
    QDir{cache}.removeRecursively();
    ASSERT_TRUE(QDir{}.mkpath(QFileInfo{cache}.path()));
    {
        QFile file{cache};
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(reporter.pendingReports().size(), 0);
    root->appState().clearCache();
    const QStringList reports = reporter.pendingReports();
    ASSERT_EQ(reports.size(), 1);
    QFile report{reports.front()};
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.readAll().contains("Failed to clear cache directory"));

    // A track whose stream is no audio cannot be opened: the player's error is reported under its kind.
    auto tracks = persistence->store().reads().fetch<model::Track>(model::FetchRequest::of(model::Entity::Track));
    ASSERT_GE(tracks.size(), 3u);
    fault({{"path", QStringLiteral("^/(Audio|Items)/%1/").arg(*tracks[2].id)},
           {"status", 200},
           {"body", QString(4096, QLatin1Char('x'))},
           {"count", -1}});
    root->appState().play({tracks[2]}, 0);
    // The player reports the error before it tells its delegate, whose message the manager then shows.
    ASSERT_TRUE(waitUntil(&playback, SIGNAL(errorChanged()), [&] { return playback.error().has_value(); }));
    QStringList errors;
    for (const QString& path : reporter.pendingReports()) {
        QFile kept{path};
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        const QJsonObject event = QJsonDocument::fromJson(kept.readAll()).object();
        if (event.value(QLatin1String("kind")).toString() == QLatin1String("error"))
            errors << event.value(QLatin1String("message")).toString();
    }
    EXPECT_EQ(errors.filter(QStringLiteral("failedToParseBytes(")).size(), 1) << errors.join('\n').toStdString();
}

} // namespace
