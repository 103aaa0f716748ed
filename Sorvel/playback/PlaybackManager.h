#pragma once
// The signed-in session's playback coordinator. It owns the session's player and is its delegate.
// Every request that changes what plays is a PlayerCommand on one queue with one consumer, which
// applies each command as one player call and waits for it to finish before taking the next, so
// requests from views, menus and media keys never overlap. It answers the player's questions about
// items from the store, follows the player's events (published state, saved queue, play-state reports
// to the server, played-track recording) and answers the MPRIS commands.
//
// Threads: made and used on the main thread, where its published state lives. The player calls the
// delegate answers on its own threads and the events on its event queue; the MPRIS commands arrive on
// the MPRIS thread. Everything that crosses threads is ids and values; nothing on the player's event
// queue waits for the main thread.

#include "Sorvel/playback/PlayStateReports.h"
#include "Sorvel/playback/PlayingBackFrom.h"
#include "Sorvel/playback/QueueRestore.h"
#include "Sorvel/model/Entities.h"
#include "Sorvel/model/ErrorReporting.h"
#include "Sorvel/model/FetchRequest.h"
#include "SorvelPlayer/PlayerTypes.h"
#include "server-client/Reachability.h"
#include "SorvelPlayer/RemoteCommands.h"
#include "SorvelPlayer/SorvelPlayerDelegate.h"
#include "SorvelPlayer/SorvelPlayerItem.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sorvel::audio {
struct StreamServices;
}
namespace sorvel::client {
class Client;
}
namespace sorvel::model {
class PersistenceManager;
class Settings;
class Store;
} // namespace sorvel::model
namespace sorvel::player {
class SerialQueue;
class SorvelPlayer;
} // namespace sorvel::player

namespace sorvel::playback {

class ImagePipeline;
class PlaybackBusObject;
class RemoteEventPusher;

/// One request of the command stream.
struct PlayerCommand {
    enum class Kind { PlayItems, PlayShuffle, Seek, RestoreQueue, SkipForward, SkipToItem, Play, Pause, SkipBackward, PlayFromList };
    Kind kind = Kind::Play;
    std::vector<player::SorvelPlayerItem> items;
    std::vector<player::SorvelPlayerItem> upNext;
    int index = 0;            // PlayItems, RestoreQueue; PlayFromList: the item's expected place in the list
    double position = 0;      // Seek, RestoreQueue: seconds
    int count = 1;            // SkipForward; SkipToItem: the offset the item was seen at
    QString itemId;           // SkipToItem; PlayFromList: the track to start
    model::FetchRequest list; // PlayFromList: the tracks of the list, in its order

    static PlayerCommand playItems(std::vector<player::SorvelPlayerItem> items, int index);
    static PlayerCommand playShuffle(std::vector<player::SorvelPlayerItem> items);
    static PlayerCommand seek(double seconds);
    static PlayerCommand restoreQueue(std::vector<player::SorvelPlayerItem> items, std::vector<player::SorvelPlayerItem> upNext,
                                      int index, double position);
    static PlayerCommand skipForward(int count);
    /// Goes to the item `itemId` seen `offset` steps ahead (1: the next one): there when it is still at
    /// that offset, else at its nearest occurrence ahead; nothing when it is no longer queued.
    static PlayerCommand skipTo(QString itemId, int offset);
    static PlayerCommand play();
    static PlayerCommand pause();
    static PlayerCommand skipBackward();
    /// Starts the track `trackId` at once, alone; then reads `list` and puts the rest of it around the
    /// playing track, as playItems() of the list from the track would have queued it. Commands after
    /// this one find the whole list in place.
    static PlayerCommand playFromList(QString trackId, model::FetchRequest list, int expectedIndex);
};

struct PlaybackManagerOptions {
    QUuid playSessionId = QUuid::createUuid();          // one per run of the app
    const client::Reachability* reachability = nullptr; // none: the server counts as reachable on a local network
    ImagePipeline* images = nullptr;                    // the artwork answer reads its cache; none: the shared disk cache
    RemoteEventPusher* pusher = nullptr;                // the session's push of played events
    QString output; // the audio sink ("pulse", "null", "wav:PATH", "wav-fast:PATH"; empty: default)
    bool publishMpris = false;
    QString mprisName = QStringLiteral("Sorvel");   // org.mpris.MediaPlayer2.<name>
    model::ErrorReporting reporting;                // the player's errors and the stream choices
    std::shared_ptr<audio::StreamServices> streams; // what the player's streams share; none: its own
};

class PlaybackManager : public QObject, public player::SorvelPlayerDelegate, public player::RemoteCommandHandler {
    Q_OBJECT
public:
    /// Borrows everything; all must outlive the manager. Creates the player with the stored equaliser,
    /// normaliser flag and volume.
    PlaybackManager(client::Client& client, model::PersistenceManager& persistence, model::Settings& settings,
                    PlaybackManagerOptions options = {}, QObject* parent = nullptr);
    /// Pauses and destroys the player after the commands already queued; MPRIS is unbound with it.
    ~PlaybackManager() override;

