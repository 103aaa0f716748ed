#pragma once
// The player's shared vocabulary: states, modes, item metadata and its two user-facing errors.

#include "SorvelLog/UserMessage.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace sorvel::player {

/// `Loading`: while playing, the audio player is loading another item, seeking or reconfiguring, and will go on.
enum class PlaybackStatus { Paused, Playing, Loading };
enum class RepeatMode { None, All, One };
enum class ShuffleMode { Off, Items };

/// Case names, as written into log lines.
const char* toString(PlaybackStatus status) noexcept;
const char* toString(RepeatMode mode) noexcept;
const char* toString(ShuffleMode mode) noexcept;

/// What the player shows and measures of an item; durations are in seconds throughout the player.
struct SorvelItemMetadata {
    QString title;
    QString artists;
    QString albumName;
    double duration = 0.0;
    std::optional<float> normalizationGain;

    friend bool operator==(const SorvelItemMetadata&, const SorvelItemMetadata&) = default;
};

class SorvelPlayerError : public std::exception, public UserFacingError {
public:
    QString userMessage() const override;
    enum class Kind { FailedToStartPlayback, TranscodingNotAllowed };

    explicit SorvelPlayerError(Kind kind) : m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

    /// "Failed to start playback" / "Not allowed to transcode audio".
    QString description() const;
    const char* what() const noexcept override;

    friend bool operator==(const SorvelPlayerError& a, const SorvelPlayerError& b) { return a.m_kind == b.m_kind; }

private:
    Kind m_kind;
};

/// The text of any error the player reports: our own errors' descriptions, else what().
QString describeError(const std::exception_ptr& error);

} // namespace sorvel::player
