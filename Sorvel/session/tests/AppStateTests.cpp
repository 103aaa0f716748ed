// The application state against the real Secret Service, a real store and the test server.

#include "testing/session/SyncFixture.h"

#include "Sorvel/playback/DownloadManager.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "SorvelPlayer/SorvelPlayer.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/DownloadMarks.h"
#include "Sorvel/session/SessionKeys.h"
#include "server-client/CredentialStore.h"
#include "server-client/Reachability.h"
#include "testing/AwaitTask.h"
#include "testing/CapturedLog.h"
#include "testing/CapturedLog.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QEventLoop>
#include <QScopeGuard>
#include <QDir>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>

using namespace sorvel;
using namespace sorvel::session;
using sorvel::model::Entity;

namespace {

// Writes one entry of the kind that held a single value each. The strings are taken by value
// because a coroutine keeps its own copies of value parameters, while references to the callers'
// temporaries could dangle after the first suspension.
QCoro::Task<> writeLegacyItem(QString service, QString key, QString value)
{
    QKeychain::WritePasswordJob job{service};
    // The job lives in the coroutine's frame. Jobs delete themselves when finished by default,
    // which would call delete on an object that was not made with new.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.setTextData(value);
    // The wait is set up before start(): a QCoro task runs at once up to its first suspension, so
    // the signal is already connected and cannot be missed however soon the job ends.
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await std::move(finished);
}

// Base for tests of the whole application state. Every AppState a test makes shares the fixture's
// session environment and one keychain service, so making a second one stands for the next start
// of the program: what it knows, it can only have read back from there.
class AppStateTest : public session::testing::SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        session.reset(); // the app state makes its own
        // A fresh name for each test keeps its keychain entries apart from those of other tests,
        // of runs in parallel and of an earlier run that ended before its TearDown().
        service = QStringLiteral("dev.vanto.Sorvel.tests.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void TearDown() override
    {
        // The state goes first, since it works with what the base class takes down and with the
        // keychain entry removed in the next line.
        app.reset();
        QCoro::waitFor(client::CredentialStore{service}.remove());
        SyncFixture::TearDown();
    }

    std::unique_ptr<AppState> makeApp(sorvel::model::ErrorReporting reporting = {})
    {
        AppStateEnvironment environment;
        // The local variable hides the fixture's method of the same name, hence the explicit this.
        environment.session = this->environment();
        environment.session.reporting = std::move(reporting);
        environment.keychainService = service;
        environment.cacheDirectory = dir.filePath(QStringLiteral("cache/SorvelCache"));
        environment.supportEmail = QStringLiteral("help@example.org");
        return std::make_unique<AppState>(environment);
    }

    // Asks the keychain through a store of its own, so the answer is what was saved and not what
    // an AppState holds in memory.
    std::optional<client::Credentials> storedCredentials() { return QCoro::waitFor(client::CredentialStore{service}.load()); }

    QString service;
    std::unique_ptr<AppState> app;
};

// Counts authChanged during `action` and one following pass of the event loop, so that a signal
// emitted by work already posted is counted too. Callers expect exactly 1: neither a missing nor a
// doubled announcement passes.
int authChangesDuring(AppState& app, const std::function<void()>& action)
{
    QSignalSpy spy{&app, &AppState::authChanged};
    action();
    QCoreApplication::processEvents();
    return int(spy.count());
}

} // namespace

TEST_F(AppStateTest, StartsSignedOutWithNothingStored)
{
    app = makeApp();
    // The start is announced once even though there is no session to announce.
    EXPECT_EQ(authChangesDuring(*app, [&] { QCoro::waitFor(app->start()); }), 1);
    EXPECT_EQ(app->sessionState(), nullptr);
    EXPECT_FALSE(app->signingIn());
}

TEST_F(AppStateTest, ADownloadThePlayerGivesUpOnReachesTheSessionsDownloadObservers)
{
    app = makeApp();
    QCoro::waitFor(app->signIn(*credentials));
    ASSERT_NE(app->sessionState(), nullptr);
    QCoro::waitFor(app->sessionState()->syncManager()->sync());
    const QString id = serverIds(QStringLiteral("Audio")).at(0);
    // The finished download is made up from a record alone; nothing is transferred and this test
    // puts no file at the path. Only the change of its status matters here.
    const auto row = store().downloadRecords().startDownload(id, QUrl{QStringLiteral("http://s/") + id}, QStringLiteral("mp3"));
    ASSERT_TRUE(row);
    store().downloadRecords().finishDownload(row->rowId, QStringLiteral("/Sorvel/Downloads/") + id + QStringLiteral(".mp3"), 10);

    SessionState& state = *app->sessionState();
    QSignalSpy changed{&state.downloadManager(), &playback::DownloadManager::downloadsChanged};
    // The call goes through the delegate interface, the way a player reports to its owner, so the
    // test covers the path from that report to the store row and on to the download manager's
    // signal.
    player::SorvelPlayerDelegate& events = state.playbackManager();
    events.downloadedFileIsDamaged(id);
    EXPECT_EQ(store().downloadRecords().download(id)->status(), model::TrackDownload::Status::Error);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(AppStateTest, SignInKeepsTheCredentialsForTheNextStart)
{
    app = makeApp();
    QCoro::waitFor(app->start());
    EXPECT_EQ(authChangesDuring(*app, [&] { QCoro::waitFor(app->signIn(*credentials)); }), 1);
    ASSERT_NE(app->sessionState(), nullptr);
    const auto stored = storedCredentials();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->serverUrl, credentials->serverUrl);
    EXPECT_EQ(stored->userId, credentials->userId);

    // A second state next to the first. It is never given credentials, so its session has to come
    // from the keychain entry that the sign-in above wrote.
    auto next = makeApp();
    QCoro::waitFor(next->start());
    ASSERT_NE(next->sessionState(), nullptr);
    EXPECT_EQ(next->sessionState()->client()->credentials().accessToken, credentials->accessToken);
}

TEST_F(AppStateTest, TheOlderItemsAreReadAndMovedIntoOne)
{
    // The three entries must be in place before start(), which is the only call made on the app
    // here. Without a signIn(), the session can only come from them.
    QCoro::waitFor(writeLegacyItem(service, QStringLiteral("serverUrl"), credentials->serverUrl.toString()));
    QCoro::waitFor(writeLegacyItem(service, QStringLiteral("userId"), credentials->userId));
    QCoro::waitFor(writeLegacyItem(service, QStringLiteral("accessToken"), credentials->accessToken));
    app = makeApp();
    QCoro::waitFor(app->start());
    ASSERT_NE(app->sessionState(), nullptr);
    // Loading through CredentialStore succeeds only once the three values are in the form it
    // reads, which shows that the start rewrote them.
    ASSERT_TRUE(storedCredentials());
    EXPECT_EQ(storedCredentials()->accessToken, credentials->accessToken);
}

