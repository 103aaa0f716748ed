#pragma once
// The player: one queue at a time, one audio player for its whole life, and every change reported to its
// delegate. State lives on the player thread: the asynchronous operations (play a list, transport, seek,
// stop) are queued there and run one at a time in the order they were called; the synchronous ones (queue
// edits, modes, reads) may be called from any thread. Delegate notifications go out on one serial queue.

#include "SorvelPlayer/Equalizer.h"
#include "SorvelPlayer/NowPlayingCenter.h"
#include "SorvelPlayer/RemoteCommands.h"
#include "SorvelPlayer/PlaybackQueue.h"
#include "SorvelPlayer/PlayerTypes.h"
#include "SorvelPlayer/AudioSink.h"
#include "SorvelPlayer/SorvelAudioPlayer.h"
#include "SorvelPlayer/SorvelPlayerDelegate.h"
#include "SorvelPlayer/SorvelPlayerItem.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace sorvel::player {

class NowPlayingPublisher;
class RemoteCommandHandler;

class SorvelPlayer;

} // namespace sorvel::player

namespace sorvel::audio {
struct StreamServices;
}

namespace sorvel::player {

/// The decoder of a file or stream; the default builds the decoding library's AudioSource. Given the item id,
/// and either a local file URL or a stream request, the format (whose raw value is the file extension).
using SorvelPlayerSourceFactory =
    std::function<std::shared_ptr<PlayerSource>(const QString& itemId, const std::optional<QUrl>& file,
                                                const std::optional<QNetworkRequest>& stream, Format format, SorvelPlayer& player)>;

struct SorvelPlayerOptions {
    QString output;                           // "pulse", "null", "wav:PATH", "wav-fast:PATH"; empty: SORVEL_AUDIO_OUTPUT, else pulse
    NowPlayingPublisherFactory publisher;     // who publishes the now-playing state (MPRIS); none: nobody
    RemoteCommandHandler* commands = nullptr; // where the publisher's commands go; not owned
    SorvelPlayerSourceFactory sourceFactory;  // tests: generated signals in place of decoders
    /// What the streams share (network thread, stream folder), from the app's composition root; none:
    /// the player makes its own.
    std::shared_ptr<audio::StreamServices> streams;
    std::function<std::unique_ptr<AudioSink>()> sink; // tests: an output of their own in place of `output`
    /// The stream cache keeps at most this many bytes, dropping the copies used least recently.
    static constexpr std::int64_t kDefaultCacheSizeLimit = std::int64_t(1) << 30;
    std::int64_t cacheSizeLimit = kDefaultCacheSizeLimit;
    /// Where an item's error goes for crash and error reporting (not transfer failures), on the player
    /// thread; the app hands it to its reporter. None: not reported.
    std::function<void(const std::exception_ptr&)> reportError;
};

class SorvelPlayer : public SorvelAudioPlayerDelegate, public PlaybackQueueDelegate {
public:
    using Queue = PlaybackQueue<SorvelPlayerItem>;

    using SourceFactory = SorvelPlayerSourceFactory;
    using Options = SorvelPlayerOptions;

    /// `cacheDirectory`: the stream cache's root, or none for no cache. Never fails: an output that cannot
    /// be opened is reported when playback starts.
    SorvelPlayer(SorvelPlayerDelegate& delegate, std::optional<QString> cacheDirectory, const Equalizer& equalizer,
                 bool enableGainNormalizer, Options options = {});
    /// Tears everything down: pending commands run, reading thread joined, output closed, MPRIS object removed.
    /// Not from the player thread or the delegate queue.
    ~SorvelPlayer() override;

    SorvelPlayer(const SorvelPlayer&) = delete;
    SorvelPlayer& operator=(const SorvelPlayer&) = delete;

    // --- Reads (any thread) --------------------------------------------------------------------------
    Equalizer equalizer() const;
    /// The equaliser's new parameters (the settings call it after configureBands() and the gains).
    void setEqualizer(const Equalizer& equalizer);
    /// MPRIS method calls no longer reach the command handler of the options; a call in progress has
    /// returned when this returns. For an owner that goes before the player.
    void detachRemoteCommands();
    Equalizer gainNormalizer() const;
    /// Switches the loudness normaliser off (true) or on; reaches the audio without waiting for it.
    void setGainNormalizerBypass(bool bypass);
    std::vector<SorvelPlayerItem> upNextItems() const;
    std::vector<SorvelPlayerItem> upcomingItems() const;
    std::vector<SorvelPlayerItem> historyItems() const;
    std::vector<SorvelPlayerItem> firstUpcomingItems(std::size_t count) const;
    std::vector<SorvelPlayerItem> lastHistoryItems(std::size_t count) const;
    bool hasPlaybackQueue() const { return queue() != nullptr; }
    RepeatMode repeatMode() const;
    ShuffleMode shuffleMode() const;
    std::optional<SorvelPlayerItem> currentItem() const;
    bool hasNextItem() const;
    bool hasPreviousItem() const;
    bool canSkipToNext() const;
    double elapsedTime() const;
    PlaybackStatus playbackStatus() const { return m_playbackStatus.load(); }
    float volume() const;
    void setVolume(float volume);
    NowPlayingCenter& nowPlaying() { return m_nowPlaying; }
    std::optional<QString> nowPlayingInfoItemId() const;
    bool markedAsPlayed() const { return m_markedAsPlayed.load(); }

