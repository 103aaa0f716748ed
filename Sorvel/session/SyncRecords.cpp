#include "Sorvel/session/SyncRecords.h"

#include "server-client/Addresses.h"

namespace sorvel::session {

namespace {

// The letters of most names, as shared strings: a sync asks for one per row.
QString asciiLetter(char16_t upper)
{
    static const QString letters[26] = {
        QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"),
        QStringLiteral("F"), QStringLiteral("G"), QStringLiteral("H"), QStringLiteral("I"), QStringLiteral("J"),
        QStringLiteral("K"), QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("O"),
        QStringLiteral("P"), QStringLiteral("Q"), QStringLiteral("R"), QStringLiteral("S"), QStringLiteral("T"),
        QStringLiteral("U"), QStringLiteral("V"), QStringLiteral("W"), QStringLiteral("X"), QStringLiteral("Y"),
        QStringLiteral("Z"),
    };
    return letters[upper - u'A'];
}

} // namespace

QString sectionSortLetter(const std::optional<QString>& name)
{
    if (!name || name->isEmpty())
        return QStringLiteral("#");
    const char16_t head = name->front().unicode();
    if (head < 0x80) {
        if (head >= u'a' && head <= u'z')
            return asciiLetter(char16_t(head - u'a' + u'A'));
        if (head >= u'A' && head <= u'Z')
            return asciiLetter(head);
        return QStringLiteral("#");
    }
    const char32_t first = name->toUcs4().front();
    if (!QChar::isLetter(first))
        return QStringLiteral("#");
    return QString::fromUcs4(&first, 1).toUpper();
}

bool isSyncableId(const QString& id) { return client::looksLikeServerId(id); }

model::LibraryUpsert toUpsert(const client::CollectionFolder& view)
{
    return model::LibraryUpsert{view.id, view.name, view.sortName};
}

model::ArtistUpsert toUpsert(const client::ArtistItem& artist)
{
    model::ArtistUpsert row;
    row.id = artist.id;
    row.name = artist.name;
    row.sortName = artist.sortName;
    row.sectionSortLetter = sectionSortLetter(artist.name);
    row.primaryImageTag = artist.primaryImageTag();
    row.primaryImageBlurhash = artist.primaryBlurhash();
    row.backdropImageTag = artist.backdropImageTag();
    row.backdropImageBlurhash = artist.backdropBlurhash();
    row.genres = artist.genres;
    return row;
}

model::AlbumUpsert toUpsert(const client::AlbumItem& album)
{
    model::AlbumUpsert row;
    row.id = album.id;
    row.name = album.name;
    row.albumArtist = album.albumArtist;
    row.sortName = album.sortName;
    row.dateAdded = album.dateAdded;
    row.premiereDate = album.premiereDate;
    row.primaryImageTag = album.primaryImageTag();
    row.primaryImageBlurhash = album.primaryBlurhash();
    row.isFavorite = album.userData.isFavorite;
    row.releaseYear = album.releaseYear.value_or(0);
    row.genres = album.genres;
    return row;
}

model::TrackUpsert toUpsert(const client::TrackItem& track)
{
    model::TrackUpsert row;
    row.id = track.id;
    row.name = track.name;
    row.sortName = track.sortName;
    row.sectionSortLetter = sectionSortLetter(track.name);
    row.indexNumber = track.track.value_or(0);
    row.discNumber = track.discNumber;
    row.durationInSeconds = track.durationInSeconds();
    row.albumId = track.albumId;
    row.isFavorite = track.userData.isFavorite;
    row.dateAdded = track.dateAdded;
    row.tags = track.tags;
    row.artistNames = track.artists;
    row.trackArtist = track.displayArtists;
    row.playCount = track.userData.playCount;
    row.normalizationGain = track.normalizationGain;
    row.primaryImageBlurhash = track.primaryBlurhash();
    row.primaryImageTag = track.primaryImageTag();
    row.bitrate = track.bitrate().value_or(0);
    row.genres = track.genres;
    // Without a media source the server says nothing about the file: keep what is stored.
    row.writeContainer = !track.mediaSources.empty();
    row.container = track.container();
    row.writeCodec = !track.mediaSources.empty() && !track.mediaSources.front().mediaStreams.empty();
    row.codec = track.codec();
    return row;
}

model::PlaylistUpsert toUpsert(const client::Playlist& playlist)
{
    model::PlaylistUpsert row;
    row.id = playlist.id;
    row.name = playlist.name;
    row.sortName = playlist.sortName;
    row.primaryImageBlurhash = playlist.primaryBlurhash();
    row.primaryImageTag = playlist.primaryImageTag();
    row.dateAdded = playlist.dateAdded;
    return row;
}

model::CollectionUpsert toUpsert(const client::BoxsetItem& collection)
{
    model::CollectionUpsert row;
    row.id = collection.id;
    row.name = collection.name;
    if (collection.sortName)
        row.sortName = collection.sortName;
    else if (collection.name)
        row.sortName = collection.name->toLower();
    return row;
}

} // namespace sorvel::session