TEST_F(AppStateTest, TheStartUpSyncRunsAFullSyncFirstAndARefreshLater)
{
    app = makeApp();
    QCoro::waitFor(app->signIn(*credentials));
    // The signed-in state is dropped so that startAndSync() below begins as a new start would,
    // with credentials from the keychain and no sync done yet.
    app.reset();
    app = makeApp();
    QCoro::waitFor(app->startAndSync());
    EXPECT_EQ(count(Entity::Track), serverCount("tracks"));
    // These two settings record that the first sync and the migration of the download marks are
    // done. They outlive the app object, and the second start below finds them set.
    EXPECT_TRUE(settings->value(keys::initialSyncCompletedAt));
    EXPECT_TRUE(settings->value(model::keys::migratedTrackDownloadToMarkedForDownloadAt));
    EXPECT_TRUE(app->syncError().isEmpty());

    // Both counts are taken after the first run, so any difference belongs to the second start
    // alone.
    const auto viewsBefore = server->requests(QStringLiteral("/Users/") + userId + QStringLiteral("/Views")).size();
    const auto infoBefore = server->requests(QStringLiteral("/System/Info/Public")).size();
    app = makeApp();
    QCoro::waitFor(app->startAndSync());
    // The public server info tells the two kinds of sync apart: its count must stand still, while
    // one more request for the views shows that the refresh did run.
    EXPECT_EQ(server->requests(QStringLiteral("/System/Info/Public")).size(), infoBefore) << "a refresh, not a full sync";
    EXPECT_EQ(server->requests(QStringLiteral("/Users/") + userId + QStringLiteral("/Views")).size(), viewsBefore + 1);
}

TEST_F(AppStateTest, AFailedFullSyncIsShownAndAGoodOneClearsIt)
{
    app = makeApp();
    QCoro::waitFor(app->signIn(*credentials));
    // The fault answers one request and is then used up: the second sync below succeeds without
    // anything being reset.
    fault({{QStringLiteral("path"), QStringLiteral("^/Artists$")}, {QStringLiteral("status"), 500}});
    QCoro::waitFor(app->sessionState()->syncManager()->sync());
    // Lets signals and calls already posted to the main thread run before the outcome is read from
    // the app.
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->syncError().isEmpty());
    EXPECT_TRUE(app->alertText().isEmpty()) << "before the first sync, its own screen shows the failure";
    QCoro::waitFor(app->sessionState()->syncManager()->sync());
    QCoreApplication::processEvents();
    EXPECT_TRUE(app->syncError().isEmpty());

    // After the first sync, the window's alert says why a sync failed.
    settings->setValue(keys::initialSyncCompletedAt, std::optional{QDateTime::currentDateTimeUtc()});
    // The timestamp set just before makes this failure one after the first sync. The same error
    // that stayed out of the alert above must now appear there.
    fault({{QStringLiteral("path"), QStringLiteral("^/Artists$")}, {QStringLiteral("status"), 500}, {QStringLiteral("count"), 1}});
    QCoro::waitFor(app->sessionState()->syncManager()->sync());
    QCoreApplication::processEvents();
    EXPECT_TRUE(app->alertText().startsWith(QLatin1String("The library could not be synced."))) << app->alertText().toStdString();
    // The alert is a fixed opening plus the reason, so it must contain the same text that
    // syncError() gives.
    EXPECT_TRUE(app->alertText().contains(app->syncError()));
}

TEST_F(AppStateTest, SignOutPushesPendingChangesThenWipesTheAccount)
{
    app = makeApp();
    QCoro::waitFor(app->signIn(*credentials));
    ASSERT_NE(app->sessionState(), nullptr);
    QCoro::waitFor(app->sessionState()->syncManager()->sync());
    settings->setValue(keys::initialSyncCompletedAt, std::optional{QDateTime::currentDateTimeUtc()});
    // Nothing listens at this address. It is set after the sign-in and only has to be gone
    // afterwards; the push still reaches the test server through the session's own address.
    settings->setValue(model::keys::alternateServerUrl, std::optional{QUrl{QStringLiteral("http://localhost:1")}});
    const QString trackId = serverIds(QStringLiteral("Audio")).at(2);
    // A change the server has not seen yet, and a download kept for the next sign-in.
    ASSERT_TRUE(store().localEdits().setFavorite(Entity::Track, trackId, true, QDateTime::currentDateTimeUtc()));
    // The record stands for a file already on disk. Together with the favourite above it gives the
    // sign-out one thing to send and one thing to keep.
    ASSERT_TRUE(store().downloadRecords().addFoundDownload(trackId, QStringLiteral("mp3"), QStringLiteral("/Sorvel/Downloads/x.mp3"),
                                                           1, QDateTime::currentDateTimeUtc()));

    EXPECT_EQ(authChangesDuring(*app, [&] { QCoro::waitFor(app->signOut()); }), 1);
    EXPECT_EQ(app->sessionState(), nullptr);
    // The wipe also removes the queued event, so the server can only know of the favourite if the
    // push came first. Reversing the two steps would lose the change.
    EXPECT_TRUE(serverItem(trackId).value(QStringLiteral("UserData")).toObject().value(QStringLiteral("IsFavorite")).toBool());
    EXPECT_EQ(count(Entity::Library), 0);
    EXPECT_EQ(count(Entity::Track), 0);
    EXPECT_EQ(count(Entity::Genre), 0);
    EXPECT_EQ(count(Entity::RemoteEvent), 0);
    EXPECT_EQ(count(Entity::TrackDownload), 1) << "downloads stay for the next sign-in";
    EXPECT_FALSE(storedCredentials());
    EXPECT_FALSE(settings->value(keys::initialSyncCompletedAt));
    EXPECT_FALSE(settings->value(model::keys::alternateServerUrl));
    EXPECT_TRUE(app->alertText().isEmpty()) << app->alertText().toStdString();

    // After sign-out no request carries the old token.
    const auto before = server->requests().size();
    // There is no session any more, so a second sign-out has nothing to push and must end without
    // a single request.
    QCoro::waitFor(app->signOut());
    EXPECT_EQ(server->requests().size(), before);
}

