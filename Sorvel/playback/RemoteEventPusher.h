#pragma once
// What playback needs of the session's sync engine: its one, single-flight push of pending remote events.

namespace sorvel::playback {

class RemoteEventPusher {
public:
    virtual ~RemoteEventPusher() = default;
    /// Asks for a push of the pending remote events (a request during a push schedules one more). Any
    /// thread; returns at once; never throws.
    virtual void pushRemoteEvents() = 0;
};

} // namespace sorvel::playback
