#pragma once
// What the audio player reads an item's audio from: the decoder of one item (AudioSourceAdapter over the
// decoding library's AudioSource) or, in tests, a generated signal.

#include "SorvelPlayer/PcmBuffer.h"

#include <QString>

#include <exception>

namespace sorvel::player {

/// Thrown by nextBuffer() or seek() when interrupt() or cancel() stopped a call that waited for data.
class SourceInterrupted : public std::exception {
public:
    const char* what() const noexcept override { return "interrupted"; }
};

class PlayerSource {
public:
    virtual ~PlayerSource() = default;
    virtual QString itemId() const = 0;
    /// The next buffer, or null at the end of the item. Blocks; reading thread. Throws the decoder's errors.
    virtual PcmBufferPtr nextBuffer() = 0;
    /// Moves to `seconds` (clamped into the item) and gives the position reached. Throws.
    virtual double seek(double seconds) = 0;
    /// Seconds handed out since the source was last positioned.
    virtual double elapsedTime() const = 0;
    /// Stops the item for good: from now on nextBuffer() gives null. Never blocks.
    virtual void cancel() = 0;
    /// Makes a call blocked on data throw SourceInterrupted; later calls work. Never blocks.
    virtual void interrupt() = 0;
    virtual QString description() const = 0;
};

} // namespace sorvel::player