    // --- User-facing operations (main thread) -----------------------------------------------------------
    /// Plays the tracks from `startIndex` (ignored tracks are left out, except the one started from).
    /// Nothing happens for an empty list or an index outside it.
    void play(const std::vector<model::Track>& tracks, int startIndex, const std::optional<PlayingBackFrom>& from);
    /// As play() with the tracks `list` (a track request) finds, from the track `trackId`, expected at
    /// `expectedIndex` (else its first place in the list): the track starts before the list is read,
    /// which happens on the command stream, off the calling thread. Nothing happens for a track that is
    /// not stored; a list without it leaves the track playing alone.
    void play(const QString& trackId, const model::FetchRequest& list, int expectedIndex, const std::optional<PlayingBackFrom>& from);
    /// Plays the tracks that are not ignored in a random order.
    void shuffle(const std::vector<model::Track>& tracks, const std::optional<PlayingBackFrom>& from);
    /// Rebuilds a saved queue paused at `position` seconds; ignored tracks are kept.
    void restoreQueue(const std::vector<model::Track>& items, const std::vector<model::Track>& upNext, int index, double position);
    /// Restores the setting "playbackQueueSnapshot" unless the player already has a queue. Gives whether
    /// it restored something. Throws StoreError.
    bool restoreSavedQueue(model::Store& store);
    /// Pause while playing or loading, play while paused. Any thread (also the MPRIS toggle).
    void togglePlayPause() override;
    /// Appends the tracks (ignored ones too) to the list being played, outside the command stream.
    void enqueue(const std::vector<model::Track>& tracks);
    void toggleShuffle();
    /// Publish the mode and pass it on to the player (the repeat mode only when it changed). Any thread
    /// (MPRIS writes of LoopStatus and Shuffle carry the value).
    void setRepeatMode(player::RepeatMode mode) override;
    void setShuffleMode(player::ShuffleMode mode) override;
    /// Sets the player's volume and stores it. Any thread.
    void setVolume(float volume);
    /// Adds a command to the stream. Any thread; never blocks.
    void yield(PlayerCommand command);
    /// The like command: flips the current track's favourite flag through the like handler (without
    /// one: stores the flag with its remote event and asks for a push). False when there is no current
    /// track. Main thread.
    bool likeCurrentTrack();
    /// Whether the app has a window that MPRIS Raise can show. Any thread.
    void setCanRaise(bool canRaise) { m_canRaise = canRaise; }
    bool canRaise() const override { return m_canRaise; }
    /// Whether quitRequested() ends the program (its host says so).
    void setCanQuit(bool canQuit) { m_canQuit = canQuit; }
    /// Who flips the favourite flag for the like command. Main thread.
    void setLikeHandler(std::function<void(const QString& trackId)> handler);
    /// A track's favourite flag changed in the store: the current track and the like command follow.
    /// Main thread.
    void favoriteDidChange(const QString& trackId, bool favorite);
    /// At quit: reports the current play as stopped and waits for the report, at most about two seconds.
    void handleAppTerminated();

