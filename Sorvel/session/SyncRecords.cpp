/*
 * Works out one store row from one server record: each conversion copies the record's attributes
 * into a new row and fills in what has to be derived, such as a section letter, a zero for an
 * absent number or a lower-cased sort name. The only thing kept between calls is a constant table
 * of letters. Artists and tracks take their section letter from the same function, so both lists
 * are divided by the same rule. Both track conversions run through one template, which copies or
 * moves the values depending on how the record was passed.
 */
#include "Sorvel/session/SyncRecords.h"

#include "server-client/Addresses.h"

namespace sorvel::session {

namespace {

// The letters of most names, as shared strings: a sync asks for one per row.
QString asciiLetter(char16_t upper)
{
    // The position is the index, so the order must stay alphabetical: u'C' - u'A' is 2 and gives
    // "C". There is an entry for 'A' to 'Z' alone, and both callers check that range first.
    static const QString letters[26] = {
        QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"),
        QStringLiteral("G"), QStringLiteral("H"), QStringLiteral("I"), QStringLiteral("J"), QStringLiteral("K"), QStringLiteral("L"),
        QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("O"), QStringLiteral("P"), QStringLiteral("Q"), QStringLiteral("R"),
        QStringLiteral("S"), QStringLiteral("T"), QStringLiteral("U"), QStringLiteral("V"), QStringLiteral("W"), QStringLiteral("X"),
        QStringLiteral("Y"), QStringLiteral("Z"),
    };
    return letters[upper - u'A'];
}

} // namespace

QString sectionSortLetter(const std::optional<QString>& name)
{
    // This has to come before front(), which needs at least one character.
    if (!name || name->isEmpty())
        return QStringLiteral("#");
    const char16_t head = name->front().unicode();
    if (head < 0x80) {
        // Lower case is shifted to upper case by its distance from 'a': for "dido", 0x64 - 0x61 +
        // 0x41 is 0x44, 'D'. Plain ASCII names are settled here without converting the whole
        // string.
        if (head >= u'a' && head <= u'z')
            return asciiLetter(char16_t(head - u'a' + u'A'));
        if (head >= u'A' && head <= u'Z')
            return asciiLetter(head);
        return QStringLiteral("#");
    }
    // The conversion joins a surrogate pair into one code point. Judged by its first UTF-16 unit
    // alone, a letter beyond U+FFFF would not count as a letter and would land under "#".
    const char32_t first = name->toUcs4().front();
    if (!QChar::isLetter(first))
        return QStringLiteral("#");
    // The string is upper-cased, not the single character, because the result can be longer than
    // one character.
    return QString::fromUcs4(&first, 1).toUpper();
}

bool isSyncableId(const QString& id) { return client::looksLikeServerId(id); }

model::LibraryUpsert toUpsert(const client::CollectionFolder& view) { return model::LibraryUpsert{view.id, view.name, view.sortName}; }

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

namespace {

// The row of a track; from a record passed as an rvalue, its values are moved, not copied. Each member
// is forwarded once.
template <class Track>
model::TrackUpsert trackRow(Track&& track)
{
    model::TrackUpsert row;
    // Has to run before the name is forwarded further down: from an rvalue, the name has been
    // moved out by then and the letter would come from whatever was left.
    row.sectionSortLetter = sectionSortLetter(track.name);
    row.primaryImageBlurhash = track.primaryBlurhash();
    row.primaryImageTag = track.primaryImageTag();
    row.bitrate = track.bitrate().value_or(0);
    // Without a media source the server says nothing about the file: keep what is stored.
    row.writeContainer = !track.mediaSources.empty();
    row.container = track.container();
    // The codec belongs to a stream, so it is written only when the first source lists one. A
    // source without streams updates the container and keeps the stored codec. The empty check
    // comes first because front() needs an element.
    row.writeCodec = !track.mediaSources.empty() && !track.mediaSources.front().mediaStreams.empty();
    row.codec = track.codec();
    row.indexNumber = track.track.value_or(0);
    row.discNumber = track.discNumber;
    row.durationInSeconds = track.durationInSeconds();
    row.isFavorite = track.userData.isFavorite;
    row.playCount = track.userData.playCount;
    row.normalizationGain = track.normalizationGain;
    row.hasLyrics = track.hasLyrics;
    // From here on values may be moved out of the record, so anything that still reads these
    // members belongs above. For a const record the same lines copy.
    row.id = std::forward<Track>(track).id;
    row.name = std::forward<Track>(track).name;
    row.sortName = std::forward<Track>(track).sortName;
    row.albumId = std::forward<Track>(track).albumId;
    row.dateAdded = std::forward<Track>(track).dateAdded;
    row.tags = std::forward<Track>(track).tags;
    row.artistNames = std::forward<Track>(track).artists;
    row.trackArtist = std::forward<Track>(track).displayArtists;
    row.genres = std::forward<Track>(track).genres;
    return row;
}

} // namespace

model::TrackUpsert toUpsert(const client::TrackItem& track) { return trackRow(track); }

// The named parameter is itself an lvalue; without std::move the template would copy every value.
model::TrackUpsert toUpsert(client::TrackItem&& track) { return trackRow(std::move(track)); }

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
    // "Best Of" without a sort name is stored as "best of". With neither name the row's sort name
    // stays as constructed.
    if (collection.sortName)
        row.sortName = collection.sortName;
    else if (collection.name)
        row.sortName = collection.name->toLower();
    return row;
}

} // namespace sorvel::session
