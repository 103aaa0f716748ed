/*
 * Checks the play state sent to the server and the order in which PlayStateReports sends it. The
 * first test looks at makePlayState alone, without a server. The others report starts, progress
 * and stops through the fixture, wait until the reporter is idle, and then count or read the
 * requests that the test server received. Waiting comes first because reports are sent
 * asynchronously, so counts taken earlier could miss some.
 */
#include "Sorvel/playback/PlayStateReports.h"
#include "testing/playback/PlaybackFixture.h"
#include "testing/playback/ServerLibrary.h"

#include <QJsonArray>

using namespace sorvel;
using namespace sorvel::playback;
using namespace sorvel::playback::testing;
using player::PlaybackStatus;

struct BodyCase {
    const char* name;
    PlayerReportState state;
    bool paused;
    bool muted;
    quint64 ticks;
    float rate;
};

TEST(PlayStateBody, FollowsThePlayerState)
{
    // Positions are cut to whole seconds before becoming ticks of 10,000,000 per second: 83.9
    // gives 83 and so 830,000,000, and 0.4 gives 0. The far position is capped at 1844674407370
    // seconds, the largest whole number whose ticks still fit in 64 unsigned bits. A volume of
    // zero counts as muted, and the rate is 1 only while playing.
    const BodyCase cases[] = {
        {"playing 83.9 s in", {PlaybackStatus::Playing, 83.9, 0.5f}, false, false, 830'000'000ULL, 1.0f},
        {"loading counts as paused", {PlaybackStatus::Loading, 10.0, 1.0f}, true, false, 100'000'000ULL, 0.0f},
        {"paused and muted", {PlaybackStatus::Paused, 0.4, 0.0f}, true, true, 0, 0.0f},
        {"capped far position", {PlaybackStatus::Playing, 1e30, 1.0f}, false, false, 1844674407370ULL * 10'000'000ULL, 1.0f},
    };
    const QUuid session = QUuid::createUuid();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto body = makePlayState(QStringLiteral("item"), session, c.state);
        EXPECT_EQ(body.itemId, QStringLiteral("item"));
        EXPECT_EQ(body.playSessionId, session);
        EXPECT_EQ(body.isPaused, c.paused);
        EXPECT_EQ(body.isMuted, c.muted);
        EXPECT_EQ(body.positionTicks, c.ticks);
        EXPECT_EQ(body.playbackRate, c.rate);
        EXPECT_EQ(body.playbackStartTimeTicks, 0u);
        EXPECT_EQ(body.eventName, client::PlayState::EventName::TimeUpdate);
    }
}

class PlayStateReportsTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        // The reporter is given this library's client, so the library has to exist and be ready
        // first.
        library = std::make_unique<ServerLibrary>(home(), QStringList{"--tracks", "2"});
        ASSERT_TRUE(library->ready());
        reports = std::make_unique<PlayStateReports>(library->client(), QUuid::createUuid());
    }
    // Delivers the calls queued for the reporter on every pass, then asks whether it is idle.
    // Returns false if that does not happen within the wait, so callers assert on it.
    bool settle()
    {
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(reports.get());
            return reports->isIdle();
        });
    }
    int count(const char* path) { return library->requestCount(QString::fromLatin1(path)); }

    std::unique_ptr<ServerLibrary> library;
    // Declared after the library so that it is destroyed first, while the client it was given
    // still exists.
    std::unique_ptr<PlayStateReports> reports;
    const PlayerReportState playing{PlaybackStatus::Playing, 1.0, 1.0f};
};

TEST_F(PlayStateReportsTest, StartAndStoppedReportsStayPaired)
{
    const QString a = library->trackIds().at(0);
    reports->reportPlaybackStopped(a, playing);  // no start yet: nothing
    reports->reportPlaybackProgress(a, playing); // becomes the start
    reports->reportPlaybackStart(a, playing);    // already started: nothing
    reports->reportPlaybackProgress(a, {PlaybackStatus::Paused, 42.5, 1.0f});
    reports->reportPlaybackStopped(a, playing);
    reports->reportPlaybackStopped(a, playing);          // already stopped: nothing
    reports->reportPlaybackStart(std::nullopt, playing); // no item: nothing
    ASSERT_TRUE(settle());

    // Seven calls lead to just three requests: one start, one progress and one stop.
    EXPECT_EQ(count("/Sessions/Playing"), 1);
    EXPECT_EQ(count("/Sessions/Playing/Progress"), 1);
    EXPECT_EQ(count("/Sessions/Playing/Stopped"), 1);
    EXPECT_FALSE(reports->hasStartedPlayingRemote());
    const auto progress = library->server().requests(QStringLiteral("/Sessions/Playing/Progress")).front();
    const QJsonObject body = progress.value("body").toObject();
    EXPECT_EQ(body.value("ItemId").toString(), a);
    // 42.5 seconds are cut to 42, which makes 420,000,000 ticks.
    EXPECT_EQ(body.value("PositionTicks").toInteger(), 420'000'000);
    EXPECT_TRUE(body.value("IsPaused").toBool());
    // Both reports must carry the same session id, as that is what ties the progress to its start.
    EXPECT_EQ(body.value("PlaySessionId").toString(), library->server()
                                                          .requests(QStringLiteral("/Sessions/Playing"))
                                                          .front()
                                                          .value("body")
                                                          .toObject()
                                                          .value("PlaySessionId")
                                                          .toString());
}

TEST_F(PlayStateReportsTest, RemembersWhetherTheServerAcceptedTheStart)
{
    const QString a = library->trackIds().at(0), b = library->trackIds().at(1);
    reports->reportPlaybackStart(a, playing);
    // Acceptance is known only after the server has replied, so startAccepted() is asked once the
    // reporter is idle.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(reports->startAccepted(a));
    EXPECT_FALSE(reports->startAccepted(b));
    // Closes the play of a, so that the start of b below is a new one and not ignored as already
    // started.
    reports->reportPlaybackStopped(a, playing);

    // The pattern is anchored at both ends and matches the start address alone; progress and
    // stopped reports are not affected by the failure.
    library->server().control(QStringLiteral("/__control/fault"), {{"path", "^/Sessions/Playing$"}, {"status", 500}});
    reports->reportPlaybackStart(b, playing);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(reports->startAccepted(b));
    // The lost start is not rolled back: the play goes on with progress and stopped reports.
    EXPECT_TRUE(reports->hasStartedPlayingRemote());
}
