#include "Sorvel/playback/DownloadManager.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/playback/RemoteEventPusher.h"
#include "testing/playback/PlaybackFixture.h"
#include "testing/playback/ServerLibrary.h"
#include "Sorvel/model/Store.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <mutex>

using namespace sorvel;
using namespace sorvel::playback;
using namespace sorvel::playback::testing;
using player::PlaybackStatus;

namespace {

/// The session's push as the coordinator sees it: here it only counts the requests.
class CountingPusher : public RemoteEventPusher {
public:
    void pushRemoteEvents() override { ++requests; }
    std::atomic<int> requests{0};
};

} // namespace

class PlaybackManagerTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        library = std::make_unique<ServerLibrary>(home(), QStringList{"--tracks", "8"});
        ASSERT_TRUE(library->ready());
    }

    /// The WAV sink takes audio as fast as it comes, so whole tracks play in a moment; the null sink
    /// plays in real time, for tests that must catch the player mid-track.
    std::unique_ptr<PlaybackManager> makeManager(bool realTime = false, model::ErrorReporting reporting = {})
    {
        PlaybackManagerOptions options;
        options.pusher = &pusher;
        options.reporting = std::move(reporting);
        options.output = realTime ? QStringLiteral("null") : QStringLiteral("wav-fast:") + home() + QStringLiteral("/out.wav");
        return std::make_unique<PlaybackManager>(library->client(), library->persistence(), library->settings(), options);
    }

    std::vector<model::Track> tracks()
    {
        std::vector<model::Track> out;
        for (const QString& id : library->trackIds())
            out.push_back(*library->store().reads().track(id));
        return out;
    }

    /// The list with its longest track moved to `index`, so that it is still playing when a test acts on it.
    std::vector<model::Track> withLongestAt(int index)
    {
        auto list = tracks();
        std::swap(list[std::size_t(index)], *std::max_element(list.begin(), list.end(), [](const auto& a, const auto& b) {
                      return a.durationInSeconds < b.durationInSeconds;
                  }));
        EXPECT_GE(list[std::size_t(index)].durationInSeconds, 6);
        return list;
    }

    std::unique_ptr<ServerLibrary> library;
    CountingPusher pusher;
};

