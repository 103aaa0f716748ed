#pragma once
// The two seams of the audio player: the engine (graph and output) and the player node (scheduled buffers).
// RenderEngine implements both: node -> gain normaliser -> equaliser -> volume -> sink, rendered on a thread
// of its own that takes no locks and allocates nothing; buffer completions leave it through a lock-free ring
// and run on the engine's completion thread.

#include "SorvelPlayer/AudioSink.h"
#include "SorvelPlayer/Equalizer.h"
#include "SorvelPlayer/EqualizerProcessor.h"
#include "SorvelPlayer/PcmBuffer.h"
#include "SorvelPlayer/SpscRing.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

namespace sorvel::player {

class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    virtual bool isRunning() const = 0;
    /// Opens the output and starts rendering; throws AudioOutputError when the output cannot be opened.
    virtual void start() = 0;
    /// Stops rendering and closes the output; the node keeps its schedule.
    virtual void stop() = 0;
    virtual void prepare() = 0;
    /// The volume stage (linear factor, not clamped).
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;
};

/// How one buffer is played: its item's normalisation gain (dB) and the segment (item run) it belongs to.
struct ScheduleOptions {
    float gainDb = 0.0f;
    uint64_t segment = 0;
};

class AudioPlayerNode {
public:
    virtual ~AudioPlayerNode() = default;
    virtual bool isPlaying() const = 0;
    virtual void play() = 0;
    virtual void stop() = 0;  // pause() and reset()
    virtual void pause() = 0; // keeps the schedule
    /// Drops every scheduled buffer; their completions are not called. Waits for the render thread.
    virtual void reset() = 0;
    /// Queues a buffer behind those scheduled before it, sample-contiguous. `completion` runs exactly once, on
    /// the engine's completion thread, once the output reports the buffer's last frame heard. Any thread.
    virtual void scheduleBuffer(PcmBufferPtr buffer, ScheduleOptions options, std::function<void()> completion) = 0;
    /// Drops the buffers of `segment` still scheduled (never called back); the others play on.
    virtual void dropSegment(uint64_t segment) = 0;
};

class RenderEngine final : public AudioEngine {
public:
    explicit RenderEngine(std::unique_ptr<AudioSink> sink);
    ~RenderEngine() override; // stops rendering, closes the sink, frees what is still scheduled

    bool isRunning() const override;
    void start() override;
    void stop() override;
    void prepare() override {}
    float volume() const override { return m_volume.load(std::memory_order_relaxed); }
    void setVolume(float volume) override { m_volume.store(volume, std::memory_order_relaxed); }

    AudioPlayerNode& node() { return m_node; }

    /// Player thread: the equaliser's parameters; heard from the next rendered block.
    void setEqualizer(const Equalizer& equalizer) { m_equalizer.configure(equalizer); }
    void setGainNormalizerBypass(bool bypass) { m_normalizerBypass.store(bypass, std::memory_order_relaxed); }
    bool gainNormalizerBypass() const { return m_normalizerBypass.load(std::memory_order_relaxed); }

    /// Called on the completion thread when the output was lost while rendering (server gone, device removed).
    void setOutputLostHandler(std::function<void()> handler);

    /// Player thread: lets everything scheduled play out and waits until the output has played it too.
    void drain();
    /// The frames the last reset() dropped before they were heard: those never handed to the sink and those
    /// the sink still held. The reset is the node's; this is read after it, on the same thread.
    std::int64_t unheardFramesAtLastReset() const { return m_unheardAtReset.load(std::memory_order_acquire); }

