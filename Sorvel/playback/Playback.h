#pragma once
// The playback as the views, the menus, the tray and the app see it: one object for the life of the app
// that follows whichever session's coordinator is current (none while signed out). It publishes typed
// state (the track, the status, the modes, the elapsed time, whether a next track follows, the volume,
// the favourite mark) and takes the commands they send; the commands go to the coordinator's command
// stream or its modes, and do nothing while signed out. Every signal is also emitted when the coordinator
// itself changes. Main thread.

#include "Sorvel/model/Entities.h"
#include "Sorvel/playback/PlayingBackFrom.h"
#include "SorvelPlayer/Equalizer.h"
#include "SorvelPlayer/PlayerTypes.h"
#include "SorvelPlayer/SorvelPlayerItem.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace sorvel::model {
class PersistenceManager;
class Settings;
struct StoreChange;
} // namespace sorvel::model

namespace sorvel::playback {

class PlaybackManager;

/// The playing track's id and whether it plays, as a list keeps it to mark the playing row.
struct PlayingMark {
    QString trackId;
    bool playing = false;
    /// Takes the new values; gives the track id held before when anything changed.
    std::optional<QString> update(const QString& newTrackId, bool nowPlaying);
};

/// Connections that end when they are replaced or go.
class ScopedConnections {
public:
    ScopedConnections() = default;
    explicit ScopedConnections(std::vector<QMetaObject::Connection> connections) : m_connections(std::move(connections)) {}
    ScopedConnections(ScopedConnections&& other) noexcept : m_connections(std::exchange(other.m_connections, {})) {}
    ScopedConnections& operator=(ScopedConnections&& other) noexcept;
    ~ScopedConnections() { reset(); }
    void reset();

private:
    std::vector<QMetaObject::Connection> m_connections;
};

class Playback : public QObject {
    Q_OBJECT
public:
    /// `persistence` (may be null) tells of store changes, so the track (its favourite flag, its names)
    /// follows edits. Both must outlive this object.
    explicit Playback(model::Settings& settings, model::PersistenceManager* persistence = nullptr, QObject* parent = nullptr);
    ~Playback() override;

    /// The coordinator followed from now on (none: signed out). `manager` must outlive its use here or
    /// be replaced first.
    void setManager(PlaybackManager* manager);
    bool hasSession() const { return m_manager != nullptr; }

    // --- State ---------------------------------------------------------------------------------------------
    const std::optional<model::Track>& track() const { return m_track; }
    /// The current track's id, empty when none is current.
    QString trackId() const;
    player::PlaybackStatus status() const;
    /// Playing (not paused, not loading) a current track.
    bool isPlaying() const;
    player::RepeatMode repeatMode() const;
    player::ShuffleMode shuffleMode() const;
    /// The current item's elapsed time in whole seconds, for labels; 0 without a current track.
    int elapsedSeconds() const;
    /// The same, exact (sliders read it as they draw); 0 without a session.
    double elapsedTime() const;
    /// What the bar's "next" control offers: under repeat all or one there is always a next track; else
    /// the player's queue has one after the current track.
    bool hasNext() const { return m_hasNext; }
    /// The player's queue has an item after the current one (the repeat mode aside).
    bool hasNextItem() const;
    /// The player has a queue (a current item, or one that ended).
    bool hasQueue() const;
    /// The stored volume, 0 to 1; the player follows it.
    float volume() const;
    /// The volume the player plays at now (it follows the stored one); 1 without a session.
    float outputVolume() const;
    /// The current track is a favourite.
    bool favorite() const { return m_track && m_track->isFavoriteInContext(); }
    /// The up-next and the upcoming items as last published (they change with queueChanged()).
    std::vector<player::SorvelPlayerItem> upNextItems() const;
    std::vector<player::SorvelPlayerItem> upcomingItems() const;
    /// The items the player has played before the current one, oldest first, as it stands now.
    std::vector<player::SorvelPlayerItem> historyItems() const;
    /// The player's current item as it stands now, also while it has no stored track (yet).
    std::optional<player::SorvelPlayerItem> currentItem() const;
    /// Where the current play was started from; none signed out or before the first play.
    std::optional<PlayingBackFrom> playingBackFrom() const;
    /// Calls `changed(trackId(), isPlaying())` now and after every change of the track or its status,
    /// until `context` goes or the connections given are ended. For lists that mark the playing row.
    ScopedConnections followPlaying(QObject* context, std::function<void(const QString& trackId, bool playing)> changed);
    /// Frames the output has played since the player was made (benchmarks); 0 without a session.
    std::uint64_t framesRendered() const;

    // --- Commands ------------------------------------------------------------------------------------------
    void play();
    void pause();
    /// Play while paused, pause while playing or loading.
    void playPause();
    void seek(double seconds);
    void skipForward(int count = 1);
    void skipBackward();
    /// Goes to `itemId` seen `offset` steps ahead in the up-next list.
    void skipTo(const QString& itemId, int offset);
    void toggleShuffle();
    void setShuffleMode(player::ShuffleMode mode);
    void setRepeatMode(player::RepeatMode mode);
    /// Sets the player's volume, then stores it; signed out it is only stored. Limited to 0 to 1.
    void setVolume(float volume);
    /// Puts the track after the current one, or at the end of the queue.
    void playNext(const model::Track& track);
    void playLater(const model::Track& track);
    /// Empties the up-next list; the rest of the list being played stays.
    void clearUpNext();
    /// Removes the item at `row` of the up-next list followed by the upcoming items, only while `itemId`
    /// still stands there (the lists may have moved on since it was shown). Gives whether it did.
    bool removeQueued(int row, const QString& itemId);
    /// The equaliser unit the player plays through; none without a session.
    std::optional<player::Equalizer> equalizer() const;
    /// Hands the player a new equaliser, or switches its loudness normaliser off (true) or on; nothing
    /// without a session.
    void setEqualizer(const player::Equalizer& equalizer);
    void setGainNormalizerBypass(bool bypass);
    /// The loudness normaliser is off; false without a session.
    bool gainNormalizerBypassed() const;
    /// Makes the decoders ready ahead of a play the user is about to start.
    void prepareDecoders();
    /// Waits until the commands sent so far have been applied and their events delivered (tests).
    void waitForCommands();

signals:
    void trackChanged();
    /// A new play began (also of the track just played again); trackChanged() came first.
    void trackStarted();
    void statusChanged();
    void modesChanged();
    void queueChanged();
    void elapsedSecondsChanged();
    void hasNextChanged();
    void volumeChanged();
    void favoriteChanged();

private:
    void refreshTrack();
    void refreshHasNext();
    void rereadTrack(const model::StoreChange& change);

    model::Settings& m_settings;
    model::PersistenceManager* m_persistence;
    PlaybackManager* m_manager = nullptr;
    ScopedConnections m_connections; // to the manager followed
    std::optional<model::Track> m_track;
    bool m_hasNext = false;
};

} // namespace sorvel::playback
