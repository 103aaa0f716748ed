/*
 * Turns the player's enums and exceptions into short texts.
 */
#include "SorvelPlayer/PlayerTypes.h"

namespace sorvel::player {

const char* toString(PlaybackStatus status) noexcept
{
    switch (status) {
    case PlaybackStatus::Paused: return "paused";
    case PlaybackStatus::Playing: return "playing";
    case PlaybackStatus::Loading: return "loading";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; without a default
    // label, compilers can warn about an unhandled case.
    return "?";
}

const char* toString(RepeatMode mode) noexcept
{
    switch (mode) {
    case RepeatMode::None: return "none";
    case RepeatMode::All: return "all";
    case RepeatMode::One: return "one";
    }
    return "?";
}

const char* toString(ShuffleMode mode) noexcept
{
    switch (mode) {
    case ShuffleMode::Off: return "off";
    case ShuffleMode::Items: return "items";
    }
    return "?";
}

const char* SorvelPlayerError::what() const noexcept
{
    return m_kind == Kind::FailedToStartPlayback ? "Failed to start playback" : "Not allowed to transcode audio";
}

QString SorvelPlayerError::description() const { return QString::fromLatin1(what()); }

QString describeError(const std::exception_ptr& error)
{
    if (!error)
        return QStringLiteral("nil");
    // An exception_ptr gives no direct access to its object, so it is rethrown to reach what().
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // Takes thrown values not derived from std::exception, such as an int.
        return QStringLiteral("unknown error");
    }
}

} // namespace sorvel::player
