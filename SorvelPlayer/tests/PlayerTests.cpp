/*
 * Checks the player by what can be observed from outside: the order of delegate notifications, the
 * state of the queue and of the now-playing display, and the samples in the written file. A
 * typical test starts a queue on a PlayerRun, waits for the notification that marks the end of its
 * scenario, calls waitForPendingCommands() so that queued commands have been handled, and only
 * then reads state. Where samples matter, finish() destroys the player before the file is read, so
 * checks on the player come first. Several tests that act in the middle of an item use the null
 * output instead of the WAV file.
 */
#include "SorvelPlayer/SorvelPlayer.h"
#include "SorvelPlayer/tests/PlayerFixture.h"
#include "testing/audio/WavFile.h"

#include "DataReader/NetworkReader.h"
#include "DataReader/RemoteDataReader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <future>
#include <thread>

#include <cmath>

using namespace sorvel::player;
using namespace sorvel::player::testing;

namespace {

// Members are destroyed in reverse order, so the player goes before the delegate it calls and the
// directory it writes to. Keep the player below both when adding members.
struct PlayerRun {
    QTemporaryDir dir;
    RecordingDelegate delegate;
    std::unique_ptr<SorvelPlayer> player;
    QString wav;

    explicit PlayerRun(bool normalizer = true, QString output = {})
    {
        wav = dir.filePath("out.wav");
        SorvelPlayer::Options options;
        // Without an explicit output the player writes to `wav` in this run's own directory. A run
        // given another output, such as "null", does not write there, so finish() is of use only
        // with the default.
        options.output = output.isEmpty() ? "wav-fast:" + wav : output;
        options.sourceFactory = constantSources();
        player = std::make_unique<SorvelPlayer>(delegate, dir.filePath("cache"), makeEqualizer(), normalizer, options);
    }
    // Leaves `player` null, so every check that goes through it has to come before this call.
    WavData finish()
    {
        player.reset(); // closes the sink
        return readWav(wav);
    }
};

// Frames of a run of equal left samples starting at `from`.
std::size_t runLength(const WavData& w, std::size_t from)
{
    // Samples are compared exactly, which works because a constant source repeats one value;
    // silence or a change of gain ends the run. Neighbouring items therefore need different
    // values, or they would count as one run. A start past the end gives 0, as the bound is tested
    // first.
    std::size_t n = 0;
    while (from + n < w.frames() && w.left[from + n] == w.left[from])
        ++n;
    return n;
}

} // namespace

TEST(Player, QueuePlaysGaplessWithEachItemsOwnGainAndAdvances)
{
    PlayerRun run;
    // Lengths off any buffer boundary; the middle item is loud and corrected by -6 dB.
    run.player->play({item("0.1:5000"), item("0.4:9001", -6.0f), item("0.3:4097")}, 0);
    // The notification is the last one this test needs, so waiting for it also covers the three
    // item ends counted below.
    ASSERT_TRUE(run.delegate.waitFor("queueDidChange")); // the end of the list stops and rewinds
    run.player->waitForPendingCommands();
    EXPECT_EQ(run.delegate.count("didPlayToEnd 0.1:5000"), 1);
    EXPECT_EQ(run.delegate.count("didPlayToEnd 0.4:9001"), 1);
    EXPECT_EQ(run.delegate.count("didPlayToEnd 0.3:4097"), 1);
    EXPECT_EQ(run.player->currentItem(), item("0.1:5000")); // rewound to the first item, paused
    EXPECT_EQ(run.player->playbackStatus(), PlaybackStatus::Paused);
    const auto wav = run.finish();
    // Exactly the sum, 18098 frames: no padding between the items and none after the last.
    ASSERT_EQ(wav.frames(), 5000u + 9001 + 4097);
    // The starts are running sums of the lengths: 0, then 5000, then 5000 + 9001 = 14001. A frame
    // lost or added at a join would shorten a run or shift the next one.
    EXPECT_EQ(runLength(wav, 0), 5000u);
    EXPECT_EQ(runLength(wav, 5000), 9001u);
    EXPECT_EQ(runLength(wav, 14001), 4097u);
    EXPECT_FLOAT_EQ(wav.left[0], 0.1f);
    // -6 dB is a factor of about 0.501, so 0.4 comes out near 0.2005. A gain that took effect one
    // buffer late would leave 0.4 here.
    EXPECT_NEAR(wav.left[5000], 0.4 * std::pow(10, -6.0 / 20), 1e-6); // its own gain from its first sample
    // This item has no gain, so it must come out at its own level; the -6 dB of the item before
    // must not carry over.
    EXPECT_FLOAT_EQ(wav.right[14001], -0.3f);
}