    // --- Published state (main thread) -------------------------------------------------------------------
    std::optional<model::Track> currentTrack() const { return m_currentTrack; }
    std::optional<QString> currentTrackId() const { return m_currentTrackId; }
    std::optional<PlayingBackFrom> playingBackFrom() const { return m_playingBackFrom; }
    player::RepeatMode repeatMode() const { return m_repeatMode; }
    player::ShuffleMode shuffleMode() const { return m_shuffleMode; }
    player::PlaybackStatus playbackStatus() const { return m_playbackStatus; }
    /// The current item's elapsed time in whole seconds, for labels; changes at most once a second of play.
    int elapsedSeconds() const { return m_elapsedSeconds; }
    std::optional<QString> error() const { return m_error; }
    /// The "Playback error" alert was dismissed. Main thread.
    void clearError()
    {
        if (!m_error)
            return;
        m_error.reset();
        emit errorChanged();
    }
    const std::vector<player::SorvelPlayerItem>& upNextItems() const { return m_upNextItems; }
    const std::vector<player::SorvelPlayerItem>& upcomingItems() const { return m_upcomingItems; }

    player::SorvelPlayer& player() { return *m_player; }
    PlayStateReports& reports() { return m_reports; }
    /// Waits until the commands yielded so far have been applied and their events delivered. Main
    /// thread (tests, quit).
    void waitForCommands();
    /// Waits until the stream cache's background writes and evictions are done. Main thread (tests).
    void waitForCacheTasks();
    /// After a play or shuffle: calls `done` on the main thread once the output is heard playing what the
    /// commands yielded so far started (none), or once that failed or was paused first (a sentence saying
    /// why). Main thread.
    void whenPlaybackStarts(std::function<void(std::optional<QString> failure)> done);

    /// How many steps forward reach `itemId` seen at `offset` (see PlayerCommand::skipTo); 0 when it is
    /// not queued.
    static int skipCount(const std::vector<player::SorvelPlayerItem>& upNext, const std::vector<player::SorvelPlayerItem>& upcoming,
                         const QString& itemId, int offset);

    /// The player item of a track: its id and its normalisation gain.
    static player::SorvelPlayerItem item(const model::Track& track);

signals:
    void currentTrackChanged();
    /// The player went on to an item and `currentTrack` is now its track: a new play, also of the track
    /// that played just before (currentTrackChanged() also follows changes of the track's own values).
    void trackStarted();
    void playbackStatusChanged();
    void modesChanged();
    void queueItemsChanged();
    void elapsedSecondsChanged();
    void errorChanged();
    /// A track was recorded as played (its play count, history row and played event are stored).
    void trackRecorded(const QString& trackId);
    /// MPRIS asked to show or to quit the app.
    void raiseRequested();
    void quitRequested();
    // The player's events as they happen, on its event queue; the properties above follow them on the
    // main thread. An empty id: no current item.
    void currentTrackWillChange(const QString& trackId);
    void currentTrackDidChange(const QString& trackId);
    void playerStatusChanged(sorvel::player::PlaybackStatus status);
    void elapsedTimeChanged(double seconds);
    /// likeCurrentTrack() stored the current track's new favourite flag.
    void currentTrackFavoriteChanged(const QString& trackId, bool favorite);
    /// A downloaded file could not be played; its download is now marked failed. Any thread.
    void downloadFailed(const QString& trackId);

private:
    // SorvelPlayerDelegate: answers, on the player's threads.
    std::optional<player::SorvelItemMetadata> sorvelPlayerItemMetadata(const QString& itemId) override;
    bool sorvelPlayerItemIsFavorite(const QString& itemId) override;
    std::optional<player::LocalItemFile> sorvelPlayerItemLocalUrl(const QString& itemId) override;
    player::StreamRequest sorvelPlayerItemRemoteUrl(const QString& itemId) override;
    std::optional<QByteArray> sorvelPlayerItemArtwork(const QString& itemId) override;
    // SorvelPlayerDelegate: events, on the player's event queue.
    void didPlayToEnd(const QString& itemId) override;
    void didMarkAsPlayed(const QString& itemId) override;
    void queueDidChange() override;
    void didError(const std::exception_ptr& error) override;
    void downloadedFileIsDamaged(const QString& itemId) override;
    void shuffleModeDidChange(player::ShuffleMode mode) override;
    void repeatModeDidChange(player::RepeatMode mode) override;
    void currentItemWillChange(const std::optional<QString>& itemId) override;
    void currentItemDidChange(const std::optional<QString>& itemId) override;
    void playbackStatusDidChange(player::PlaybackStatus status) override;
    void queueItemsDidChange() override;
    void elapsedTimeDidChange(double seconds) override;
    // RemoteCommandHandler: on the MPRIS thread.
    void play() override;
    void pause() override;
    void stop() override;
    void next() override;
    void previous() override;
    void seek(double offsetSeconds) override;
    void setPosition(const QString& itemId, double seconds) override;
    void setVolume(double volume) override;
    void raise() override;
    bool canQuit() const override { return m_canQuit; }
    void quit() override;