    /// Frames handed to the sink since construction.
    uint64_t framesRendered() const { return m_framesRendered.load(std::memory_order_acquire); }
    /// Equaliser changes that rendered frames have been filtered with (benchmarks).
    uint64_t equalizerChangesRendered() const { return m_equalizer.configurationsApplied(); }
    QString outputName() const { return m_sink->name(); }

private:
    class Node final : public AudioPlayerNode {
    public:
        explicit Node(RenderEngine& engine) : m_engine(engine) {}
        bool isPlaying() const override { return m_engine.m_playing.load(std::memory_order_acquire); }
        void play() override { m_engine.m_playing.store(true, std::memory_order_release); }
        void stop() override
        {
            pause();
            reset();
        }
        void pause() override { m_engine.m_playing.store(false, std::memory_order_release); }
        void reset() override { m_engine.resetSchedule(); }
        void scheduleBuffer(PcmBufferPtr buffer, ScheduleOptions options, std::function<void()> completion) override
        {
            m_engine.schedule(std::move(buffer), options, std::move(completion));
        }
        void dropSegment(uint64_t segment) override { m_engine.m_dropSegment.store(segment, std::memory_order_release); }

    private:
        RenderEngine& m_engine;
    };

    struct Scheduled {
        PcmBufferPtr buffer;
        float gainFactor = 1.0f;
        uint64_t segment = 0;
        std::function<void()> completion;
        int position = 0;
        bool dropped = false;
    };

    static constexpr int kBlockFrames = 2048; // 46 ms: within the output buffer, few wake-ups
    static constexpr std::size_t kMaxScheduled = 256;

    void schedule(PcmBufferPtr buffer, ScheduleOptions options, std::function<void()> completion);
    void resetSchedule();
    void renderLoop();
    int fillBlock() noexcept;
    std::int64_t dropEverything() noexcept; // gives the frames dropped
    void finish(Scheduled* s, bool dropped) noexcept;
    void releaseHeard(bool everything) noexcept;
    void dropTaken() noexcept; // completes the taken buffers the output has played
    void completionLoop();
    void stopRendering();

    std::unique_ptr<AudioSink> m_sink;
    Node m_node{*this};

    std::mutex m_controlMutex;  // start, stop and reset: player thread side only, never the render thread
    std::mutex m_scheduleMutex; // serialises producers of m_pending
    std::thread m_renderThread;
    std::atomic<bool> m_renderAlive{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_outputLost{false};
    std::atomic<bool> m_playing{false};

    SpscRing<Scheduled*, kMaxScheduled> m_pending;
    Scheduled* m_current = nullptr; // render thread (or whoever holds the schedule while it is stopped)
    // Buffers whose last frame went to the output, not yet heard, oldest first, each with the count of frames
    // handed to the output (since its last open or flush) that ends it. Owned like m_current.
    struct Taken {
        Scheduled* scheduled = nullptr;
        std::int64_t end = 0;
    };
    std::array<Taken, kMaxScheduled> m_taken{};
    std::size_t m_takenFirst = 0;
    std::size_t m_takenCount = 0;
    std::int64_t m_handed = 0; // frames written to the output since its last open or flush
    std::atomic<uint64_t> m_resetRequested{0};
    std::atomic<uint64_t> m_resetDone{0};
    std::atomic<uint64_t> m_dropSegment{0};
    std::atomic<std::int64_t> m_unheardAtReset{0};
    std::atomic<uint64_t> m_drainRequested{0};
    std::atomic<uint64_t> m_drainDone{0};

    SpscRing<Scheduled*, 2 * kMaxScheduled> m_done;
    std::counting_semaphore<1 << 30> m_doneSignal{0};
    std::atomic<bool> m_completionStop{false};
    std::mutex m_handlerMutex;
    std::function<void()> m_outputLostHandler;
    std::thread m_completionThread;

    std::atomic<float> m_volume{1.0f};
    std::atomic<bool> m_normalizerBypass{false};
    EqualizerProcessor m_equalizer;
    std::atomic<uint64_t> m_framesRendered{0};
    std::array<std::array<float, kBlockFrames>, kChannels> m_block{};
    std::array<float, kBlockFrames * kChannels> m_interleaved{};
};

} // namespace sorvel::player
