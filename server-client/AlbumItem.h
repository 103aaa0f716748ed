#pragma once
// The server's music artist and album as decoded from a reply.

#include "server-client/Blurhash.h"
#include "server-client/JsonReader.h"
#include "server-client/TrackItem.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace sorvel::client {

struct ArtistItem {
    QString id;
    std::optional<QString> name;
    std::optional<QString> sortName;
    std::optional<QDateTime> dateAdded; // a "DateCreated" that is no server date is dropped
    QStringList genres;
    std::optional<StringMap> imageTags; // absent stays none, unlike an empty map
    QStringList backdropImageTags;
    std::optional<Blurhash> blurhash;

    static ArtistItem decode(const JsonReader& reader);
    static ArtistItem fromJson(const QJsonObject& object) { return decode(JsonReader{object}); }
    ArtistItem(QString id, std::optional<QString> name, std::optional<QString> sortName);

    std::optional<QString> primaryImageTag() const;
    std::optional<QString> primaryBlurhash() const;
    std::optional<QString> backdropImageTag() const;
    std::optional<QString> backdropBlurhash() const;
    QString displayName() const { return name.value_or(QStringLiteral("Untitled artist")); }

    QString itemId() const { return id; }
    static QStringList includeItemTypes();
    static QStringList fields();

    friend bool operator==(const ArtistItem&, const ArtistItem&) = default;

    ArtistItem() = default; // an empty record, for containers and coroutine results
};

struct AlbumItem {
    QString id;
    std::optional<QString> name;
    std::optional<QString> sortName;
    std::optional<QString> albumArtist;
    std::vector<ArtistItem> albumArtists;
    std::optional<qint32> releaseYear; // "ProductionYear"
    QDateTime dateAdded;               // "DateCreated", required
    std::optional<QDateTime> premiereDate;
    QStringList genres;
    UserData userData;
    StringMap imageTags;
    std::optional<Blurhash> blurhash;
    std::vector<SimpleArtistItem> artistItems;

    static AlbumItem decode(const JsonReader& reader);
    static AlbumItem fromJson(const QJsonObject& object) { return decode(JsonReader{object}); }
    /// An album made by the application itself: no tags, artists or genres, added now.
    AlbumItem(QString id, std::optional<QString> name, std::optional<QString> sortName, std::optional<QString> albumArtist,
              std::vector<ArtistItem> albumArtists, std::optional<qint32> releaseYear, std::optional<Blurhash> blurhash);

    std::optional<QString> primaryImageTag() const;
    std::optional<QString> primaryBlurhash() const;
    QString displayName() const { return name.value_or(QStringLiteral("Untitled album")); }
    QString displayAlbumArtist() const { return albumArtist.value_or(QStringLiteral("Untitled artist")); }
    /// The first of `artistItems`.
    std::optional<QString> artistId() const;

    QString itemId() const { return id; }
    static QStringList includeItemTypes();
    static QStringList fields();

    AlbumItem() = default; // an empty record, for containers and coroutine results
};

} // namespace sorvel::client
