#pragma once
// The sync step now running and how far a counted step has come, stored as the setting "syncType".

#include <QJsonObject>

#include <cstdint>
#include <optional>

namespace sorvel::model {

struct ProgressState {
    bool determinate = false;
    std::int64_t current = 0;
    std::int64_t total = 0;

    static ProgressState indeterminate() { return {}; }
    static ProgressState counted(std::int64_t current, std::int64_t total) { return {true, current, total}; }

    /// {"indeterminate":{}} or {"determinate":{"current":…,"total":…}}. Throws DecodingError.
    static ProgressState fromJson(const QJsonObject& object);
    QJsonObject toJson() const;

    friend bool operator==(const ProgressState& a, const ProgressState& b)
    {
        return a.determinate == b.determinate && (!a.determinate || (a.current == b.current && a.total == b.total));
    }
};

struct SyncType {
    enum class Kind { Libraries, Profile, ServerInfo, RemoteEvents, Artists, Albums, Tracks, Playlists, Collections };

    Kind kind = Kind::Libraries;
    ProgressState progress; // used by artists, albums, tracks, playlists and collections only

    static bool hasProgress(Kind kind) { return kind >= Kind::Artists; }

    /// {"<case>":{}} or {"<case>":{"_0":<progress>}}. Throws DecodingError.
    static SyncType fromJson(const QJsonObject& object);
    QJsonObject toJson() const;

    friend bool operator==(const SyncType& a, const SyncType& b)
    {
        return a.kind == b.kind && (!hasProgress(a.kind) || a.progress == b.progress);
    }
};

} // namespace sorvel::model