// A sign-in that comes while a sign-out still runs starts after it: the sign-out neither removes the
// new credentials nor drops the new session, and the last account's queue is not played again.
TEST_F(AppStateTest, ASignInDuringASignOutWaitsForIt)
{
    app = makeApp();
    QCoro::waitFor(app->signIn(*credentials));
    QCoro::waitFor(app->sessionState()->syncManager()->sync());
    // Stands for the queue the account leaves behind. If the second session began before the wipe,
    // it could restore this track, which the checks on the snapshot and the current track would
    // show.
    model::PlaybackQueueSnapshot queue;
    queue.upcoming = QStringList{serverIds(QStringLiteral("Audio")).at(0)};
    settings->setValue(model::keys::playbackQueueSnapshot, std::optional{queue});

    // Neither task is awaited yet, and QCoro tasks start running when they are called. The sign-in
    // is therefore requested while the sign-out is suspended halfway, which is the overlap under
    // test.
    auto out = app->signOut();
    auto in = app->signIn(*credentials);
    QCoro::waitFor(out);
    QCoro::waitFor(in);
    ASSERT_NE(app->sessionState(), nullptr) << "the sign-out ended before the sign-in began";
    EXPECT_TRUE(storedCredentials()) << "the sign-in's credentials outlive the sign-out before it";
    EXPECT_FALSE(settings->value(model::keys::playbackQueueSnapshot));
    EXPECT_FALSE(app->sessionState()->playbackManager().currentTrackId().has_value());
    EXPECT_EQ(count(Entity::Track), 0) << "wiped before the new session began";
}

// The session publishes what the monitor of its server's host reports, and logs every report, also
// one that changes nothing.
TEST_F(AppStateTest, TheSessionLogsEachReachabilityReport)
{
    // Only looks at the monitor; the session state owns it. The pointer is set while the state is
    // constructed and is valid until the state goes at the end of the test.
    client::SystemReachability* monitor = nullptr;
    auto env = environment();
    env.makeReachability = [&] {
        auto made = std::make_unique<client::SystemReachability>(credentials->serverUrl);
        monitor = made.get();
        return made;
    };
    sorvel::testing::CapturedLog log;
    // Declared after the log, so it is destroyed first and whatever it logs on its way out is
    // still captured.
    SessionState state{*credentials, QUuid::createUuid(), env};
    ASSERT_TRUE(monitor);
    // Waits for one report. The connection is made on entry, so a report delivered before that
    // would be missed; the test runs no event loop between causing a report and calling this.
    const auto nextReport = [&] {
        QEventLoop loop;
        QObject::connect(monitor, &client::SystemReachability::reported, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection); // after the session's own handler
        loop.exec();
    };
    // The first report comes without a call to probe(): the monitor starts looking once the
    // session has it.
    nextReport();
    EXPECT_NE(state.connectivityStatus(), client::Reachability::Status::NotReachable) << "the test server answers";
    EXPECT_EQ(state.connectivityStatus(), monitor->status());
    monitor->probe();
    nextReport();
    // Two lines are the first report plus the probed one. The second finds the server as reachable
    // as before, so a log of changes alone would hold just one.
    EXPECT_EQ(log.linesStartingWith("SessionState", "network reachability changed, ").size(), 2u);
}

TEST_F(AppStateTest, SignOutStopsARunningSync)
{
    app = makeApp();
    QCoro::waitFor(app->signIn(*credentials));
    // Every listing of items waits at the server; the sign-out comes while the first one does.
    fault({{QStringLiteral("path"), QStringLiteral("/Items$")},
           {QStringLiteral("hold"), QStringLiteral("items")},
           {QStringLiteral("count"), -1}});
    // Started but not awaited, so that the sign-out can come in the middle. The jobs run on the
    // sync manager's own thread and go on while this thread waits at the gate below.
    auto running = app->sessionState()->syncManager()->sync();
    // Returns once the server is holding a request, which pins the moment: the sync is known to be
    // under way when the sign-out starts, with no sleep to guess at it.
    ASSERT_TRUE(server->control(QStringLiteral("/__control/gate/wait"), {{QStringLiteral("name"), QStringLiteral("items")}})
                    .value(QStringLiteral("held"))
                    .toBool());
    // The held listing is not released by the test, so this returns only if the sign-out really
    // stops the running job instead of waiting for its answer.
    QCoro::waitFor(app->signOut());
    // The stopped sync's task must end as well. sync() never throws, so the plain wait is enough
    // here.
    QCoro::waitFor(running);
    EXPECT_EQ(app->sessionState(), nullptr);
    EXPECT_EQ(count(Entity::Track), 0);
    EXPECT_EQ(count(Entity::Library), 0) << "nothing the stopped sync wrote survives the wipe";
}

