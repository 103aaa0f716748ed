#pragma once
// Plays one item at a time through the engine: gets an item's source from its delegate, keeps up to five
// preloaded sources, feeds the node from one reading thread (at most 17 buffers ahead), applies each item's
// normalisation gain to its own buffers, and hands the next item over without a gap. Every member runs on the
// player thread given at construction (the audio player's state is that thread's alone); its events are
// delivered, in order, to the consumer there, each handler finishing before the next event is taken.

#include "SorvelPlayer/AudioEngine.h"
#include "SorvelPlayer/Equalizer.h"
#include "SorvelPlayer/PlayerSource.h"
#include "SorvelPlayer/PlayerTypes.h"
#include "SorvelPlayer/SerialQueue.h"
#include "SorvelPlayer/SorvelPlayerItem.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace spdlog {
class logger;
}

namespace sorvel::player {

class SorvelAudioPlayerDelegate {
public:
    virtual ~SorvelAudioPlayerDelegate() = default;
    /// The item's source; throws when it cannot be built. Player thread.
    virtual std::shared_ptr<PlayerSource> audioPlayerItemAudioSource(const SorvelPlayerItem& item) = 0;
};

struct AudioPlayerEvent {
    enum class Kind {
        ItemWillChange,
        ItemDidChange,
        ElapsedTimeDidChange,
        PlaybackStatusDidChange,
        DidError,
        DidPlayToTheEnd,
        DidFinishBufferItem,
        AudibilityDidChange
    };
    Kind kind;
    std::optional<SorvelPlayerItem> item; // ItemWillChange, ItemDidChange, DidError; DidPlayToTheEnd: the item
                                          // that took over at a gapless hand-over, none at a plain end
    double duration = 0.0;                // ElapsedTimeDidChange
    PlaybackStatus status = PlaybackStatus::Paused;
    std::exception_ptr error;
    bool handOverCutShort = false; // ItemDidChange: a pause ended a pending hand-over, whose item is
                                   // now current before any of it was heard
    bool audible = false;          // AudibilityDidChange: the output now plays the current item's audio
};

/// Listens for changes of the audio setup (a lost output) and asks its delegate to reconfigure, one at a time.
class AudioEventHandler {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void handleAudioConfigurationChange() = 0;
    };
    explicit AudioEventHandler(std::shared_ptr<SerialQueue> thread);
    void setDelegate(Delegate* delegate) { m_state->delegate.store(delegate); }
    /// Any thread: a configuration change happened; handled on the player thread, also when this
    /// handler is gone by then (the job holds the shared state, not the handler).
    void configurationChanged();

private:
    struct State {
        std::atomic<Delegate*> delegate{nullptr};
        std::shared_ptr<spdlog::logger> log;
    };
    std::shared_ptr<SerialQueue> m_thread;
    std::shared_ptr<State> m_state;
};

class SorvelAudioPlayer : private AudioEventHandler::Delegate {
public:
    using EventConsumer = std::function<void(const AudioPlayerEvent&)>;

    SorvelAudioPlayer(SorvelAudioPlayerDelegate& delegate, const Equalizer& equalizer, bool enableGainNormalizer,
                      std::shared_ptr<RenderEngine> engine, std::shared_ptr<SerialQueue> playerThread);
    /// Tears down: reading thread joined, node reset, output closed, sources dropped. Player thread.
    ~SorvelAudioPlayer() override;

    void setEventConsumer(EventConsumer consumer) { m_consumer = std::move(consumer); }

    // Player thread only.
    void load(const SorvelPlayerItem& item);    // throws the delegate's error
    void preload(const SorvelPlayerItem& item); // throws the delegate's error
    void play(const SorvelPlayerItem& item);    // throws the delegate's error
    void play();
    void pause() { pause(PlaybackStatus::Paused, false); }
    void pause(PlaybackStatus status, bool stalling);
    void replace(const SorvelPlayerItem& item); // throws the delegate's error; the current item is then unchanged
    void clear();
    void seek(double seconds); // throws the source's error
    /// Undoes a hand-over whose item is no longer the next one: its buffers are dropped, the previous item
    /// plays out and the end of its buffers is reported again. Gives whether there was one to undo.
    bool cancelPendingTransition();
    void handleAudioConfigurationChange() override;

    void setVolume(float volume) { m_engine->setVolume(volume); }
    float volume() const { return m_engine->volume(); }
    void setEqualizer(const Equalizer& equalizer);
    Equalizer equalizer() const;
    Equalizer gainNormalizer() const;
    void setGainNormalizerBypass(bool bypass)
    {
        m_gainNormalizer.setBypass(bypass);
        m_engine->setGainNormalizerBypass(bypass);
    }

