// The coordinator driven from outside the app, as media keys and desktop widgets do: through MPRIS on
// the session bus, with playerctl as the client.

#include "Sorvel/playback/PlaybackManager.h"
#include "DataReader/StreamServices.h"
#include "testing/playback/PlaybackFixture.h"
#include "testing/playback/ServerLibrary.h"
#include "Sorvel/model/Store.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <memory>

using namespace sorvel;
using namespace sorvel::playback;
using namespace sorvel::playback::testing;
using player::PlaybackStatus;

namespace {

QString playerctl(const QString& name, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("playerctl"), QStringList{QStringLiteral("--player=") + name} + args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

/// Runs a bus client while this thread goes on answering the bus (the call is served here).
QString runServed(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    waitUntil([&] { return p.state() == QProcess::NotRunning; }, 20'000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList reportedItems(ServerLibrary& library, const QString& path)
{
    QStringList ids;
    for (const auto& request : library.server().requests(path))
        ids << request.value("body").toObject().value("ItemId").toString();
    return ids;
}

} // namespace

using RemoteControlTest = PlaybackTest;

TEST_F(RemoteControlTest, PlayerctlDrivesPlaybackAndTheServerHearsOfEachTrack)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus";
    ServerLibrary library(home(), {"--tracks", "24"});
    ASSERT_TRUE(library.ready());
    std::vector<model::Track> list;
    for (const QString& id : library.trackIds())
        list.push_back(*library.store().reads().track(id));
    // The longest tracks first, so that nothing ends by itself while the test drives it.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.durationInSeconds > b.durationInSeconds; });
    ASSERT_GE(list[1].durationInSeconds, 6) << list[0].durationInSeconds;
    list.resize(3);

    const QString name = QStringLiteral("SorvelPlaybackTest%1").arg(QCoreApplication::applicationPid());
    PlaybackManagerOptions options;
    options.output = QStringLiteral("null");
    options.publishMpris = true;
    options.mprisName = name;
    PlaybackManager manager(library.client(), library.persistence(), library.settings(), options);
    manager.play(list, 0, PlayingBackFrom::nothing());
    ASSERT_TRUE(waitUntil([&] { return manager.playbackStatus() == PlaybackStatus::Playing; }));
    ASSERT_TRUE(waitUntil([&] { return playerctl(name, {"status"}) == QLatin1String("Playing"); }));

    playerctl(name, {"play-pause"});
    EXPECT_TRUE(waitUntil([&] { return manager.playbackStatus() == PlaybackStatus::Paused; }));
    playerctl(name, {"play-pause"});
    EXPECT_TRUE(waitUntil([&] { return manager.playbackStatus() == PlaybackStatus::Playing; }));

    playerctl(name, {"next"});
    EXPECT_TRUE(waitUntil([&] { return manager.currentTrackId() == list[1].id; }));
    EXPECT_TRUE(waitUntil([&] { return manager.playbackStatus() == PlaybackStatus::Playing; }));

    playerctl(name, {"position", "4"});
    EXPECT_TRUE(waitUntil([&] { return manager.player().elapsedTime() >= 3.9; }));
    EXPECT_EQ(manager.currentTrackId(), list[1].id);

    playerctl(name, {"shuffle", "On"});
    EXPECT_TRUE(waitUntil([&] { return manager.shuffleMode() == player::ShuffleMode::Items; }));
    playerctl(name, {"loop", "Track"});
    EXPECT_TRUE(waitUntil([&] { return manager.repeatMode() == player::RepeatMode::One; }));

    // The like command of our own interface beside MPRIS flips the current track's favourite flag.
    const bool wasFavorite = library.store().reads().track(*list[1].id)->isFavorite;
    const QString reply =
        runServed(QStringLiteral("dbus-send"), {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2." + name,
                                                "/dev/vanto/Sorvel/Playback", "dev.vanto.Sorvel.Playback.Like"});
    EXPECT_TRUE(reply.contains(QLatin1String("boolean true"))) << reply.toStdString();
    EXPECT_EQ(library.store().reads().track(*list[1].id)->isFavorite, !wasFavorite);
    const auto events = library.store().localEdits().pendingRemoteEvents();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [&](const auto& e) {
                                return e.trackId == list[1].id
                                       && (e.kind == model::RemoteEvent::Kind::MarkTrackFavorite
                                           || e.kind == model::RemoteEvent::Kind::UnmarkTrackFavorite);
                            }),
              1);