TEST_F(AppStateTest, FavouritesArePushedAtOnce)
{
    app = makeApp();
    QCoro::waitFor(app->signIn(*credentials));
    ASSERT_NE(app->sessionState(), nullptr);
    QCoro::waitFor(app->sessionState()->syncManager()->sync());
    const auto track = store().reads().track(serverIds(QStringLiteral("Audio")).at(1));
    ASSERT_TRUE(track);
    QSignalSpy spy{app.get(), &AppState::trackFavoriteChanged};
    // Once the task has ended, the change is expected in three places: on the server, in the local
    // row and no longer among the pending events. An event still pending would mean that the push
    // was left for a later sync.
    QCoro::waitFor(app->favorite(*track));
    EXPECT_TRUE(serverItem(*track->id).value(QStringLiteral("UserData")).toObject().value(QStringLiteral("IsFavorite")).toBool());
    EXPECT_TRUE(store().reads().track(*track->id)->isFavorite);
    EXPECT_TRUE(store().localEdits().pendingRemoteEvents().empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the track's id and its new state, in that order.
    EXPECT_EQ(spy.at(0).at(0).toString(), *track->id);
    EXPECT_TRUE(spy.at(0).at(1).toBool());

    QCoro::waitFor(app->ignore(*track));
    EXPECT_TRUE(store().reads().track(*track->id)->isIgnored);
    EXPECT_TRUE(store().localEdits().pendingRemoteEvents().empty()) << "ignoring is never sent";
}

TEST_F(AppStateTest, EditsGoToTheServerAndComeBack)
{
    app = makeApp();
    QCoro::waitFor(app->signIn(*credentials));
    ASSERT_NE(app->sessionState(), nullptr);
    QCoro::waitFor(app->sessionState()->syncManager()->sync());
    const QString playlistId = QCoro::waitFor(app->create(QStringLiteral("Road trip"), false));
    ASSERT_TRUE(store().reads().playlist(playlistId));
    const auto track = store().reads().track(serverIds(QStringLiteral("Audio")).at(4));
    // The entry is read from the local store right after the call, so addTo() must both send the
    // addition and bring the playlist's new contents back before it ends.
    QCoro::waitFor(app->addTo(*store().reads().playlist(playlistId), *track));
    EXPECT_EQ(store().reads().playlistItems(playlistId).size(), 1u);
    ASSERT_TRUE(app->lastPlaylistAddedTo());
    EXPECT_EQ(app->lastPlaylistAddedTo()->second, QStringLiteral("Road trip"));
    const QString otherId = QCoro::waitFor(app->create(QStringLiteral("Other"), false));

    // A refused addition is shown, not swallowed.
    fault({{QStringLiteral("path"), QStringLiteral("^/Playlists/.*/Items$")},
           {QStringLiteral("method"), QStringLiteral("POST")},
           {QStringLiteral("status"), 500}});
    // This overload takes plain ids. The refusal must end up in the alert text and not as an
    // exception, since the task is awaited directly.
    QCoro::waitFor(app->addTo(playlistId, *track->id));
    EXPECT_FALSE(app->alertText().isEmpty());
    // ...and the playlist that refused does not become the last one added to.
    app->setAlertText({});
    // The fault is set again because the first refusal used it up. This time the playlist is
    // another one, as a wrong update of the last playlist would go unnoticed with "Road trip"
    // itself.
    fault({{QStringLiteral("path"), QStringLiteral("^/Playlists/.*/Items$")},
           {QStringLiteral("method"), QStringLiteral("POST")},
           {QStringLiteral("status"), 500}});
    QCoro::waitFor(app->addTo(*store().reads().playlist(otherId), *track));
    EXPECT_FALSE(app->alertText().isEmpty());
    EXPECT_EQ(app->lastPlaylistAddedTo()->second, QStringLiteral("Road trip"));

    // Collection management off: the album menu refuses before anything is sent.
    settings->setValue(model::keys::enabledCollectionManagement, false);
    // Counted after the switch is turned off, so that a single request from the refused call would
    // show.
    const auto before = server->requests().size();
    QCoro::waitFor(app->addTo(*store().reads().collection(serverIds(QStringLiteral("BoxSet")).front()),
                              *store().reads().album(serverIds(QStringLiteral("MusicAlbum")).front())));
    EXPECT_TRUE(app->showForbiddenCollectionManagementAlert());
    EXPECT_EQ(server->requests().size(), before);
}

TEST_F(AppStateTest, AnAlternateAddressIsUsedOnlyWhenItIsKnown)
{
    QUrl alternate = server->url();
    // Another name for the same test server: it differs as an address, yet requests to it can
    // still be answered.
    alternate.setHost(QStringLiteral("localhost"));
    settings->setValue(model::keys::alternateServerUrl, std::optional{alternate});
    app = makeApp();
    QCoro::waitFor(app->signIn(*credentials));
    EXPECT_FALSE(settings->value(model::keys::alternateServerUrl)) << "cleared at sign-in";

    settings->setValue(model::keys::alternateServerUrl, std::optional{alternate});
    // The setting alone is not enough. The address is not in the store's list of alternate servers
    // yet, so the start falls back to the address of the sign-in.
    auto unknown = makeApp();
    QCoro::waitFor(unknown->start());
    ASSERT_NE(unknown->sessionState(), nullptr);
    EXPECT_EQ(unknown->sessionState()->client()->credentials().serverUrl, credentials->serverUrl);
    unknown.reset();

    // The only difference from the start before is this entry in the store, so the address used
    // below depends on it and on nothing else.
    store().localEdits().addAlternateServer(alternate);
    auto known = makeApp();
    QCoro::waitFor(known->start());
    ASSERT_NE(known->sessionState(), nullptr);
    EXPECT_EQ(known->sessionState()->client()->credentials().serverUrl, alternate);
    // Returning to the signed-in address clears the setting instead of storing that address as its
    // own alternate, so an empty setting keeps meaning "no alternate in use".
    known->sessionState()->setActiveHostname(credentials->serverUrl);
    EXPECT_FALSE(settings->value(model::keys::alternateServerUrl)) << "back on the signed-in address";
}

TEST_F(AppStateTest, AnAddressWithUserInfoIsNeverStoredUsedOrLogged)
{
    sorvel::testing::CapturedLog log;
    app = makeApp();
    QCoro::waitFor(app->start());
    // Host and port without the scheme, so that the user info can be put between the two in each
    // address below.
    const QString hostPort = QStringLiteral("%1:%2").arg(server->url().host()).arg(server->url().port());
    // The three forms are user with password, user alone, and password alone with a path behind
    // the host. The second carries no password to search for later, but must be refused like the
    // others.
    const QStringList addresses{"http://demo:Pw-Secret-1@" + hostPort, "http://demo@" + hostPort,
                                "http://:Pw-Secret-2@" + hostPort + "/jellyfin"};
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        const client::Credentials withUserInfo{credentials->accessToken, QUrl{address}, credentials->userId};
        // A task that throws must be awaited through awaitTask (QCoro's own wait never returns then).
        EXPECT_THROW(sorvel::testing::awaitTask(app->signIn(withUserInfo)), client::UserInfoInAddressError);
        // The refusal has to leave nothing behind: no session for this run and no stored entry
        // that the next start would pick up.
        EXPECT_EQ(app->sessionState(), nullptr);
        EXPECT_FALSE(storedCredentials());
    }

    // A signed-in session keeps its address when asked to switch to one with user info.
    QCoro::waitFor(app->signIn(*credentials));
    ASSERT_NE(app->sessionState(), nullptr);
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        // The call gives no result to check, so the refusal shows only in what stays the same: the
        // client's address and the unset alternate address.
        app->sessionState()->setActiveHostname(QUrl{address});
        EXPECT_EQ(app->sessionState()->client()->credentials().serverUrl, credentials->serverUrl);
        EXPECT_FALSE(settings->value(model::keys::alternateServerUrl));
    }
    // Destroyed before the log is searched, so lines written while the session shuts down are
    // searched too.
    app.reset();

    for (const auto& line : log.lines()) {
        // Both passwords begin with this text, so one search finds either. The metadata is
        // searched separately below because it is kept apart from the line's text.
        EXPECT_EQ(line.text.find("Pw-Secret"), std::string::npos) << line.text;
        for (const auto& [key, value] : line.metadata)
            EXPECT_EQ(value.find("Pw-Secret"), std::string::npos) << key << "=" << value;
    }
    // The test's own handles on the settings and the store are let go before the files are read,
    // so the search sees the files as they are left on disk.
    settings.reset();
    persistence.reset();
    for (const QString& name : QDir{dir.path()}.entryList(QDir::Files)) {
        QFile file{dir.filePath(name)};
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("Pw-Secret")) << name.toStdString();
    }
}

