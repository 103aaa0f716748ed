#include "SorvelPlayer/SorvelAudioPlayer.h"

#include "SorvelLog/Log.h"

#include <cassert>

namespace sorvel::player {

namespace {

std::string flag(bool b) { return b ? "true" : "false"; }
std::string seconds(double s) { return std::to_string(s) + " seconds"; }
std::string idOf(const std::optional<SorvelPlayerItem>& item) { return item ? item->id.toStdString() : "nil"; }

} // namespace

// --- AudioEventHandler ---------------------------------------------------------------------------------

AudioEventHandler::AudioEventHandler(std::shared_ptr<SerialQueue> thread)
    : m_thread(std::move(thread))
    , m_state(std::make_shared<State>())
{
    m_state->log = log::logger("SorvelPlayer.AudioEventHandler");
}

void AudioEventHandler::configurationChanged()
{
    m_thread->post([state = m_state] {
        SLOG(state->log, info, "AudioEventHandler event=configurationChange", {});
        if (auto* d = state->delegate.load())
            d->handleAudioConfigurationChange();
    });
}

// --- Construction and teardown ---------------------------------------------------------------------------

SorvelAudioPlayer::SorvelAudioPlayer(SorvelAudioPlayerDelegate& delegate, const Equalizer& equalizer, bool enableGainNormalizer,
                                     std::shared_ptr<RenderEngine> engine, std::shared_ptr<SerialQueue> playerThread)
    : m_delegate(delegate)
    , m_engine(std::move(engine))
    , m_thread(std::move(playerThread))
    , m_log(log::logger("SorvelAudioPlayer"))
    , m_equalizer(equalizer)
    , m_audioEventHandler(m_thread)
{
    m_gainNormalizer.setBypass(!enableGainNormalizer);
    m_engine->setGainNormalizerBypass(!enableGainNormalizer);
    m_engine->setEqualizer(m_equalizer);
    m_engine->prepare();
    m_audioEventHandler.setDelegate(this);
    std::weak_ptr<std::atomic<bool>> alive = m_alive;
    // Runs on the engine's completion thread: it touches us only on the player thread, and only while we live.
    m_engine->setOutputLostHandler([this, alive, thread = m_thread] {
        thread->post([this, alive] {
            if (auto a = alive.lock(); a && *a)
                m_audioEventHandler.configurationChanged();
        });
    });
}

SorvelAudioPlayer::~SorvelAudioPlayer()
{
    *m_alive = false;
    m_shutDown = true;
    m_audioEventHandler.setDelegate(nullptr);
    m_engine->setOutputLostHandler({});
    stopReader();
    m_engine->node().pause();
    m_engine->node().reset();
    m_engine->stop();
    if (m_current)
        m_current->source->cancel();
    m_current.reset();
    m_previous.reset();
    m_bufferCache.clear();
}

// --- Events ----------------------------------------------------------------------------------------------

void SorvelAudioPlayer::yield(AudioPlayerEvent event) { m_events.push_back(std::move(event)); }

void SorvelAudioPlayer::drainEvents()
{
    if (m_draining || m_shutDown)
        return; // the outer loop takes what a handler yields, after the handler has finished
    m_draining = true;
    while (!m_events.empty()) {
        AudioPlayerEvent e = std::move(m_events.front());
        m_events.pop_front();
        if (m_consumer)
            m_consumer(e);
    }
    m_draining = false;
}

void SorvelAudioPlayer::setStatus(PlaybackStatus status)
{
    m_status.store(status);
    yield({AudioPlayerEvent::Kind::PlaybackStatusDidChange, std::nullopt, 0.0, status, nullptr});
}

void SorvelAudioPlayer::setElapsed(double seconds)
{
    m_elapsedTime.store(seconds);
    yield({AudioPlayerEvent::Kind::ElapsedTimeDidChange, std::nullopt, seconds, {}, nullptr});
}

void SorvelAudioPlayer::setAudible(bool audible)
{
    if (m_audible == audible)
        return;
    m_audible = audible;
    AudioPlayerEvent e{AudioPlayerEvent::Kind::AudibilityDidChange};
    e.audible = audible;
    yield(std::move(e));
}

void SorvelAudioPlayer::setCurrent(std::optional<Current> current)
{
    yield({AudioPlayerEvent::Kind::ItemWillChange, current ? std::optional(current->item) : std::nullopt});
    // The outgoing source stops before the new one becomes current; the new one is never touched here. One
    // kept for a reload stays usable.
    const bool kept = m_current && std::any_of(m_bufferCache.begin(), m_bufferCache.end(), [&](const auto& e) {
                          return e.second == m_current->source;
                      });
    if (m_current && (!current || current->source != m_current->source) && !kept)
        m_current->source->cancel();
    // What was scheduled belonged to the outgoing source (whose address a new one may take over).
    if (!(m_current && current && m_current->source == current->source))
        m_scheduledSource.store(nullptr);
    {
        std::lock_guard lock{m_currentMutex};
        m_current = std::move(current);
        m_currentItemCopy = m_current ? std::optional(m_current->item) : std::nullopt;
    }
    m_itemDeliveredAny = false;
    if (!m_countdownUntilTheNextItem)
        yield({AudioPlayerEvent::Kind::ItemDidChange, currentItem()});
}

std::optional<SorvelPlayerItem> SorvelAudioPlayer::currentItem() const
{
    std::lock_guard lock{m_currentMutex};
    return m_currentItemCopy;
}

std::optional<SorvelPlayerItem> SorvelAudioPlayer::pendingItem() const
{
    std::lock_guard lock{m_currentMutex};
    return m_pendingCopy;
}

void SorvelAudioPlayer::setEqualizer(const Equalizer& equalizer)
{
    m_equalizer = equalizer;
    m_engine->setEqualizer(equalizer);
}

Equalizer SorvelAudioPlayer::equalizer() const { return m_equalizer; }
Equalizer SorvelAudioPlayer::gainNormalizer() const { return m_gainNormalizer; }

// --- Operations ------------------------------------------------------------------------------------------

std::shared_ptr<PlayerSource> SorvelAudioPlayer::takeSource(const SorvelPlayerItem& item)
{
    for (auto it = m_bufferCache.begin(); it != m_bufferCache.end(); ++it) {
        if (it->first == item.id) {
            auto source = std::move(it->second);
            m_bufferCache.erase(it);
            return source;
        }
    }
    auto source = m_delegate.audioPlayerItemAudioSource(item);
    if (!source)
        throw std::runtime_error("no audio source for item " + item.id.toStdString());
    return source;
}

void SorvelAudioPlayer::load(const SorvelPlayerItem& item)
{
    const bool cached = std::any_of(m_bufferCache.begin(), m_bufferCache.end(), [&](const auto& e) { return e.first == item.id; });
    SLOG(m_log, info, "load(item=" + item.id.toStdString() + ") isPreloaded=" + flag(cached), {});
    pause(PlaybackStatus::Loading, true);
    setElapsed(0.0);
    resetCounters();
    m_hasPlayedAnyBuffers = false;
    SLOG(m_log, info,
         "load: gainNormalizer.globalGain=" + (item.normalizationGain ? std::to_string(*item.normalizationGain) : std::string("nil")),
         {});
    m_gainNormalizer.setGlobalGain(item.normalizationGain.value_or(0.0f));
    std::shared_ptr<PlayerSource> source;
    try {
        source = takeSource(item);
    } catch (...) {
        drainEvents();
        throw;
    }
    setCurrent(Current{item, std::move(source)});
    drainEvents();
}

void SorvelAudioPlayer::preload(const SorvelPlayerItem& item)
{
    SLOG(m_log, info, "preload(item=" + item.id.toStdString() + ")", {});
    for (auto it = m_bufferCache.begin(); it != m_bufferCache.end(); ++it) {
        if (it->first == item.id) {
            m_bufferCache.splice(m_bufferCache.begin(), m_bufferCache, it); // counts as a use
            return;
        }
    }
    auto source = m_delegate.audioPlayerItemAudioSource(item);
    if (!source)
        throw std::runtime_error("no audio source for item " + item.id.toStdString());
    m_bufferCache.emplace_front(item.id, std::move(source));
    while (m_bufferCache.size() > kMaxPreloaded)
        m_bufferCache.pop_back();
}

void SorvelAudioPlayer::play(const SorvelPlayerItem& item)
{
    SLOG(m_log, info, "play(item=" + item.id.toStdString() + ")", {});
    load(item);
    setElapsed(0.0);
    play();
}

void SorvelAudioPlayer::play()
{
    SLOG(m_log, info,
         std::string("play() playbackStatus=") + toString(m_status.load())
             + " buffersScheduled=" + std::to_string(m_buffersScheduled.load()) + " elapsedTime=" + seconds(m_elapsedTime.load())
             + " currentBuffer=" + (m_current ? m_current->source->description().toStdString() : std::string("nil")),
         {});
    if (!m_current)
        return;
    m_isStalling = true;
    setStatus(PlaybackStatus::Playing);
    try {
        ensureAudioEngineIsRunning();
    } catch (...) {
        // Never "playing" in silence: the status is paused before the error is reported.
        m_isStalling = false;
        setStatus(PlaybackStatus::Paused);
        yield({AudioPlayerEvent::Kind::DidError, m_current->item, 0.0, {}, std::current_exception()});
        drainEvents();
        return;
    }
    m_engine->node().play();
    startPlaybackTaskGroup();
    drainEvents();
}

void SorvelAudioPlayer::pause(PlaybackStatus status, bool stalling)
{
    const bool wasPlaying = m_engine->node().isPlaying();
    SLOG(m_log, info,
         std::string("pause() playbackStatus=") + toString(status) + " stalling=" + flag(stalling) + " isPlaying=" + flag(wasPlaying),
         {});
    setAudible(false);
    stopReader(); // a buffer it held and never scheduled was never heard: the position below excludes it
    if (wasPlaying && std::exchange(m_playedToTheEnd, false))
        m_engine->drain(); // the queue's end is heard to its last sample
    m_playedToTheEnd = false;
    std::int64_t unheard = m_framesScheduled.load();
    if (wasPlaying) {
        m_engine->node().pause();
        // The output's own buffer is dropped too: what it had not played yet is counted as not heard.
        m_engine->node().reset();
        unheard = m_engine->unheardFramesAtLastReset();
        ++m_generation;
    }
    if (m_current) {
        // Resume exactly at the first sample not heard.
        const bool scheduled = m_scheduledSource.load() == m_current->source.get();
        const double end = scheduled ? m_scheduledEnd.load() : m_current->source->elapsedTime();
        const double position = std::max(0.0, end - double(unheard) / kSampleRate);
        double reached = position;
        try {
            reached = m_current->source->seek(position);
        } catch (const std::exception& e) {
            SLOG(m_log, debug, "pause: source could not seek", {{"error", e.what()}});
        }
        m_scheduledEnd.store(reached);
        m_scheduledSource.store(m_current->source.get());
        setElapsed(reached);
    }
    m_countdownUntilTheEndOfItem.reset();
    if (m_countdownUntilTheNextItem) {
        m_countdownUntilTheNextItem.reset();
        m_previous.reset();
        {
            std::lock_guard lock{m_currentMutex};
            m_pendingCopy.reset();
        }
        AudioPlayerEvent cut{AudioPlayerEvent::Kind::ItemDidChange, currentItem()};
        cut.handOverCutShort = true;
        yield(std::move(cut));
    }
    if (wasPlaying) {
        if (!stalling)
            m_engine->stop();
        resetCounters();
        m_hasPlayedAnyBuffers = false;
        setStatus(status);
    } else if (!stalling) {
        // A pause after a stalling one (an item that could not be opened once loading had begun): the
        // output still runs and the status still reads loading. A pause always ends paused, output stopped.
        m_engine->stop();
        if (m_status.load() != status)
            setStatus(status);
    }
    drainEvents();
}

void SorvelAudioPlayer::replace(const SorvelPlayerItem& item)
{
    const bool cached = std::any_of(m_bufferCache.begin(), m_bufferCache.end(), [&](const auto& e) { return e.first == item.id; });
    SLOG(m_log, info,
         "replace(item=" + item.id.toStdString() + ") buffersScheduled=" + std::to_string(m_buffersScheduled.load())
             + " isPreloaded=" + flag(cached),
         {});
    // The source first: when it cannot be built nothing has changed and the current item plays on.
    std::shared_ptr<PlayerSource> source = takeSource(item);
    stopReader();
    m_countdownUntilTheNextItem = m_buffersScheduled.load();
    m_previous = m_current;
    {
        std::lock_guard lock{m_currentMutex};
        m_pendingCopy = item;
    }
    setCurrent(Current{item, std::move(source)});
    startPlaybackTaskGroup();
    drainEvents();
}

bool SorvelAudioPlayer::cancelPendingTransition()
{
    if (!m_countdownUntilTheNextItem || !m_previous)
        return false;
    SLOG(m_log, info, "cancelPendingTransition item=" + idOf(currentItem()), {});
    stopReader();
    const int previousOutstanding = std::max(0, *m_countdownUntilTheNextItem);
    m_engine->node().dropSegment(m_currentSegment);
    // The dropped buffers never call back: take them off the counters now.
    m_buffersScheduled.store(previousOutstanding);
    m_framesScheduled.store(0); // only the previous item's tail is left; its length no longer matters
    m_countdownUntilTheNextItem.reset();
    {
        std::lock_guard lock{m_currentMutex};
        m_pendingCopy.reset();
    }
    const Current previous = *m_previous;
    m_previous.reset();
    setCurrent(previous); // the handed-over source is cancelled; the previous one, already read, stays
    m_itemDeliveredAny = true;
    m_countdownUntilTheEndOfItem = previousOutstanding;
    m_endCountdownSegment = 0;
    yield({AudioPlayerEvent::Kind::DidFinishBufferItem});
    drainEvents();
    if (m_countdownUntilTheEndOfItem && *m_countdownUntilTheEndOfItem <= 0 && !m_countdownUntilTheNextItem) {
        m_countdownUntilTheEndOfItem.reset();
        SLOG(m_log, debug, "handleDidPlayToEnd", {});
        m_playedToTheEnd = true;
        yield({AudioPlayerEvent::Kind::DidPlayToTheEnd});
        drainEvents();
    }
    return true;
}

void SorvelAudioPlayer::clear()
{
    SLOG(m_log, info, "clear()", {});
    pause();
    m_countdownUntilTheNextItem.reset();
    // The item is often loaded again right away (a queue that ended goes back to its start): its source,
    // back at its start, is kept like a preloaded one, so a stream is not downloaded a second time.
    if (m_current && !m_previous) {
        try {
            m_current->source->seek(0.0);
            m_bufferCache.emplace_front(m_current->item.id, m_current->source);
            while (m_bufferCache.size() > kMaxPreloaded)
                m_bufferCache.pop_back();
        } catch (const std::exception& e) {
            SLOG(m_log, debug, "clear: the source is not kept", {{"error", e.what()}});
        }
    }
    setCurrent(std::nullopt);
    setElapsed(0.0);
    drainEvents();
}

void SorvelAudioPlayer::seek(double target)
{
    SLOG(m_log, info, "seek(time=" + seconds(target) + ") item.id=" + idOf(currentItem()), {});
    if (!m_current)
        return;
    pause(PlaybackStatus::Loading, true);
    setElapsed(target);
    try {
        const double reached = m_current->source->seek(target);
        m_scheduledEnd.store(reached);
        m_scheduledSource.store(m_current->source.get());
        setElapsed(reached);
    } catch (...) {
        drainEvents();
        throw;
    }
    drainEvents();
}

void SorvelAudioPlayer::ensureAudioEngineIsRunning()
{
    SLOG(m_log, debug, "ensureAudioEngineIsRunning audioEngine.isRunning=" + flag(m_engine->isRunning()), {});
    if (!m_engine->isRunning())
        m_engine->start();
}

void SorvelAudioPlayer::handleAudioConfigurationChange()
{
    SLOG(m_log, debug, std::string("handleAudioConfigurationChange, playbackStatus=") + toString(m_status.load()), {});
    if (m_status.load() != PlaybackStatus::Paused) {
        pause(PlaybackStatus::Loading, true);
        play();
    } else {
        pause(PlaybackStatus::Paused, false);
    }
}

// --- Reading ---------------------------------------------------------------------------------------------

void SorvelAudioPlayer::resetCounters()
{
    m_buffersScheduled.store(0);
    m_framesScheduled.store(0);
}

void SorvelAudioPlayer::startPlaybackTaskGroup()
{
    SLOG(m_log, debug,
         std::string("startPlaybackTaskGroup bufferReadingTask=") + (m_reader ? "running" : "nil")
             + " currentBuffer=" + (m_current ? m_current->source->description().toStdString() : std::string("nil")),
         {});
    if (!m_current || m_shutDown)
        return;
    stopReader();
    auto reader = std::make_unique<Reader>();
    reader->id = m_nextReaderId++;
    reader->segment = m_currentSegment = m_nextSegment++;
    reader->generation = m_generation;
    reader->item = m_current->item;
    reader->source = m_current->source;
    if (m_scheduledSource.load() != m_current->source.get()) {
        m_scheduledEnd.store(m_current->source->elapsedTime());
        m_scheduledSource.store(m_current->source.get());
    }
    Reader& r = *reader;
    {
        std::lock_guard lock{m_readerMutex};
        m_reader = std::move(reader);
    }
    r.thread = std::thread([this, &r] { readLoop(r); });
}

void SorvelAudioPlayer::stopReader()
{
    std::unique_ptr<Reader> reader;
    {
        std::lock_guard lock{m_readerMutex};
        reader = std::move(m_reader);
        if (reader)
            reader->cancelled = true;
    }
    if (!reader)
        return;
    m_readerWake.notify_all();
    reader->source->interrupt(); // a read waiting for stream bytes returns at once
    if (reader->thread.joinable())
        reader->thread.join();
    if (reader->delivered.load() > 0)
        m_itemDeliveredAny = m_itemDeliveredAny || (m_current && reader->source == m_current->source);
}

bool SorvelAudioPlayer::itemDeliveredAny() const
{
    return m_itemDeliveredAny || (m_reader && m_current && m_reader->source == m_current->source && m_reader->delivered.load() > 0);
}

void SorvelAudioPlayer::readLoop(Reader& r)
{
    const float gainDb = r.item.normalizationGain.value_or(0.0f);
    std::weak_ptr<std::atomic<bool>> alive = m_alive;
    // Completions can still arrive on the engine's thread after we are gone: hold the queue, not us.
    auto post = [thread = m_thread, alive](std::function<void()> job) {
        thread->post([alive, job = std::move(job)] {
            if (auto a = alive.lock(); a && *a)
                job();
        });
    };
    for (;;) {
        if (r.cancelled)
            return;
        PcmBufferPtr buffer;
        double bufferEnd = 0.0;
        try {
            buffer = r.source->nextBuffer();
            bufferEnd = r.source->elapsedTime();
        } catch (const SourceInterrupted&) {
            if (!r.cancelled)
                post([this, id = r.id] { onSourceEnded(id); }); // interrupted from outside: the item has stopped
            return;
        } catch (...) {
            if (!r.cancelled)
                post([this, id = r.id, e = std::current_exception()] { onReadError(id, e); });
            return;
        }
        if (!buffer) {
            if (!r.cancelled)
                post([this, id = r.id] { onSourceEnded(id); });
            return;
        }
        {
            std::unique_lock lock{m_readerMutex};
            m_readerWake.wait(lock, [&] { return r.cancelled || m_buffersScheduled.load() < kMaxScheduledBuffers; });
        }
        if (r.cancelled)
            return; // the buffer is dropped; the pause that cancelled us repositions the source
        const int frames = buffer->frameLength();
        m_buffersScheduled.fetch_add(1);
        m_framesScheduled.fetch_add(frames);
        m_scheduledEnd.store(bufferEnd);
        m_scheduledSource.store(r.source.get());
        r.delivered.fetch_add(1);
        const uint64_t generation = r.generation, segment = r.segment;
        m_engine->node().scheduleBuffer(std::move(buffer), {gainDb, segment}, [this, post, generation, segment, frames] {
            post([this, generation, segment, frames] { onBufferConsumed(generation, segment, frames); });
        });
    }
}

void SorvelAudioPlayer::onBufferConsumed(uint64_t generation, uint64_t segment, int frames)
{
    if (generation != m_generation || !m_engine->node().isPlaying() || m_shutDown)
        return; // dropped by a pause or reset, which zeroed the counters itself
    m_buffersScheduled.fetch_sub(1);
    m_framesScheduled.fetch_sub(frames);
    {
        std::lock_guard lock{m_readerMutex};
    } // the reader is either waiting already or will see the new count
    m_readerWake.notify_all();
    m_hasPlayedAnyBuffers = true;
    // Heard audio, and more to come; once everything scheduled has been heard the output falls silent
    // until the reads deliver again (a stream waiting for bytes), or the item has ended.
    setAudible(m_buffersScheduled.load() > 0);
    const double d = frames / kSampleRate;
    if (m_countdownUntilTheNextItem)
        --*m_countdownUntilTheNextItem;
    if (m_countdownUntilTheEndOfItem)
        --*m_countdownUntilTheEndOfItem;
    bool transition = false;
    if (m_countdownUntilTheNextItem && *m_countdownUntilTheNextItem <= 0) {
        // The previous item's last buffer has been taken: the new item is heard from its first sample on.
        transition = true;
        // An end already counted for the item that takes over stays; the previous item's end is over.
        if (m_endCountdownSegment != m_currentSegment)
            m_countdownUntilTheEndOfItem.reset();
        m_countdownUntilTheNextItem.reset();
        m_previous.reset();
        {
            std::lock_guard lock{m_currentMutex};
            m_pendingCopy.reset();
        }
        if (m_current)
            m_gainNormalizer.setGlobalGain(m_current->item.normalizationGain.value_or(0.0f));
        setElapsed(0.0);
        yield({AudioPlayerEvent::Kind::DidPlayToTheEnd, currentItem()});
        yield({AudioPlayerEvent::Kind::ItemDidChange, currentItem()});
    } else if (m_countdownUntilTheEndOfItem && *m_countdownUntilTheEndOfItem <= 0) {
        m_countdownUntilTheEndOfItem.reset();
        SLOG(m_log, debug, "handleDidPlayToEnd", {});
        m_playedToTheEnd = true;
        yield({AudioPlayerEvent::Kind::DidPlayToTheEnd});
    }
    if (m_isStalling) {
        setStatus(PlaybackStatus::Playing);
        m_isStalling = false;
    }
    // A buffer of the item before a hand-over does not count towards the new item's position.
    if (m_engine->node().isPlaying() && !(transition && segment != m_currentSegment))
        setElapsed(m_elapsedTime.load() + d);
    drainEvents();
    // The buffer that made the hand-over may also have been the last of the item that took over (an item read
    // to its end while nothing of the previous one was left): that end is reported as well, unless the
    // consumer has handed the next item over meanwhile, whose first buffer then ends it.
    if (transition && m_countdownUntilTheEndOfItem && *m_countdownUntilTheEndOfItem <= 0 && !m_countdownUntilTheNextItem) {
        m_countdownUntilTheEndOfItem.reset();
        SLOG(m_log, debug, "handleDidPlayToEnd", {});
        m_playedToTheEnd = true;
        yield({AudioPlayerEvent::Kind::DidPlayToTheEnd});
        drainEvents();
    }
}

void SorvelAudioPlayer::onSourceEnded(uint64_t readerId)
{
    if (!m_reader || m_reader->id != readerId || m_shutDown)
        return;
    const int n = m_buffersScheduled.load();
    if (n == 0 && !itemDeliveredAny()) {
        SLOG(m_log, error, "readNextBuffer scheduled=" + std::to_string(n) + " hasPlayedAnyBuffers=" + flag(m_hasPlayedAnyBuffers),
             {});
        if (m_current)
            yield({AudioPlayerEvent::Kind::DidError,
                   m_current->item,
                   0.0,
                   {},
                   std::make_exception_ptr(SorvelPlayerError(SorvelPlayerError::Kind::FailedToStartPlayback))});
        pause();
        drainEvents();
        return;
    }
    m_countdownUntilTheEndOfItem = n;
    m_endCountdownSegment = m_currentSegment;
    yield({AudioPlayerEvent::Kind::DidFinishBufferItem});
    drainEvents(); // the consumer hands the next item over right here, before any completion is taken
    // Nothing was left to consume and nothing follows: the end of the buffers is the end of the item.
    if (m_countdownUntilTheEndOfItem && *m_countdownUntilTheEndOfItem <= 0 && !m_countdownUntilTheNextItem) {
        m_countdownUntilTheEndOfItem.reset();
        SLOG(m_log, debug, "handleDidPlayToEnd", {});
        m_playedToTheEnd = true;
        yield({AudioPlayerEvent::Kind::DidPlayToTheEnd});
        drainEvents();
    }
}

void SorvelAudioPlayer::onReadError(uint64_t readerId, const std::exception_ptr& error)
{
    if (!m_reader || m_reader->id != readerId || m_shutDown)
        return;
    const SorvelPlayerItem item = m_reader->item;
    // An item that failed before any of it was scheduled was handed over while the item before it was
    // still being heard: what the output holds is that item's end, which plays out before the stop.
    if (!itemDeliveredAny() && m_engine->node().isPlaying())
        m_playedToTheEnd = true;
    pause();
    SLOG(m_log, error, "startPlaybackTaskGroup error=" + describeError(error).toStdString(), {});
    yield({AudioPlayerEvent::Kind::DidError, item, 0.0, {}, error});
    drainEvents();
}

} // namespace sorvel::player
