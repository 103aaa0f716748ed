#pragma once
// The stored records of the library mirror and of the app's own bookkeeping, as plain values read from
// one store connection. `rowId` is the row's identity in the store (0: the value was never stored);
// server identifiers are `id`. Absent texts, dates and numbers are std::nullopt, never empty values.

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include "SorvelPlayer/Format.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace sorvel::model {

using OptText = std::optional<QString>;
using OptDate = std::optional<QDateTime>;

/// Names of the stored entities, as the rest of the app refers to them.
enum class Entity {
    Library,
    Artist,
    Album,
    Track,
    Genre,
    Playlist,
    PlaylistItem,
    Collection,
    CollectionAlbum,
    TrackDownload,
    PlaybackHistory,
    RemoteEvent,
    EqualizerPreset,
    AlternateServer,
};
QString entityName(Entity entity);
/// The store table that holds the rows of `entity` (subkinds share their parent's table).
QString tableName(Entity entity);

struct Library {
    qint64 rowId = 0;
    OptText id;
    OptText name;
    OptText sortName;
    bool enabled = true; // a library the sync finds is in use until the user turns it off
    OptDate lastSynced;
};

struct Artist {
    qint64 rowId = 0;
    OptText id;
    OptText name;
    OptText sortName;
    OptText sectionSortLetter;
    OptText primaryImageTag;
    OptText primaryImageBlurhash;
    OptText backdropImageTag;
    OptText backdropImageBlurhash;
    OptDate lastSynced;
    OptDate markedForDownloadAt;
    OptText libraryId; // server id of the linked library
};

struct Album {
    qint64 rowId = 0;
    OptText id;
    OptText name;
    OptText albumArtist;
    OptText sortName;
    OptText primaryImageTag;
    OptText primaryImageBlurhash;
    OptDate dateAdded;
    OptDate premiereDate;
    qint64 releaseYear_ = 0; // 0: unknown
    bool isFavorite = false;
    bool allowGroupingByMovement = false;
    OptDate lastSynced;
    OptDate markedForDownloadAt;
    OptText libraryId;
    // The linked artist row, when there is one.
    std::optional<qint64> artistRowId;
    OptText artistId;
    OptText artistRowName; // the linked artist's name (absent when unnamed or unlinked)

    /// The line shown under the album: the linked artist's name, else the album artist, else "Untitled artist".
    QString artistName() const;
    /// A year is known only when it is not 0.
    std::optional<qint64> releaseYear() const;
};

/// What a track row reads of its album.
struct AlbumRef {
    qint64 rowId = 0;
    OptText id;
    OptText name;
    OptText sortName;
    OptText primaryImageTag;
    OptText primaryImageBlurhash;
};

struct Track {
    qint64 rowId = 0;
    OptText id;
    OptText name;
    OptText sortName;
    OptText sectionSortLetter;
    OptText trackArtist;
    std::optional<QStringList> artistNames;
    std::optional<QStringList> tags;
    OptText codec;
    OptText container;
    qint64 bitrate = 0;
    qint64 durationInSeconds = 0;
    qint64 discNumber = 0;
    qint64 indexNumber = 0;
    qint64 playCount = 0;
    bool isFavorite = false;
    bool isIgnored = false;
    std::optional<double> normalizationGain_;
    std::optional<bool> hasLyrics; // as the server's item said; none when it did not
    OptText primaryImageTag;
    OptText primaryImageBlurhash;
    OptDate dateAdded;
    OptDate lastSynced;
    OptDate markedForDownloadAt;
    OptText libraryId;
    std::optional<AlbumRef> album;
    /// Names of the linked artist rows in their order; unnamed artists are left out.
    QStringList artistRowNames;

    /// False for a value that was never read from the store (or whose row is gone): such a track
    /// reads as the fixed defaults below.
    bool isStored() const { return rowId > 0; }

    QString displayName() const; // name, or "Untitled"
    QString artistsText() const; // the artist line
    QString albumName() const;   // the album's name, or "Untitled album"
    std::chrono::seconds duration() const;
    std::optional<QString> workTitle() const; // the work a movement belongs to: "Work: Movement"
    bool hasWorkTitle() const { return workTitle().has_value(); }
    std::optional<float> normalizationGain() const;
    bool isFavoriteInContext() const { return isStored() && isFavorite; }
    bool isIgnoredInContext() const { return isIgnored; }
    QString idInContext() const { return id.value_or(QString{}); }