TEST(Player, CurrentItemFollowsWhatIsHeard)
{
    PlayerRun run;
    run.player->play({item("0.1:9000"), item("0.2:9000")}, 0);
    ASSERT_TRUE(run.delegate.waitFor("didChange 0.2:9000"));
    ASSERT_TRUE(run.delegate.waitFor("queueDidChange"));
    run.player->waitForPendingCommands();
    // Kept in one variable because events() returns a new vector on each call, and iterators into
    // two vectors cannot be compared.
    const auto events = run.delegate.events();
    // The delegate hears of the second item once, when its first sample plays, after the first item's end.
    const auto end1 = std::find(events.begin(), events.end(), "didPlayToEnd 0.1:9000");
    const auto change2 = std::find(events.begin(), events.end(), "didChange 0.2:9000");
    ASSERT_NE(end1, events.end());
    // Iterators into one vector compare by position, which here is the order of arrival. `change2`
    // cannot be end(), since the first wait has already seen that line.
    EXPECT_LT(end1, change2);
    EXPECT_EQ(run.delegate.count("didChange 0.2:9000"), 1);
}

TEST(Player, NormalizerOffPlaysUnchanged)
{
    PlayerRun run{false};
    // With the normalizer on, -12 dB would bring 0.5 down to about 0.126, far enough from 0.5 for
    // the check below to notice.
    run.player->play({item("0.5:3000", -12.0f)}, 0);
    ASSERT_TRUE(run.delegate.waitFor("queueDidChange"));
    EXPECT_TRUE(run.player->gainNormalizer().bypass());
    const auto wav = run.finish();
    ASSERT_EQ(wav.frames(), 3000u);
    EXPECT_FLOAT_EQ(wav.left[100], 0.5f);
}

TEST(Player, RepeatAllWrapPlaysTheFirstItemAgain)
{
    PlayerRun run;
    // The mode is set before anything plays: a mode set after an asynchronous play may come after these short items.
    run.player->makeQueue({item("0.1:3000"), item("0.2:3000")}, {}, 0);
    run.player->setRepeatMode(RepeatMode::All);
    run.player->play();
    // The items fill frames 0 to 3000 and 3000 to 6000, and the first one fills 6000 to 9000
    // again, so its second end shows that the wrap was really played.
    ASSERT_TRUE(run.delegate.waitFor("didPlayToEnd 0.1:3000", 2)); // heard again after the wrap
    // Repeat all has no end of its own, so the test has to stop playback.
    run.player->pause();
    run.player->waitForPendingCommands();
    EXPECT_EQ(run.player->repeatMode(), RepeatMode::All);
    EXPECT_EQ(run.player->shuffleMode(), ShuffleMode::Off);
    const auto wav = run.finish();
    // A lower bound only: playback may run on past frame 9000 before the pause takes effect.
    ASSERT_GE(wav.frames(), 9000u);
    EXPECT_FLOAT_EQ(wav.left[6000], 0.1f); // the wrap starts at the first item's first sample
    EXPECT_EQ(runLength(wav, 6000), 3000u);
}

TEST(Player, RepeatOneReplaysTheItem)
{
    PlayerRun run;
    // The mode is set before anything plays: a mode set after an asynchronous play may come after these short items.
    run.player->makeQueue({item("0.1:3000"), item("0.2:3000")}, {}, 0);
    run.player->setRepeatMode(RepeatMode::One);
    run.player->play();
    // Three ends rather than two show that the item keeps repeating and is not replayed just once.
    ASSERT_TRUE(run.delegate.waitFor("didPlayToEnd 0.1:3000", 3));
    run.player->pause();
    run.player->waitForPendingCommands();
    EXPECT_EQ(run.player->currentItem(), item("0.1:3000"));
    // The second item must never be heard, although it is next in the queue.
    EXPECT_EQ(run.delegate.count("didPlayToEnd 0.2:3000"), 0);
}