    // --- Synchronous operations (any thread) -----------------------------------------------------------
    void setRepeatMode(RepeatMode mode);
    void setShuffleMode(ShuffleMode mode);
    void playNext(const SorvelPlayerItem& item);
    void playLater(const SorvelPlayerItem& item);
    void append(const std::vector<SorvelPlayerItem>& items);
    /// Removes by index when the item there is `expected` (when given); gives whether it did.
    bool removeUpNextItem(int index, const std::optional<SorvelPlayerItem>& expected = std::nullopt);
    bool removeUpcomingItem(int index, const std::optional<SorvelPlayerItem>& expected = std::nullopt);
    void clearUpNext();
    void clearQueue();
    void makeQueue(const std::vector<SorvelPlayerItem>& items, const std::vector<SorvelPlayerItem>& upNext, int startIndex);
    void makeShuffledQueue(const std::vector<SorvelPlayerItem>& items);
    /// Completes the queue play() made of the one item `items[startIndex]` with the list it was started
    /// from, leaving that item playing (PlaybackQueue::completeFrom); the saved queue follows. False,
    /// changing nothing, when the queue is no longer that queue.
    bool completeQueue(const std::vector<SorvelPlayerItem>& items, int startIndex);
    /// Loads the decoders' library in the background, once per process, so that the first item to play
    /// does not wait for it (else the first decoder loads it). Any thread.
    void prepareDecoders();
    /// Metadata through the cache: a value the delegate gave is kept; none is asked again next time.
    std::optional<SorvelItemMetadata> itemMetadata(const QString& itemId);

    // --- Asynchronous operations: queued on the player thread, in call order ---------------------------
    void next(int count = 1);
    void previous();
    void play(const std::vector<SorvelPlayerItem>& items, int startIndex);
    void playShuffled(const std::vector<SorvelPlayerItem>& items);
    void load(const std::vector<SorvelPlayerItem>& items, const std::vector<SorvelPlayerItem>& upNext, int startIndex,
              double position);
    void play();
    void pause();
    void seek(double seconds, bool autoplay);
    void stop();
    /// Blocks until the commands queued before this call have run and their delegate calls were delivered.
    /// Not from the player thread or the delegate queue.
    void waitForPendingCommands();

    // --- Stream cache -----------------------------------------------------------------------------------
    /// root/<host with "." and ":" as "_">/<itemId>.<ext>, or none (no cache folder, no host, an unsafe id).
    /// Creates the host folder.
    std::optional<QString> cacheDestination(const QString& itemId, const QUrl& remoteUrl, const QString& pathExtension) const;
    /// A finished stream: verified by decoding and copied into the cache in the background.
    void didCompleteRemoteDownload(const QString& itemId, const QUrl& fileUrl, const QUrl& remoteUrl);
    /// Decodes the file and checks its length against `expectedDuration` (±1 %, at least ±1 s). Throws
    /// VerificationError.
    void verifyCacheFile(const QString& filePath, const QString& itemId, double expectedDuration);
    /// Waits for the cache copies started so far (and the sweep at start).
    void waitForCacheTasks();
    /// Drops cached copies, least recently used first, until `wanted` bytes are freed or none is left;
    /// gives the bytes freed. Any thread.
    std::int64_t reclaimCacheSpace(std::int64_t wanted);
    /// The bytes the stream cache holds now.
    std::int64_t cacheSize() const;

    /// The engine's rendered-frame count (benchmarks) and output name.
    uint64_t framesRendered() const;
    /// Whether the output is open and rendering (a paused player has it stopped).
    bool outputIsRunning() const;
    /// Equaliser changes the engine has started rendering with.
    uint64_t equalizerChangesRendered() const;
    QString outputName() const;

private:
    // An item given to replace(): the queue's following item, or under repeat one the current item again.
    struct Handover {
        SorvelPlayerItem item;
        bool replay = false; // the queue stays on its current item when this one takes over
        bool operator==(const Handover&) const = default;
    };

    // SorvelAudioPlayerDelegate
    std::shared_ptr<PlayerSource> audioPlayerItemAudioSource(const SorvelPlayerItem& item) override;
    /// The delegate's stream request, checked to have a URL. Throws.
    StreamRequest streamRequest(const QString& itemId);
    /// A file's source that falls back on `stream` when the file turns out damaged (see FallbackSource).
    std::shared_ptr<PlayerSource> fileSource(const QString& itemId, const QUrl& file, Format format,
                                             const std::function<std::shared_ptr<PlayerSource>()>& stream,
                                             const std::function<void(const std::string&)>& damaged, std::optional<double> length);

