#pragma once
// The system's Now Playing information and media-command state, kept by the player and published by MPRIS.
// Thread-safe; changed() is emitted on the writer's thread (receivers connect queued).

#include "SorvelPlayer/PlayerTypes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace sorvel::player {

struct NowPlayingInfo {
    std::optional<QString> itemId;
    std::optional<double> elapsed;  // seconds
    std::optional<qint64> duration; // whole seconds
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> albumTitle;
    std::optional<QString> artworkUrl;  // a file URL
    std::optional<double> playbackRate; // 0 paused, 1 playing

    friend bool operator==(const NowPlayingInfo&, const NowPlayingInfo&) = default;
};

/// Playing while the output plays the current item's audio; paused while paused, loading, or waiting
/// for stream bytes with nothing left to play.
enum class NowPlayingState { Paused, Playing };

struct RemoteCommandState {
    bool previousTrackEnabled = false;
    bool nextTrackEnabled = false;
    bool likeActive = false;
    RepeatMode repeatType = RepeatMode::None;
    ShuffleMode shuffleType = ShuffleMode::Off;

    friend bool operator==(const RemoteCommandState&, const RemoteCommandState&) = default;
};

class NowPlayingCenter : public QObject {
    Q_OBJECT
public:
    std::optional<NowPlayingInfo> info() const
    {
        std::lock_guard l{m_mutex};
        return m_info;
    }
    void setInfo(std::optional<NowPlayingInfo> info);
    /// Writes the elapsed time into installed information (none stays none); no changed() for it.
    void setElapsed(double seconds);
    NowPlayingState playbackState() const
    {
        std::lock_guard l{m_mutex};
        return m_state;
    }
    void setPlaybackState(NowPlayingState state);
    RemoteCommandState commands() const
    {
        std::lock_guard l{m_mutex};
        return m_commands;
    }
    void setCommands(const RemoteCommandState& commands);
    /// Changes the command state in one step (callers on several threads never undo each other's change).
    void updateCommands(const std::function<void(RemoteCommandState&)>& change);
    float volume() const
    {
        std::lock_guard l{m_mutex};
        return m_volume;
    }
    void setVolume(float volume);
    /// Tells listeners that the position jumped (a seek) to `seconds`.
    void announceSeek(double seconds) { emit seeked(seconds); }

signals:
    void changed();
    void seeked(double seconds);

private:
    mutable std::mutex m_mutex;
    std::optional<NowPlayingInfo> m_info;
    NowPlayingState m_state = NowPlayingState::Paused;
    RemoteCommandState m_commands;
    float m_volume = 1.0f;
};

} // namespace sorvel::player