TEST_F(AppStateTest, SupportMailAndCacheClearing)
{
    app = makeApp();
    const auto url = app->supportMailUrl();
    ASSERT_TRUE(url);
    // The body is percent-encoded inside the address, so it is decoded in full before the
    // comparison. Nobody is signed in, and the server's entry, which comes last, reads N/A.
    EXPECT_TRUE(QUrlQuery{*url}.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).endsWith(QStringLiteral("Jellyfin: N/A")));
    const QString cache = dir.filePath(QStringLiteral("cache/SorvelCache"));
    // Clearing must leave a folder at this path, empty or not, and not just remove what was there.
    app->clearCache();
    EXPECT_TRUE(QFileInfo{cache}.isDir());
}

TEST_F(AppStateTest, OnlyAFailedCacheClearingReachesTheCrashReporter)
{
    std::vector<std::string> captured;
    sorvel::model::ErrorReporting reporting;
    // Stands in for the crash reporter and keeps the text of each exception, so the test can count
    // the reports and look into them.
    reporting.captureError = [&](const std::exception& e) { captured.emplace_back(e.what()); };
    app = makeApp(reporting);
    const QString cache = dir.filePath(QStringLiteral("cache/SorvelCache"));
    struct Case {
        const char* name;
        bool cacheIsAFile; // a file where the folder belongs cannot be cleared
        std::size_t reports;
    };
    for (const Case& c : {Case{"a folder", false, 0}, Case{"a file in the folder's place", true, 1}}) {
        SCOPED_TRACE(c.name);
        captured.clear();
        // The previous case may have left either a folder or a file at this path. Each of the two
        // calls removes one kind and does nothing for the other.
        QDir{cache}.removeRecursively();
        QFile::remove(cache);
        // Only the parent is made here. What stands at the path itself is the difference between
        // the cases, and opening a file for writing creates no folders.
        ASSERT_TRUE(QDir{}.mkpath(QFileInfo{cache}.path()));
        if (c.cacheIsAFile) {
            QFile file{cache};
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QDir{}.mkpath(cache));
        }
        app->clearCache();
        // An assertion and not an expectation, because the next step reads the first element,
        // which must exist when one report is expected.
        ASSERT_EQ(captured.size(), c.reports);
        if (c.reports) {
            EXPECT_NE(captured[0].find("Failed to clear cache directory"), std::string::npos) << captured[0];
        }
    }
}

namespace {

/// Runs the event loop until `done` holds, looking again whenever a transfer of `downloads` ends or it
/// falls idle (every download state a test waits for comes about with one of them). The guard only
/// keeps a broken test from hanging.
bool waitFor(playback::DownloadManager& downloads, const std::function<bool()>& done)
{
    QEventLoop loop;
    // Ends the loop only when the condition holds; a signal that brings the store just part of the
    // way leaves it running.
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    // Queued, so the condition is looked at after the handlers of the same signal have run and not
    // in the middle of them.
    QObject::connect(&downloads, &playback::DownloadManager::downloadFinished, &loop, check, Qt::QueuedConnection);
    QObject::connect(&downloads, &playback::DownloadManager::idle, &loop, check, Qt::QueuedConnection);
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    // Asked once more after connecting: if the condition already holds, no further signal may come
    // and the loop would run into the time limit.
    if (!done())
        loop.exec();
    // The loop also ends on the time limit, so the condition itself decides the result and a
    // timeout gives false.
    return done();
}

} // namespace

TEST_F(AppStateTest, DownloadMarksAndRemovalsAreAllOrNothing)
{
    app = makeApp();
    QCoro::waitFor(app->signIn(*credentials));
    QCoro::waitFor(app->sessionState()->syncManager()->sync());
    const auto albums = store().reads().fetch<model::Album>(model::FetchRequest::of(Entity::Album));
    const auto album =
        std::find_if(albums.begin(), albums.end(), [&](const auto& a) { return store().reads().sortedTracks(*a.id).size() >= 2; });
    // The cases need two tracks in one album: one whose change goes through before the refusal,
    // and one whose change is refused.
    ASSERT_NE(album, albums.end());
    const auto tracks = store().reads().sortedTracks(*album->id);
    const QString first = *tracks[0].id, second = *tracks[1].id;
    const QDateTime at = QDateTime::currentDateTimeUtc();

    // One change that takes several writes. `refusal` is a trigger with room for a track's id,
    // `change` is expected to throw, and `unchanged` checks that the writes made before the
    // refused one were taken back as well.
    struct Case {
        const char* name;
        const char* refusal; // a trigger that makes the last write of the change fail
        std::function<void()> change;
        std::function<void()> unchanged;
    };
    const Case cases[] = {
        {"an album's mark with its tracks' cleared",
         "CREATE TRIGGER refuse BEFORE UPDATE OF marked_for_download_at ON tracks "
         "WHEN NEW.marked_for_download_at IS NULL AND OLD.id = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END",
         [&] { markAlbumForDownload(store(), *album->id, at); },
         [&] {
             // The trigger stops only the second track. The album's mark and the first track's
             // cleared mark were allowed by it, so finding both as they were shows that the whole
             // change was rolled back.
             EXPECT_FALSE(store().reads().album(*album->id)->markedForDownloadAt);
             EXPECT_TRUE(store().reads().track(first)->markedForDownloadAt);
         }},
        {"a removal's mark and record",
         "CREATE TRIGGER refuse BEFORE DELETE ON track_downloads BEGIN SELECT RAISE(ABORT, 'refused'); END",
         [&] { playback::DownloadManager::removeStored(store(), second); },
         [&] {
             EXPECT_TRUE(store().reads().track(second)->markedForDownloadAt);
             EXPECT_TRUE(store().downloadRecords().download(second));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Repeated for every case, so each starts with both tracks marked and a record for the
        // second, whatever the case before it did.
        for (const QString& id : {first, second})
            ASSERT_TRUE(store().localEdits().setMarkedForDownload(Entity::Track, id, at));
        ASSERT_TRUE(
            store().downloadRecords().startDownload(second, QUrl{QStringLiteral("http://localhost/x")}, QStringLiteral("mp3")));
        {
            // A connection of its own in a scope of its own: it is closed before the change runs,
            // and the trigger is already in the database file for the store's connection to meet.
            SQLite::Database db(persistence->path().toStdString(), SQLite::OPEN_READWRITE);
            db.exec(QString::fromLatin1(c.refusal).arg(second).toStdString());
        }
        EXPECT_ANY_THROW(c.change());
        c.unchanged();
        SQLite::Database db(persistence->path().toStdString(), SQLite::OPEN_READWRITE);
        // Both cases use the same trigger name, so the next CREATE TRIGGER would fail if this one
        // were still there. It would also refuse the next case's preparation.
        db.exec("DROP TRIGGER refuse");
    }
}

TEST_F(AppStateTest, MarkedDownloadsResumeAfterAFullSyncThatCouldNotReachTheServer)
{
    app = makeApp();
    QCoro::waitFor(app->signIn(*credentials));
    QCoro::waitFor(app->sessionState()->syncManager()->sync());
    const auto albums = store().reads().fetch<model::Album>(model::FetchRequest::of(Entity::Album));
    ASSERT_FALSE(albums.empty());
    const QString albumId = *albums.front().id;
    ASSERT_TRUE(store().localEdits().setMarkedForDownload(Entity::Album, albumId, QDateTime::currentDateTimeUtc()));
    const auto tracks = store().reads().sortedTracks(albumId);
    ASSERT_FALSE(tracks.empty());
    // No track may have a record yet. Otherwise the wait at the end would be satisfied before
    // anything was asked for again.
    for (const auto& track : tracks)
        ASSERT_FALSE(store().downloadRecords().download(*track.id));

    // From here on connections fail outright, unlike the status 500 of other tests: there is no
    // answer at all, which the app must not present as a sync error.
    server->stop();
    QCoro::waitFor(app->sessionState()->syncManager()->sync());
    // The album's tracks were asked for again; without a server each transfer fails on its own.
    EXPECT_TRUE(waitFor(app->sessionState()->downloadManager(), [&] {
        // A record in whatever state is enough, since it shows that the track was asked for.
        // Waiting for files would never end without a server.
        for (const auto& track : tracks)
            if (!store().downloadRecords().download(*track.id))
                return false;
        return true;
    }));
    EXPECT_TRUE(app->syncError().isEmpty()) << "an unreachable server is no error to show";
}

// Starts each test signed in and fully synced against the test server, so its operations work on
// real rows and its requests are answered.
class AppStateOperationsTest : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        // A failed base set-up leaves no credentials to sign in with.
        if (HasFatalFailure())
            return;
        app = makeApp();
        QCoro::waitFor(app->signIn(*credentials));
        ASSERT_NE(app->sessionState(), nullptr);
        QCoro::waitFor(app->sessionState()->syncManager()->sync());
    }

    playback::PlaybackManager& playback() { return app->sessionState()->playbackManager(); }

    /// What the player was handed: the whole list, current item first when nothing is behind it.
    QStringList handedOver() { return session::testing::handedOver(playback()); }
    QString current()
    {
        // An idle player gives an empty id, which equals no track's id, so a comparison then fails
        // with a readable message.
        const auto item = app->playback().currentItem();
        return item ? item->id : QString{};
    }

    /// An artist with at least two albums, and its albums.
    std::pair<model::Artist, std::vector<model::Album>> artistWithAlbums()
    {
        for (const auto& artist : store().reads().fetch<model::Artist>(model::FetchRequest::of(Entity::Artist))) {
            auto albums = albumsOfArtist(store(), *artist.id);
            if (albums.size() >= 2)
                return {artist, albums};
        }
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and an empty pair returned. Callers check the albums before they use them.
        ADD_FAILURE() << "no artist with two albums";
        return {};
    }
};

