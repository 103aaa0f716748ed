// The play road of a signed-in account, headless and end to end: the app state signs in to the test
// server, syncs, plays through the real player into a null or WAV sink, reports to the server, records
// the plays, keeps the queue across a restart and downloads an album for offline play.

#include "Sorvel/model/Schema.h"
#include "Sorvel/model/Locations.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/playback/DownloadManager.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/AppState.h"
#include "testing/CapturedLog.h"
#include "testing/TestServerProcess.h"
#include "testing/session/AppStateFixture.h"
#include "SorvelPlayer/SorvelPlayer.h"
#include "testing/audio/WavFile.h"
#include "server-client/CredentialStore.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

using namespace sorvel;
using playback::PlayerCommand;
using player::PlaybackStatus;

namespace {

constexpr double kTicksPerSecond = 1e7;

/// Runs the event loop until `done` holds; the bound only keeps a broken test from hanging.
bool waitUntil(const std::function<bool()>& done, int maxMs = 60'000)
{
    QDeadlineTimer deadline(maxMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

double rmsDifference(const player::WavData& a, std::size_t aFrom, const player::WavData& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < b.frames(); ++i) {
        const double l = a.left[aFrom + i] - b.left[i], r = a.right[aFrom + i] - b.right[i];
        sum += l * l + r * r;
    }
    return std::sqrt(sum / double(2 * std::max<std::size_t>(b.frames(), 1)));
}

/// One track of the album the tests play: its stored audio file on the server.
struct RoadTrack {
    const char* media;
    QString id;
    QString file;
};

class PlayRoadTest : public session::testing::AppStateFixture {
protected:
    QStringList serverArguments() const override { return {"--tracks", "12", "--playlists", "0", "--collections", "0"}; }

    void SetUp() override
    {
        AppStateFixture::SetUp();
        session.reset(); // the app state makes its own
        // Lossless files, so that what the sink receives can be compared sample by sample.
        albumId = server->control("/__control/items/add", {{"type", "Album"}, {"name", "Road"}}).value("Id").toString();
        QHash<QString, QString> files;
        for (const auto& media : server->control("/__control/state").value("media").toArray())
            files.insert(media.toObject().value("key").toString(), media.toObject().value("path").toString());
        int number = 1;
        for (auto& track : road) {
            track.id = server
                           ->control("/__control/items/add", {{"type", "Audio"},
                                                              {"albumId", albumId},
                                                              {"trackNumber", number},
                                                              {"media", track.media},
                                                              {"name", QStringLiteral("Road %1").arg(number)}})
                           .value("Id")
                           .toString();
            track.file = files.value(QLatin1String(track.media));
            ASSERT_FALSE(track.file.isEmpty()) << track.media;
            ++number;
        }
        settings->setValue(model::keys::gainNormalizationEnabled, false);
        settings->setValue(model::keys::downloadBitrate, model::PlaybackQuality::Maximum);
    }

    /// Makes the app state anew (over the same secrets, as a restart does), playing into `output`.
    void makeApp(const QString& output, const QString& mprisName = {})
    {
        makeAppState({}, [&](session::SessionEnvironment& environment) {
            environment.audioOutput = output;
            environment.publishMpris = !mprisName.isEmpty();
            environment.mprisName = mprisName;
        });
    }

    void signInAndSync(const QString& output, const QString& mprisName = {})
    {
        makeApp(output, mprisName);
        QCoro::waitFor(app->signIn(*credentials));
        ASSERT_NE(app->sessionState(), nullptr);
        QCoro::waitFor(app->sessionState()->syncManager()->sync());
        ASSERT_TRUE(store().reads().album(albumId));
    }

    playback::PlaybackManager& playback() { return app->sessionState()->playbackManager(); }
    QString wavPath() const { return dir.filePath("out.wav"); }

    /// The play-state reports received so far, in order: ("start"|"progress"|"stopped", body).
    std::vector<std::pair<QString, QJsonObject>> reports() const
    {
        std::vector<std::pair<QString, QJsonObject>> out;
        for (const auto& request : server->requests()) {
            const QString path = request.value("path").toString();
            const QJsonObject body = request.value("body").toObject();
            if (path == "/Sessions/Playing")
                out.emplace_back("start", body);
            else if (path == "/Sessions/Playing/Progress")
                out.emplace_back("progress", body);
            else if (path == "/Sessions/Playing/Stopped")
                out.emplace_back("stopped", body);
        }
        return out;
    }
    bool reported(const QString& kind, const QString& itemId) const
    {
        for (const auto& [k, body] : reports())
            if (k == kind && body.value("ItemId").toString() == itemId)
                return true;
        return false;
    }

    /// The decoded samples of the tracks, one after the other.
    player::WavData decoded(std::size_t from, std::size_t to) const
    {
        player::WavData all;
        for (std::size_t i = from; i < to; ++i) {
            const auto part = player::decodeWithFfmpeg(road[i].file);
            all.left.insert(all.left.end(), part.left.begin(), part.left.end());
            all.right.insert(all.right.end(), part.right.begin(), part.right.end());
        }
        return all;
    }

    QString albumId;
    std::vector<RoadTrack> road{{"flac-15s"}, {"flac-15s"}, {"flac-2s"}, {"m4a-alac-fast-2s"}, {"flac-6s"}};
};

} // namespace

TEST_F(PlayRoadTest, SkipSeekPauseRestartAndPlayToTheEnd)
{
    // Real time first, so that the player is still on a track when it is skipped and paused.
    signInAndSync(QStringLiteral("null"));
    app->play(*store().reads().album(albumId), 0);
    EXPECT_EQ(playback().playingBackFrom(), playback::PlayingBackFrom::album(albumId));
    ASSERT_TRUE(waitUntil([&] { return reported("start", road[0].id); }));
    playback().yield(PlayerCommand::skipForward(1));
    ASSERT_TRUE(waitUntil([&] { return reported("start", road[1].id); }));
    playback().yield(PlayerCommand::seek(3.0));
    playback().yield(PlayerCommand::pause());
    playback().waitForCommands();
    // The pause is reported as progress of the second track, paused past the seek.
    const auto pausedReport = [&] {
        for (const auto& [kind, body] : reports())
            if (kind == "progress" && body.value("ItemId").toString() == road[1].id && body.value("IsPaused").toBool()
                && body.value("PositionTicks").toDouble() >= 3.0 * kTicksPerSecond)
                return true;
        return false;
    };
    EXPECT_TRUE(waitUntil(pausedReport));

    // The skip stops the first play before the next one starts; each report names its own track.
    const auto indexOf = [&](const QString& kind, const QString& itemId) {
        const auto all = reports();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].first == kind && all[i].second.value("ItemId").toString() == itemId)
                return int(i);
        return -1;
    };
    EXPECT_LT(indexOf("start", road[0].id), indexOf("stopped", road[0].id));
    EXPECT_LT(indexOf("stopped", road[0].id), indexOf("start", road[1].id));
    const double position = app->playback().elapsedTime();
    EXPECT_GE(position, 3.0);

