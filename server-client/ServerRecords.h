#pragma once
// The server's public information, the signed-in user, the lyrics of a track and the play-state report.

#include "server-client/ClientVersion.h"
#include "server-client/JsonReader.h"

#include <QJsonObject>
#include <QUuid>

#include <optional>
#include <vector>

namespace sorvel::client {

struct SystemInfoPublicResponse {
    QString id;
    QString localAddress;
    QString serverName;
    QString versionText; // "Version", exactly as received

    static SystemInfoPublicResponse decode(const JsonReader& reader);
    /// The version parsed from versionText; none when it is not a three-part version.
    std::optional<ClientVersion> version() const { return ClientVersion::fromText(versionText); }

    friend bool operator==(const SystemInfoPublicResponse&, const SystemInfoPublicResponse&) = default;
};

struct User {
    struct Policy {
        bool isAdministrator = false;
        bool enableCollectionManagement = false; // absent: false
        bool enableAudioPlaybackTranscoding = false;

        static Policy decode(const JsonReader& reader);
        friend bool operator==(const Policy&, const Policy&) = default;
    };

    QString id;
    QString name;
    Policy policy;

    static User decode(const JsonReader& reader);
    friend bool operator==(const User&, const User&) = default;
};

/// The empty reply of an image upload: reads nothing, writes {}.
struct UploadImageResponse {
    static UploadImageResponse decode(const JsonReader&) { return {}; }
    QJsonObject toJson() const { return {}; }
};

/// The lyrics of one track; also the content of a lyrics cache file.
struct TrackLyricsItem {
    struct TextRow {
        QString text;
        std::optional<qint64> start; // ticks from the beginning of the track; none when not synchronised

        static TextRow decode(const JsonReader& reader);
        QJsonObject toJson() const;
    };

    std::vector<TextRow> lyrics;

    static TrackLyricsItem decode(const JsonReader& reader);
    static TrackLyricsItem fromJson(const QJsonObject& object) { return decode(JsonReader{object}); }
    /// {"Lyrics":[{"Text":…, "Start":…}, …]}; "Start" only for timed lines.
    QJsonObject toJson() const;
};

/// One playback report.
struct PlayState {
    enum class EventName { Pause, Play, Seek, TimeUpdate, VolumeChange };

    QString itemId;
    std::optional<EventName> eventName;
    QUuid playSessionId;
    bool isPaused = false;
    bool isMuted = false;
    float playbackRate = 1.0f;
    quint64 playbackStartTimeTicks = 0;
    quint64 positionTicks = 0;

    /// The report the application sends: the event is always timeUpdate.
    static PlayState make(QString itemId, QUuid playSessionId, bool isPaused, bool isMuted, quint64 playbackStartTimeTicks,
                          quint64 positionTicks, float playbackRate);

    static PlayState decode(const JsonReader& reader);
    /// "EventName" only when present; "PlaySessionId" in upper case.
    QJsonObject toJson() const;
};

/// "pause", "unpause", "", "timeupdate", "volumechange".
QString toText(PlayState::EventName event);
std::optional<PlayState::EventName> eventNameFromText(const QString& text);

} // namespace sorvel::client
