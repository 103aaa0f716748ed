#include "SorvelPlayer/SorvelPlayer.h"

#include "SorvelPlayer/AudioSourceFactory.h"
#include "SorvelLog/Log.h"

#ifdef SORVEL_PLAYER_WITH_AUDIO
#include "AudioReader/FfmpegLibrary.h"
#include "DataReader/StreamServices.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <future>
#include <random>

namespace sorvel::player {

namespace {

std::string idText(const std::optional<SorvelPlayerItem>& item) { return item ? item->id.toStdString() : "nil"; }

} // namespace

SorvelPlayer::SorvelPlayer(SorvelPlayerDelegate& delegate, std::optional<QString> cacheDirectory, const Equalizer& equalizer,
                           bool enableGainNormalizer, Options options)
    : m_delegate(delegate)
    , m_cacheDirectory(std::move(cacheDirectory))
    , m_options(std::move(options))
    , m_log(log::logger("SorvelPlayer.SorvelPlayer"))
    , m_delegateQueue(std::make_shared<SerialQueue>("dev.vanto.SorvelPlayer.delegateQueue"))
    , m_thread(std::make_shared<SerialQueue>("dev.vanto.SorvelPlayer.player"))
    , m_cacheQueue(std::make_shared<SerialQueue>("dev.vanto.SorvelPlayer.cache"))
{
    SLOG(m_log, debug, "init()", {});
#ifdef SORVEL_PLAYER_WITH_AUDIO
    if (!m_options.streams)
        m_options.streams = std::make_shared<audio::StreamServices>();
#endif
    if (!m_options.sourceFactory)
        m_options.sourceFactory = defaultSourceFactory(m_options.streams);
    std::shared_ptr<RenderEngine> engine;
    try {
        engine = std::make_shared<RenderEngine>(m_options.sink ? m_options.sink() : makeAudioSink(m_options.output));
    } catch (const std::exception& e) {
        SLOG(m_log, error, "init: unknown output, using the null sink", {{"error", e.what()}});
        engine = std::make_shared<RenderEngine>(makeNullSink());
    }
    m_engine = engine;
    m_thread->sync([&] {
        m_audioPlayer = std::make_unique<SorvelAudioPlayer>(*this, equalizer, enableGainNormalizer, engine, m_thread);
        m_audioPlayer->setEventConsumer([this](const AudioPlayerEvent& e) { onAudioEvent(e); });
        m_audioPlayerForReads = m_audioPlayer.get();
    });
    m_artworkFolder = QDir::tempPath() + QStringLiteral("/sorvel-artwork-%1").arg(QCoreApplication::applicationPid());
    if (m_options.publisher)
        m_publisher = m_options.publisher(*this, m_options.commands);
    startCacheUpkeep();
}

SorvelPlayer::~SorvelPlayer()
{
    m_publisher.reset();
    m_thread->sync([this] {
        if (auto q = queue())
            q->setDelegate(nullptr);
        m_audioPlayerForReads = nullptr;
        m_audioPlayer.reset(); // its sources go with it: no finished download reaches us after this
    });
    m_thread.reset(); // runs what is still queued (it finds no audio player) and joins
    stopCacheUpkeep();
    m_cacheQueue.reset(); // waits for copies in flight
    m_delegateQueue.reset();
    if (!m_artworkFolder.isEmpty())
        QDir(m_artworkFolder).removeRecursively();
}

void SorvelPlayer::detachRemoteCommands()
{
    if (m_publisher)
        m_publisher->detachCommands();
}

// --- Plumbing --------------------------------------------------------------------------------------------

void SorvelPlayer::submit(std::function<void(SorvelPlayerDelegate&)> call)
{
    m_delegateQueue->post([this, call = std::move(call)] { call(m_delegate); });
}

void SorvelPlayer::command(std::function<void()> job)
{
    m_thread->post([this, job = std::move(job)] {
        if (!m_audioPlayer)
            return;
        try {
            job();
        } catch (const std::exception& e) {
            SLOG(m_log, error, "command failed", {{"error", e.what()}});
        }
    });
}

void SorvelPlayer::waitForPendingCommands()
{
    m_thread->drain();
    m_delegateQueue->drain();
}

std::shared_ptr<SorvelPlayer::Queue> SorvelPlayer::queue() const
{
    std::lock_guard lock{m_queueMutex};
    return m_queue;
}

// --- Reads -----------------------------------------------------------------------------------------------

Equalizer SorvelPlayer::equalizer() const
{
    Equalizer eq;
    m_thread->sync([&] { eq = m_audioPlayer->equalizer(); });
    return eq;
}

void SorvelPlayer::setEqualizer(const Equalizer& equalizer)
{
    m_thread->post([this, equalizer] {
        if (m_audioPlayer)
            m_audioPlayer->setEqualizer(equalizer);
    });
}

void SorvelPlayer::setGainNormalizerBypass(bool bypass)
{
    m_thread->post([this, bypass] {
        if (m_audioPlayer)
            m_audioPlayer->setGainNormalizerBypass(bypass);
    });
}

Equalizer SorvelPlayer::gainNormalizer() const
{
    Equalizer eq{0};
    m_thread->sync([&] { eq = m_audioPlayer->gainNormalizer(); });
    return eq;
}

std::vector<SorvelPlayerItem> SorvelPlayer::upNextItems() const
{
    auto q = queue();
    return q ? q->upNextItems() : std::vector<SorvelPlayerItem>{};
}
std::vector<SorvelPlayerItem> SorvelPlayer::upcomingItems() const
{
    auto q = queue();
    return q ? q->upcomingItems() : std::vector<SorvelPlayerItem>{};
}
std::vector<SorvelPlayerItem> SorvelPlayer::historyItems() const
{
    auto q = queue();
    return q ? q->historyItems() : std::vector<SorvelPlayerItem>{};
}
std::vector<SorvelPlayerItem> SorvelPlayer::firstUpcomingItems(std::size_t count) const
{
    auto q = queue();
    return q ? q->firstUpcomingItems(count) : std::vector<SorvelPlayerItem>{};
}
std::vector<SorvelPlayerItem> SorvelPlayer::lastHistoryItems(std::size_t count) const
{
    auto q = queue();
    return q ? q->lastHistoryItems(count) : std::vector<SorvelPlayerItem>{};
}
RepeatMode SorvelPlayer::repeatMode() const
{
    auto q = queue();
    return q ? q->repeatMode() : RepeatMode::None;
}
ShuffleMode SorvelPlayer::shuffleMode() const
{
    auto q = queue();
    return q ? q->shuffleMode() : ShuffleMode::Off;
}
std::optional<SorvelPlayerItem> SorvelPlayer::currentItem() const
{
    auto q = queue();
    return q ? q->currentItem() : std::nullopt;
}
bool SorvelPlayer::hasNextItem() const
{
    auto q = queue();
    return q && q->nextItem().has_value();
}
bool SorvelPlayer::hasPreviousItem() const
{
    auto q = queue();
    return q && q->previousItem().has_value();
}

bool SorvelPlayer::canSkipToNext() const
{
    auto q = queue();
    if (q && q->repeatMode() != RepeatMode::None)
        return true;
    return hasNextItem();
}

double SorvelPlayer::elapsedTime() const
{
    const SorvelAudioPlayer* player = m_audioPlayerForReads.load();
    return player ? player->elapsedTime() : 0.0; // an atomic: never waits for the player thread
}

float SorvelPlayer::volume() const { return m_nowPlaying.volume(); }

void SorvelPlayer::setVolume(float volume)
{
    m_nowPlaying.setVolume(volume);
    m_thread->post([this, volume] {
        if (m_audioPlayer)
            m_audioPlayer->setVolume(volume);
    });
}

std::optional<QString> SorvelPlayer::nowPlayingInfoItemId() const
{
    std::lock_guard lock{m_nowPlayingMutex};
    return m_nowPlayingInfoItemId;
}

uint64_t SorvelPlayer::framesRendered() const { return m_engine->framesRendered(); }
bool SorvelPlayer::outputIsRunning() const { return m_engine->isRunning(); }
uint64_t SorvelPlayer::equalizerChangesRendered() const { return m_engine->equalizerChangesRendered(); }

QString SorvelPlayer::outputName() const { return m_engine->outputName(); }

void SorvelPlayer::prepareDecoders()
{
#ifdef SORVEL_PLAYER_WITH_AUDIO
    m_cacheQueue->post([log = m_log] {
        try {
            audio::ffmpeg::api();
        } catch (const std::exception& e) {
            // The first decoder reports it to the one who plays.
            SLOG(log, warn, "the decoders could not be loaded", {{"error", e.what()}});
        }
    });
#endif
}

std::optional<SorvelItemMetadata> SorvelPlayer::itemMetadata(const QString& itemId)
{
    {
        std::lock_guard lock{m_metadataMutex};
        if (auto it = m_metadataCache.find(itemId); it != m_metadataCache.end())
            return it->second;
    }
    auto answer = m_delegate.sorvelPlayerItemMetadata(itemId);
    if (answer) {
        std::lock_guard lock{m_metadataMutex};
        m_metadataCache.emplace(itemId, *answer);
    }
    return answer;
}

// --- Queue edits and modes -------------------------------------------------------------------------------

void SorvelPlayer::setRepeatMode(RepeatMode mode)
{
    if (auto q = queue()) {
        q->setRepeatMode(mode);
        checkPendingHandover();
    }
}

void SorvelPlayer::setShuffleMode(ShuffleMode mode)
{
    if (auto q = queue(); q && q->shuffleMode() != mode) {
        q->toggleShuffleMode();
        checkPendingHandover();
    }
}

void SorvelPlayer::playNext(const SorvelPlayerItem& item)
{
    if (auto q = queue()) {
        q->playNext(item);
        checkPendingHandover();
    }
    m_thread->post([this, item] {
        if (!m_audioPlayer)
            return;
        try {
            m_audioPlayer->preload(item);
        } catch (const std::exception& e) {
            SLOG(m_log, warn, "playNext: preload failed", {{"itemId", item.id.toStdString()}, {"error", e.what()}});
        }
    });
}

void SorvelPlayer::playLater(const SorvelPlayerItem& item)
{
    if (auto q = queue()) {
        q->playLater(item);
        checkPendingHandover();
    }
}
void SorvelPlayer::append(const std::vector<SorvelPlayerItem>& items)
{
    if (auto q = queue()) {
        q->append(items);
        checkPendingHandover();
    }
}

bool SorvelPlayer::removeUpNextItem(int index, const std::optional<SorvelPlayerItem>& expected)
{
    auto q = queue();
    const bool removed = q && q->removeUpNextItem(index, expected);
    if (removed)
        checkPendingHandover();
    return removed;
}

bool SorvelPlayer::removeUpcomingItem(int index, const std::optional<SorvelPlayerItem>& expected)
{
    auto q = queue();
    const bool removed = q && q->removeUpcomingItem(index, expected);
    if (removed)
        checkPendingHandover();
    return removed;
}

void SorvelPlayer::clearUpNext()
{
    if (auto q = queue()) {
        q->clearUpNext();
        checkPendingHandover();
    }
}
void SorvelPlayer::clearQueue() { installQueue(nullptr); }

// A hand-over whose item is no longer the queue's next one is undone; the right next item follows instead.
void SorvelPlayer::checkPendingHandover()
{
    m_thread->post([this] {
        if (!m_audioPlayer || !m_handedOver || !m_audioPlayer->pendingItem())
            return;
        auto q = queue();
        if (q && nextPlay(*q) == m_handedOver)
            return;
        SLOG(m_log, info, "the next item changed, cancelling the hand-over of " + m_handedOver->item.id.toStdString(), {});
        m_handedOver.reset();
        m_finishDeferred = false;
        m_audioPlayer->cancelPendingTransition();
    });
}

// Read apart, the mode and the item can straddle a change of mode; that change posts a check, which then
// finds the hand-over stale and undoes it.
std::optional<SorvelPlayer::Handover> SorvelPlayer::nextPlay(const Queue& queue) const
{
    if (queue.repeatMode() == RepeatMode::One) {
        const auto current = queue.currentItem();
        return current ? std::optional(Handover{*current, true}) : std::nullopt;
    }
    const auto following = queue.followingItem();
    return following ? std::optional(Handover{*following, false}) : std::nullopt;
}

void SorvelPlayer::makeQueue(const std::vector<SorvelPlayerItem>& items, const std::vector<SorvelPlayerItem>& upNext, int startIndex)
{
    installQueue(Queue::make(items, upNext, startIndex, m_thread));
}

void SorvelPlayer::makeShuffledQueue(const std::vector<SorvelPlayerItem>& items)
{
    std::random_device device;
    std::mt19937_64 rng{(uint64_t(device()) << 32) ^ device()};
    installQueue(Queue::makeShuffled(items, rng, m_thread));
}

bool SorvelPlayer::completeQueue(const std::vector<SorvelPlayerItem>& items, int startIndex)
{
    auto q = queue();
    if (!q || !q->completeFrom(items, startIndex))
        return false;
    checkPendingHandover();
    submit([](SorvelPlayerDelegate& d) { d.queueDidChange(); });
    return true;
}

void SorvelPlayer::installQueue(const std::shared_ptr<Queue>& newQueue)
{
    std::shared_ptr<Queue> old;
    {
        std::lock_guard lock{m_queueMutex};
        old = std::exchange(m_queue, newQueue);
    }
    if (old)
        old->setDelegate(nullptr);
    // Cleared on the player thread before anything queued after this assignment: never after the new item plays.
    m_thread->post([this] {
        if (!m_audioPlayer)
            return;
        m_handedOver.reset();
        m_audioPlayer->clear();
    });
    if (newQueue) {
        newQueue->setDelegate(this);
        newQueue->postCurrentDidChange();
    }
    submit([this](SorvelPlayerDelegate& d) {
        d.shuffleModeDidChange(shuffleMode());
        d.repeatModeDidChange(repeatMode());
        d.queueItemsDidChange();
    });
    updateRepeatModeCommand();
    updateShuffleModeCommand();
}

// --- Queue events (player thread) ------------------------------------------------------------------------

void SorvelPlayer::didPlayToEnd()
{
    auto q = queue();
    const auto item = q ? q->currentItem() : std::nullopt;
    if (!item)
        return;
    submit([id = item->id](SorvelPlayerDelegate& d) { d.didPlayToEnd(id); });
    setMarkedItem(std::nullopt);
    SLOG(m_log, debug, "didPlayToEnd item.id=" + item->id.toStdString(), {});
}

void SorvelPlayer::didPlayQueueToTheEnd() { SLOG(m_log, debug, "didPlayQueueToTheEnd()", {}); }

void SorvelPlayer::currentWillChange() { SLOG(m_log, debug, "currentWillChange track.id=" + idText(currentItem()), {}); }

void SorvelPlayer::currentDidChange()
{
    SLOG(m_log, debug, "currentDidChange current.id=" + idText(currentItem()), {});
    // This event can run after later buffers of the new item were handled: a mark of the item that is current
    // now is that item's own and stays (clearing it would report the same play twice).
    if (m_markedItem && m_markedItem != currentItem())
        setMarkedItem(std::nullopt);
}

void SorvelPlayer::queueShuffleModeDidChange()
{
    submit([this](SorvelPlayerDelegate& d) { d.shuffleModeDidChange(shuffleMode()); });
    updateShuffleModeCommand();
}

void SorvelPlayer::queueRepeatModeDidChange()
{
    submit([this](SorvelPlayerDelegate& d) { d.repeatModeDidChange(repeatMode()); });
    updateRepeatModeCommand();
}

void SorvelPlayer::queueListsDidChange()
{
    submit([](SorvelPlayerDelegate& d) { d.queueItemsDidChange(); });
}

// --- Asynchronous operations -----------------------------------------------------------------------------

void SorvelPlayer::next(int count)
{
    command([this, count] {
        auto q = queue();
        if (!q)
            return;
        if (q->itemsAhead() >= count) {
            q->forward(count);
        } else {
            const ShuffleMode shuffle = q->shuffleMode();
            const RepeatMode repeat = q->repeatMode();
            q->restart();
            q->setRepeatMode(repeat);
            if (shuffle == ShuffleMode::Items)
                q->toggleShuffleMode();
        }
        playCurrentItem();
    });
}

void SorvelPlayer::previous()
{
    command([this] {
        m_audioPlayer->pause();
        auto q = queue();
        if (m_audioPlayer->elapsedTime() < 3.0 && q && q->previousItem()) {
            q->backward();
            playCurrentItem();
        } else {
            seekNow(0.0, true);
        }
    });
}

void SorvelPlayer::play(const std::vector<SorvelPlayerItem>& items, int startIndex)
{
    const auto upNext = upNextItems();
    makeQueue(items, upNext, startIndex);
    submit([this](SorvelPlayerDelegate& d) { d.shuffleModeDidChange(shuffleMode()); });
    command([this] { playCurrentItem(); });
}

void SorvelPlayer::playShuffled(const std::vector<SorvelPlayerItem>& items)
{
    makeShuffledQueue(items);
    submit([this](SorvelPlayerDelegate& d) { d.shuffleModeDidChange(shuffleMode()); });
    command([this] { playCurrentItem(); });
}

void SorvelPlayer::load(const std::vector<SorvelPlayerItem>& items, const std::vector<SorvelPlayerItem>& upNext, int startIndex,
                        double position)
{
    makeQueue(items, upNext, startIndex);
    command([this, position] {
        const auto item = currentItem();
        if (!item)
            return;
        try {
            m_audioPlayer->load(*item);
        } catch (const std::exception& e) {
            SLOG(m_log, warn, "load: the restored item could not be loaded", {{"error", e.what()}});
        }
        seekNow(position, false);
    });
}

void SorvelPlayer::play()
{
    command([this] { playNow(); });
}
void SorvelPlayer::pause()
{
    command([this] { m_audioPlayer->pause(); });
}
void SorvelPlayer::seek(double seconds, bool autoplay)
{
    command([this, seconds, autoplay] { seekNow(seconds, autoplay); });
}
void SorvelPlayer::stop()
{
    command([this] { stopNow(); });
}

void SorvelPlayer::playNow()
{
    SLOG(m_log, debug, std::string("play() playbackStatus=") + toString(m_playbackStatus.load()), {});
    if (m_playbackStatus.load() == PlaybackStatus::Playing)
        return;
    const auto item = currentItem();
    if (item) {
        if (!m_audioPlayer->hasCurrentItem() && !loadCurrentIntoAudioPlayer(*item))
            return;
        m_audioPlayer->play();
    }
    submit([this](SorvelPlayerDelegate& d) { d.elapsedTimeDidChange(elapsedTime()); });
}

bool SorvelPlayer::loadCurrentIntoAudioPlayer(const SorvelPlayerItem& item)
{
    try {
        m_audioPlayer->load(item);
        return true;
    } catch (...) {
        handleError(std::current_exception(), item);
        return false;
    }
}

void SorvelPlayer::seekNow(double seconds, bool autoplay)
{
    try {
        m_audioPlayer->seek(seconds);
    } catch (const std::exception& e) {
        SLOG(m_log, error, std::string("could not seek, ") + e.what(), {});
        return;
    }
    m_nowPlaying.announceSeek(m_audioPlayer->elapsedTime());
    if (autoplay)
        m_audioPlayer->play();
}

void SorvelPlayer::stopNow()
{
    SLOG(m_log, debug, "stop", {});
    auto q = queue();
    if (q)
        q->restart();
    m_handedOver.reset();
    m_finishDeferred = false;
    m_audioPlayer->clear();
    SLOG(m_log, debug, "didStop", {});
    submit([](SorvelPlayerDelegate& d) { d.queueDidChange(); });
    if (q) {
        if (const auto item = q->currentItem(); item && loadCurrentIntoAudioPlayer(*item))
            m_audioPlayer->pause();
    }
    updateNowPlaying();
}

void SorvelPlayer::setMarkedItem(std::optional<SorvelPlayerItem> item)
{
    m_markedAsPlayed = item.has_value();
    m_markedItem = std::move(item);
}

void SorvelPlayer::playCurrentItem()
{
    m_finishDeferred = false;
    setMarkedItem(std::nullopt); // a new play of whatever item starts now
    const auto item = currentItem();
    if (!item) {
        stopNow();
        return;
    }
    m_handedOver.reset();
    try {
        m_audioPlayer->play(*item);
    } catch (...) {
        handleError(std::current_exception(), item);
    }
}

void SorvelPlayer::setPlaybackStatus(PlaybackStatus status)
{
    const PlaybackStatus old = m_playbackStatus.exchange(status);
    if (old == status)
        return;
    updateNowPlayingState();
    updateNowPlayingPlaybackRate();
    // The status that was set, not the one current when the delegate runs: a play that ends before its
    // delegate heard "playing" would otherwise never be reported as started (nor stopped).
    submit([status](SorvelPlayerDelegate& d) { d.playbackStatusDidChange(status); });
}

void SorvelPlayer::handleError(const std::exception_ptr& error, const std::optional<SorvelPlayerItem>& item)
{
    SLOG(m_log, error, "handleError, " + describeError(error).toStdString(), {{"itemId", idText(item)}});
    if (m_options.reportError && !isTransferError(error))
        m_options.reportError(error);
    std::exception_ptr reported =
        isTranscodingError(error) ? std::make_exception_ptr(SorvelPlayerError(SorvelPlayerError::Kind::TranscodingNotAllowed)) : error;
    submit([reported](SorvelPlayerDelegate& d) { d.didError(reported); });
    m_audioPlayer->pause();
}

} // namespace sorvel::player
