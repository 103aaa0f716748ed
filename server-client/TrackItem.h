#pragma once
// The server's audio item as decoded from a reply, with the small records it shares with albums.

#include "server-client/Blurhash.h"
#include "server-client/JsonReader.h"

#include <QDateTime>
#include <QJsonObject>

#include <optional>
#include <vector>

namespace sorvel::client {

/// The signed-in user's play count and favourite flag of an item.
struct UserData {
    qint64 playCount = 0;
    bool isFavorite = false;

    static UserData decode(const JsonReader& reader);
    friend bool operator==(const UserData&, const UserData&) = default;
};

/// An artist reference by identifier and name.
struct SimpleArtistItem {
    QString id;
    QString name;

    static SimpleArtistItem decode(const JsonReader& reader);
};

/// Ticks of 100 ns: the server's unit for run times and positions.
inline constexpr qint64 kTicksPerSecond = 10'000'000;

struct TrackItem {
    struct MediaStream {
        std::optional<QString> codec; // "Codec"
        std::optional<QString> type;  // "Type": "Audio", "EmbeddedImage", "Lyric", …

        static MediaStream decode(const JsonReader& reader);
        QJsonObject toJson() const;
        friend bool operator==(const MediaStream&, const MediaStream&) = default;
    };

    struct MediaSource {
        // The server leaves "Container" out when its prober recorded none; one such file must not fail a
        // whole page, so the container is optional.
        std::optional<QString> container;
        std::vector<MediaStream> mediaStreams;
        std::optional<qint64> bitrate; // bits per second

        static MediaSource decode(const JsonReader& reader);
        QJsonObject toJson() const;
        /// The codec of the first stream of type "Audio" (the first stream can be embedded cover art).
        std::optional<QString> audioCodec() const;
        friend bool operator==(const MediaSource&, const MediaSource&) = default;
    };

    QString id;
    std::optional<QString> name;
    std::optional<QString> sortName;
    QStringList artists;
    std::optional<QString> albumId;
    std::optional<QString> album;
    std::optional<qint64> track; // "IndexNumber"
    qint64 discNumber = 1;       // "ParentIndexNumber"
    StringMap imageTags;
    std::optional<Blurhash> blurhash;
    UserData userData;
    QDateTime dateAdded; // "DateCreated", UTC
    QStringList tags;
    std::vector<MediaSource> mediaSources;
    std::optional<float> normalizationGain; // dB
    std::optional<bool> hasLyrics;          // "HasLyrics"; none when the server does not say
    QStringList genres;
    qint64 duration = 0;    // "RunTimeTicks"
    QString displayName;    // name, or "Untitled track"
    QString displayArtists; // artists joined with ", "
    QString displayAlbum;   // album, or "Untitled album"

    /// Everything but `id` and `userData` may be absent; a wrong JSON type fails also under an optional
    /// key; a "DateCreated" that is no server date fails as DataCorrupted.
    static TrackItem decode(const JsonReader& reader);
    static TrackItem fromJson(const QJsonObject& object) { return decode(JsonReader{object}); }

    /// A track made by the application itself: no user data, added now, no sources.
    TrackItem(QString id, std::optional<QString> name, std::optional<QString> sortName, QStringList artists, qint64 duration,
              std::optional<QString> albumId, std::optional<QString> album, std::optional<qint64> track, qint64 discNumber,
              std::optional<Blurhash> blurhash);

    std::optional<QString> primaryImageTag() const;
    std::optional<QString> primaryBlurhash() const;
    qint64 durationInSeconds() const { return duration / kTicksPerSecond; }
    /// The audio codec, container and bit rate of the first media source.
    std::optional<QString> codec() const;
    std::optional<QString> container() const;
    std::optional<qint64> bitrate() const;

    QString itemId() const { return id; }
    static QStringList includeItemTypes();
    static QStringList fields();

    friend bool operator==(const TrackItem&, const TrackItem&) = default;

    TrackItem() = default; // an empty record, for containers and coroutine results

private:
    void fillDisplayValues();
};

} // namespace sorvel::client
