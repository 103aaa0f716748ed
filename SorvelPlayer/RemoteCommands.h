#pragma once
// The media commands that reach the player from outside (MPRIS: media keys, desktop widgets, playerctl).
// The playback coordinator implements it; calls arrive on the MPRIS thread and must not block for long.
// Who publishes the now-playing state and takes those commands is a NowPlayingPublisher (the MPRIS
// service, a library of its own), which the player's owner hands it as a factory.

#include "SorvelPlayer/PlayerTypes.h"

#include <QString>

#include <functional>
#include <memory>

namespace sorvel::player {

class SorvelPlayer;

class RemoteCommandHandler {
public:
    virtual ~RemoteCommandHandler() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void togglePlayPause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    /// Relative seek, in seconds (negative: backwards).
    virtual void seek(double offsetSeconds) = 0;
    /// Absolute position of the item `itemId` (ignored when it is not the current item).
    virtual void setPosition(const QString& itemId, double seconds) = 0;
    virtual void setRepeatMode(RepeatMode mode) = 0;
    virtual void setShuffleMode(ShuffleMode mode) = 0;
    virtual void setVolume(double volume) = 0;
    /// Whether raise() can show a window; read on the MPRIS thread.
    virtual bool canRaise() const { return false; }
    virtual void raise() {}
    /// Whether quit() ends the program; read on the MPRIS thread.
    virtual bool canQuit() const { return false; }
    virtual void quit() {}
};

/// Publishes the player's now-playing state (NowPlayingCenter) to the desktop and passes the commands it
/// receives on. Made when the player is made; goes before the player does.
class NowPlayingPublisher {
public:
    virtual ~NowPlayingPublisher() = default;
    /// Stops passing commands on; a command in progress has returned when this returns.
    virtual void detachCommands() = 0;
};

/// Makes the publisher of `player`, whose commands go to `commands` (may be null).
using NowPlayingPublisherFactory =
    std::function<std::unique_ptr<NowPlayingPublisher>(SorvelPlayer& player, RemoteCommandHandler* commands)>;

} // namespace sorvel::player
