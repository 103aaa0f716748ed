// The coordinator's handling of the player's events: the published state, the saved queue, the reports
// to the server, the notifications and the log lines that other tools read. The events are fed to the
// coordinator as the player would feed them, on a player that holds a real queue from the test server.

#include "Sorvel/playback/PlaybackManager.h"
#include "testing/playback/PlaybackFixture.h"
#include "testing/playback/ServerLibrary.h"
#include "Sorvel/model/Store.h"
#include "testing/CapturedLog.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <SQLiteCpp/Database.h>

#include <QCoreApplication>
#include <QSignalSpy>

using namespace sorvel;
using namespace sorvel::playback;
using namespace sorvel::playback::testing;
using player::PlaybackStatus;

class PlaybackEventTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        library = std::make_unique<ServerLibrary>(home(), QStringList{"--tracks", "6"});
        ASSERT_TRUE(library->ready());
        for (const QString& id : library->trackIds())
            list.push_back(*library->store().reads().track(id));
    }

    std::unique_ptr<PlaybackManager> makeManager()
    {
        PlaybackManagerOptions options;
        options.output = QStringLiteral("null");
        return std::make_unique<PlaybackManager>(library->client(), library->persistence(), library->settings(), options);
    }

    /// The list put back into the player, paused on the track at `index`.
    void restore(PlaybackManager& manager, int index)
    {
        manager.restoreQueue(list, {}, index, 0.0);
        manager.waitForCommands();
        ASSERT_TRUE(waitUntil([&] { return manager.currentTrackId() == list[std::size_t(index)].id; }));
    }

    /// Waits until the reports queued so far have been answered.
    static void settleReports(PlaybackManager& manager)
    {
        QCoreApplication::sendPostedEvents(&manager.reports());
        ASSERT_TRUE(waitUntil([&] { return manager.reports().isIdle(); }));
    }

    int reportsOf(const QString& path, const QString& itemId) const
    {
        int count = 0;
        for (const auto& request : library->server().requests(path))
            count += request.value("body").toObject().value("ItemId").toString() == itemId;
        return count;
    }

    std::unique_ptr<ServerLibrary> library;
    std::vector<model::Track> list;
};

TEST_F(PlaybackEventTest, ThePublishedStatusFollowsThePlayerAndReportsPairUp)
{
    struct Case {
        const char* name;
        std::vector<PlaybackStatus> steps;
        int starts;
        int progresses;
        std::optional<std::size_t> endsAfterStep = std::nullopt; // the item plays to its end there
        int stops = 0;
    };
    using S = PlaybackStatus;
    const Case cases[] = {
        // Loading from paused reports nothing; playing starts the play; leaving it reports progress.
        {"paused, loading, playing, paused", {S::Loading, S::Playing, S::Paused}, 1, 1},
        // A start is sent once per play; the second change to playing only publishes.
        {"playing, loading, playing", {S::Playing, S::Loading, S::Playing}, 1, 1},
        // Loading to paused reports nothing, yet the published status still follows.
        {"playing, loading, paused", {S::Playing, S::Loading, S::Paused}, 1, 1},
        // The end of the queue: the play is stopped, and the pause after it starts no new one.
        {"playing, the end, paused", {S::Playing, S::Paused}, 1, 0, 0, 1},
        // The same item again (repeat one): its new play starts and pauses as any other.
        {"playing, the end, loading, playing, paused", {S::Playing, S::Loading, S::Playing, S::Paused}, 2, 1, 0, 1},
    };
    ASSERT_GE(list.size(), std::size(cases)); // one track per case, so the reports of each are its own
    std::size_t track = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = *list[track++].id;
        auto manager = makeManager();
        player::SorvelPlayerDelegate& events = *manager;
        events.currentItemDidChange(id);
        QSignalSpy posted{manager.get(), &playback::PlaybackManager::playerStatusChanged};
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            events.playbackStatusDidChange(c.steps[i]);
            ASSERT_TRUE(waitUntil([&] { return manager->playbackStatus() == c.steps[i]; })) << player::toString(c.steps[i]);
            if (c.endsAfterStep == i)
                events.didPlayToEnd(id);
        }
        std::vector<PlaybackStatus> notified;
        for (const auto& args : posted)
            notified.push_back(args.at(0).value<PlaybackStatus>());
        EXPECT_EQ(notified, c.steps);
        settleReports(*manager);
        EXPECT_EQ(reportsOf(QStringLiteral("/Sessions/Playing"), id), c.starts);
        EXPECT_EQ(reportsOf(QStringLiteral("/Sessions/Playing/Progress"), id), c.progresses);
        EXPECT_EQ(reportsOf(QStringLiteral("/Sessions/Playing/Stopped"), id), c.stops);
    }
}

