// The audio player on its own: a generated source per item, a real engine and sink, the player thread.

#include "SorvelPlayer/SorvelAudioPlayer.h"
#include "SorvelPlayer/tests/PlayerFixture.h"
#include "testing/audio/WavFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <future>

using namespace sorvel::player;
using namespace sorvel::player::testing;

namespace {

// Counts the buffers it hands out, so a test can wait for a number of them.
class CountingSource : public ConstantSource {
public:
    using ConstantSource::ConstantSource;
    // Every call is counted once the base class has returned, including one that gives null at the
    // end.
    PcmBufferPtr nextBuffer() override
    {
        auto b = ConstantSource::nextBuffer();
        {
            std::lock_guard l{m_countMutex};
            ++m_count;
        }
        m_counted.notify_all();
        return b;
    }
    int count()
    {
        std::lock_guard l{m_countMutex};
        return m_count;
    }
    // Returns at once if the count was already reached, and gives false after 60 seconds instead
    // of hanging the test.
    bool waitForCount(int n)
    {
        std::unique_lock l{m_countMutex};
        return m_counted.wait_for(l, std::chrono::seconds(60), [&] { return m_count >= n; });
    }

private:
    std::mutex m_countMutex;
    std::condition_variable m_counted;
    int m_count = 0;
};

// An output that takes nothing until released: its writes block meanwhile (unless the engine stops it).
class StuckSink : public AudioSink {
public:
    void open() override { m_interrupted = false; }
    bool write(const float*, int) override
    {
        std::unique_lock l{m_mutex};
        m_wake.wait(l, [&] { return m_interrupted || m_released; });
        // An interruption wins over a release: with both flags set the write still reports
        // failure.
        return !m_interrupted;
    }
    void release()
    {
        {
            std::lock_guard l{m_mutex};
            m_released = true;
        }
        m_wake.notify_all();
    }
    void interrupt() override
    {
        {
            // Set under the mutex, so a writer that has just checked the flags and is about to
            // sleep cannot miss the wake-up.
            std::lock_guard l{m_mutex};
            m_interrupted = true;
        }
        m_wake.notify_all();
    }
    void close() override {}
    QString name() const override { return "stuck"; }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_interrupted = false;
    bool m_released = false;
};

// Makes sources from the item id, so each test describes its audio in the id itself. "0.1:44100"
// is a constant level of 0.1 for 44100 frames, "count:4410000" a counting source of that many
// frames, and an id starting with "fail" throws.
struct Delegate : SorvelAudioPlayerDelegate {
    std::atomic<int> asked{0};
    std::shared_ptr<CountingSource> counted; // the last "count:" item's source
    std::shared_ptr<PlayerSource> audioPlayerItemAudioSource(const SorvelPlayerItem& item) override
    {
        // Raised before anything can throw, so failed requests count too.
        ++asked;
        if (item.id.startsWith("fail"))
            throw std::runtime_error("cannot open");
        if (item.id.startsWith("count:"))
            return counted = std::make_shared<CountingSource>(item.id, item.id.section(':', 1).toInt(), 0.1f);
        const auto parts = item.id.split(':');
        return std::make_shared<ConstantSource>(item.id, parts.value(1).toInt(), parts.value(0).toFloat());
    }
};

// Fails its second write once, as an output that went away would.
class FlakySink : public AudioSink {
public:
    std::atomic<int> opens{0};
    std::atomic<int> frames{0};
    void open() override { ++opens; }
    bool write(const float*, int n) override
    {
        // The number of writes is not reset by open(), so after the second write fails, the third
        // one, on the reopened output, succeeds.
        if (++m_writes == 2)
            return false;
        frames += n;
        return true;
    }
    void close() override {}
    QString name() const override { return "flaky"; }

private:
    int m_writes = 0;
};

// Runs a real player on its own queue and records its events as short strings. The player is
// created, used and destroyed on that queue; tests reach it through on(), then look at the events
// with waitFor() or take().
struct Harness {
    Delegate delegate;
    std::shared_ptr<SerialQueue> thread = std::make_shared<SerialQueue>("test.player");
    std::shared_ptr<RenderEngine> engine;
    std::unique_ptr<SorvelAudioPlayer> player;
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<QString> events;

    explicit Harness(std::unique_ptr<AudioSink> sink = makeNullSink())
    {
        engine = std::make_shared<RenderEngine>(std::move(sink));
        // The queue runs this while the constructor waits, so the player exists before a test uses
        // it.
        thread->sync([&] {
            player = std::make_unique<SorvelAudioPlayer>(delegate, makeEqualizer(), true, engine, thread);
            player->setEventConsumer([this](const AudioPlayerEvent& e) { record(e); });
        });
    }
    ~Harness()
    {
        // The player must go here, on its own queue. Left to the member destructors it would
        // outlive the events, condition variable and mutex, which are declared after it and which
        // record() uses.
        thread->sync([&] { player.reset(); });
    }