    std::optional<SorvelPlayerItem> currentItem() const; // any thread
    bool hasCurrentItem() const { return currentItem().has_value(); }
    /// The item handed over and not yet audible, if any.
    std::optional<SorvelPlayerItem> pendingItem() const;
    std::shared_ptr<PlayerSource> currentAudioSource() const { return m_current ? m_current->source : nullptr; }
    double elapsedTime() const { return m_elapsedTime.load(); }       // any thread
    PlaybackStatus playbackStatus() const { return m_status.load(); } // any thread
    int buffersScheduled() const { return m_buffersScheduled.load(); }
    RenderEngine& engine() { return *m_engine; }

    static constexpr int kMaxScheduledBuffers = 17;
    static constexpr std::size_t kMaxPreloaded = 5;

private:
    struct Current {
        SorvelPlayerItem item;
        std::shared_ptr<PlayerSource> source;
    };

    // The reading thread of one run over a source.
    struct Reader {
        uint64_t id = 0;
        uint64_t segment = 0;
        uint64_t generation = 0;
        SorvelPlayerItem item;
        std::shared_ptr<PlayerSource> source;
        std::atomic<bool> cancelled{false};
        std::atomic<int> delivered{0};
        std::thread thread;
    };

    void yield(AudioPlayerEvent event);
    void drainEvents();
    void setStatus(PlaybackStatus status);
    void setElapsed(double seconds);
    void setAudible(bool audible);
    void setCurrent(std::optional<Current> current);
    std::shared_ptr<PlayerSource> takeSource(const SorvelPlayerItem& item);
    void ensureAudioEngineIsRunning();
    void startPlaybackTaskGroup();
    void stopReader();
    void readLoop(Reader& reader);
    void onBufferConsumed(uint64_t generation, uint64_t segment, int frames);
    void onSourceEnded(uint64_t readerId);
    void onReadError(uint64_t readerId, const std::exception_ptr& error);
    void resetCounters();
    bool itemDeliveredAny() const;

    SorvelAudioPlayerDelegate& m_delegate;
    std::shared_ptr<RenderEngine> m_engine;
    std::shared_ptr<SerialQueue> m_thread;
    std::shared_ptr<spdlog::logger> m_log;
    EventConsumer m_consumer;
    std::deque<AudioPlayerEvent> m_events;
    bool m_draining = false;
    bool m_shutDown = false;
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);

    Equalizer m_equalizer;
    Equalizer m_gainNormalizer{0};
    AudioEventHandler m_audioEventHandler;

    mutable std::mutex m_currentMutex; // guards the copies read from other threads
    std::optional<Current> m_current;
    std::optional<SorvelPlayerItem> m_currentItemCopy;
    std::optional<Current> m_previous; // the outgoing item while a hand-over is pending
    std::optional<SorvelPlayerItem> m_pendingCopy;
    std::list<std::pair<QString, std::shared_ptr<PlayerSource>>> m_bufferCache; // most recent first

    std::optional<int> m_countdownUntilTheNextItem;
    std::optional<int> m_countdownUntilTheEndOfItem;
    bool m_isStalling = false;
    bool m_hasPlayedAnyBuffers = false;
    bool m_itemDeliveredAny = false; // the current item gave a buffer since it became current
    // The output has reported audio of the current run heard, and more is scheduled behind it: false from a
    // pause, load or seek until the first heard buffer, and while the reads wait for bytes with nothing left
    // to play.
    bool m_audible = false;
    std::atomic<PlaybackStatus> m_status{PlaybackStatus::Paused};
    std::atomic<double> m_elapsedTime{0.0};
    uint64_t m_generation = 1; // changes whenever the node drops its schedule
    uint64_t m_nextSegment = 1;
    uint64_t m_currentSegment = 0;
    uint64_t m_endCountdownSegment = 0; // the run whose source end set the end countdown
    uint64_t m_nextReaderId = 1;

    // Where the current source's scheduled audio ends (seconds into the item), and which source that is:
    // a pause resumes at that end less what the output has not played of it.
    std::atomic<double> m_scheduledEnd{0.0};
    std::atomic<const PlayerSource*> m_scheduledSource{nullptr};
    bool m_playedToTheEnd = false; // the last item ended with nothing behind it: its end plays out first
    std::atomic<int> m_buffersScheduled{0};
    std::atomic<int64_t> m_framesScheduled{0};
    std::mutex m_readerMutex;
    std::condition_variable m_readerWake; // a completion made room, or the reader was cancelled
    std::unique_ptr<Reader> m_reader;
};

} // namespace sorvel::player