TEST_F(PlaybackEventTest, EveryChangeSavesTheQueueAndTheCurrentTrackOutlivesAnEmptyItem)
{
    auto manager = makeManager();
    restore(*manager, 1);
    player::SorvelPlayerDelegate& events = *manager;
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"the queue", [&] { events.queueDidChange(); }},
        {"the current item", [&] { events.currentItemDidChange(list[1].id); }},
        {"the status", [&] { events.playbackStatusDidChange(PlaybackStatus::Paused); }},
        {"no current item", [&] { events.currentItemDidChange(std::nullopt); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        library->settings().remove(model::keys::playbackQueueSnapshot);
        c.change();
        // Written when the main thread takes its posted calls, with whatever else came in the meantime.
        EXPECT_FALSE(library->settings().value(model::keys::playbackQueueSnapshot));
        QCoreApplication::sendPostedEvents(manager.get());
        const auto saved = library->settings().value(model::keys::playbackQueueSnapshot);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->upcoming.front(), *list[1].id);
        EXPECT_EQ(saved->history, QStringList{*list[0].id});
    }
    // Between items the published track stays; a cleared queue has none.
    QCoreApplication::processEvents();
    EXPECT_EQ(manager->currentTrackId(), list[1].id);
    ASSERT_TRUE(manager->currentTrack());
    EXPECT_EQ(manager->currentTrack()->id, list[1].id);

    manager->player().clearQueue();
    manager->player().waitForPendingCommands();
    ASSERT_TRUE(waitUntil([&] { return !manager->currentTrackId(); }));
    EXPECT_EQ(manager->currentTrack(), std::nullopt);
    EXPECT_TRUE(manager->upcomingItems().empty());
}

TEST_F(PlaybackEventTest, PinnedLogLines)
{
    // A track that names no artist at all, and one the player streams as MP3 without a bit rate limit.
    {
        SQLite::Database db(library->persistence().path().toStdString(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE tracks SET artist_names = NULL, codec = 'opus' WHERE id = '" + list[2].id->toStdString() + "'");
        db.exec("DELETE FROM track_artists WHERE track_id = (SELECT pk FROM tracks WHERE id = '" + list[2].id->toStdString() + "')");
    }
    library->settings().setValue(model::keys::regularBitrate, model::PlaybackQuality::Maximum);

    sorvel::testing::CapturedLog captured;
    auto manager = makeManager();
    restore(*manager, 2);
    player::SorvelPlayerDelegate& events = *manager;
    const auto metadata = events.sorvelPlayerItemMetadata(*list[2].id);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->artists, QStringLiteral("Unknown artist"));
    events.sorvelPlayerItemIsFavorite(*list[2].id);

    const std::string id = list[2].id->toStdString();
    struct Case {
        const char* logger;
        spdlog::level::level_enum level;
        std::string prefix;
    };
    const Case cases[] = {
        {"PlaybackManager", spdlog::level::info, "Cache directory: "},
        {"PlaybackManager", spdlog::level::debug, "restoreQueue: duration="},
        {"PlaybackManager", spdlog::level::debug, "currentItemDidChange id=Optional(\"" + id + "\")"},
        {"PlaybackManager", spdlog::level::debug, "updateQueueSnapshot: PlaybackQueueSnapshot(currentDuration: "},
        {"PlaybackManager", spdlog::level::info, "fetch, track.id=" + id},
        {"PlaybackManager", spdlog::level::info, "sorvelPlayerItemRemoteUrl, id=" + id},
        {"PlaybackManager", spdlog::level::info, "sorvelPlayerItemIsFavorite, id=" + id},
        {"PlaybackManager", spdlog::level::debug, "sorvelPlayerItemMetadata fetched, metadata.isNil=false"},
        {"Track", spdlog::level::info, "buildTranscodingStreamUrl bitrate=nil track.id=" + id},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        const auto lines = captured.linesStartingWith(c.logger, c.prefix);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().level, c.level);
    }
    for (const auto& line : captured.lines())
        EXPECT_EQ(line.text.find("18446744073709551615"), std::string::npos) << line.text;
}