    /// The stored track with this id, or none (also when the store cannot be read). fetch() logs the
    /// lookup; readTrack() is the same read without the line.
    std::optional<model::Track> fetch(const QString& itemId);
    std::optional<model::Track> readTrack(const QString& itemId);
    PlayerReportState reportState() const;
    /// Asks for the queue to be saved; the requests of one turn of the main thread's event loop are
    /// written once. Any thread.
    void scheduleQueueSnapshot();
    /// Writes the save asked for and not yet done, if any. Main thread.
    void writePendingQueueSnapshot();
    void saveQueueSnapshot();
    /// Play count, history row and played event of one play, then the push. Main thread.
    void recordPlay(const QString& itemId, const PlayingBackFrom& from, bool alreadyReported);
    void apply(const PlayerCommand& command);
    void applyPlayFromList(const PlayerCommand& command);

    client::Client& m_client;
    model::PersistenceManager& m_persistence;
    model::Settings& m_settings;
    PlaybackManagerOptions m_options;
    PlayStateReports m_reports;
    std::atomic<bool> m_canRaise{false};
    std::atomic<bool> m_canQuit{false};

    client::FixedReachability m_localNetwork{client::Reachability::Status::EthernetOrWiFi}; // no monitor given
    std::mutex m_storeMutex; // the answers' and the recorder's own connection
    std::unique_ptr<model::Store> m_store;
    void failDownloadLocked(const QString& itemId); // with m_storeMutex held
    std::unique_ptr<model::Store> m_listStore;      // the command stream's own connection, opened at its first list

    std::atomic<int> m_postedElapsedSecond{-1};      // the event side's last posted whole second
    std::atomic<bool> m_queueSnapshotPending{false}; // a save is asked for and posted, not yet written
    int m_elapsedSeconds = 0;
    mutable std::mutex m_eventMutex; // state kept for the event side
    std::optional<QString> m_eventCurrentId;
    player::PlaybackStatus m_eventStatus = player::PlaybackStatus::Paused;
    std::optional<PlayingBackFrom> m_eventSource;
    std::optional<QString> m_eventMarkedId; // the current play, once recorded
    std::optional<QString> m_eventEndedId;  // the current item, once it played to its end

    // Published, main thread.
    std::optional<model::Track> m_currentTrack;
    std::optional<QString> m_currentTrackId;
    std::optional<PlayingBackFrom> m_playingBackFrom;
    player::RepeatMode m_repeatMode = player::RepeatMode::None;
    player::ShuffleMode m_shuffleMode = player::ShuffleMode::Off;
    player::PlaybackStatus m_playbackStatus = player::PlaybackStatus::Paused;
    std::optional<QString> m_error;
    std::vector<player::SorvelPlayerItem> m_upNextItems;
    std::vector<player::SorvelPlayerItem> m_upcomingItems;

    std::function<void(const QString&)> m_likeHandler;
    std::unique_ptr<PlaybackBusObject> m_busObject;
    std::unique_ptr<player::SorvelPlayer> m_player;
    std::unique_ptr<player::SerialQueue> m_commands; // the one consumer of the command stream
};

} // namespace sorvel::playback