    // Restart: a new app state over the same store and settings brings the queue back, paused. It
    // plays on in real time too, so that every start report is answered long before its track is half
    // played, as it is in use.
    makeApp(QStringLiteral("null"));
    QCoro::waitFor(app->start());
    ASSERT_NE(app->sessionState(), nullptr);
    playback().waitForCommands();
    ASSERT_TRUE(app->playback().currentItem());
    EXPECT_EQ(app->playback().currentItem()->id, road[1].id);
    EXPECT_EQ(playback().playbackStatus(), PlaybackStatus::Paused);
    EXPECT_NEAR(app->playback().elapsedTime(), position, 0.25);
    ASSERT_EQ(app->playback().historyItems().size(), 1u);
    EXPECT_EQ(app->playback().historyItems()[0].id, road[0].id);
    ASSERT_EQ(app->playback().upcomingItems().size(), road.size() - 2);

    // Play to the end.
    std::vector<qint64> playCounts;
    for (const auto& track : road)
        playCounts.push_back(store().reads().track(track.id)->playCount);
    QSignalSpy recorded(&playback(), &playback::PlaybackManager::trackRecorded);
    playback().yield(PlayerCommand::play());
    ASSERT_TRUE(waitUntil([&] { return recorded.count() == int(road.size()) - 1; }, 120'000)) << recorded.count();
    ASSERT_TRUE(waitUntil([&] { return reported("stopped", road.back().id); }));

    // Each track played counts once, with a history row without a source (the queue was restored).
    for (std::size_t i = 1; i < road.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store().reads().track(road[i].id)->playCount, playCounts[i] + 1);
    }
    const auto history = store().reads().history();
    ASSERT_GE(history.size(), road.size() - 1);
    for (std::size_t i = 0; i < road.size() - 1; ++i)
        EXPECT_EQ(history[i].kind, model::PlaybackHistory::Kind::None);

    // The played events reach the server as "played" without a date: the start reports counted the plays.
    const QString playedPath = "/Users/" + userId + "/PlayedItems/";
    ASSERT_TRUE(waitUntil([&] {
        int sent = 0;
        for (std::size_t i = 1; i < road.size(); ++i)
            sent += int(server->requests(playedPath + road[i].id).size());
        return sent >= int(road.size()) - 1 && store().localEdits().pendingRemoteEvents().empty();
    }));
    for (const auto& event : store().reads().fetch<model::RemoteEvent>(model::FetchRequest::of(model::Entity::RemoteEvent)))
        EXPECT_TRUE(event.alreadyReported) << event.trackId.value_or(QString{}).toStdString();
    for (std::size_t i = 1; i < road.size(); ++i) {
        const auto sent = server->requests(playedPath + road[i].id);
        ASSERT_EQ(sent.size(), 1u) << i;
        for (const auto& item : sent[0].value("query").toArray()) {
            if (item.toArray().at(0).toString() == "DatePlayed") {
                EXPECT_TRUE(item.toArray().at(1).isNull()) << item.toArray().at(1).toString().toStdString();
            }
        }
    }
    // So the server counted each play once, from its start report.
    for (std::size_t i = 2; i < road.size(); ++i) {
        const auto item = server->control("/__control/items/get", {{"id", road[i].id}});
        EXPECT_EQ(item.value("UserData").toObject().value("PlayCount").toInt(), 1) << i;
    }
}

TEST_F(PlayRoadTest, AMarkedAlbumIsDownloadedAndPlaysWithTheServerGone)
{
    signInAndSync(QStringLiteral("wav-fast:") + wavPath());
    auto& downloads = app->sessionState()->downloadManager();
    const auto allDownloaded = [&] {
        for (const auto& track : road)
            if (!store().downloadRecords().downloadedFile(track.id))
                return false;
        return downloads.activeCount() == 0 && downloads.queuedCount() == 0;
    };

    // A track's own mark gives way to its album's.
    app->download(*store().reads().track(road[2].id));
    EXPECT_TRUE(store().reads().track(road[2].id)->markedForDownloadAt);
    app->download(*store().reads().album(albumId));
    EXPECT_TRUE(store().reads().album(albumId)->markedForDownloadAt);
    EXPECT_FALSE(store().reads().track(road[2].id)->markedForDownloadAt);
    ASSERT_TRUE(waitUntil(allDownloaded));
    for (const auto& track : road) {
        const auto file = store().downloadRecords().downloadedFile(track.id);
        EXPECT_TRUE(file->first.startsWith(*model::FileManager::downloadsDirectory())) << file->first.toStdString();
        QFile local(file->first), original(track.file);
        ASSERT_TRUE(local.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        EXPECT_EQ(local.readAll(), original.readAll()) << track.media;
    }

    // A removed download is gone for good from the track, but the album's mark brings it back after
    // the next full sync.
    const QString removedPath = store().downloadRecords().downloadedFile(road[3].id)->first;
    app->removeDownload(*store().reads().track(road[3].id));
    EXPECT_FALSE(QFileInfo::exists(removedPath));
    EXPECT_FALSE(store().downloadRecords().download(road[3].id));
    QCoro::waitFor(app->sessionState()->syncManager()->sync());
    ASSERT_TRUE(waitUntil(allDownloaded));

    // Offline: the server is gone and the album plays from its files.
    server->stop();
    const auto before = store().reads().track(road[0].id)->playCount;
    QSignalSpy recorded(&playback(), &playback::PlaybackManager::trackRecorded);
    app->play(*store().reads().album(albumId), 0);
    ASSERT_TRUE(waitUntil([&] { return recorded.count() == int(road.size()); }, 120'000)) << recorded.count();
    // Recorded at half the last track: its end is the end of the queue.
    ASSERT_TRUE(waitUntil([&] { return playback().playbackStatus() != PlaybackStatus::Playing; }));
    playback().waitForCommands();

    const auto wav = player::readWav(wavPath());
    const auto all = decoded(0, road.size());
    ASSERT_EQ(wav.frames(), all.frames());
    EXPECT_LT(rmsDifference(wav, 0, all), 1e-4);
    EXPECT_EQ(store().reads().track(road[0].id)->playCount, before + 1);
    const auto history = store().reads().history();
    ASSERT_EQ(history.size(), road.size());
    for (const auto& row : history) {
        EXPECT_EQ(row.kind, model::PlaybackHistory::Kind::Album);
        EXPECT_EQ(row.sourceRowId, store().reads().album(albumId)->rowId);
    }
    // The server never heard of these plays: their events will be sent with their dates.
    const auto events = store().localEdits().pendingRemoteEvents();
    ASSERT_EQ(events.size(), road.size());
    for (const auto& event : events) {
        EXPECT_EQ(event.kind, model::RemoteEvent::Kind::TrackPlayed);
        EXPECT_FALSE(event.alreadyReported);
    }
}

TEST_F(PlayRoadTest, PlayAndQueueOperationsHandOverTheirListsInOrder)
{
    signInAndSync(QStringLiteral("null"));
    const auto ids = [](const std::vector<player::SorvelPlayerItem>& items) {
        QStringList out;
        for (const auto& item : items)
            out << item.id;
        return out;
    };
    ASSERT_TRUE(store().localEdits().setIgnored(road[1].id, true));
    const auto album = *store().reads().album(albumId);

    // Started on the third track: the ignored second one is left out of the list.
    app->play(album, 2);
    playback().yield(PlayerCommand::pause());
    playback().waitForCommands();
    auto& playing = app->playback();
    ASSERT_TRUE(playing.currentItem());
    EXPECT_EQ(playing.currentItem()->id, road[2].id);
    EXPECT_EQ(ids(playing.historyItems()), QStringList{road[0].id});
    EXPECT_EQ(ids(playing.upcomingItems()), (QStringList{road[3].id, road[4].id}));

    // The album goes to the front of the up-next list in album order; a later track goes to its end.
    app->playLater(*store().reads().track(road[4].id));
    playing.waitForCommands();
    app->playNext(album);
    playing.waitForCommands();
    QStringList expected;
    for (const auto& track : road)
        expected << track.id;
    expected << road[4].id;
    EXPECT_EQ(ids(playing.upNextItems()), expected);

    // Nothing is downloaded: the empty list leaves the queue as it was.
    app->playDownloads();
    playback().waitForCommands();
    EXPECT_EQ(playing.currentItem()->id, road[2].id);
    EXPECT_EQ(playback().playingBackFrom(), playback::PlayingBackFrom::album(albumId));
}

namespace {

/// A bus connection of its own, as a desktop widget has: its calls are served like anyone else's.
QDBusConnection clientConnection(const QString& name) { return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name); }

QString uniqueMprisName(const char* what)
{
    return QStringLiteral("SorvelRoad%1%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
}

} // namespace

TEST_F(PlayRoadTest, TheLikeCommandTogglesTheFavouriteAndMprisShowsIt)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus";
    const QString name = uniqueMprisName("Like");
    signInAndSync(QStringLiteral("null"), name);
    app->play(*store().reads().album(albumId), 0);
    ASSERT_TRUE(waitUntil([&] { return playback().currentTrackId() == road[0].id; }));
    playback().yield(PlayerCommand::pause());
    playback().waitForCommands();
    ASSERT_FALSE(store().reads().track(road[0].id)->isFavorite);

    QDBusConnection bus = clientConnection(QStringLiteral("like-client"));
    const QString busName = QStringLiteral("org.mpris.MediaPlayer2.") + name;
    const auto rating = [&] {
        auto get = QDBusMessage::createMethodCall(busName, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                  QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("Metadata");
        const QDBusMessage reply = bus.call(get, QDBus::Block, 10'000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return -1.0;
        QVariantMap metadata;
        reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>() >> metadata;
        return metadata.value(QStringLiteral("xesam:userRating"), -1.0).toDouble();
    };
    const auto like = [&] {
        auto call = QDBusMessage::createMethodCall(busName, QStringLiteral("/dev/vanto/Sorvel/Playback"),
                                                   QStringLiteral("dev.vanto.Sorvel.Playback"), QStringLiteral("Like"));
        QDBusPendingCall pending = bus.asyncCall(call, 10'000);
        // The like command is served on this thread: turn the event loop until the reply is in.
        EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }));
        EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
    };
    EXPECT_EQ(rating(), 0.0);

    // Each like flips the stored flag, reaches the server at once, and the metadata follows.
    for (const bool favourite : {true, false}) {
        SCOPED_TRACE(favourite);
        like();
        ASSERT_TRUE(waitUntil([&] { return store().reads().track(road[0].id)->isFavorite == favourite; }));
        EXPECT_TRUE(waitUntil([&] {
            const auto item = server->control("/__control/items/get", {{"id", road[0].id}});
            return item.value("UserData").toObject().value("IsFavorite").toBool() == favourite;
        }));
        EXPECT_TRUE(waitUntil([&] { return rating() == (favourite ? 1.0 : 0.0); }));
        ASSERT_TRUE(playback().currentTrack());
        EXPECT_EQ(playback().currentTrack()->isFavorite, favourite);
    }

    // The views' toggles flip what the store holds, whatever the value handed in says.
    const auto stale = *store().reads().track(road[1].id);
    QCoro::waitFor(app->toggleFavorite(stale));
    QCoro::waitFor(app->toggleFavorite(stale));
    EXPECT_FALSE(store().reads().track(road[1].id)->isFavorite);
    QCoro::waitFor(app->toggleIgnore(stale));
    EXPECT_TRUE(store().reads().track(road[1].id)->isIgnored);
    QCoro::waitFor(app->toggleIgnore(stale));
    EXPECT_FALSE(store().reads().track(road[1].id)->isIgnored);
    const auto album = *store().reads().album(albumId);
    QCoro::waitFor(app->toggleFavorite(album));
    EXPECT_TRUE(store().reads().album(albumId)->isFavorite);
    EXPECT_TRUE(server->control("/__control/items/get", {{"id", albumId}}).value("UserData").toObject().value("IsFavorite").toBool());
    // Another track's favourite leaves the like state of the current one alone.
    EXPECT_EQ(rating(), 0.0);
}

TEST_F(PlayRoadTest, MprisCallsDuringASignOutReachNothingThatIsGone)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus";
    const QString name = uniqueMprisName("SignOut");
    signInAndSync(QStringLiteral("null"), name);
    app->play(*store().reads().album(albumId), 0);
    ASSERT_TRUE(waitUntil([&] { return playback().playbackStatus() == PlaybackStatus::Playing; }));

    // Media keys pressed without pause while the account signs out.
    std::atomic<bool> signedOut{false};
    std::atomic<int> answered{0};
    std::thread keys([&] {
        QDBusConnection bus = clientConnection(QStringLiteral("media-keys"));
        const QString busName = QStringLiteral("org.mpris.MediaPlayer2.") + name;
        const QString methods[] = {QStringLiteral("PlayPause"), QStringLiteral("Next"), QStringLiteral("Previous")};
        for (int i = 0; !signedOut.load(); ++i) {
            auto call = QDBusMessage::createMethodCall(busName, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                       QStringLiteral("org.mpris.MediaPlayer2.Player"), methods[i % 3]);
            if (bus.call(call, QDBus::Block, 10'000).type() == QDBusMessage::ReplyMessage)
                ++answered;
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("media-keys"));
    });
    ASSERT_TRUE(waitUntil([&] { return answered.load() >= 20; }));
    QCoro::waitFor(app->signOut());
    signedOut = true;
    keys.join();
    EXPECT_EQ(app->sessionState(), nullptr);
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.mpris.MediaPlayer2.") + name));
}

TEST_F(PlayRoadTest, APlayThatCannotReadTheLibrarySaysSo)
{
    signInAndSync(QStringLiteral("null"));
    const auto album = *store().reads().album(albumId);
    model::Artist artist;
    artist.id = QStringLiteral("0123456789abcdef0123456789abcdef");
    model::Playlist playlist;
    playlist.id = QStringLiteral("fedcba9876543210fedcba9876543210");
    model::Genre genre;
    genre.name = QStringLiteral("Rock");
    {
        // The library's tables are gone from under the app.
        SQLite::Database db(persistence->path().toStdString(), SQLite::OPEN_READWRITE);
        model::registerFunctions(db); // what the schema's indexes use
        for (const char* table : {"tracks", "albums", "playlist_items"})
            db.exec(std::string("ALTER TABLE ") + table + " RENAME TO " + table + "_gone");
    }
    struct Case {
        const char* operation; // the start of the logged line
        std::function<void()> play;
    };
    const Case cases[] = {
        {"play album.id=", [&] { app->play(album, 0); }},
        {"shuffle album.id=", [&] { app->shuffle(album); }},
        {"play artist.id=", [&] { app->play(artist); }},
        {"shuffle artist.id=", [&] { app->shuffle(artist); }},
        {"play playlist.id=", [&] { app->play(playlist, 0); }},
        {"shuffle playlist.id=", [&] { app->shuffle(playlist); }},
        {"play collection album.id=", [&] { app->play(std::vector<model::Album>{album}); }},
        {"play genre=", [&] { app->play(genre); }},
        {"shuffle genre=", [&] { app->shuffle(genre); }},
        {"play genres=", [&] { app->play(std::vector<model::Genre>{genre}); }},
        {"playNext album.id=", [&] { app->playNext(album); }},
        {"playLater album.id=", [&] { app->playLater(album); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        app->setAlertText({});
        sorvel::testing::CapturedLog captured;
        c.play();
        EXPECT_TRUE(app->alertText().endsWith(QStringLiteral("could not be played, because the library could not be read.")))
            << app->alertText().toStdString();
        const auto lines = captured.linesStartingWith("AppState", c.operation);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, spdlog::level::err);
    }
}

TEST_F(PlayRoadTest, TheFirstItemComesBackFromTheStreamCacheWhenTheQueueEnds)
{
    signInAndSync(QStringLiteral("wav-fast:") + wavPath());
    const auto track = *store().reads().track(road[2].id);
    QSignalSpy recorded(&playback(), &playback::PlaybackManager::trackRecorded);
    app->play(std::vector<model::Track>{track}, 0);
    ASSERT_TRUE(waitUntil([&] { return recorded.count() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return reported("stopped", road[2].id); }));
    // The queue ended and its first item is loaded again, paused.
    playback().waitForCommands();
    ASSERT_TRUE(waitUntil([&] { return playback().playbackStatus() == PlaybackStatus::Paused; }));
    playback().waitForCacheTasks();
    playback().waitForCommands();
    ASSERT_TRUE(app->playback().currentItem());
    EXPECT_EQ(app->playback().currentItem()->id, road[2].id);
    // One download of the file: the reload reads what the first play stored.
    EXPECT_EQ(server->requests("/Items/" + road[2].id + "/File").size(), 1u);
}