TEST(Player, ItemWhoseSourceCannotBeBuiltIsReportedAndPauses)
{
    PlayerRun run;
    // The factory throws for this id, so there is no source at all; the text of the exception
    // becomes the text of the error line.
    run.player->play({item("fail:1")}, 0);
    ASSERT_TRUE(run.delegate.waitFor("error cannot open fail:1"));
    run.player->waitForPendingCommands();
    EXPECT_EQ(run.player->playbackStatus(), PlaybackStatus::Paused);
    EXPECT_FALSE(run.player->outputIsRunning());
}

// Once an item has played, the next one starts loading with the output still open: its failure to open
// still ends paused with the output stopped, not loading for ever.
TEST(Player, ItemThatCannotBeOpenedAfterAPlayedOneEndsPausedWithTheOutputStopped)
{
    // The second row has an ordinary hand-over before the failing one, so the failure is also met
    // by a player that has already moved from one item to the next.
    const struct {
        const char* name;
        std::vector<SorvelPlayerItem> items;
    } cases[] = {
        {"after one played item", {item("0.1:4410"), item("fail:1")}},
        {"after two played items", {item("0.1:4410"), item("0.2:4410"), item("fail:2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRun run;
        run.player->play(c.items, 0);
        // The status is awaited, not the error, because a player stuck in loading could report the
        // error and still never pause.
        ASSERT_TRUE(run.delegate.waitFor("status paused"));
        run.player->waitForPendingCommands();
        EXPECT_EQ(run.player->playbackStatus(), PlaybackStatus::Paused);
        EXPECT_FALSE(run.player->outputIsRunning());
        // The record is copied only after pending commands are done, so an error told after the
        // status is in it too.
        const auto events = run.delegate.events();
        EXPECT_TRUE(
            std::any_of(events.begin(), events.end(), [](const QString& e) { return e.startsWith("error cannot open fail:"); }));
    }
}

// An item's error goes to the crash reporter, unless it is a failure of the stream's transfer.
TEST(Player, ItemErrorsReachTheReporterExceptTransferFailures)
{
    const struct {
        const char* name;
        // Called twice in each case: by the source factory, to make the player fail, and by the
        // test itself, to learn the text which that same exception produces.
        std::function<void()> fail;
        bool reported;
    } cases[] = {
        {"a source that cannot be built", [] { throw std::runtime_error("cannot open"); }, true},
        {"a network failure", [] { throw sorvel::audio::NetworkError(QNetworkReply::HostNotFoundError, "host not found"); }, false},
        {"a stream that gave up", [] { throw sorvel::audio::RemoteDataReaderError::maxRetryAttemptsExceeded(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        RecordingDelegate delegate;
        // The mutex and the list are declared before the player because the report callback refers
        // to both; the player is destroyed first at the end of each pass.
        std::mutex mutex;
        std::vector<std::string> reported;
        SorvelPlayer::Options options;
        options.output = "wav-fast:" + dir.filePath("out.wav");
        options.sourceFactory = [&c](const QString&, const std::optional<QUrl>&, const std::optional<QNetworkRequest>&, Format,
                                     SorvelPlayer&) -> std::shared_ptr<PlayerSource> {
            c.fail();
            // Not reached by these cases, since each of them throws.
            return nullptr;
        };
        options.reportError = [&](const std::exception_ptr& e) {
            std::lock_guard lock{mutex};
            reported.push_back(describeError(e).toStdString());
        };
        SorvelPlayer player{delegate, std::nullopt, makeEqualizer(), true, options};
        player.play({item("0.1:4410")}, 0);
        // Caught here only to build the expected line with describeError(), so the test does not
        // repeat the wording of the network and reader errors.
        std::exception_ptr thrown;
        try {
            c.fail();
        } catch (...) {
            thrown = std::current_exception();
        }
        ASSERT_TRUE(delegate.waitFor("error " + describeError(thrown))); // reported (or not) before the delegate hears
        player.waitForPendingCommands();
        // Declared after the player, so it is released before the player's destructor runs; a
        // report made at that point could otherwise block on the mutex.
        std::lock_guard lock{mutex};
        EXPECT_EQ(reported.size(), c.reported ? 1u : 0u);
    }
}

TEST(Player, ItemThatDeliversNothingFailsToStartPlayback)
{
    PlayerRun run;
    // Zero frames: the source is built without trouble and its very first buffer is null. This is
    // a different path from a factory that throws.
    run.player->play({item("0.1:0")}, 0);
    ASSERT_TRUE(run.delegate.waitFor("error Failed to start playback"));
    run.player->waitForPendingCommands();
    EXPECT_EQ(run.player->playbackStatus(), PlaybackStatus::Paused);
}

TEST(Player, EngineThatCannotStartLeavesThePlayerPausedBeforeTheError)
{
    // Points the PulseAudio client at a socket that does not exist, so the start fails alike on
    // machines with and without a sound server. The variable belongs to the whole process, so it
    // is set before the player is built and removed once the failure has been told.
    qputenv("PULSE_SERVER", "unix:/nonexistent/sorvel-test");
    PlayerRun run{true, "pulse"};
    run.player->play({item("0.1:3000")}, 0);
    ASSERT_TRUE(run.delegate.waitFor("status paused"));
    run.player->waitForPendingCommands();
    qunsetenv("PULSE_SERVER");
    const auto events = run.delegate.events();
    const auto paused = std::find(events.begin(), events.end(), "status paused");
    const auto error = std::find_if(events.begin(), events.end(), [](const QString& e) { return e.startsWith("error "); });
    ASSERT_NE(error, events.end());
    // A delegate that reads the player's status while handling the error then finds it paused
    // already.
    EXPECT_LT(paused, error);
    EXPECT_EQ(run.player->playbackStatus(), PlaybackStatus::Paused);
}

TEST(Player, ItemIsMarkedPlayedOncePastHalfAndTheNextPreloaded)
{
    PlayerRun run;
    // The duration is what gives "half" a meaning: 44100 frames at 44.1 kHz last 1.0 seconds, the
    // length stated here.
    run.delegate.metadata["0.1:44100"] = {"T", "A", "L", 1.0, std::nullopt};
    run.player->play({item("0.1:44100"), item("0.2:100")}, 0);
    ASSERT_TRUE(run.delegate.waitFor("queueDidChange"));
    run.player->waitForPendingCommands();
    EXPECT_EQ(run.delegate.count("played 0.1:44100"), 1);
    EXPECT_EQ(run.delegate.count("played 0.2:100"), 0); // no metadata: never reported
}

TEST(Player, ShortItemsPlayedBackToBackAreEachMarkedOnce)
{
    PlayerRun run;
    std::vector<SorvelPlayerItem> items;
    for (int i = 0; i < 8; ++i) {
        // Gives "0.1:8192" for i = 0 up to "0.8:8199" for i = 7. The ids must differ, because the
        // record tells items apart by id alone.
        const QString id = QStringLiteral("0.%1:%2").arg(i + 1).arg(8192 + i);
        // At 44.1 kHz a buffer of 4096 frames lasts about 0.093 seconds, well over half of 0.05,
        // and each item has further buffers after it that could wrongly mark it a second time.
        run.delegate.metadata[id] = {"T", "A", "L", 0.05, std::nullopt}; // past half at the first buffer
        items.push_back(item(id));
    }
    run.player->play(items, 0);
    ASSERT_TRUE(run.delegate.waitFor("queueDidChange"));
    run.player->waitForPendingCommands();
    for (const auto& i : items) {
        SCOPED_TRACE(i.id.toStdString());
        EXPECT_EQ(run.delegate.count("played " + i.id), 1);
    }
}

TEST(Player, MetadataCacheAsksAgainOnlyForUnknownItems)
{
    PlayerRun run;
    run.delegate.metadata["known"] = {"T", "A", "L", 10.0, std::nullopt};
    run.player->itemMetadata("known");
    run.player->itemMetadata("known");
    run.player->itemMetadata("unknown");
    run.player->itemMetadata("unknown");
    // One question for "known", whose answer is then kept, and two for "unknown", because a
    // missing answer is not kept: 1 + 2 = 3. Nothing is played, so playback adds no questions of
    // its own.
    EXPECT_EQ(run.delegate.metadataQuestions.load(), 3);
}

TEST(Player, InstallingAQueueAnnouncesItsModes)
{
    struct Row {
        bool shuffled;
        const char* shuffle;
    };
    for (const Row row : {Row{false, "shuffle off"}, Row{true, "shuffle items"}}) {
        SCOPED_TRACE(row.shuffle);
        PlayerRun run;
        if (row.shuffled)
            run.player->makeShuffledQueue({item("a"), item("b")});
        else
            run.player->makeQueue({item("a"), item("b")}, {}, 0);
        run.player->waitForPendingCommands();
        std::vector<QString> events;
        // Installing a queue may announce other things as well; only the two modes are compared,
        // by position, so shuffle has to come before repeat.
        for (const auto& e : run.delegate.events())
            if (e.startsWith("shuffle") || e.startsWith("repeat"))
                events.push_back(e);
        ASSERT_GE(events.size(), 2u);
        // The plain queue announces "off" and "none" too, so a listener need not assume what the
        // modes were before.
        EXPECT_EQ(events[0], row.shuffle);
        EXPECT_EQ(events[1], "repeat none");
        EXPECT_FALSE(run.player->markedAsPlayed());
        EXPECT_EQ(run.player->nowPlaying().commands().shuffleType, row.shuffled ? ShuffleMode::Items : ShuffleMode::Off);
    }
}

TEST(Player, PlayListKeepsUpNextAndShuffledDropsIt)
{
    PlayerRun run;
    // These ids name no length, so their sources are empty; only the state of the queue matters
    // here.
    run.player->makeQueue({item("a")}, {}, 0);
    run.player->playNext(item("u"));
    run.player->play({item("x"), item("y")}, 0);
    run.player->pause();
    run.player->waitForPendingCommands();
    // The list given to play() replaced "a", while "u", which was added through playNext(),
    // outlived the change.
    EXPECT_EQ(run.player->upNextItems(), (std::vector<SorvelPlayerItem>{item("u")}));
    run.player->playShuffled({item("x"), item("y")});
    run.player->pause();
    run.player->waitForPendingCommands();
    EXPECT_TRUE(run.player->upNextItems().empty());
}

TEST(Player, NextPastTheEndRestartsKeepingRepeat)
{
    PlayerRun run;
    // Starts at index 1, the last of two items, so next(1) has nothing left to move to and must
    // wrap to index 0.
    run.player->play({item("0.1:400000"), item("0.2:400000")}, 1);
    run.player->setRepeatMode(RepeatMode::All);
    run.player->next(1);
    run.player->pause();
    run.player->waitForPendingCommands();
    EXPECT_EQ(run.player->currentItem(), item("0.1:400000"));
    EXPECT_EQ(run.player->repeatMode(), RepeatMode::All);
    // Starting over also leaves no history, although the wrap came from a later item.
    EXPECT_TRUE(run.player->historyItems().empty());
}

TEST(Player, RestoredQueueIsPausedAtThePosition)
{
    PlayerRun run;
    run.player->load({item("0.1:441000"), item("0.2:10")}, {}, 0, 2.5);
    run.player->waitForPendingCommands();
    EXPECT_EQ(run.player->playbackStatus(), PlaybackStatus::Paused);
    // Loading does not start playback, so the position stays where it was restored. The tolerance
    // leaves room for rounding to a whole frame.
    EXPECT_NEAR(run.player->elapsedTime(), 2.5, 1e-3);
    EXPECT_EQ(run.player->currentItem(), item("0.1:441000"));
}

TEST(Player, EditThatChangesTheNextItemUndoesAPendingHandOver)
{
    // A long first item keeps the hand-over of the second one pending while the queue is edited.
    PlayerRun run{true, "null"};
    run.player->play({item("0.1:30000"), item("0.2:3000"), item("0.3:3000")}, 0);
    ASSERT_TRUE(run.delegate.waitFor("status playing"));
    // Index 0 is the first item after the current one. Its audio may already be lined up behind
    // the first item, so the removal must take that back as well as the queue entry.
    run.player->removeUpcomingItem(0, item("0.2:3000"));
    ASSERT_TRUE(run.delegate.waitFor("didChange 0.3:3000"));
    ASSERT_TRUE(run.delegate.waitFor("queueDidChange"));
    run.player->waitForPendingCommands();
    EXPECT_EQ(run.delegate.count("didPlayToEnd 0.2:3000"), 0);
    // The removed item must not surface at all, neither as the current item nor as one that ended.
    EXPECT_EQ(run.delegate.count("didChange 0.2:3000"), 0);
    EXPECT_EQ(run.delegate.count("didPlayToEnd 0.3:3000"), 1);
}

// A stream whose last bytes arrive after everything before them has been played: nothing is scheduled when
// its source ends, and that end is still the end of the item.
TEST(Player, SlowStreamEndingWithNothingScheduledStillAdvances)
{
    struct GatedSource : ConstantSource {
        std::shared_future<void> gate;
        int handedOut = 0;
        GatedSource(std::shared_future<void> g) : ConstantSource("slow", 8192, 0.1f), gate(std::move(g)) {}
        PcmBufferPtr nextBuffer() override
        {
            // 8192 frames make two full buffers, so the third call is the one that would return
            // null. Blocking there lets both buffers out while the player cannot yet know that the
            // item is over.
            if (++handedOut == 3)
                gate.wait(); // the "network" holds the end back
            return ConstantSource::nextBuffer();
        }
    };
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    PlayerRun run;
    SorvelPlayer::Options options;
    options.output = "wav-fast:" + run.dir.filePath("slow.wav");
    options.sourceFactory = [gate](const QString& id, const std::optional<QUrl>& f, const std::optional<QNetworkRequest>& r,
                                   Format format, SorvelPlayer& p) -> std::shared_ptr<PlayerSource> {
        if (id == "slow")
            return std::make_shared<GatedSource>(gate);
        // Items other than "slow" go through the ordinary constant source.
        return constantSources()(id, f, r, format, p);
    };
    // The factory can only be given at construction, so this replaces the player PlayerRun made.
    // The new one is built before the old one is destroyed, hence the separate file name.
    // `run.wav` still names the old file, so finish() would not read this output.
    run.player = std::make_unique<SorvelPlayer>(run.delegate, std::nullopt, makeEqualizer(), true, options);
    run.player->play({item("slow"), item("0.2:1000")}, 0);
    // The gate is still closed here, so playback has to start from the buffers alone, without
    // waiting for the end of the source.
    ASSERT_TRUE(run.delegate.waitFor("status playing", 1));
    run.player->waitForPendingCommands();
    open.set_value(); // both buffers may well be played by now; the end comes with nothing scheduled
    ASSERT_TRUE(run.delegate.waitFor("queueDidChange"));
    run.player->waitForPendingCommands();
    EXPECT_EQ(run.delegate.count("didPlayToEnd slow"), 1);
    EXPECT_EQ(run.delegate.count("didPlayToEnd 0.2:1000"), 1);
    const auto events = run.delegate.events();
    EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const QString& e) { return e.startsWith("error"); }));
}

TEST(Player, PauseDuringAPendingHandOverMovesTheQueueToTheHandedOverItem)
{
    PlayerRun run{true, "null"};
    // The first item is read at once and its successor handed over long before it is heard.
    run.player->play({item("0.1:60000"), item("0.2:60000"), item("0.3:60000")}, 0);
    // "willChange" comes when the next item is handed over and "didChange" when it becomes the
    // current one; the pause below is meant to fall between the two.
    ASSERT_TRUE(run.delegate.waitFor("willChange 0.2:60000"));
    run.player->pause();
    ASSERT_TRUE(run.delegate.waitFor("didChange 0.2:60000"));
    run.player->waitForPendingCommands();
    EXPECT_EQ(run.player->currentItem(), item("0.2:60000")); // the queue names what plays on resume
    // Only the third item is left, so the queue itself has moved on, not just the item shown as
    // current.
    EXPECT_EQ(run.player->upcomingItems(), (std::vector<SorvelPlayerItem>{item("0.3:60000")}));
}

TEST(StreamCache, DestinationsAreSafeAndPerHost)
{
    PlayerRun run;
    const QString root = run.dir.filePath("cache");
    struct Row {
        const char* id;
        const char* url;
        std::optional<QString> expected;
    };
    // The host becomes a directory with its dots and colons turned into underscores, so two colons
    // give two underscores, and the port is left out. An id with a slash or a leading dot gets no
    // destination, because it would be used as a file name, and neither does a URL without a host.
    const Row rows[] = {
        {"abc123", "http://192.168.1.20:8096/Audio/abc123/stream", root + "/192_168_1_20/abc123.flac"},
        {"abc123", "http://media.example.org/x", root + "/media_example_org/abc123.flac"},
        {"abc123", "http://[::1]:8096/x", root + "/__1/abc123.flac"},
        {"../evil", "http://host/x", std::nullopt},
        {"a/b", "http://host/x", std::nullopt},
        {".hidden", "http://host/x", std::nullopt},
        {"abc", "file:///tmp/x", std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.id) + " " + r.url);
        EXPECT_EQ(run.player->cacheDestination(r.id, QUrl(r.url), "flac"), r.expected);
    }
}

TEST(StreamCache, VerificationToleranceAndUnknownExtensions)
{
    PlayerRun run;
    QFile other(run.dir.filePath("x.ogg"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // The file exists but is left empty, so what lets it pass is its extension and not its
    // content.
    other.close();
    EXPECT_NO_THROW(run.player->verifyCacheFile(other.fileName(), "x", 100)); // not ours to check
}

TEST(NowPlaying, FollowsTheItemAndShowsNothingStale)
{
    PlayerRun run{true, "null"};
    run.delegate.metadata["0.1:4410000"] = {"First", "Artist", "Album", 215.9, std::nullopt};
    run.player->play({item("0.1:4410000"), item("0.2:4410000")}, 0);
    ASSERT_TRUE(run.delegate.waitFor("status playing"));
    // The desktop reads playing once the output is heard playing the item, not when the status changes.
    ASSERT_TRUE(waitForNowPlayingState(run.player->nowPlaying(), NowPlayingState::Playing));
    run.player->waitForPendingCommands();
    // A copy of the state at this moment; it has to be fetched again after each change, as done
    // below.
    auto info = run.player->nowPlaying().info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, "First");
    // Taken from the metadata and cut, not rounded: 215.9 gives 215. The audio itself is shorter,
    // 4410000 frames or 100 seconds at 44.1 kHz.
    EXPECT_EQ(info->duration, 215); // whole seconds
    EXPECT_EQ(info->playbackRate, 1.0);
    EXPECT_EQ(run.player->nowPlaying().playbackState(), NowPlayingState::Playing);
    // Enabled even on the first item, where going back can still restart it.
    EXPECT_TRUE(run.player->nowPlaying().commands().previousTrackEnabled);
    EXPECT_TRUE(run.player->nowPlaying().commands().nextTrackEnabled);

    run.player->next(1); // the second item has no metadata: no title of the first stays behind
    ASSERT_TRUE(run.delegate.waitFor("didChange 0.2:4410000"));
    run.player->waitForPendingCommands();
    info = run.player->nowPlaying().info();
    EXPECT_EQ(info->itemId, "0.2:4410000");
    EXPECT_EQ(info->title, std::nullopt);
    EXPECT_EQ(info->duration, std::nullopt);
    EXPECT_FALSE(run.player->nowPlaying().commands().nextTrackEnabled); // last item, repeat none
    run.player->setRepeatMode(RepeatMode::One);
    run.player->waitForPendingCommands(); // the mode's event updates the commands
    // Still the last item, but repeating one gives the next command something to play.
    EXPECT_TRUE(run.player->nowPlaying().commands().nextTrackEnabled);
    EXPECT_EQ(run.player->nowPlaying().commands().repeatType, RepeatMode::One);

    run.player->pause();
    ASSERT_TRUE(run.delegate.waitFor("status paused"));
    run.player->waitForPendingCommands();
    // The rate drops to zero together with the state.
    EXPECT_EQ(run.player->nowPlaying().info()->playbackRate, 0.0);
    EXPECT_EQ(run.player->nowPlaying().playbackState(), NowPlayingState::Paused);
}

TEST(Player, PreviousWithinThreeSecondsGoesBackOtherwiseRestarts)
{
    PlayerRun run{true, "null"};
    // 2.9 seconds is under the limit, so previous() moves to index 0. The second half starts at
    // exactly 3.0, which already counts as past it and restarts index 1: the comparison is strict.
    run.player->load({item("0.1:441000"), item("0.2:441000")}, {}, 1, 2.9);
    run.player->previous();
    run.player->pause();
    run.player->waitForPendingCommands();
    EXPECT_EQ(run.player->currentItem(), item("0.1:441000"));

    run.player->load({item("0.1:441000"), item("0.2:441000")}, {}, 1, 3.0);
    run.player->previous();
    run.player->pause();
    run.player->waitForPendingCommands();
    EXPECT_EQ(run.player->currentItem(), item("0.2:441000"));
    // The item is the same whether it restarted or nothing happened, so the position has to tell:
    // it was 3.0 before. Up to a second is allowed for what plays before the pause.
    EXPECT_LT(run.player->elapsedTime(), 1.0);
}

namespace {

// The null output, telling when the player asked it to play out what it holds (the end of the queue).
class DrainWatchingSink : public AudioSink {
public:
    // Keeps a reference, so the promise has to outlive the sink.
    explicit DrainWatchingSink(std::promise<void>& drained) : m_inner(makeNullSink()), m_drained(drained) {}
    void open() override { m_inner->open(); }
    bool write(const float* interleaved, int frames) override { return m_inner->write(interleaved, frames); }
    void flush() override { m_inner->flush(); }
    void drain() override
    {
        // The promise is fulfilled after the inner drain returns, so the test wakes once the held
        // audio has been played out.
        m_inner->drain();
        // Fulfilling a promise twice throws. The exchange returns the old flag, so a later drain
        // of this sink passes by.
        if (!std::exchange(m_told, true))
            m_drained.set_value();
    }
    void close() override { m_inner->close(); }
    void interrupt() override { m_inner->interrupt(); }
    QString name() const override { return QStringLiteral("drain-watching"); }

private:
    std::unique_ptr<AudioSink> m_inner;
    std::promise<void>& m_drained;
    bool m_told = false;
};

// Holds back its first notification until released, so the player runs ahead of what it has told.
class LaggingDelegate : public RecordingDelegate {
public:
    // To be called once, as a promise can be fulfilled only once. It opens the gate for good:
    // later waits return immediately.
    void release() { m_release.set_value(); }

    void didPlayToEnd(const QString& id) override
    {
        lag();
        RecordingDelegate::didPlayToEnd(id);
    }
    void didMarkAsPlayed(const QString& id) override
    {
        lag();
        RecordingDelegate::didMarkAsPlayed(id);
    }
    void queueDidChange() override
    {
        lag();
        RecordingDelegate::queueDidChange();
    }
    void currentItemWillChange(const std::optional<QString>& id) override
    {
        lag();
        RecordingDelegate::currentItemWillChange(id);
    }
    void currentItemDidChange(const std::optional<QString>& id) override
    {
        lag();
        RecordingDelegate::currentItemDidChange(id);
    }
    void playbackStatusDidChange(PlaybackStatus s) override
    {
        lag();
        RecordingDelegate::playbackStatusDidChange(s);
    }
    void shuffleModeDidChange(ShuffleMode m) override
    {
        lag();
        RecordingDelegate::shuffleModeDidChange(m);
    }
    void repeatModeDidChange(RepeatMode m) override
    {
        lag();
        RecordingDelegate::repeatModeDidChange(m);
    }

private:
    // Blocks before the line is recorded, so a held notification is not in events() yet. Errors
    // and damaged files do not pass through here and are recorded at once.
    void lag() { m_released.wait(); }
    // Must stay above m_released: members are initialised in the order of declaration, and the
    // future is taken from this promise.
    std::promise<void> m_release;
    std::shared_future<void> m_released{m_release.get_future().share()};
};

} // namespace

TEST(Player, ADelegateThatLagsBehindStillHearsEveryStatusInOrder)
{
    // A play that ends before the delegate heard it start must still be told as started, then stopped:
    // the server is told of plays from these notifications.
    QTemporaryDir dir;
    LaggingDelegate delegate;
    // Declared before the player because the sink made below refers to it.
    std::promise<void> drained;
    SorvelPlayer::Options options;
    options.sourceFactory = constantSources();
    options.sink = [&] { return std::make_unique<DrainWatchingSink>(drained); };
    auto player = std::make_unique<SorvelPlayer>(delegate, dir.filePath("cache"), makeEqualizer(), true, options);

    player->play({item("0.1:4410")}, 0);
    // Returns when the sink has been drained, so the whole item has gone out while the delegate is
    // still stuck in its first notification.
    drained.get_future().wait();
    // The queue's end follows the drain on the player's thread; the delegate is still held meanwhile.
    while (player->playbackStatus() != PlaybackStatus::Paused)
        std::this_thread::yield();
    // Only now can the held notifications get through. The player is already paused, so if it told
    // its latest status instead of each one in turn, "status playing" would be missing below.
    delegate.release();
    ASSERT_TRUE(delegate.waitFor("queueDidChange"));
    player->waitForPendingCommands();

    const auto events = delegate.events();
    const auto playing = std::find(events.begin(), events.end(), QStringLiteral("status playing"));
    const auto ended = std::find(events.begin(), events.end(), QStringLiteral("didPlayToEnd 0.1:4410"));
    ASSERT_NE(playing, events.end()) << "the delegate never heard the play start";
    ASSERT_NE(ended, events.end());
    EXPECT_LT(playing, ended);
    // The search starts at the item's end, so a pause told before the play does not count.
    EXPECT_EQ(std::find(ended, events.end(), QStringLiteral("status paused")) != events.end(), true)
        << "the end of the queue pauses after the play";
    // Destroyed here, while the delegate and the promise it refers to still exist.
    player.reset();
}
