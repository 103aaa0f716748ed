// The lyrics window's controller over the test server and a real lyrics cache: the version gate, the
// cache before the server, the stored result, the failure line, a result that comes after the track
// changed, and the taps that seek.

#include "Sorvel/model/Settings.h"
#include "Sorvel/nowplaying/LyricsController.h"
#include "Sorvel/playback/SorvelLyricsLibrary.h"
#include "testing/playback/PlaybackFixture.h"
#include "testing/playback/ServerLibrary.h"
#include "testing/CapturedLog.h"
#include "server-client/Client.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace sorvel;
using nowplaying::LyricsController;
using State = LyricsController::State;
using Row = client::TrackLyricsItem::TextRow;

namespace {

constexpr int kGuardMs = 30'000; // only keeps a broken test from hanging

// Each test gets its own server library, lyrics cache and recorded seeks. The lambdas given to the
// controller read these members when they are called, so a test can change the version or
// signedOut after the controller exists. They capture this, so a controller must not outlive the
// fixture; the tests keep theirs in a local variable.
class LyricsControllerTest : public playback::testing::PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        library = std::make_unique<playback::testing::ServerLibrary>(home(), QStringList{"--tracks", "6"});
        ASSERT_TRUE(library->ready());
        ids = library->trackIds();
        // The loop below and the tests use ids[0] to ids[2], so a shorter list has to stop here,
        // before it is indexed out of range.
        ASSERT_GE(ids.size(), 3);
        cache = std::make_unique<playback::SorvelLyricsLibrary>(library->client());
        // With 10.9.0 stored, lyrics are fetched; the gate test replaces it with 10.8.9 and with
        // no version, and both end in Fail.
        setVersion(client::ClientVersion{10, 9, 0});
        for (int i = 0; i < 3; ++i)
            serveLyrics(ids[i], QStringLiteral("server line of %1").arg(i));
    }

    void setVersion(std::optional<client::ClientVersion> version)
    {
        library->settings().setValue(model::keys::serverVersion, version);
    }
    void serveLyrics(const QString& id, const QString& text)
    {
        // One line per track, starting at 10,000,000 ticks, which is 1 second. The tap in the
        // cache test relies on that start when it expects a seek to 1.0.
        library->server().control(QStringLiteral("/__control/items/lyrics"),
                                  {{"id", id}, {"lines", QJsonArray{QJsonObject{{"text", text}, {"start", 10'000'000}}}}});
    }
    int lyricsRequests(const QString& id) const
    {
        // The server's count for this one track's lyrics path. It runs from the start of the test,
        // so a repeated check of 1 means that no further request was made.
        return library->requestCount(QStringLiteral("/Audio/") + id + QStringLiteral("/Lyrics"));
    }

    std::unique_ptr<LyricsController> makeController()
    {
        nowplaying::LyricsEnvironment environment;
        environment.serverVersion = [this] { return library->settings().value(model::keys::serverVersion); };
        environment.sources = [this]() -> std::optional<nowplaying::LyricsSources> {
            // No sources stands for a signed-out session. The flag is looked at on each call, so
            // it can be flipped under a living controller.
            if (signedOut)
                return std::nullopt;
            // The shared pointer has a deleter that does nothing, because the client belongs to
            // the library. With the default deleter the last copy to go would delete an object the
            // library still owns.
            return nowplaying::LyricsSources{cache.get(), std::shared_ptr<client::Client>(&library->client(), [](client::Client*) {})};
        };
        environment.seek = [this](double seconds) { seeks.push_back(seconds); };
        return std::make_unique<LyricsController>(std::move(environment));
    }

    /// Sets the track and waits for that fetch to end.
    static void showTrack(LyricsController& controller, const QString& id)
    {
        // The spy is connected before the track is set, so a fetch that ends inside setTrackId is
        // counted too.
        QSignalSpy finished(&controller, &LyricsController::fetchFinished);
        controller.setTrackId(id);
        // Looks for this id among the finished fetches, since the end of an earlier track's fetch
        // can arrive first. The check comes before the wait, so an end already recorded does not
        // cost a full timeout.
        while (
            !std::any_of(finished.begin(), finished.end(), [&](const QList<QVariant>& args) { return args.at(0).toString() == id; }))
            ASSERT_TRUE(finished.wait(kGuardMs));
    }
    static QString firstLine(const LyricsController& controller)
    {
        // No lyrics model, or one without lines, reads as an empty string; front() is reached only
        // when there is a line.
        return controller.lyrics() && !controller.lyrics()->item().lyrics.empty() ? controller.lyrics()->item().lyrics.front().text
                                                                                  : QString();
    }
    // Its text and its start of 2 seconds differ from the served line, so a test can tell which
    // source an answer came from.
    static client::TrackLyricsItem cachedItem(const QString& text) { return client::TrackLyricsItem{{Row{text, 20'000'000}}}; }

    // Declared before the cache, which is built from this library's client: members go in reverse
    // order, so the cache is destroyed while that client still exists.
    std::unique_ptr<playback::testing::ServerLibrary> library;
    std::unique_ptr<playback::SorvelLyricsLibrary> cache;
    QStringList ids;
    std::vector<double> seeks;
    bool signedOut = false;
};

} // namespace