    /// The format named by the codec, compared lower-cased; none for any other codec.
    std::optional<player::Format> playerFormat() const;

    // Artwork falls back from the album to the track, each value separately.
    OptText imageItemId() const;
    OptText imageTag() const;
    OptText imageBlurhash() const;
    bool hasImageTag() const { return isStored() && imageTag().has_value(); }
};

struct Genre {
    qint64 rowId = 0;
    OptText name;
    OptDate lastSynced;
};

struct Playlist {
    qint64 rowId = 0;
    OptText id;
    OptText name;
    OptText sortName;
    OptText primaryImageTag;
    OptText primaryImageBlurhash;
    OptDate dateAdded;
    OptDate lastSynced;
    OptDate markedForDownloadAt;
};

struct PlaylistItem {
    qint64 rowId = 0;
    OptText id;         // the server's entry id (unique only together with the playlist)
    qint64 index = 0;   // position in the playlist
    OptDate lastSynced; // never written
    std::optional<qint64> playlistRowId;
    OptText playlistId;
    std::optional<qint64> trackRowId;
    OptText trackId;
};

struct Collection {
    qint64 rowId = 0;
    OptText id;
    OptText name;
    OptText sortName;
    OptDate lastSynced;
};

struct CollectionAlbum {
    qint64 rowId = 0;
    std::optional<qint64> collectionRowId;
    std::optional<qint64> albumRowId;
};

struct TrackDownload {
    enum class Status : std::int16_t { Pending = 0, Done = 1, Error = 2 };
    static std::optional<Status> statusFromRaw(qint64 raw);

    qint64 rowId = 0;
    OptText url;
    OptText urlHash;
    OptText format;
    OptText relativePath;
    qint64 bytesWritten = 0;
    qint64 bytesExpected = 0;
    qint64 status_ = 0;
    std::optional<qint64> trackRowId;
    OptText trackId;          // the track's server id, kept when the track row goes so a later sign-in relinks it
    OptText trackImageItemId; // the stored track's artwork, as Track::imageItemId() and imageTag() give it
    OptText trackImageTag;
    std::optional<bool> trackHasLyrics; // the stored track's, as Track::hasLyrics

    /// The finished file's path under the user's data folder when the file exists; logs when it is missing.
    std::optional<QString> path() const;
    /// The format the file may be handed to the player in; none for an unknown or absent format.
    std::optional<player::Format> playerFormat() const;
    std::optional<Status> status() const { return statusFromRaw(status_); }
    /// SHA-256 of the address's full text, as 64 lower-case hexadecimal digits.
    static QString urlHashFor(const QUrl& url);
};

struct PlaybackHistory {
    /// The source of the play; `None` is a play with no recorded source.
    enum class Kind { None = 0, Album = 1, Artist = 2, Genre = 3, Playlist = 4, Favorite = 5, Download = 6 };
    static QString entityName(Kind kind);

    qint64 rowId = 0;
    Kind kind = Kind::None;
    OptDate timestamp;
    std::optional<qint64> trackRowId;
    std::optional<qint64> sourceRowId; // the album, artist, genre or playlist row, per kind
};

struct RemoteEvent {
    enum class Kind {
        MarkAlbumFavorite = 1,
        UnmarkAlbumFavorite = 2,
        MarkTrackFavorite = 3,
        UnmarkTrackFavorite = 4,
        TrackPlayed = 5,
        MovePlaylistItem = 6,
    };
    static QString entityName(Kind kind);

    qint64 rowId = 0;
    Kind kind = Kind::TrackPlayed;
    OptDate timestamp;
    OptDate synced; // absent while pending
    std::optional<qint64> trackRowId;
    OptText trackId;
    std::optional<qint64> albumRowId;
    OptText albumId;
    std::optional<qint64> playlistItemRowId;
    OptText playlistItemId;       // the entry's server id
    OptText playlistId;           // the entry's playlist's server id
    qint64 position = 0;          // new position of a moved entry
    bool alreadyReported = false; // a play the server already counted from the live playback report
};

struct EqualizerPreset {
    qint64 rowId = 0;
    QUuid id;
    OptText name;
    float band0 = 0, band1 = 0, band2 = 0, band3 = 0, band4 = 0, band5 = 0;
};

struct AlternateServer {
    qint64 rowId = 0;
    OptText url;
};

} // namespace sorvel::model