    // Waits until f has run, so f may capture the test's locals by reference and its results can
    // be checked right after.
    void on(const std::function<void(SorvelAudioPlayer&)>& f)
    {
        thread->sync([&] { f(*player); });
    }

    // Called by the player as its event consumer. Tests compare these exact strings, so a changed
    // text here breaks their expectations.
    void record(const AudioPlayerEvent& e)
    {
        using K = AudioPlayerEvent::Kind;
        QString text;
        switch (e.kind) {
        case K::ItemWillChange: text = "will " + (e.item ? e.item->id : "nil"); break;
        case K::ItemDidChange: text = "did " + (e.item ? e.item->id : "nil"); break;
        case K::ElapsedTimeDidChange: text = QStringLiteral("elapsed"); break;
        case K::PlaybackStatusDidChange: text = QString("status ") + toString(e.status); break;
        case K::DidError: text = "error " + describeError(e.error); break;
        case K::DidPlayToTheEnd: text = "end"; break;
        case K::DidFinishBufferItem: text = "finish"; break;
        case K::AudibilityDidChange: text = e.audible ? "audible" : "silent"; break;
        }
        {
            std::lock_guard l{mutex};
            events.push_back(text);
        }
        wake.notify_all();
    }
    std::vector<QString> take()
    {
        // Lets jobs already queued deliver their events first. The list is then emptied, so the
        // next call gives only what came later.
        thread->drain();
        std::lock_guard l{mutex};
        return std::exchange(events, {});
    }
    // Waits until the event has been recorded at least the given number of times since the last
    // take(). It removes nothing, so a later take() still returns those events.
    bool waitFor(const QString& e, int times = 1)
    {
        std::unique_lock l{mutex};
        return wake.wait_for(l, std::chrono::seconds(30), [&] { return std::count(events.begin(), events.end(), e) >= times; });
    }
};

} // namespace

TEST(AudioPlayer, WithoutAnItemPlaySeekAndPauseDoNothing)
{
    Harness h;
    h.on([](SorvelAudioPlayer& p) {
        p.play();
        EXPECT_NO_THROW(p.seek(3));
        p.pause();
    });
    // take() drains the queue first, so events posted late would be seen as well.
    EXPECT_TRUE(h.take().empty());
    EXPECT_EQ(h.player->playbackStatus(), PlaybackStatus::Paused);
}

TEST(AudioPlayer, PreloadedSourcesAreTakenOnceAndTheLeastRecentlyUsedIsDropped)
{
    Harness h;
    h.on([](SorvelAudioPlayer& p) {
        // Six different items, 0.1:100 to 0.1:105, are one more than the player keeps, so the
        // first is dropped.
        for (int i = 0; i < 6; ++i)
            p.preload(item(QStringLiteral("0.1:%1").arg(100 + i)));
        p.preload(item("0.1:105")); // already there: nobody is asked
    });
    EXPECT_EQ(h.delegate.asked.load(), 6);
    h.on([](SorvelAudioPlayer& p) {
        p.load(item("0.1:105")); // from the cache
        p.load(item("0.1:100")); // the sixth preload dropped it: asked again
        p.load(item("0.1:105")); // taken out by the first load: asked again
    });
    // Six requests from preloading, none for the first load, and one for each of the other two: 6
    // + 0 + 1 + 1 = 8.
    EXPECT_EQ(h.delegate.asked.load(), 8);
}

TEST(AudioPlayer, LoadSetsTheItemsGainAndClearReportsNoItem)
{
    Harness h;
    h.on([](SorvelAudioPlayer& p) {
        p.load(item("0.1:100", -4.5f));
        EXPECT_EQ(p.gainNormalizer().globalGain(), -4.5f);
        // An item without a gain must go back to 0 dB and not inherit the -4.5 of the item before.
        p.load(item("0.1:200"));
        EXPECT_EQ(p.gainNormalizer().globalGain(), 0.0f);
    });
    // Discards the events of the two loads, so that the next take() holds only those of clear().
    h.take();
    h.on([](SorvelAudioPlayer& p) { p.clear(); });
    EXPECT_EQ(h.take(), (std::vector<QString>{"elapsed", "will nil", "did nil", "elapsed"})); // the pause repositions first
    EXPECT_EQ(h.player->elapsedTime(), 0.0);
}

