#pragma once
// The media commands that reach the player from outside (MPRIS: media keys, desktop widgets, playerctl).
// The playback coordinator implements it; calls arrive on the MPRIS thread and must not block for long.

#include "SorvelPlayer/PlayerTypes.h"

#include <QString>

namespace sorvel::player {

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

} // namespace sorvel::player
