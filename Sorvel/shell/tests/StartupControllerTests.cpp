// The main view's start-up work against the test server, a real store and the Secret Service.

#include "ShellFixture.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/SessionKeys.h"
#include "Sorvel/shell/StartupController.h"

using namespace sorvel;
using namespace sorvel::shell;
namespace keys = sorvel::model::keys;

namespace {

// Each test builds its controller through controller() and judges it by what it leaves in the
// settings, the tags, the log and the test server's list of requests.
class StartupControllerTest : public sorvel::shell::testing::ShellFixture {
protected:
    // Counts requests to one endpoint as the sign of a full sync. The number is a running total,
    // so a caller compares it with a count taken just before the action.
    qsizetype fullSyncsSeen() { return server->requests(QStringLiteral("/System/Info/Public")).size(); }

    std::unique_ptr<StartupController> controller(model::Version version = model::Version::current())
    {
        // Replaces the context of the previous call, and a controller keeps a plain pointer to its
        // context. An earlier controller must therefore be gone, or no longer used, before this is
        // called again.
        context = std::make_unique<ShellContext>(
            *app, indexer, [this](const QString& k, const QString& v) { tags[k] = v; }, version);
        auto made = std::make_unique<StartupController>();
        made->setContext(context.get());
        return made;
    }
};

struct StartCase {
    const char* name;
    bool librariesSynced; // a full sync ran before (its libraries are enabled)
    bool syncWhenAppStarts;
    bool fullSync; // a full sync is started
    bool refresh;  // the refresh ran on its own
};

TEST_F(StartupControllerTest, TheStartUpSyncAndTheRefreshFollowTheLibrariesAndTheSetting)
{
    const StartCase cases[] = {
        {"no library enabled, setting off: a full sync (the refresh joins it)", false, false, true, false},
        {"libraries enabled, setting on: a full sync, no refresh", true, true, true, false},
        {"libraries enabled, setting off: the refresh alone", true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signIn();
        if (c.librariesSynced) {
            QCoro::waitFor(app->sessionState()->syncManager()->sync());
            ASSERT_TRUE(settings->value(keys::lastSyncCompletedAt));
        }
        settings->setValue(keys::syncWhenAppStarts, c.syncWhenAppStarts);
        // Removed so that a value found after the run can only come from this row's refresh.
        settings->remove(keys::lastRefreshCompletedAt);
        // Taken after signIn() and the preparing sync, so that requests made by those do not count
        // as a start-up sync.
        const auto fullBefore = fullSyncsSeen();
        auto startup = controller();
        // Both tasks are started before either is awaited, because the refresh has to meet a sync
        // that is already under way to join it. The lambda captures nothing and takes the
        // controller as a parameter, so the coroutine does not depend on the closure's lifetime.
        sorvel::testing::awaitTask([](StartupController& s) -> QCoro::Task<> {
            auto sync = s.startupSync();
            auto refresh = s.refreshAtLaunch();
            co_await std::move(sync);
            co_await std::move(refresh);
        }(*startup));
        EXPECT_EQ(fullSyncsSeen() > fullBefore, c.fullSync);
        EXPECT_EQ(settings->value(keys::lastRefreshCompletedAt).has_value(), c.refresh);
        if (c.fullSync) {
            EXPECT_TRUE(settings->value(keys::lastSyncCompletedAt));
        }
        sorvel::testing::awaitTask(app->signOut());
    }
}

struct VersionCase {
    const char* stored;
    const char* running;
    bool cleared;
    const char* storedAfter;
};

TEST_F(StartupControllerTest, AnUpgradeClearsTheStreamCacheAndADowngradeDoesNot)
{
    // The first row needs a comparison by number: 10 is greater than 4, while as text "1.10.0"
    // sorts before "1.4.2" and would pass for a downgrade. The second row keeps 2.0.0 stored
    // although 1.9.9 ran.
    const VersionCase cases[] = {
        {"1.4.2", "1.10.0", true, "1.10.0"},
        {"2.0.0", "1.9.9", false, "2.0.0"},
        {"1.9.9", "1.9.9", false, "1.9.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string{c.stored} + " -> " + c.running);
        // Repeated for each row; mkpath also succeeds when the directory is still there.
        QDir{}.mkpath(cacheDirectory());
        QFile cached{QDir{cacheDirectory()}.filePath(QStringLiteral("stream"))};
        ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
        // Only the file's presence matters, so it stays empty and is closed before the controller
        // may delete it. exists() below asks the file system again by name.
        cached.close();
        settings->setValue(keys::lastUsedSorvelVersion, *model::Version::fromString(QString::fromLatin1(c.stored)));
        auto startup = controller(*model::Version::fromString(QString::fromLatin1(c.running)));
        startup->clearCacheAfterUpgrade();
        EXPECT_EQ(!cached.exists(), c.cleared);
        EXPECT_EQ(settings->value(keys::lastUsedSorvelVersion).description(), QString::fromLatin1(c.storedAfter));
    }
}

TEST_F(StartupControllerTest, TheVersionLinesNameTheServerThisAndThePreviousVersion)
{
    auto log = captureLog("ContentView");
    settings->setValue(keys::lastUsedSorvelVersion, model::Version{1, 4, 2});
    settings->setValue(keys::transcodingEnabled, false);
    controller(model::Version{1, 10, 0})->logVersions();
    settings->setValue(keys::serverVersion, std::optional{client::ClientVersion{10, 9, 11}});
    settings->setValue(keys::transcodingEnabled, true);
    controller(model::Version{1, 10, 0})->logVersions();
    // Three lines for each call. The second call still reports 1.4.2 as the previous version, so
    // logging must not store the running one.
    const std::vector<std::string> expected{"Jellyfin unknown",  "Sorvel v1.10.0, previously 1.4.2", "Transcoding allowed=false",
                                            "Jellyfin v10.9.11", "Sorvel v1.10.0, previously 1.4.2", "Transcoding allowed=true"};
    EXPECT_EQ(log->last_formatted(), expected);
}

TEST_F(StartupControllerTest, TheMigrationFlagIsSetOnlyAfterTheMigrationRan)
{
    auto log = captureLog("ContentView");
    // Without a session nothing is migrated and the flag stays unset.
    sorvel::testing::awaitTask(controller()->migrateMarkedForDownloadAt());
    // A flag set here would make the call after signIn() return early, and the migration would
    // never run.
    EXPECT_FALSE(settings->value(keys::migratedTrackDownloadToMarkedForDownloadAt));

    signIn();
    sorvel::testing::awaitTask(controller()->migrateMarkedForDownloadAt());
    EXPECT_TRUE(settings->value(keys::migratedTrackDownloadToMarkedForDownloadAt));
    sorvel::testing::awaitTask(controller()->migrateMarkedForDownloadAt());
    // Two lines for three calls: the one without a session must log nothing to this logger.
    const std::vector<std::string> expected{"Migrated Track.markedForDownloadAt, setting in UserDefaults",
                                            "Already migrated to Track.markedForDownloadAt, returning..."};
    EXPECT_EQ(log->last_formatted(), expected);
}

TEST_F(StartupControllerTest, TheObserversTagReachabilityAndReindexWhileTheViewIsShown)
{
    signIn();
    settings->setValue(keys::migratedTrackDownloadToMarkedForDownloadAt, true);
    {
        // The inner scope ends the controller while the fixture still holds its context, so the
        // check after it shows that the observers go with the controller.
        auto startup = controller();
        startup->appear();
        EXPECT_EQ(tags[QStringLiteral("network.reachability")], QStringLiteral("ethernetOrWifi"));
        emit app->persistence().activeLibrariesChanged();
        EXPECT_EQ(indexer.calls, 1);
    }
    // Gone with the view.
    emit app->persistence().activeLibrariesChanged();
    EXPECT_EQ(indexer.calls, 1);
}

} // namespace