TEST_F(AppStateOperationsTest, PlayOperationsHandOverTheirListsInTheirOrder)
{
    // Named, not bound: the lambdas below capture them (clang before 16 captures no structured binding).
    const auto found = artistWithAlbums();
    const model::Artist& artist = found.first;
    const std::vector<model::Album>& albums = found.second;
    ASSERT_FALSE(albums.empty());
    // A track of the artist played more than any other comes first, whatever its album.
    const auto lastAlbumTracks = store().reads().sortedTracks(*albums.back().id);
    ASSERT_FALSE(lastAlbumTracks.empty());
    // The last track of the last album would stand near the end of a list in album order. Only its
    // play count can bring it to the front.
    const QString mostPlayed = *lastAlbumTracks.back().id;
    qint64 mostPlays = 0;
    for (const auto& album : albums)
        for (const auto& track : store().reads().sortedTracks(*album.id))
            mostPlays = std::max(mostPlays, track.playCount);
    // Raises the track above the highest count. With a highest count of 3 and 1 play so far, the
    // loop runs for 1, 2 and 3 and leaves it at 4; a track that already holds the highest count
    // gets one more.
    for (qint64 i = store().reads().track(mostPlayed)->playCount; i <= mostPlays; ++i)
        ASSERT_TRUE(store().localEdits().recordPlay(mostPlayed, model::PlaybackHistory::Kind::None, std::nullopt,
                                                    QDateTime::currentDateTimeUtc()));

    // At least three entries are needed, as the playlist case starts at index 2.
    const auto playlists = store().reads().fetch<model::Playlist>(model::FetchRequest::of(Entity::Playlist));
    const auto playlist = std::find_if(playlists.begin(), playlists.end(),
                                       [&](const auto& p) { return store().reads().playlistItems(*p.id).size() >= 3; });
    ASSERT_NE(playlist, playlists.end());
    const auto genres = store().reads().fetch<model::Genre>(model::FetchRequest::of(Entity::Genre));
    ASSERT_GE(genres.size(), 2u);

    // `play` starts one kind of list and `check` gets what the player was handed. The expected
    // order is worked out in the check from the store, independently of the code that built the
    // list.
    struct Case {
        const char* name;
        std::function<void()> play;
        std::function<void(const QStringList& list)> check;
    };
    const Case cases[] = {
        {"an artist: most played first, then newer albums first, each album in its order", [&] { app->play(artist); },
         [&](const QStringList& list) {
             ASSERT_FALSE(list.isEmpty());
             EXPECT_EQ(list.front(), mostPlayed);
             EXPECT_EQ(current(), mostPlayed);
             EXPECT_EQ(QSet<QString>(list.begin(), list.end()).size(), list.size()) << "each track once";
             // More plays first; among equal plays newer albums (year, then premiere) first; then album order.
             using Key = std::tuple<qint64, qint64, qint64, qint64, qint64>;
             std::optional<Key> before;
             for (const auto& id : list) {
                 const auto track = *store().reads().track(id);
                 const auto album = *store().reads().album(*track.album->id);
                 // Counts, years and dates are negated so that ascending order puts the larger
                 // first: 2020 gives -2020, which sorts before -1999. An album without a premiere
                 // date gets the largest value and comes last within its year.
                 const Key key{-track.playCount, -album.releaseYear_,
                               album.premiereDate ? -album.premiereDate->toMSecsSinceEpoch() : std::numeric_limits<qint64>::max(),
                               track.discNumber, track.indexNumber};
                 if (before) {
                     // Not a strict comparison, as two tracks may agree in every part of the key.
                     // Comparing neighbours is enough to show that the whole list is in order.
                     EXPECT_LE(*before, key) << id.toStdString();
                 }
                 before = key;
             }
         }},
        {"a playlist from its third entry", [&] { app->play(*playlist, 2); },
         [&](const QStringList& list) {
             // Entries whose track is not in the store are left out, so the position counts
             // playable entries. The list still begins with the first of them; only the current
             // item is the third.
             QStringList entries;
             for (const auto& item : store().reads().playlistItems(*playlist->id))
                 if (item.trackId && store().reads().track(*item.trackId))
                     entries << *item.trackId;
             EXPECT_EQ(list, entries);
             EXPECT_EQ(current(), entries.at(2));
         }},
        {"a genre: its albums by sort name, each in album order", [&] { app->play(genres.front()); },
         [&](const QStringList& list) {
             auto request = model::FetchRequest::of(Entity::Album);
             request.predicate = {QStringLiteral("album.pk IN (SELECT ag.album_id FROM album_genres AS ag JOIN genres AS g "
                                                 "ON g.pk = ag.genre_id WHERE g.name = ?)"),
                                  {*genres.front().name}};
             auto genreAlbums = store().reads().fetch<model::Album>(request);
             // A stable sort keeps albums with equal sort names in the order the store gave them,
             // and one without a sort name counts as empty and comes first. The exact comparison
             // below depends on both.
             std::stable_sort(genreAlbums.begin(), genreAlbums.end(), [](const auto& a, const auto& b) {
                 return a.sortName.value_or(QString{}) < b.sortName.value_or(QString{});
             });
             QStringList expected;
             for (const auto& album : genreAlbums)
                 for (const auto& track : store().reads().sortedTracks(*album.id))
                     expected << *track.id;
             ASSERT_FALSE(expected.isEmpty());
             EXPECT_EQ(list, expected);
         }},
        {"an instant mix: at most 200 tracks of the genres, each once",
         [&] {
             app->play(std::vector<model::Genre>{genres[0], genres[1]});
         },
         [&](const QStringList& list) {
             ASSERT_FALSE(list.isEmpty());
             EXPECT_LE(list.size(), 200);
             // The set drops repeats, so equal sizes mean no track twice. An album that belongs to
             // both genres would otherwise bring its tracks in twice.
             EXPECT_EQ(QSet<QString>(list.begin(), list.end()).size(), list.size());
             auto request = model::FetchRequest::of(Entity::Album);
             request.predicate = {QStringLiteral("album.pk IN (SELECT ag.album_id FROM album_genres AS ag JOIN genres AS g "
                                                 "ON g.pk = ag.genre_id WHERE g.name IN (?, ?))"),
                                  {*genres[0].name, *genres[1].name}};
             // A mix has no fixed order to compare with, so each track is checked only for
             // membership: its album must carry one of the two genres.
             QSet<QString> genreAlbums;
             for (const auto& album : store().reads().fetch<model::Album>(request))
                 genreAlbums.insert(*album.id);
             for (const auto& id : list)
                 EXPECT_TRUE(genreAlbums.contains(*store().reads().track(id)->album->id)) << id.toStdString();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.play();
        c.check(handedOver());
    }
}

TEST_F(AppStateOperationsTest, DownloadOperationsMarkFetchRetryAndRemove)
{
    const auto [artist, albums] = artistWithAlbums();
    ASSERT_FALSE(albums.empty());
    auto& downloads = app->sessionState()->downloadManager();
    // True when nothing is transferring or waiting. It is combined with the checks on the store,
    // because a finished row alone does not mean that the other transfers have ended.
    const auto settled = [&] { return downloads.activeCount() == 0 && downloads.queuedCount() == 0; };
    // Copies the albums under the same name, since a structured binding cannot be captured as it
    // is by some compilers. The tracks are read from the store again on each call.
    const auto artistTracks = [&, albums = albums] {
        QStringList ids;
        for (const auto& album : albums)
            for (const auto& track : store().reads().sortedTracks(*album.id))
                ids << *track.id;
        return ids;
    };
    const auto allDone = [&](const QStringList& ids) {
        return std::all_of(ids.begin(), ids.end(),
                           [&](const QString& id) { return store().downloadRecords().downloadedFile(id).has_value(); });
    };

    // An artist: its mark at once, its albums and their tracks once the event loop turns.
    app->download(artist);
    const auto marked = markedForDownload<model::Artist>(store(), Entity::Artist);
    // Checked first because the loop below would pass on an empty list; together they say that
    // this artist, and no other, is marked.
    ASSERT_FALSE(marked.empty());
    for (const auto& row : marked)
        EXPECT_EQ(row.id, artist.id);
    ASSERT_TRUE(waitFor(downloads, [&] { return allDone(artistTracks()) && settled(); }));
    for (const auto& album : albums)
        EXPECT_TRUE(store().reads().album(*album.id)->markedForDownloadAt);

    // Removing it clears every mark and record, and the files go.
    app->removeDownload(artist);
    EXPECT_TRUE(markedForDownload<model::Artist>(store(), Entity::Artist).empty());
    // The wait is for the records to go, not for the files to be complete. Only then is the folder
    // looked at, which must be empty.
    ASSERT_TRUE(waitFor(downloads, [&] {
        const auto ids = artistTracks();
        return std::none_of(ids.begin(), ids.end(),
                            [&](const QString& id) { return store().downloadRecords().download(id).has_value(); });
    }));
    for (const auto& album : albums)
        EXPECT_FALSE(store().reads().album(*album.id)->markedForDownloadAt);
    EXPECT_TRUE(QDir(downloadsDirectory()).entryList(QDir::Files).isEmpty());

    // A failed download is asked for again by retry; another record is left alone.
    const QString failing = artistTracks().front();
    // Only the first request for this file fails, so the retry asks the same address and gets the
    // file.
    fault({{QStringLiteral("path"), QStringLiteral("^/Items/") + failing + QStringLiteral("/File$")},
           {QStringLiteral("status"), 500},
           {QStringLiteral("count"), 1}});
    app->download(*store().reads().track(failing));
    ASSERT_TRUE(waitFor(downloads, [&] {
        // Both parts are needed: the row must say Error, and the manager must be idle, so that the
        // retry is a new request and not part of the first attempt.
        const auto row = store().downloadRecords().download(failing);
        return row && row->status() == model::TrackDownload::Status::Error && settled();
    }));
    app->retry(*store().downloadRecords().download(failing));
    ASSERT_TRUE(waitFor(downloads, [&] { return allDone({failing}) && settled(); }));
    const auto before = server->requests("/Items/" + failing + "/File").size();
    // The record is read again and is now a finished one. Retry must leave the queue empty and
    // send nothing, which the two checks below see without waiting.
    app->retry(*store().downloadRecords().download(failing)); // done: nothing to ask for
    EXPECT_TRUE(settled());
    EXPECT_EQ(server->requests("/Items/" + failing + "/File").size(), before);

    // Keeping favourites: the switch is on and the favourite tracks are fetched.
    const QStringList favourites = artistTracks().mid(1, 2);
    for (const auto& id : favourites)
        ASSERT_TRUE(store().localEdits().setFavorite(Entity::Track, id, true, QDateTime::currentDateTimeUtc()));
    // One call both sets the lasting switch and fetches the favourites there are now. The switch
    // is checked at once, the files after the wait.
    app->downloadFavorites();
    EXPECT_TRUE(settings->value(model::keys::keepFavoritesDownloaded));
    EXPECT_TRUE(waitFor(downloads, [&] { return allDone(favourites) && settled(); }));
}

// Marking an artist and removing an album's or an artist's downloads each change the store in one
// transaction, all of it done when the call returns.
TEST_F(AppStateOperationsTest, ArtistAndAlbumDownloadsChangeInOneTransaction)
{
    // Named, not bound: the lambdas below capture them (clang before 16 captures no structured binding).
    const auto found = artistWithAlbums();
    const model::Artist& artist = found.first;
    const std::vector<model::Album>& albums = found.second;
    ASSERT_GE(albums.size(), 2u);
    auto& downloads = app->sessionState()->downloadManager();
    const auto tracksOf = [&](const std::vector<model::Album>& of) {
        QStringList ids;
        for (const auto& album : of)
            for (const auto& track : store().reads().sortedTracks(*album.id))
                ids << *track.id;
        return ids;
    };
    // Counts records in any state. The transfers cannot have finished when this is called, so a
    // count of files would say nothing about the transaction.
    const auto recorded = [&](const QStringList& ids) {
        return std::count_if(ids.begin(), ids.end(),
                             [&](const QString& id) { return store().downloadRecords().download(id).has_value(); });
    };
    const auto albumMarked = [&](const model::Album& album) {
        return store().reads().album(*album.id)->markedForDownloadAt.has_value();
    };
    const auto artistMarked = [&] { return !markedForDownload<model::Artist>(store(), Entity::Artist).empty(); };
    const std::vector<model::Album> first{albums.front()};
    // Never empty, thanks to the check for two albums above. Without a second album, the check
    // that the others keep their downloads would pass on nothing.
    const std::vector<model::Album> others(albums.begin() + 1, albums.end());

    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    };
    // The cases build on each other and must keep this order: the first marks everything, the
    // second takes one album away, and the third removes what the second left.
    const std::vector<Case> cases{
        {"marking the artist", [&] { app->download(artist); },
         [&] {
             EXPECT_TRUE(artistMarked());
             for (const auto& album : albums)
                 EXPECT_TRUE(albumMarked(album)) << album.id->toStdString();
             EXPECT_EQ(recorded(tracksOf(albums)), tracksOf(albums).size()) << "every track's download is recorded";
         }},
        {"removing an album", [&] { app->removeDownload(albums.front()); },
         [&] {
             EXPECT_FALSE(albumMarked(albums.front()));
             EXPECT_EQ(recorded(tracksOf(first)), 0);
             EXPECT_EQ(recorded(tracksOf(others)), tracksOf(others).size()) << "the other albums keep theirs";
         }},
        {"removing the artist", [&] { app->removeDownload(artist); },
         [&] {
             EXPECT_FALSE(artistMarked());
             for (const auto& album : albums)
                 EXPECT_FALSE(albumMarked(album)) << album.id->toStdString();
             EXPECT_EQ(recorded(tracksOf(albums)), 0);
         }},
    };
    sqlite3* handle = store().database().getHandle();
    int commits = 0;
    // The hook counts the commits of this one connection, the one behind store(). Work committed
    // elsewhere, such as by the sync thread with its own connection, is not counted.
    sqlite3_commit_hook(
        handle,
        [](void* counter) {
            ++*static_cast<int*>(counter);
            // Zero lets the commit go on; any other value would make SQLite turn it into a
            // rollback.
            return 0;
        },
        &commits);
    // Takes the hook off on every way out, a failed assertion included. It points at a local
    // counter, and the connection outlives this test body.
    const auto unhook = qScopeGuard([&] { sqlite3_commit_hook(handle, nullptr, nullptr); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset so that each case is judged by its own commits; a change split into two
        // transactions would show as 2.
        commits = 0;
        c.act(); // no event-loop turn until the checks are done
        EXPECT_EQ(commits, 1);
        c.check();
    }
    // Lets the transfers begun by the first case end or be dropped before the fixture is taken
    // down.
    EXPECT_TRUE(waitFor(downloads, [&] { return downloads.activeCount() == 0 && downloads.queuedCount() == 0; }));
}

TEST_F(AppStateOperationsTest, AToggleThatCannotBeSavedIsLoggedNotThrown)
{
    // Both rows are read before the triggers exist and serve only as arguments; the final checks
    // read the store again.
    const auto album = store().reads().fetch<model::Album>(model::FetchRequest::of(Entity::Album)).front();
    const auto track = *store().reads().track(serverIds(QStringLiteral("Audio")).at(0));
    {
        SQLite::Database db(persistence->path().toStdString(), SQLite::OPEN_READWRITE);
        // Refuses every update of a track, whichever column it touches, so no way of saving a
        // toggle can get through. The block closes this connection before the first toggle.
        db.exec("CREATE TRIGGER refuse_tracks BEFORE UPDATE ON tracks BEGIN SELECT RAISE(ABORT, 'refused'); END");
        db.exec("CREATE TRIGGER refuse_albums BEFORE UPDATE ON albums BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    struct Case {
        const char* logger;
        const char* line;
        // A function and not a finished task, because a task starts running when it is made. Made
        // in the table, all three would run before the log is captured.
        std::function<QCoro::Task<>()> toggle;
    };
    const Case cases[] = {
        {"Album", "toggleFavorite error=", [&] { return app->toggleFavorite(album); }},
        {"Track", "toggleFavorite error=", [&] { return app->toggleFavorite(track); }},
        {"Track", "toggleIgnore error=", [&] { return app->toggleIgnore(track); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.logger) + " " + c.line);
        // A new capture for each case, so the single line expected below can only come from this
        // toggle; two of the cases log the same text under different names.
        sorvel::testing::CapturedLog captured;
        // The task must end normally: the refusal by the database is turned into a log line inside
        // the app and does not reach the caller.
        EXPECT_NO_THROW(QCoro::waitFor(c.toggle()));
        const auto lines = captured.linesStartingWith(c.logger, c.line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, spdlog::level::err);
    }
    // The stored flags must still be off, so the failed toggles left nothing half done behind
    // them.
    EXPECT_FALSE(store().reads().track(*track.id)->isFavorite);
    EXPECT_FALSE(store().reads().track(*track.id)->isIgnored);
    EXPECT_FALSE(store().reads().album(*album.id)->isFavorite);
}
