/*
 * Plays scheduled PCM buffers through an AudioSink on a render thread and runs their callbacks on
 * a second thread, so that client code cannot hold up the audio. A buffer moves from m_pending to
 * m_current, then to m_taken until the output has played it, and through m_done to the completion
 * thread, which deletes it. Control calls are serialised by m_controlMutex; resets and drains are
 * numbered requests that the render thread answers. While that thread runs, it alone touches
 * m_current, m_taken and the reading end of m_pending.
 */
#include "SorvelPlayer/AudioEngine.h"

#include <chrono>

#include <pthread.h>

namespace sorvel::player {

RenderEngine::RenderEngine(std::unique_ptr<AudioSink> sink) : m_sink(std::move(sink))
{
    m_completionThread = std::thread([this] { completionLoop(); });
}

// The order matters: rendering ends first, then what is left is queued as dropped, and only then
// is the completion thread told to stop, so it still frees everything. It must not run on the
// completion thread, which would be joining itself.
RenderEngine::~RenderEngine()
{
    stop();
    dropEverything(); // nothing renders now: the schedule is ours
    m_completionStop.store(true, std::memory_order_release);
    m_doneSignal.release();
    m_completionThread.join();
}

// After a loss the render thread stays alive to answer resets, so being alive is not enough.
bool RenderEngine::isRunning() const
{
    return m_renderAlive.load(std::memory_order_acquire) && !m_outputLost.load(std::memory_order_acquire);
}

void RenderEngine::start()
{
    std::lock_guard control{m_controlMutex};
    if (m_renderAlive.load() && m_outputLost.load())
        stopRendering(); // a lost output is reopened from scratch
    if (m_renderAlive.load())
        return;
    // If this throws, m_renderAlive is still false and a later start() can try again. Buffers in
    // m_pending and the position in m_current are kept over a stop, so playback goes on from
    // there.
    m_sink->open(); // throws AudioOutputError
    dropTaken();    // what a stop cut off was never heard; the counts start again with the opened output
    m_stopRequested.store(false);
    m_outputLost.store(false);
    m_renderAlive.store(true, std::memory_order_release);
    m_renderThread = std::thread([this] { renderLoop(); });
}

void RenderEngine::stop()
{
    std::lock_guard control{m_controlMutex};
    stopRendering();
}

void RenderEngine::stopRendering()
{
    if (!m_renderThread.joinable())
        return;
    // Set before the interrupt, so that when the write fails the render loop sees a requested stop
    // and does not report a lost output.
    m_stopRequested.store(true, std::memory_order_release);
    m_sink->interrupt();
    m_renderThread.join();
    m_sink->close();
    m_renderAlive.store(false, std::memory_order_release);
}

void RenderEngine::setOutputLostHandler(std::function<void()> handler)
{
    std::lock_guard lock{m_handlerMutex};
    m_outputLostHandler = std::move(handler);
}

void RenderEngine::schedule(PcmBufferPtr buffer, ScheduleOptions options, std::function<void()> completion)
{
    // A raw pointer because it travels through the rings; the completion thread deletes it in the
    // end. The lock below admits one producer at a time, and a full ring makes the caller wait
    // while holding it.
    auto* s = new Scheduled{std::move(buffer), float(linearGain(options.gainDb)), options.segment, std::move(completion)};
    std::lock_guard lock{m_scheduleMutex};
    while (!m_pending.push(s)) // the audio player bounds its schedule far below the ring's size
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void RenderEngine::resetSchedule()
{
    std::lock_guard control{m_controlMutex};
    // Without a render thread nobody would answer a request, so the caller empties the queues
    // itself, with producers locked out.
    if (!m_renderAlive.load(std::memory_order_acquire)) {
        std::lock_guard lock{m_scheduleMutex};
        m_unheardAtReset.store(dropEverything(), std::memory_order_release); // the output holds nothing
        return;
    }
    // The render thread owns the consumer side: ask it, and wait until it has dropped everything.
    const uint64_t request = m_resetRequested.fetch_add(1) + 1;
    // If four resets were asked for before, this one is number 5 and waits until m_resetDone
    // reaches 5. The loop is needed because a wake-up may belong to an earlier number.
    for (uint64_t done = m_resetDone.load(); done < request; done = m_resetDone.load())
        m_resetDone.wait(done);
}

// Returns the frames that were never handed to the output. With 1000-frame buffers, one at
// position 400 and two pending give 600 + 2000 = 2600. Call it on the render thread, or when none
// runs.
std::int64_t RenderEngine::dropEverything() noexcept
{
    dropTaken(); // those are in the output, which counts what it drops of them itself
    std::int64_t frames = 0;
    if (m_current) {
        frames += m_current->buffer->frameLength() - m_current->position;
        finish(m_current, true);
        m_current = nullptr;
    }
    while (auto s = m_pending.pop()) {
        frames += (*s)->buffer->frameLength();
        finish(*s, true);
    }
    return frames;
}

void RenderEngine::drain()
{
    std::lock_guard control{m_controlMutex};
    if (!m_renderAlive.load(std::memory_order_acquire))
        return;
    const uint64_t request = m_drainRequested.fetch_add(1) + 1;
    for (uint64_t done = m_drainDone.load(); done < request; done = m_drainDone.load())
        m_drainDone.wait(done);
}

// Passes ownership to the completion thread; `s` must not be used afterwards. The flag is written
// before the push because the other thread may read and delete the entry at once.
void RenderEngine::finish(Scheduled* s, bool dropped) noexcept
{
    s->dropped = dropped;
    m_done.push(s); // cannot be full: it holds no more than was ever scheduled
    m_doneSignal.release();
}

void RenderEngine::dropTaken() noexcept
{
    for (; m_takenCount > 0; --m_takenCount, m_takenFirst = (m_takenFirst + 1) % kMaxScheduled)
        finish(m_taken[m_takenFirst].scheduled, true);
    // The buffers' end positions count from this zero, so it may be reset only when m_taken is
    // empty.
    m_handed = 0;
}

// Completes the buffers whose last frame has been played. With 4096 frames handed over and 1000
// still queued, 3096 were heard: a buffer ending at 3000 completes, one ending at 3500 waits.
// `everything` skips the query after a drain.
void RenderEngine::releaseHeard(bool everything) noexcept
{
    if (m_takenCount == 0)
        return;
    std::int64_t heard = m_handed;
    if (!everything) {
        const std::int64_t queued = m_sink->queuedFrames();
        if (queued < 0)
            return; // the output cannot tell yet
        heard -= queued;
    }
    const uint64_t dropSegment = m_dropSegment.load(std::memory_order_acquire);
    // Ends rise in the order of taking, so the first one not yet heard ends the search.
    while (m_takenCount > 0 && m_taken[m_takenFirst].end <= heard) {
        Scheduled* s = m_taken[m_takenFirst].scheduled;
        finish(s, s->segment != 0 && s->segment == dropSegment); // a dropped run never calls back
        m_takenFirst = (m_takenFirst + 1) % kMaxScheduled;
        --m_takenCount;
    }
}

// Fills the block from as many buffers as it takes and returns the frames produced, fewer than
// kBlockFrames when the schedule runs dry. With a block of 512, a buffer with 200 frames left
// gives 200 and the next one 312.
int RenderEngine::fillBlock() noexcept
{
    int produced = 0;
    const bool bypass = m_normalizerBypass.load(std::memory_order_relaxed);
    while (produced < kBlockFrames) {
        if (!m_current) {
            auto next = m_pending.pop();
            if (!next)
                break;
            m_current = *next;
        }
        // Checked on each pass, so a dropped segment also ends in the middle of a buffer. Segment
        // 0 marks buffers that cannot be dropped this way.
        if (m_current->segment != 0 && m_current->segment == m_dropSegment.load(std::memory_order_acquire)) {
            finish(m_current, true);
            m_current = nullptr;
            continue;
        }
        const PcmBuffer& b = *m_current->buffer;
        const int n = std::min(kBlockFrames - produced, b.frameLength() - m_current->position);
        const float gain = bypass ? 1.0f : m_current->gainFactor;
        for (int ch = 0; ch < kChannels; ++ch) {
            const float* from = b.channel(ch) + m_current->position;
            float* to = m_block[std::size_t(ch)].data() + produced;
            for (int i = 0; i < n; ++i)
                to[i] = from[i] * gain;
        }
        m_current->position += n;
        produced += n;
        if (m_current->position >= b.frameLength()) {
            // Its data has been taken: it completes once the output has played its last frame.
            if (m_takenCount < kMaxScheduled) {
                // The end is m_handed plus the frames up to here in this block, since m_handed
                // grows only after the write. For 4096 handed and 200 produced it is 4296.
                m_taken[(m_takenFirst + m_takenCount) % kMaxScheduled] = {m_current, m_handed + produced};
                ++m_takenCount;
            } else {
                // With no room to track it, the buffer completes now, before its end has been
                // heard.
                finish(m_current, false);
            }
            m_current = nullptr;
        }
    }
    return produced;
}

void RenderEngine::renderLoop()
{
    pthread_setname_np(pthread_self(), "sorvel-render");
    bool lost = false;
    while (!m_stopRequested.load(std::memory_order_acquire)) {
        const uint64_t request = m_resetRequested.load(std::memory_order_acquire);
        if (request != m_resetDone.load(std::memory_order_relaxed)) {
            std::int64_t unheard = dropEverything();
            if (!lost) {
                // Asked before the flush, which discards the very frames being counted.
                unheard += m_sink->unheardFrames();
                m_sink->flush();
            }
            // Published before m_resetDone, so a caller released by the reset reads the count that
            // belongs to it.
            m_unheardAtReset.store(unheard, std::memory_order_release);
            m_resetDone.store(request, std::memory_order_release);
            m_resetDone.notify_all();
        }
        const int frames = (lost || !m_playing.load(std::memory_order_acquire)) ? 0 : fillBlock();
        if (frames == 0) {
            // Everything scheduled has been written: a drain waits for the output to play it.
            const uint64_t drain = m_drainRequested.load(std::memory_order_acquire);
            if (drain != m_drainDone.load(std::memory_order_relaxed)) {
                if (!lost) {
                    m_sink->drain();
                    releaseHeard(true);
                }
                // Answered even when the output is lost; drain() would otherwise wait forever.
                m_drainDone.store(drain, std::memory_order_release);
                m_drainDone.notify_all();
                continue;
            }
            // Nothing to play: write nothing (a file gets no silence, the server fills its own underrun).
            if (!lost)
                releaseHeard(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        std::array<float*, kChannels> channels{m_block[0].data(), m_block[1].data()};
        m_equalizer.process(channels, frames);
        const float volume = m_volume.load(std::memory_order_relaxed);
        // Interleaves the two channels: frame 3 lands at indices 6 and 7. Volume comes after the
        // equalizer, so it does not change the level the equalizer works on.
        for (int i = 0; i < frames; ++i) {
            m_interleaved[std::size_t(2 * i)] = m_block[0][std::size_t(i)] * volume;
            m_interleaved[std::size_t(2 * i + 1)] = m_block[1][std::size_t(i)] * volume;
        }
        if (!m_sink->write(m_interleaved.data(), frames)) {
            if (m_stopRequested.load(std::memory_order_acquire))
                break;
            // The failed block is not added to m_handed, and a lost output releases nothing as
            // heard. Its buffers stay in m_taken until a reset, a restart or the destructor drops
            // them without calling back.
            lost = true; // keep answering resets until stopped; the completion thread reports the loss
            m_outputLost.store(true, std::memory_order_release);
            m_doneSignal.release();
            continue;
        }
        m_handed += frames;
        m_framesRendered.fetch_add(uint64_t(frames), std::memory_order_release);
        releaseHeard(false);
    }
    // Marks all requests as answered on the way out, so that no waiter depends on a thread that
    // has ended.
    m_resetDone.store(m_resetRequested.load());
    m_resetDone.notify_all();
    m_drainDone.store(m_drainRequested.load());
    m_drainDone.notify_all();
}

void RenderEngine::completionLoop()
{
    pthread_setname_np(pthread_self(), "sorvel-complete");
    bool reportedLoss = false;
    for (;;) {
        m_doneSignal.acquire();
        // One wake-up may empty several entries; the signals left over then find the ring empty,
        // which does no harm. No lock is held here, so a completion may call back into the engine.
        while (auto s = m_done.pop()) {
            if (!(*s)->dropped && (*s)->completion)
                (*s)->completion();
            delete *s;
        }
        const bool lost = m_outputLost.load(std::memory_order_acquire);
        if (lost && !reportedLoss) {
            std::function<void()> handler;
            {
                std::lock_guard lock{m_handlerMutex};
                // Copied so that the handler runs without the lock and may itself call
                // setOutputLostHandler().
                handler = m_outputLostHandler;
            }
            if (handler)
                handler();
        }
        reportedLoss = lost;
        // Leaves only with the ring empty, so entries dropped by the destructor are still deleted.
        if (m_completionStop.load(std::memory_order_acquire) && m_done.empty())
            return;
    }
}

} // namespace sorvel::player