TEST_F(LyricsControllerTest, AnOldOrUnknownServerShowsNoLyricsWithoutAskingTheCacheOrTheServer)
{
    // Lyrics wait in the cache on purpose. If the version were checked after the cache, the state
    // would become Success instead of Fail.
    cache->store(cachedItem(QStringLiteral("cached")), ids[0]);
    // 10.8.9 is just below the 10.9.0 of the fixture; the second value is a server whose version
    // is not stored.
    for (const auto& version :
         {std::optional<client::ClientVersion>{client::ClientVersion{10, 8, 9}}, std::optional<client::ClientVersion>{}}) {
        SCOPED_TRACE(version ? version->description().toStdString() : "none");
        setVersion(version);
        auto controller = makeController();
        controller->setTrackId(ids[0]);
        EXPECT_EQ(controller->state(), State::Pending) << "nothing while the window is closed";
        // Made after setTrackId, so it records just the fetch that opening the window starts.
        QSignalSpy finished(controller.get(), &LyricsController::fetchFinished);
        controller->setActive(true);
        // The fetch may have ended within setActive. Waiting then would run into the guard time,
        // as no second signal comes.
        ASSERT_TRUE(finished.size() == 1 || finished.wait(kGuardMs));
        EXPECT_EQ(controller->state(), State::Fail);
        EXPECT_EQ(controller->lyrics(), nullptr);
    }
    EXPECT_EQ(lyricsRequests(ids[0]), 0);
}

TEST_F(LyricsControllerTest, TheCacheComesFirstAndAServerResultIsStored)
{
    cache->store(cachedItem(QStringLiteral("cached")), ids[0]);
    auto controller = makeController();
    controller->setActive(true);
    EXPECT_EQ(controller->state(), State::Fail) << "no track: no lyrics";

    showTrack(*controller, ids[0]);
    EXPECT_EQ(controller->state(), State::Success);
    EXPECT_EQ(firstLine(*controller), QStringLiteral("cached"));
    EXPECT_EQ(lyricsRequests(ids[0]), 0) << "no server request for cached lyrics";

    // This track was never put in the cache, so it goes to the server: one request, and the answer
    // is stored under its id.
    showTrack(*controller, ids[1]);
    EXPECT_EQ(firstLine(*controller), QStringLiteral("server line of 1"));
    EXPECT_EQ(lyricsRequests(ids[1]), 1);
    ASSERT_TRUE(cache->cachedLyrics(ids[1]));
    EXPECT_EQ(cache->cachedLyrics(ids[1])->lyrics.front().text, QStringLiteral("server line of 1"));

    // Closed and opened again: from the cache, no second request.
    controller->setActive(false);
    EXPECT_EQ(controller->state(), State::Pending);
    // A fresh spy for the reopened window, so the ends of the earlier fetches are not mistaken for
    // this one.
    QSignalSpy finished(controller.get(), &LyricsController::fetchFinished);
    controller->setActive(true);
    ASSERT_TRUE(finished.size() == 1 || finished.wait(kGuardMs));
    EXPECT_EQ(firstLine(*controller), QStringLiteral("server line of 1"));
    EXPECT_EQ(lyricsRequests(ids[1]), 1);

    // A tap on a line seeks through the environment.
    controller->lyrics()->tap(0);
    EXPECT_EQ(seeks, std::vector<double>{1.0});

    // ids[2] has lyrics on the server and none in the cache, so the failure below comes from the
    // missing sources alone.
    signedOut = true;
    showTrack(*controller, ids[2]);
    EXPECT_EQ(controller->state(), State::Fail) << "no session";
}

