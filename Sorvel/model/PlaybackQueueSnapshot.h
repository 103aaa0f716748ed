#pragma once
// The saved play queue, stored as the setting "playbackQueueSnapshot": the ids of the tracks already
// played, the current one followed by the rest of the list, the up-next items, and the position.

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace sorvel::model {

struct PlaybackQueueSnapshot {
    std::chrono::nanoseconds currentDuration{0}; // position within the current track
    QStringList history;                         // oldest first
    std::optional<QStringList> upNext;           // queued to play next or later
    QStringList upcoming;                        // the current track first

    /// The JSON object; "currentDuration" is [high 64 bits, low 64 bits] of the position in attoseconds.
    QString toJsonText() const;
    /// Throws DecodingError when "currentDuration", "history" or "upcoming" is missing or malformed;
    /// a missing or null "upNext" is no up-next list.
    static PlaybackQueueSnapshot fromJsonText(const QString& text);

    friend bool operator==(const PlaybackQueueSnapshot&, const PlaybackQueueSnapshot&) = default;
};

} // namespace sorvel::model