    // Stream cache upkeep.
    void startCacheUpkeep();
    void stopCacheUpkeep();
    void markCacheFileUsed(const QString& path);
    void sweepCache();
    void trimCache(const QString& keep);
    /// Drops the least recently used copies (never `keep`) until the cache holds at most `limit` bytes.
    std::int64_t evictCache(std::int64_t limit, const QString& keep);
    // PlaybackQueueDelegate
    void didPlayToEnd() override;
    void didPlayQueueToTheEnd() override;
    void currentWillChange() override;
    void currentDidChange() override;
    void queueShuffleModeDidChange() override;
    void queueRepeatModeDidChange() override;
    void queueListsDidChange() override;

    void onAudioEvent(const AudioPlayerEvent& event);
    void handleDidPlayToTheEnd(const std::optional<SorvelPlayerItem>& tookOver);
    void handleFinishBufferItem();
    void handleElapsedTime(double seconds);
    void handleError(const std::exception_ptr& error, const std::optional<SorvelPlayerItem>& item);
    void checkPendingHandover();
    std::optional<Handover> nextPlay(const Queue& queue) const;
    void playCurrentItem();
    void setMarkedItem(std::optional<SorvelPlayerItem> item);
    void stopNow();
    void playNow();
    void seekNow(double seconds, bool autoplay);
    bool loadCurrentIntoAudioPlayer(const SorvelPlayerItem& item);
    void setPlaybackStatus(PlaybackStatus status);
    void installQueue(const std::shared_ptr<Queue>& queue);
    std::shared_ptr<Queue> queue() const;
    void submit(std::function<void(SorvelPlayerDelegate&)> call);
    void command(std::function<void()> job);

    void updateNowPlaying();
    /// The desktop's playing state: playing only while the output plays the item's audio, so a load or a
    /// stream waiting for bytes reads paused though the status (and the play button) says playing.
    void updateNowPlayingState();
    void updateNowPlayingPlaybackRate();
    void updateRepeatModeCommand();
    void updateShuffleModeCommand();
    void updateCommands(const std::function<void(RemoteCommandState&)>& change);
    std::optional<QString> writeArtwork(const QString& itemId);

    SorvelPlayerDelegate& m_delegate;
    std::optional<QString> m_cacheDirectory;
    Options m_options;
    std::shared_ptr<spdlog::logger> m_log;
    std::shared_ptr<SerialQueue> m_delegateQueue;
    std::shared_ptr<SerialQueue> m_thread;     // the player thread
    std::shared_ptr<SerialQueue> m_cacheQueue; // verification and copies of finished streams
    std::mutex m_evictionMutex;                // one eviction at a time
    int m_reclaimerToken = 0;                  // asked for space when a stream file meets a full disk
    NowPlayingCenter m_nowPlaying;

    mutable std::mutex m_queueMutex;
    std::shared_ptr<Queue> m_queue;
    std::unique_ptr<SorvelAudioPlayer> m_audioPlayer;                     // player thread only
    std::atomic<const SorvelAudioPlayer*> m_audioPlayerForReads{nullptr}; // other threads' reads, while it lives
    std::atomic<PlaybackStatus> m_playbackStatus{PlaybackStatus::Paused};
    bool m_audible = false;                       // player thread: the output plays the current item's audio
    std::atomic<bool> m_markedAsPlayed{false};    // mirrors m_markedItem for other threads
    std::optional<SorvelPlayerItem> m_markedItem; // player thread: the item reported as played
    std::optional<Handover> m_handedOver;         // player thread
    bool m_handoverFailed = false;
    bool m_finishDeferred = false; // the handed-over item was read to its end early

    mutable std::mutex m_nowPlayingMutex;
    std::optional<QString> m_nowPlayingInfoItemId;
    bool m_nowPlayingShown = false;
    QString m_artworkFolder;

    std::mutex m_metadataMutex;
    std::unordered_map<QString, SorvelItemMetadata> m_metadataCache;

    std::shared_ptr<RenderEngine> m_engine; // read-only here: the rendered-frame counter
    std::unique_ptr<NowPlayingPublisher> m_publisher;
};

/// Why a finished stream was not taken into the cache.
class VerificationError : public std::runtime_error {
public:
    enum class Kind { FailedToRead, InvalidDuration };
    VerificationError(Kind kind, const std::string& text, double expected = 0, double actual = 0)
        : std::runtime_error(text)
        , m_kind(kind)
        , m_expected(expected)
        , m_actual(actual)
    {
    }
    Kind kind() const { return m_kind; }
    double expected() const { return m_expected; }
    double actual() const { return m_actual; }

private:
    Kind m_kind;
    double m_expected, m_actual;
};

} // namespace sorvel::player