TEST(AudioPlayer, PlayReportsPlayingTwiceAndPauseOnce)
{
    Harness h;
    h.on([](SorvelAudioPlayer& p) { p.play(item("0.1:4410000")); });
    // The second report comes when audio flows, so waiting for it makes sure the pause meets a
    // player that is really playing.
    ASSERT_TRUE(h.waitFor("status playing", 2));
    h.on([](SorvelAudioPlayer& p) { p.pause(); });
    const auto events = h.take();
    EXPECT_EQ(std::count(events.begin(), events.end(), "status playing"), 2); // play(), then audio flows
    EXPECT_EQ(std::count(events.begin(), events.end(), "status paused"), 1);
    h.on([](SorvelAudioPlayer& p) { p.pause(); }); // not playing: the status is left alone
    const auto again = h.take();
    EXPECT_EQ(std::count(again.begin(), again.end(), "status paused"), 0);
    EXPECT_FALSE(h.engine->isRunning()); // a user pause stops the engine
}

TEST(AudioPlayer, ReadAheadIsBoundedBySeventeenBuffers)
{
    // An output that takes nothing: the reading thread schedules its seventeen buffers, reads one more and
    // holds it until there is room, which never comes.
    auto sink = std::make_unique<StuckSink>();
    // The engine takes ownership of the sink; this pointer stays usable because the harness keeps
    // the engine until the end of the test.
    StuckSink* stuck = sink.get();
    Harness h{std::move(sink)};
    h.on([](SorvelAudioPlayer& p) { p.play(item("count:4410000")); });
    ASSERT_TRUE(h.delegate.counted);
    // Waits for the eighteenth read: seventeen buffers are scheduled and one more is held.
    ASSERT_TRUE(h.delegate.counted->waitForCount(SorvelAudioPlayer::kMaxScheduledBuffers + 1));
    // An empty job: once it returns, the player thread has finished what was queued before it, and
    // the counts can be compared.
    h.on([](SorvelAudioPlayer&) {});
    EXPECT_EQ(h.player->buffersScheduled(), SorvelAudioPlayer::kMaxScheduledBuffers);
    EXPECT_EQ(h.delegate.counted->count(), SorvelAudioPlayer::kMaxScheduledBuffers + 1);
    stuck->release(); // a pause waits for the output's write in progress
    h.on([](SorvelAudioPlayer& p) { p.pause(); });
}

TEST(AudioPlayer, SeekEndsAtThePositionTheSourceReached)
{
    Harness h;
    h.on([](SorvelAudioPlayer& p) {
        p.load(item("0.1:44100"));
        p.seek(30); // beyond the end: the source stops at its length
        // 44100 frames last one second, so the position is 1.0 and not the 30 that was asked for.
        EXPECT_DOUBLE_EQ(p.elapsedTime(), 1.0);
        p.setVolume(0.25f);
        EXPECT_EQ(p.volume(), 0.25f);
    });
}

TEST(AudioPlayer, LostOutputIsReopenedAndPlaybackGoesOn)
{
    auto sink = std::make_unique<FlakySink>();
    FlakySink* flaky = sink.get();
    Harness h{std::move(sink)};
    h.on([](SorvelAudioPlayer& p) { p.play(item("0.1:20000")); });
    ASSERT_TRUE(h.waitFor("end"));
    // The wait can end while the player is still inside the job that reported the end; draining
    // lets that job finish before the checks.
    h.thread->drain();
    // One open to start and one after the failed write.
    EXPECT_EQ(flaky->opens.load(), 2);
    // Neither the lost output nor reaching the end turns the status to paused.
    EXPECT_EQ(h.player->playbackStatus(), PlaybackStatus::Playing);
}

TEST(AudioPlayer, ReplaceFailureLeavesTheCurrentItemToPlayOut)
{
    Harness h;
    h.on([](SorvelAudioPlayer& p) {
        p.play(item("0.1:5000"));
        // Caught inside the job, on the player thread, so the checks after it still run.
        EXPECT_THROW(p.replace(item("fail:1")), std::runtime_error);
        EXPECT_EQ(p.currentItem(), item("0.1:5000"));
    });
    ASSERT_TRUE(h.waitFor("end"));
}

TEST(AudioPlayer, AConfigurationChangeQueuedAtTeardownFindsNoHandler)
{
    struct Counting : AudioEventHandler::Delegate {
        int calls = 0;
        void handleAudioConfigurationChange() override { ++calls; }
    } delegate;
    auto thread = std::make_shared<SerialQueue>("test.audioEvents");
    std::promise<void> release;
    // The shared future can be copied along with the job, which a plain future would not allow.
    // Until the gate opens, nothing posted later can run.
    thread->post([gate = release.get_future().share()] { gate.wait(); }); // holds the queue
    {
        AudioEventHandler handler{thread};
        handler.setDelegate(&delegate);
        handler.configurationChanged(); // queued behind the gate
        handler.setDelegate(nullptr);
    } // the handler goes while its job waits
    // Opened only after the handler is destroyed, so its queued job is certain to run without it.
    release.set_value();
    // The delegate is still alive here, so a wrongly delivered call would be counted instead of
    // touching freed memory.
    thread->drain();
    EXPECT_EQ(delegate.calls, 0);
}