TEST_F(LyricsControllerTest, AFailedRequestLogsOneLineAndShowsNoLyrics)
{
    auto controller = makeController();
    controller->setActive(true);
    showTrack(*controller, ids[0]);
    // A track that works first, so the Fail further down is a change caused by the fault and not
    // the state the controller started in.
    ASSERT_EQ(controller->state(), State::Success);

    library->server().control(QStringLiteral("/__control/fault"),
                              {{"path", QStringLiteral("/Audio/%1/Lyrics").arg(ids[1])}, {"status", 500}});
    // Captures from here on, after the good fetch, so the single line counted below belongs to the
    // failed one.
    sorvel::testing::CapturedLog log;
    showTrack(*controller, ids[1]);
    EXPECT_EQ(controller->state(), State::Fail);
    const auto lines = log.linesStartingWith("LyricsController", "Failed to fetch lyrics (trackId=");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().level, spdlog::level::err);
    // rfind with position 0 tests for a prefix. The error's own wording is left open; only the
    // text before it and the closing bracket are fixed.
    EXPECT_EQ(lines.front().text.rfind("Failed to fetch lyrics (trackId=" + ids[1].toStdString() + ", error=", 0), 0u)
        << lines.front().text;
    EXPECT_EQ(lines.front().text.back(), ')');
    // A failure leaves no entry behind that a later fetch would take for lyrics.
    EXPECT_FALSE(cache->cachedLyrics(ids[1]));
}

TEST_F(LyricsControllerTest, AResultForATrackNoLongerCurrentIsCachedButNotShown)
{
    auto controller = makeController();
    controller->setActive(true);
    showTrack(*controller, ids[0]);
    ASSERT_EQ(firstLine(*controller), QStringLiteral("server line of 0"));

    // The second track's lyrics come late; meanwhile the first track's stay on screen.
    library->server().control(QStringLiteral("/__control/fault"),
                              {{"path", QStringLiteral("/Audio/%1/Lyrics").arg(ids[1])}, {"delayMs", 1500}});
    // Lives through both track changes and so catches the late end of ids[1], whenever it comes.
    // showTrack has its own spy and waits for ids[2] only.
    QSignalSpy finished(controller.get(), &LyricsController::fetchFinished);
    controller->setTrackId(ids[1]);
    EXPECT_EQ(firstLine(*controller), QStringLiteral("server line of 0"));
    EXPECT_EQ(controller->state(), State::Success);

    // This track has no delay, so it normally overtakes the 1.5 seconds of the one before.
    showTrack(*controller, ids[2]);
    EXPECT_EQ(firstLine(*controller), QStringLiteral("server line of 2"));
    // The address is kept to show that the late result does not even replace the model with an
    // equal one.
    auto* shown = controller->lyrics();
    while (
        !std::any_of(finished.begin(), finished.end(), [&](const QList<QVariant>& args) { return args.at(0).toString() == ids[1]; }))
        ASSERT_TRUE(finished.wait(kGuardMs));
    EXPECT_EQ(controller->lyrics(), shown) << "the late result is not shown";
    EXPECT_EQ(firstLine(*controller), QStringLiteral("server line of 2"));
    ASSERT_TRUE(cache->cachedLyrics(ids[1])) << "but it is cached";
    EXPECT_EQ(cache->cachedLyrics(ids[1])->lyrics.front().text, QStringLiteral("server line of 1"));
}