    manager.yield(PlayerCommand::pause());
    manager.waitForCommands();
    // The skipped track's play was stopped, and the next one started its own.
    ASSERT_TRUE(waitUntil([&] { return reportedItems(library, QStringLiteral("/Sessions/Playing")).size() >= 2; }));
    EXPECT_EQ(reportedItems(library, QStringLiteral("/Sessions/Playing")), (QStringList{*list[0].id, *list[1].id}));
    EXPECT_EQ(reportedItems(library, QStringLiteral("/Sessions/Playing/Stopped")), QStringList{*list[0].id});
    ASSERT_TRUE(waitUntil([&] { return !reportedItems(library, QStringLiteral("/Sessions/Playing/Progress")).isEmpty(); }));
    EXPECT_EQ(reportedItems(library, QStringLiteral("/Sessions/Playing/Progress")).front(), *list[0].id);
}

// What the desktop reads follows what is heard, while the play button's status stays "playing": a stream the
// server holds back reads "Paused" until its bytes come and are heard, then "Playing"; a stream that stalls
// mid-track reads "Paused" once the output has played what came, and "Playing" again when bytes flow.
TEST_F(RemoteControlTest, TheBusReadsPausedWhileTheStreamIsHeldBackOrStalled)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus";
    ServerLibrary library(home(), {"--tracks", "24"});
    ASSERT_TRUE(library.ready());
    std::optional<model::Track> track;
    for (const QString& id : library.trackIds()) {
        const auto candidate = library.store().reads().track(id);
        if (candidate && candidate->container == QLatin1String("mp3")
            && (!track || candidate->durationInSeconds > track->durationInSeconds))
            track = candidate;
    }
    ASSERT_TRUE(track);
    ASSERT_GE(track->durationInSeconds, 10);
    // One request: held before its reply, then stalled after about three seconds of audio (192 kbit/s).
    library.server().control(QStringLiteral("/__control/fault"),
                             {{"path", QStringLiteral("^/(Audio/%1/(universal|stream)|Items/%1/File)$").arg(*track->id)},
                              {"hold", "reply"},
                              {"stallAfterBytes", 72 * 1024},
                              {"stallGate", "bytes"}});

    const QString name = QStringLiteral("SorvelStallTest%1").arg(QCoreApplication::applicationPid());
    PlaybackManagerOptions options;
    options.output = QStringLiteral("null");
    options.publishMpris = true;
    options.mprisName = name;
    // No transfer time-out while the test holds the stream: the gates alone decide when bytes flow.
    options.streams = std::make_shared<audio::StreamServices>(600'000);
    PlaybackManager manager(library.client(), library.persistence(), library.settings(), options);
    manager.play({*track}, 0, PlayingBackFrom::nothing());
    ASSERT_TRUE(waitUntil([&] { return manager.playbackStatus() == PlaybackStatus::Playing; }));
    ASSERT_TRUE(library.server().control(QStringLiteral("/__control/gate/wait"), {{"name", "reply"}}).value("held").toBool());
    EXPECT_EQ(playerctl(name, {"status"}).toStdString(), "Paused");

    QProcess follower;
    follower.start(QStringLiteral("playerctl"),
                   {QStringLiteral("--player=") + name, QStringLiteral("--follow"), QStringLiteral("status")});
    const auto followUntil = [&](const QString& status) {
        return waitUntil(
            [&] {
                while (follower.canReadLine())
                    if (QString::fromUtf8(follower.readLine()).trimmed() == status)
                        return true;
                return false;
            },
            60'000);
    };
    ASSERT_TRUE(followUntil(QStringLiteral("Paused")));
    library.server().control(QStringLiteral("/__control/gate/open"), {{"name", "reply"}});
    ASSERT_TRUE(followUntil(QStringLiteral("Playing")));

    ASSERT_TRUE(library.server().control(QStringLiteral("/__control/gate/wait"), {{"name", "bytes"}}).value("held").toBool());
    ASSERT_TRUE(followUntil(QStringLiteral("Paused")));
    EXPECT_EQ(manager.playbackStatus(), PlaybackStatus::Playing);
    EXPECT_EQ(manager.player().playbackStatus(), PlaybackStatus::Playing);
    library.server().control(QStringLiteral("/__control/gate/open"), {{"name", "bytes"}});
    ASSERT_TRUE(followUntil(QStringLiteral("Playing")));
    follower.kill();
    follower.waitForFinished();
}