TEST_F(PlaybackManagerTest, PlaysAListToTheEndReportingAndRecordingEachTrack)
{
    auto manager = makeManager();
    QSignalSpy recorded(manager.get(), &PlaybackManager::trackRecorded);
    const auto list = tracks();
    manager->play(list, 0, PlayingBackFrom::favorites());
    EXPECT_EQ(manager->playingBackFrom(), PlayingBackFrom::favorites());

    ASSERT_TRUE(waitUntil([&] { return recorded.count() == int(list.size()); }, 60'000)) << recorded.count();
    ASSERT_TRUE(
        waitUntil([&] { return library->requestCount(QStringLiteral("/Sessions/Playing/Stopped")) == int(list.size()); }, 30'000));

    for (const auto& track : list) {
        SCOPED_TRACE(track.id->toStdString());
        EXPECT_EQ(library->store().reads().track(*track.id)->playCount, track.playCount + 1);
    }
    const auto history = library->store().reads().history();
    ASSERT_EQ(history.size(), list.size());
    for (const auto& row : history)
        EXPECT_EQ(row.kind, model::PlaybackHistory::Kind::Favorite);
    const auto events = library->store().localEdits().pendingRemoteEvents();
    ASSERT_EQ(events.size(), list.size());
    // Each play waited for its start report's answer, so the server is known to have counted it already
    // (the sink plays much faster than real time, so the marks come before the answers).
    for (const auto& event : events) {
        EXPECT_EQ(event.kind, model::RemoteEvent::Kind::TrackPlayed);
        EXPECT_TRUE(event.alreadyReported) << event.trackId.value_or(QString{}).toStdString();
    }
    EXPECT_GE(pusher.requests.load(), int(list.size()));

    // One start and one stopped report per track, each naming its own track, in play order.
    const auto starts = library->server().requests(QStringLiteral("/Sessions/Playing"));
    const auto stops = library->server().requests(QStringLiteral("/Sessions/Playing/Stopped"));
    ASSERT_EQ(starts.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(starts[i].value("body").toObject().value("ItemId").toString(), *list[i].id);
        EXPECT_EQ(stops[i].value("body").toObject().value("ItemId").toString(), *list[i].id);
    }
    EXPECT_GT(QFileInfo(home() + QStringLiteral("/out.wav")).size(), 44);
}

TEST_F(PlaybackManagerTest, IgnoredTracksAreLeftOutExceptTheOneStartedFrom)
{
    auto list = tracks();
    ASSERT_GE(list.size(), 4u);
    list[1].isIgnored = true;
    list[2].isIgnored = true;
    auto manager = makeManager(true);
    manager->play(list, 2, std::nullopt);
    manager->yield(PlayerCommand::pause());
    manager->waitForCommands();

    ASSERT_TRUE(manager->player().currentItem());
    EXPECT_EQ(manager->player().currentItem()->id, *list[2].id);
    const auto history = manager->player().historyItems();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].id, *list[0].id);
    const auto upcoming = manager->player().upcomingItems();
    ASSERT_EQ(upcoming.size(), list.size() - 3);
    EXPECT_EQ(upcoming[0].id, *list[3].id);

    // Out-of-range starts change nothing.
    manager->play(list, -1, PlayingBackFrom::downloads());
    manager->play(list, int(list.size()), PlayingBackFrom::downloads());
    manager->play({}, 0, PlayingBackFrom::downloads());
    EXPECT_EQ(manager->playingBackFrom(), std::nullopt);
}

TEST_F(PlaybackManagerTest, TheQueueComesBackPausedWhereItWasLeft)
{
    const auto list = withLongestAt(1);
    {
        auto manager = makeManager(true);
        manager->play(list, 1, std::nullopt);
        manager->yield(PlayerCommand::pause());
        manager->yield(PlayerCommand::seek(1.5));
        manager->yield(PlayerCommand::pause());
        manager->waitForCommands();
    }
    const auto saved = library->settings().value(model::keys::playbackQueueSnapshot);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->history, QStringList{*list[0].id});
    ASSERT_FALSE(saved->upcoming.isEmpty());
    EXPECT_EQ(saved->upcoming.front(), *list[1].id);

    auto manager = makeManager(true);
    ASSERT_TRUE(manager->restoreSavedQueue(library->store()));
    manager->waitForCommands();
    EXPECT_EQ(manager->player().playbackStatus(), PlaybackStatus::Paused);
    ASSERT_TRUE(manager->player().currentItem());
    EXPECT_EQ(manager->player().currentItem()->id, *list[1].id);
    EXPECT_NEAR(manager->player().elapsedTime(), std::chrono::duration<double>(saved->currentDuration).count(), 0.2);
    EXPECT_EQ(manager->playingBackFrom(), std::nullopt);
    // A second restore does nothing while the player has its queue.
    EXPECT_FALSE(manager->restoreSavedQueue(library->store()));
}

// A track change sends its item, queue and status events: the queue is written once for them all. A
// change whose write still waits for the event loop is written before the manager goes, as at quit.
TEST_F(PlaybackManagerTest, ATrackChangeSavesTheQueueOnceAndTheLastOneBeforeTheManagerGoes)
{
    const auto list = tracks();
    ASSERT_GE(list.size(), 3u);
    auto manager = makeManager(true);
    manager->play(list, 0, std::nullopt);
    manager->yield(PlayerCommand::pause()); // no track ends by itself meanwhile
    manager->waitForCommands();
    QSignalSpy writes(&library->settings(), &model::Settings::playbackQueueSnapshotChanged);
    const auto savedCurrent = [&] {
        const auto saved = library->settings().value(model::keys::playbackQueueSnapshot);
        return saved && !saved->upcoming.isEmpty() ? saved->upcoming.front() : QString{};
    };

    manager->yield(PlayerCommand::skipForward(1));
    manager->waitForCommands();
    ASSERT_TRUE(manager->player().currentItem());
    EXPECT_EQ(manager->player().currentItem()->id, *list[1].id);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(savedCurrent(), *list[1].id);

    manager->yield(PlayerCommand::skipForward(1));
    manager.reset(); // the yielded skip applies, and no posted call runs any more
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(savedCurrent(), *list[2].id);
}

TEST_F(PlaybackManagerTest, ThePlayerStartsWithTheSavedVolume)
{
    library->settings().setValue(model::keys::volume, 0.25f);
    auto manager = makeManager();
    EXPECT_FLOAT_EQ(manager->player().volume(), 0.25f);
    manager->setVolume(0.5f);
    EXPECT_FLOAT_EQ(library->settings().value(model::keys::volume), 0.5f);
}

TEST_F(PlaybackManagerTest, CommandsApplyInTheOrderTheyWereYielded)
{
    const auto list = withLongestAt(0);
    auto manager = makeManager(true);
    // The seek comes right after the new list: it must apply to the list's first item once it plays.
    manager->play(list, 0, std::nullopt);
    manager->yield(PlayerCommand::seek(4.0));
    manager->yield(PlayerCommand::pause());
    manager->waitForCommands();
    ASSERT_TRUE(manager->player().currentItem());
    EXPECT_EQ(manager->player().currentItem()->id, *list[0].id);
    EXPECT_GE(manager->player().elapsedTime(), 3.9);
    EXPECT_EQ(manager->player().playbackStatus(), PlaybackStatus::Paused);
}

namespace {

/// The player's queue as ids: history, current, upcoming; and the saved queue.
struct QueueState {
    QStringList history;
    QString current;
    QStringList upcoming;
    QStringList savedHistory;
    QStringList savedUpcoming;
    bool operator==(const QueueState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const QueueState& s)
{
    return out << "history=" << s.history.join(',').toStdString() << " current=" << s.current.toStdString()
               << " upcoming=" << s.upcoming.join(',').toStdString() << " saved=" << s.savedHistory.join(',').toStdString() << " | "
               << s.savedUpcoming.join(',').toStdString();
}

/// Waits for the commands yielded so far and reads the saved queue; then pauses and reads the queue.
QueueState queueState(PlaybackManager& manager, model::Settings& settings)
{
    manager.waitForCommands();
    QueueState state;
    if (const auto saved = settings.value(model::keys::playbackQueueSnapshot)) {
        state.savedHistory = saved->history;
        state.savedUpcoming = saved->upcoming;
    }
    manager.yield(PlayerCommand::pause());
    manager.waitForCommands();
    for (const auto& item : manager.player().historyItems())
        state.history << item.id;
    if (const auto current = manager.player().currentItem())
        state.current = current->id;
    for (const auto& item : manager.player().upcomingItems())
        state.upcoming << item.id;
    return state;
}

} // namespace

TEST_F(PlaybackManagerTest, APlayFromARequestQueuesTheListAsAPlayOfTheListWould)
{
    auto manager = makeManager(true);
    auto request = model::FetchRequest::of(model::Entity::Track);
    request.sortBy = QStringLiteral("track.name DESC, track.pk");
    const auto ids = [&] {
        QStringList out;
        for (const auto& track : library->store().reads().fetch<model::Track>(request))
            out << *track.id;
        return out;
    };
    ASSERT_EQ(ids().size(), 8);

    struct Case {
        const char* name;
        std::function<void()> prepare;
        int start;
        int expectedIndex; // where the caller saw the track
    };
    const Case cases[] = {
        {"from the middle", [] {}, 3, 3},
        {"from the first", [] {}, 0, 0},
        {"from the last", [] {}, 7, 7},
        {"ignored tracks left out, except the one started from",
         [&] {
             const auto list = ids();
             library->store().localEdits().setIgnored(list[1], true);
             library->store().localEdits().setIgnored(list[4], true);
         },
         4, 4},
        {"the track no longer where it was seen", [] {}, 5, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const auto tracks = library->store().reads().fetch<model::Track>(request);
        const QString id = *tracks[std::size_t(c.start)].id;
        manager->play(tracks, c.start, std::nullopt);
        const QueueState expected = queueState(*manager, library->settings());
        ASSERT_EQ(expected.current, id);

        // Something else plays in between, so nothing of the first play is left to compare.
        manager->play({tracks.back().id == id ? tracks.front() : tracks.back()}, 0, std::nullopt);
        manager->waitForCommands();
        // The track is queued alone first, then with its list.
        std::vector<std::size_t> upcomingSeen;
        const auto seen = QObject::connect(manager.get(), &PlaybackManager::queueItemsChanged,
                                           [&] { upcomingSeen.push_back(manager->upcomingItems().size()); });
        manager->play(id, request, c.expectedIndex, PlayingBackFrom::favorites());
        EXPECT_EQ(manager->playingBackFrom(), PlayingBackFrom::favorites());
        EXPECT_EQ(queueState(*manager, library->settings()), expected);
        QObject::disconnect(seen);
        ASSERT_FALSE(upcomingSeen.empty());
        EXPECT_EQ(upcomingSeen.front(), 0u);
        EXPECT_EQ(upcomingSeen.back(), std::size_t(expected.upcoming.size()));
        for (const auto& track : tracks)
            library->store().localEdits().setIgnored(*track.id, false);
    }
}

TEST_F(PlaybackManagerTest, CommandsYieldedRightAfterAPlayFromARequestFindTheWholeList)
{
    auto manager = makeManager(true);
    auto request = model::FetchRequest::of(model::Entity::Track);
    request.sortBy = QStringLiteral("track.name, track.pk");
    const auto tracks = library->store().reads().fetch<model::Track>(request);
    ASSERT_EQ(tracks.size(), 8u);

    manager->play(*tracks[2].id, request, 2, std::nullopt);
    manager->yield(PlayerCommand::skipForward(1));
    auto state = queueState(*manager, library->settings());
    EXPECT_EQ(state.current, *tracks[3].id);
    EXPECT_EQ(state.history, (QStringList{*tracks[0].id, *tracks[1].id, *tracks[2].id}));
    EXPECT_EQ(state.upcoming.size(), 4);

    // A track the list does not hold plays alone; one that is not stored plays nothing.
    auto others = request;
    others.predicate = {QStringLiteral("track.id <> ?"), {*tracks[5].id}};
    manager->play(*tracks[5].id, others, 5, std::nullopt);
    state = queueState(*manager, library->settings());
    EXPECT_EQ(state.current, *tracks[5].id);
    EXPECT_TRUE(state.history.isEmpty());
    EXPECT_TRUE(state.upcoming.isEmpty());

    manager->play(QStringLiteral("0123456789abcdef0123456789abcdef"), request, 0, std::nullopt);
    EXPECT_EQ(queueState(*manager, library->settings()).current, *tracks[5].id);
}

TEST_F(PlaybackManagerTest, QuittingReportsTheCurrentPlayAsStopped)
{
    auto manager = makeManager(true);
    manager->play(tracks(), 0, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return library->requestCount(QStringLiteral("/Sessions/Playing")) == 1; }));
    manager->handleAppTerminated();
    // Sent before handleAppTerminated() returned.
    EXPECT_EQ(library->requestCount(QStringLiteral("/Sessions/Playing/Stopped")), 1);
}

TEST_F(PlaybackManagerTest, DownloadedTracksPlayWithTheServerGone)
{
    const auto list = tracks();
    {
        DownloadManager downloads(library->client(), library->store(), library->settings(), nullptr, nullptr);
        for (const auto& track : list)
            downloads.download(track);
        ASSERT_TRUE(waitUntil([&] { return downloads.activeCount() == 0 && downloads.queuedCount() == 0; }));
    }
    for (const auto& track : list)
        ASSERT_TRUE(library->store().downloadRecords().downloadedFile(*track.id));
    library->server().stop();

    auto manager = makeManager();
    QSignalSpy recorded(manager.get(), &PlaybackManager::trackRecorded);
    manager->play(list, 0, PlayingBackFrom::downloads());
    ASSERT_TRUE(waitUntil([&] { return recorded.count() == int(list.size()); }, 60'000)) << recorded.count();
    EXPECT_EQ(manager->error(), std::nullopt);
    for (const auto& row : library->store().reads().history())
        EXPECT_EQ(row.kind, model::PlaybackHistory::Kind::Download);
}

TEST_F(PlaybackManagerTest, EachStreamChoiceReachesTheReportingAndACleanPlayNoError)
{
    // The player reports from its own threads.
    std::mutex mutex;
    std::vector<std::string> errors;
    std::vector<std::pair<QString, QJsonObject>> breadcrumbs;
    model::ErrorReporting reporting;
    reporting.captureError = [&](const std::exception& e) {
        std::lock_guard lock{mutex};
        errors.emplace_back(e.what());
    };
    reporting.addBreadcrumb = [&](const QString& category, const QString& message, const QJsonObject& data) {
        std::lock_guard lock{mutex};
        breadcrumbs.emplace_back(category + QLatin1Char('/') + message, data);
    };
    const auto list = tracks();

    // A streamed track: its stream choice is a breadcrumb, and nothing went wrong.
    {
        auto manager = makeManager(false, reporting);
        QSignalSpy recorded(manager.get(), &PlaybackManager::trackRecorded);
        manager->play({list[0]}, 0, PlayingBackFrom::favorites());
        ASSERT_TRUE(waitUntil([&] { return recorded.count() == 1; }, 60'000));
        std::lock_guard lock{mutex};
        ASSERT_FALSE(breadcrumbs.empty());
        EXPECT_EQ(breadcrumbs[0].first, QStringLiteral("SorvelPlayerItem/buildStreamUrl"));
        EXPECT_EQ(breadcrumbs[0].second.value(QLatin1String("codec")).toString(), list[0].codec.value_or(QStringLiteral("N/A")));
        EXPECT_EQ(breadcrumbs[0].second.value(QLatin1String("duration")).toInteger(), list[0].durationInSeconds);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    // A track whose stream is no audio cannot be opened: the player's error reaches the reporting, once.
    {
        library->server().control(QStringLiteral("/__control/fault"),
                                  {{"path", QStringLiteral("^/(Audio|Items)/%1/").arg(*list[1].id)},
                                   {"status", 200},
                                   {"body", QString(4096, QLatin1Char('x'))},
                                   {"count", -1}});
        auto manager = makeManager(false, reporting);
        manager->play({list[1]}, 0, PlayingBackFrom::favorites());
        ASSERT_TRUE(waitUntil(
            [&] {
                std::lock_guard lock{mutex};
                return !errors.empty();
            },
            60'000));
        ASSERT_TRUE(waitUntil([&] { return manager->playbackStatus() == PlaybackStatus::Paused; }, 60'000));
        std::lock_guard lock{mutex};
        ASSERT_EQ(errors.size(), 1u);
        // Under its kind: the decoder found no audio in the bytes.
        EXPECT_EQ(QString::fromStdString(errors[0]).section(QLatin1Char('('), 0, 0), QStringLiteral("failedToParseBytes"))
            << errors[0];
    }
}

// A seek moves the position and the now-playing state and leaves the status as it was, through the
// sound server: paused, the stream stays closed (nothing is heard) until play starts it at the new
// position; playing, the track plays on from there.
TEST_F(PlaybackManagerTest, ASeekKeepsAPausedTrackPausedAndAPlayingOnePlaying)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER") && !QFile::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pulse/native"))
        GTEST_SKIP() << "no sound server";
    struct Case {
        const char* name;
        bool paused;
    };
    for (const Case c : {Case{"paused", true}, Case{"playing", false}}) {
        SCOPED_TRACE(c.name);
        PlaybackManagerOptions options;
        options.output = QStringLiteral("pulse");
        PlaybackManager manager{library->client(), library->persistence(), library->settings(), options};
        auto& player = manager.player();
        const auto list = withLongestAt(0);
        const double target = double(list[0].durationInSeconds) - 3.0;
        manager.play(list, 0, std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return player.playbackStatus() == PlaybackStatus::Playing && player.elapsedTime() > 0.2; }));
        if (c.paused) {
            manager.yield(PlayerCommand::pause());
            manager.waitForCommands();
            ASSERT_EQ(player.playbackStatus(), PlaybackStatus::Paused);
            ASSERT_FALSE(player.outputIsRunning());
        }
        const auto framesBefore = player.framesRendered();

        manager.yield(PlayerCommand::seek(target));
        manager.waitForCommands();
        // The position and what the desktop shows follow the seek.
        ASSERT_TRUE(waitUntil([&] {
            const auto info = player.nowPlaying().info();
            return info && info->elapsed && *info->elapsed >= target && manager.elapsedSeconds() >= int(target);
        }));
        EXPECT_GE(player.elapsedTime(), target);
        if (c.paused) {
            EXPECT_EQ(player.playbackStatus(), PlaybackStatus::Paused);
            EXPECT_EQ(manager.playbackStatus(), PlaybackStatus::Paused);
            EXPECT_EQ(player.nowPlaying().playbackState(), player::NowPlayingState::Paused);
            EXPECT_FALSE(player.outputIsRunning());
            EXPECT_EQ(player.framesRendered(), framesBefore);
            EXPECT_LT(player.elapsedTime(), target + 0.5);
            manager.yield(PlayerCommand::play());
        }
        // Audio flows again from the new position.
        ASSERT_TRUE(waitUntil([&] {
            return player.playbackStatus() == PlaybackStatus::Playing && player.framesRendered() > framesBefore
                   && player.elapsedTime() > target + 0.2;
        }));
        EXPECT_TRUE(player.outputIsRunning());
        EXPECT_EQ(player.nowPlaying().playbackState(), player::NowPlayingState::Playing);
    }
}
