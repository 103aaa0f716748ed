// The reads (StoreReads): each entity's columns with their readers, the queries of fetch requests
// and the named reads.

#include "Sorvel/model/Store.h"

#include "Sorvel/model/StoreSql.h"

#include <QUuid>

#include <algorithm>
#include <array>

namespace sorvel::model {

namespace {

using namespace sql;

// Each entity's selected columns, each with how its value is read into the record: the SELECT list
// and the reader come from the one table, so they cannot drift apart. The row id is always first.
template <class T>
struct Column {
    // Goes into the SELECT list as it stands, so it may be a plain column, a COALESCE or a whole
    // subselect. Its table aliases must be those of the entity's FROM text in entitySql().
    const char* sql;
    // A plain function pointer, which a lambda without captures converts to; that lets the tables
    // be constexpr.
    void (*read)(T&, const SQLite::Column&);
};

// Joins the expressions in table order, for example "genre.pk, genre.name, genre.last_synced".
// readColumns() counts on this order.
template <class T, std::size_t N>
std::string selectList(const std::array<Column<T>, N>& columns)
{
    std::string list;
    for (const Column<T>& column : columns) {
        if (!list.empty())
            list += ", ";
        list += column.sql;
    }
    return list;
}

// Result column i belongs to entry i, so the statement must have been built from the same table.
// The readers run from first to last, and a later one may build on what an earlier one set, as the
// album's do in kTrackColumns.
template <class T, std::size_t N>
T readColumns(const std::array<Column<T>, N>& columns, SQLite::Statement& s)
{
    T row;
    for (std::size_t i = 0; i < N; ++i)
        columns[i].read(row, s.getColumn(static_cast<int>(i)));
    return row;
}

using C = SQLite::Column;

// In this table and those below, the size in the type has to match the entries. One entry too many
// does not compile, but one too few does: the array is then filled up with null pointers, which
// selectList() and readColumns() would follow.
constexpr std::array<Column<Library>, 6> kLibraryColumns{{
    {"library.pk", [](Library& r, const C& c) { r.rowId = c.getInt64(); }},
    {"library.id", [](Library& r, const C& c) { r.id = text(c); }},
    {"library.name", [](Library& r, const C& c) { r.name = text(c); }},
    {"library.sort_name", [](Library& r, const C& c) { r.sortName = text(c); }},
    {"library.enabled", [](Library& r, const C& c) { r.enabled = integer(c) != 0; }},
    {"library.last_synced", [](Library& r, const C& c) { r.lastSynced = date(c); }},
}};

// The library's server id comes through the join; an artist linked to no library reads NULL there.
constexpr std::array<Column<Artist>, 12> kArtistColumns{{
    {"artist.pk", [](Artist& r, const C& c) { r.rowId = c.getInt64(); }},
    {"artist.id", [](Artist& r, const C& c) { r.id = text(c); }},
    {"artist.name", [](Artist& r, const C& c) { r.name = text(c); }},
    {"artist.sort_name", [](Artist& r, const C& c) { r.sortName = text(c); }},
    {"artist.section_sort_letter", [](Artist& r, const C& c) { r.sectionSortLetter = text(c); }},
    {"artist.primary_image_tag", [](Artist& r, const C& c) { r.primaryImageTag = text(c); }},
    {"artist.primary_image_blurhash", [](Artist& r, const C& c) { r.primaryImageBlurhash = text(c); }},
    {"artist.backdrop_image_tag", [](Artist& r, const C& c) { r.backdropImageTag = text(c); }},
    {"artist.backdrop_image_blurhash", [](Artist& r, const C& c) { r.backdropImageBlurhash = text(c); }},
    {"artist.last_synced", [](Artist& r, const C& c) { r.lastSynced = date(c); }},
    {"artist.marked_for_download_at", [](Artist& r, const C& c) { r.markedForDownloadAt = date(c); }},
    {"library.id", [](Artist& r, const C& c) { r.libraryId = text(c); }},
}};

// album_artist is the album's own text, while the three artist values at the end come from the
// linked artist row and are NULL when the album has no such link.
constexpr std::array<Column<Album>, 18> kAlbumColumns{{
    {"album.pk", [](Album& r, const C& c) { r.rowId = c.getInt64(); }},
    {"album.id", [](Album& r, const C& c) { r.id = text(c); }},
    {"album.name", [](Album& r, const C& c) { r.name = text(c); }},
    {"album.album_artist", [](Album& r, const C& c) { r.albumArtist = text(c); }},
    {"album.sort_name", [](Album& r, const C& c) { r.sortName = text(c); }},
    {"album.primary_image_tag", [](Album& r, const C& c) { r.primaryImageTag = text(c); }},
    {"album.primary_image_blurhash", [](Album& r, const C& c) { r.primaryImageBlurhash = text(c); }},
    {"album.date_added", [](Album& r, const C& c) { r.dateAdded = date(c); }},
    {"album.premiere_date", [](Album& r, const C& c) { r.premiereDate = date(c); }},
    {"album.release_year", [](Album& r, const C& c) { r.releaseYear_ = integer(c); }},
    {"album.is_favorite", [](Album& r, const C& c) { r.isFavorite = integer(c) != 0; }},
    {"album.allow_grouping_by_movement", [](Album& r, const C& c) { r.allowGroupingByMovement = integer(c) != 0; }},
    {"album.last_synced", [](Album& r, const C& c) { r.lastSynced = date(c); }},
    {"album.marked_for_download_at", [](Album& r, const C& c) { r.markedForDownloadAt = date(c); }},
    {"library.id", [](Album& r, const C& c) { r.libraryId = text(c); }},
    {"artist.pk", [](Album& r, const C& c) { r.artistRowId = optInteger(c); }},
    {"artist.id", [](Album& r, const C& c) { r.artistId = text(c); }},
    {"artist.name", [](Album& r, const C& c) { r.artistRowName = text(c); }},
}};

// The album's values are read only for a track with an album (album.pk first).
constexpr std::array<Column<Track>, 32> kTrackColumns{{
    {"track.pk", [](Track& r, const C& c) { r.rowId = c.getInt64(); }},
    {"track.id", [](Track& r, const C& c) { r.id = text(c); }},
    {"track.name", [](Track& r, const C& c) { r.name = text(c); }},
    {"track.sort_name", [](Track& r, const C& c) { r.sortName = text(c); }},
    {"track.section_sort_letter", [](Track& r, const C& c) { r.sectionSortLetter = text(c); }},
    {"track.track_artist", [](Track& r, const C& c) { r.trackArtist = text(c); }},
    {"track.artist_names", [](Track& r, const C& c) { r.artistNames = list(c); }},
    {"track.tags", [](Track& r, const C& c) { r.tags = list(c); }},
    {"track.codec", [](Track& r, const C& c) { r.codec = text(c); }},
    {"track.container", [](Track& r, const C& c) { r.container = text(c); }},
    {"track.bitrate", [](Track& r, const C& c) { r.bitrate = integer(c); }},
    {"track.duration_in_seconds", [](Track& r, const C& c) { r.durationInSeconds = integer(c); }},
    {"track.disc_number", [](Track& r, const C& c) { r.discNumber = integer(c); }},
    {"track.index_number", [](Track& r, const C& c) { r.indexNumber = integer(c); }},
    {"track.play_count", [](Track& r, const C& c) { r.playCount = integer(c); }},
    {"track.is_favorite", [](Track& r, const C& c) { r.isFavorite = integer(c) != 0; }},
    {"track.is_ignored", [](Track& r, const C& c) { r.isIgnored = integer(c) != 0; }},
    {"track.normalization_gain",
     [](Track& r, const C& c) {
         // SQLite hands out 0.0 for a NULL read as a double, so without the check a track of
         // unknown gain would look like one with a gain of 0.
         if (!c.isNull())
             r.normalizationGain_ = c.getDouble();
     }},
    {"track.has_lyrics", [](Track& r, const C& c) { r.hasLyrics = optBoolean(c); }},
    {"track.primary_image_tag", [](Track& r, const C& c) { r.primaryImageTag = text(c); }},
    {"track.primary_image_blurhash", [](Track& r, const C& c) { r.primaryImageBlurhash = text(c); }},
    {"track.date_added", [](Track& r, const C& c) { r.dateAdded = date(c); }},
    {"track.last_synced", [](Track& r, const C& c) { r.lastSynced = date(c); }},
    {"track.marked_for_download_at", [](Track& r, const C& c) { r.markedForDownloadAt = date(c); }},
    {"library.id", [](Track& r, const C& c) { r.libraryId = text(c); }},
    {"album.pk",
     [](Track& r, const C& c) {
         // Makes the AlbumRef that the five readers below fill in. This entry must stay ahead of
         // them: they skip a track whose album is not set yet, and their values would be lost
         // without an error.
         if (!c.isNull())
             r.album = AlbumRef{c.getInt64(), {}, {}, {}, {}, {}};
     }},
    {"album.id",
     [](Track& r, const C& c) {
         if (r.album)
             r.album->id = text(c);
     }},
    {"album.name",
     [](Track& r, const C& c) {
         if (r.album)
             r.album->name = text(c);
     }},
    {"album.sort_name",
     [](Track& r, const C& c) {
         if (r.album)
             r.album->sortName = text(c);
     }},
    {"album.primary_image_tag",
     [](Track& r, const C& c) {
         if (r.album)
             r.album->primaryImageTag = text(c);
     }},
    {"album.primary_image_blurhash",
     [](Track& r, const C& c) {
         if (r.album)
             r.album->primaryImageBlurhash = text(c);
     }},
    {"(SELECT json_group_array(named.name) FROM (SELECT ar.name AS name FROM track_artists AS ta "
     "JOIN artists AS ar ON ar.pk = ta.artist_id WHERE ta.track_id = track.pk AND ar.name IS NOT NULL "
     "ORDER BY ta.position) AS named)",
     [](Track& r, const C& c) { r.artistRowNames = list(c).value_or(QStringList{}); }},
}};

// The key column is not read: genre() searches by it, but the record carries the name as written.
constexpr std::array<Column<Genre>, 3> kGenreColumns{{
    {"genre.pk", [](Genre& r, const C& c) { r.rowId = c.getInt64(); }},
    {"genre.name", [](Genre& r, const C& c) { r.name = text(c); }},
    {"genre.last_synced", [](Genre& r, const C& c) { r.lastSynced = date(c); }},
}};

constexpr std::array<Column<Playlist>, 9> kPlaylistColumns{{
    {"playlist.pk", [](Playlist& r, const C& c) { r.rowId = c.getInt64(); }},
    {"playlist.id", [](Playlist& r, const C& c) { r.id = text(c); }},
    {"playlist.name", [](Playlist& r, const C& c) { r.name = text(c); }},
    {"playlist.sort_name", [](Playlist& r, const C& c) { r.sortName = text(c); }},
    {"playlist.primary_image_tag", [](Playlist& r, const C& c) { r.primaryImageTag = text(c); }},
    {"playlist.primary_image_blurhash", [](Playlist& r, const C& c) { r.primaryImageBlurhash = text(c); }},
    {"playlist.date_added", [](Playlist& r, const C& c) { r.dateAdded = date(c); }},
    {"playlist.last_synced", [](Playlist& r, const C& c) { r.lastSynced = date(c); }},
    {"playlist.marked_for_download_at", [](Playlist& r, const C& c) { r.markedForDownloadAt = date(c); }},
}};

// Carries both the stored links (row ids) and the server ids found through the joins. An entry
// whose track row is missing keeps its place in the list, with a NULL server id for the track.
constexpr std::array<Column<PlaylistItem>, 8> kPlaylistItemColumns{{
    {"item.pk", [](PlaylistItem& r, const C& c) { r.rowId = c.getInt64(); }},
    {"item.id", [](PlaylistItem& r, const C& c) { r.id = text(c); }},
    {"item.position", [](PlaylistItem& r, const C& c) { r.index = integer(c); }},
    {"item.last_synced", [](PlaylistItem& r, const C& c) { r.lastSynced = date(c); }},
    {"item.playlist_id", [](PlaylistItem& r, const C& c) { r.playlistRowId = optInteger(c); }},
    {"playlist.id", [](PlaylistItem& r, const C& c) { r.playlistId = text(c); }},
    {"item.track_id", [](PlaylistItem& r, const C& c) { r.trackRowId = optInteger(c); }},
    {"track.id", [](PlaylistItem& r, const C& c) { r.trackId = text(c); }},
}};

constexpr std::array<Column<Collection>, 5> kCollectionColumns{{
    {"collection.pk", [](Collection& r, const C& c) { r.rowId = c.getInt64(); }},
    {"collection.id", [](Collection& r, const C& c) { r.id = text(c); }},
    {"collection.name", [](Collection& r, const C& c) { r.name = text(c); }},
    {"collection.sort_name", [](Collection& r, const C& c) { r.sortName = text(c); }},
    {"collection.last_synced", [](Collection& r, const C& c) { r.lastSynced = date(c); }},
}};

// Just the link between two rows, given as row ids with no server ids, so its query needs no
// joins.
constexpr std::array<Column<CollectionAlbum>, 3> kCollectionAlbumColumns{{
    {"member.pk", [](CollectionAlbum& r, const C& c) { r.rowId = c.getInt64(); }},
    {"member.collection_id", [](CollectionAlbum& r, const C& c) { r.collectionRowId = optInteger(c); }},
    {"member.album_id", [](CollectionAlbum& r, const C& c) { r.albumRowId = optInteger(c); }},
}};

// A record can outlive its track. The COALESCE then falls back on the server id kept in the
// record, and the artwork values are NULL because the CASE tests track.pk first. The status is
// kept as the raw number here.
constexpr std::array<Column<TrackDownload>, 13> kDownloadColumns{{
    {"download.pk", [](TrackDownload& r, const C& c) { r.rowId = c.getInt64(); }},
    {"download.url", [](TrackDownload& r, const C& c) { r.url = text(c); }},
    {"download.url_hash", [](TrackDownload& r, const C& c) { r.urlHash = text(c); }},
    {"download.format", [](TrackDownload& r, const C& c) { r.format = text(c); }},
    {"download.relative_path", [](TrackDownload& r, const C& c) { r.relativePath = text(c); }},
    {"download.bytes_written", [](TrackDownload& r, const C& c) { r.bytesWritten = integer(c); }},
    {"download.bytes_expected", [](TrackDownload& r, const C& c) { r.bytesExpected = integer(c); }},
    {"download.status", [](TrackDownload& r, const C& c) { r.status_ = integer(c); }},
    {"download.track_id", [](TrackDownload& r, const C& c) { r.trackRowId = optInteger(c); }},
    {"COALESCE(track.id, download.track_server_id)", [](TrackDownload& r, const C& c) { r.trackId = text(c); }},
    // the track's artwork, each value from the album where it has one (as Track::imageItemId/imageTag)
    {"CASE WHEN track.pk IS NULL THEN NULL ELSE COALESCE(album.id, track.id) END",
     [](TrackDownload& r, const C& c) { r.trackImageItemId = text(c); }},
    {"CASE WHEN track.pk IS NULL THEN NULL ELSE COALESCE(album.primary_image_tag, track.primary_image_tag) END",
     [](TrackDownload& r, const C& c) { r.trackImageTag = text(c); }},
    {"track.has_lyrics", [](TrackDownload& r, const C& c) { r.trackHasLyrics = optBoolean(c); }},
}};

// recordPlay() fills at most one of the four links, so COALESCE finds the one that is set. The row
// id means nothing without the kind, which tells the table it belongs to: album 7 and playlist 7
// both read as 7.
constexpr std::array<Column<PlaybackHistory>, 5> kHistoryColumns{{
    {"history.pk", [](PlaybackHistory& r, const C& c) { r.rowId = c.getInt64(); }},
    {"history.kind", [](PlaybackHistory& r, const C& c) { r.kind = static_cast<PlaybackHistory::Kind>(integer(c)); }},
    {"history.timestamp", [](PlaybackHistory& r, const C& c) { r.timestamp = date(c); }},
    {"history.track_id", [](PlaybackHistory& r, const C& c) { r.trackRowId = optInteger(c); }},
    {"COALESCE(history.album_id, history.artist_id, history.genre_id, history.playlist_id)",
     [](PlaybackHistory& r, const C& c) { r.sourceRowId = optInteger(c); }},
}};

// An event holds the row id of its target, and the joins turn it into the server id. Links that do
// not apply to the event's kind read as NULL. The playlist is not stored with the event; it is
// reached through the playlist item.
constexpr std::array<Column<RemoteEvent>, 13> kEventColumns{{
    {"event.pk", [](RemoteEvent& r, const C& c) { r.rowId = c.getInt64(); }},
    {"event.kind", [](RemoteEvent& r, const C& c) { r.kind = static_cast<RemoteEvent::Kind>(integer(c)); }},
    {"event.timestamp", [](RemoteEvent& r, const C& c) { r.timestamp = date(c); }},
    {"event.synced", [](RemoteEvent& r, const C& c) { r.synced = date(c); }},
    {"event.track_id", [](RemoteEvent& r, const C& c) { r.trackRowId = optInteger(c); }},
    {"track.id", [](RemoteEvent& r, const C& c) { r.trackId = text(c); }},
    {"event.album_id", [](RemoteEvent& r, const C& c) { r.albumRowId = optInteger(c); }},
    {"album.id", [](RemoteEvent& r, const C& c) { r.albumId = text(c); }},
    {"event.playlist_item_id", [](RemoteEvent& r, const C& c) { r.playlistItemRowId = optInteger(c); }},
    {"item.id", [](RemoteEvent& r, const C& c) { r.playlistItemId = text(c); }},
    {"playlist.id", [](RemoteEvent& r, const C& c) { r.playlistId = text(c); }},
    {"event.position", [](RemoteEvent& r, const C& c) { r.position = integer(c); }},
    {"event.already_reported", [](RemoteEvent& r, const C& c) { r.alreadyReported = integer(c) != 0; }},
}};

// saveEqualizerPreset() widens the bands from float to double, so narrowing them here gives back
// the same values. An id that does not parse becomes a null QUuid.
constexpr std::array<Column<EqualizerPreset>, 9> kPresetColumns{{
    {"preset.pk", [](EqualizerPreset& r, const C& c) { r.rowId = c.getInt64(); }},
    {"preset.id", [](EqualizerPreset& r, const C& c) { r.id = QUuid::fromString(QString::fromStdString(c.getString())); }},
    {"preset.name", [](EqualizerPreset& r, const C& c) { r.name = text(c); }},
    {"preset.band0", [](EqualizerPreset& r, const C& c) { r.band0 = static_cast<float>(c.getDouble()); }},
    {"preset.band1", [](EqualizerPreset& r, const C& c) { r.band1 = static_cast<float>(c.getDouble()); }},
    {"preset.band2", [](EqualizerPreset& r, const C& c) { r.band2 = static_cast<float>(c.getDouble()); }},
    {"preset.band3", [](EqualizerPreset& r, const C& c) { r.band3 = static_cast<float>(c.getDouble()); }},
    {"preset.band4", [](EqualizerPreset& r, const C& c) { r.band4 = static_cast<float>(c.getDouble()); }},
    {"preset.band5", [](EqualizerPreset& r, const C& c) { r.band5 = static_cast<float>(c.getDouble()); }},
}};

constexpr std::array<Column<AlternateServer>, 2> kServerColumns{{
    {"server.pk", [](AlternateServer& r, const C& c) { r.rowId = c.getInt64(); }},
    {"server.url", [](AlternateServer& r, const C& c) { r.url = text(c); }},
}};

// Left without a definition on purpose of type checking: reading a record type that has no
// specialisation below does not compile.
template <class T>
struct Reader;

// Ties a record type to its entity and column table, so that select() and read() cannot use
// different tables. Columns is a reference parameter and therefore needs an object with static
// storage, as the constexpr arrays above have.
template <class T, Entity E, const auto& Columns>
struct ReaderOf {
    static constexpr Entity entity = E;
    static T read(SQLite::Statement& s) { return readColumns(Columns, s); }
    static std::string select() { return selectList(Columns); }
};

// A new entity needs a column table, a specialisation here, a query and a case in entitySql(), and
// an instantiation of fetch() further down if other source files are to fetch it.
template <>
struct Reader<Library> : ReaderOf<Library, Entity::Library, kLibraryColumns> {
};
template <>
struct Reader<Artist> : ReaderOf<Artist, Entity::Artist, kArtistColumns> {
};
template <>
struct Reader<Album> : ReaderOf<Album, Entity::Album, kAlbumColumns> {
};
template <>
struct Reader<Track> : ReaderOf<Track, Entity::Track, kTrackColumns> {
};
template <>
struct Reader<Genre> : ReaderOf<Genre, Entity::Genre, kGenreColumns> {
};
template <>
struct Reader<Playlist> : ReaderOf<Playlist, Entity::Playlist, kPlaylistColumns> {
};
template <>
struct Reader<PlaylistItem> : ReaderOf<PlaylistItem, Entity::PlaylistItem, kPlaylistItemColumns> {
};
template <>
struct Reader<Collection> : ReaderOf<Collection, Entity::Collection, kCollectionColumns> {
};
template <>
struct Reader<CollectionAlbum> : ReaderOf<CollectionAlbum, Entity::CollectionAlbum, kCollectionAlbumColumns> {
};
template <>
struct Reader<TrackDownload> : ReaderOf<TrackDownload, Entity::TrackDownload, kDownloadColumns> {
};
template <>
struct Reader<PlaybackHistory> : ReaderOf<PlaybackHistory, Entity::PlaybackHistory, kHistoryColumns> {
};
template <>
struct Reader<RemoteEvent> : ReaderOf<RemoteEvent, Entity::RemoteEvent, kEventColumns> {
};
template <>
struct Reader<EqualizerPreset> : ReaderOf<EqualizerPreset, Entity::EqualizerPreset, kPresetColumns> {
};
template <>
struct Reader<AlternateServer> : ReaderOf<AlternateServer, Entity::AlternateServer, kServerColumns> {
};

// One query per entity: its selected columns (from its reader's table), its joined tables and the
// tables whose changes can change its rows.
struct EntitySql {
    // The column list without the word SELECT. It begins with the row id, which rowIds() cuts out
    // at the first comma.
    std::string select;
    // countFrom() takes this text apart by searching for " LEFT JOIN ", " AS " and " ON ", so
    // joins must keep that spelling, upper case and single spaces included.
    const char* from;
    // Goes into FetchRequest::tables(), to be compared with the tables of a StoreChange. It may
    // name tables the query does not join; one left out would let a change go unnoticed.
    QSet<QString> tables;
};

// The queries are built on the first call and then stay for the life of the program, so the
// returned reference can be kept. C++ runs the set-up of function-local statics once even when
// threads arrive together, which matters as stores on several threads share them.
const EntitySql& entitySql(Entity entity)
{
    static const EntitySql library{Reader<Library>::select(), "libraries AS library", {QStringLiteral("libraries")}};
    // The LEFT JOIN keeps an artist without a library in the result, where a plain JOIN would drop
    // it. Joining on a primary key adds at most one partner, so there is still one row per artist.
    static const EntitySql artist{Reader<Artist>::select(),
                                  "artists AS artist LEFT JOIN libraries AS library ON library.pk = artist.library_id",
                                  {QStringLiteral("artists"), QStringLiteral("libraries")}};
    static const EntitySql album{Reader<Album>::select(),
                                 "albums AS album LEFT JOIN libraries AS library ON library.pk = album.library_id "
                                 "LEFT JOIN artists AS artist ON artist.pk = album.artist_id",
                                 {QStringLiteral("albums"), QStringLiteral("libraries"), QStringLiteral("artists")}};
    // Artists are not joined, since a track with three of them would come back three times; a
    // subselect in the column list gathers their names into one value. The two tables it reads are
    // named here nonetheless, so that a renamed artist touches the tracks.
    static const EntitySql track{Reader<Track>::select(),
                                 "tracks AS track LEFT JOIN albums AS album ON album.pk = track.album_id "
                                 "LEFT JOIN libraries AS library ON library.pk = track.library_id",
                                 {QStringLiteral("tracks"), QStringLiteral("albums"), QStringLiteral("libraries"),
                                  QStringLiteral("track_artists"), QStringLiteral("artists")}};
    // Albums and their genre links are not read by this query, yet a change to them touches a
    // request for genres.
    static const EntitySql genre{Reader<Genre>::select(),
                                 "genres AS genre",
                                 {QStringLiteral("genres"), QStringLiteral("album_genres"), QStringLiteral("albums")}};
    // The entries are not read here, but a change to them touches a request for playlists as well.
    static const EntitySql playlist{
        Reader<Playlist>::select(), "playlists AS playlist", {QStringLiteral("playlists"), QStringLiteral("playlist_items")}};
    static const EntitySql item{Reader<PlaylistItem>::select(),
                                "playlist_items AS item LEFT JOIN playlists AS playlist ON playlist.pk = item.playlist_id "
                                "LEFT JOIN tracks AS track ON track.pk = item.track_id",
                                {QStringLiteral("playlist_items"), QStringLiteral("playlists"), QStringLiteral("tracks")}};
    static const EntitySql collection{Reader<Collection>::select(),
                                      "collections AS collection",
                                      {QStringLiteral("collections"), QStringLiteral("collection_albums")}};
    static const EntitySql collectionAlbum{
        Reader<CollectionAlbum>::select(), "collection_albums AS member", {QStringLiteral("collection_albums")}};
    static const EntitySql download{Reader<TrackDownload>::select(),
                                    "track_downloads AS download LEFT JOIN tracks AS track ON track.pk = download.track_id "
                                    "LEFT JOIN albums AS album ON album.pk = track.album_id",
                                    {QStringLiteral("track_downloads"), QStringLiteral("tracks"), QStringLiteral("albums")}};
    // Reads row ids and no joined values, so a change to a track or an album leaves a request for
    // the history untouched.
    static const EntitySql history{
        Reader<PlaybackHistory>::select(), "playback_history AS history", {QStringLiteral("playback_history")}};
    // The playlist hangs on the item joined just before it, so the order of these two joins
    // matters.
    static const EntitySql event{Reader<RemoteEvent>::select(),
                                 "remote_events AS event LEFT JOIN tracks AS track ON track.pk = event.track_id "
                                 "LEFT JOIN albums AS album ON album.pk = event.album_id "
                                 "LEFT JOIN playlist_items AS item ON item.pk = event.playlist_item_id "
                                 "LEFT JOIN playlists AS playlist ON playlist.pk = item.playlist_id",
                                 {QStringLiteral("remote_events"), QStringLiteral("tracks"), QStringLiteral("albums"),
                                  QStringLiteral("playlist_items"), QStringLiteral("playlists")}};
    static const EntitySql preset{
        Reader<EqualizerPreset>::select(), "equalizer_presets AS preset", {QStringLiteral("equalizer_presets")}};
    static const EntitySql server{
        Reader<AlternateServer>::select(), "alternate_servers AS server", {QStringLiteral("alternate_servers")}};
    // Without a default case the compiler can warn when a new entity is missing here.
    switch (entity) {
    case Entity::Library: return library;
    case Entity::Artist: return artist;
    case Entity::Album: return album;
    case Entity::Track: return track;
    case Entity::Genre: return genre;
    case Entity::Playlist: return playlist;
    case Entity::PlaylistItem: return item;
    case Entity::Collection: return collection;
    case Entity::CollectionAlbum: return collectionAlbum;
    case Entity::TrackDownload: return download;
    case Entity::PlaybackHistory: return history;
    case Entity::RemoteEvent: return event;
    case Entity::EqualizerPreset: return preset;
    case Entity::AlternateServer: return server;
    }
    // Reached just by a value outside the enumeration.
    return library;
}

// A count needs the joined rows only when its condition looks at them; without the joins it can count
// through the smallest index.
std::string countFrom(const EntitySql& e, const QString& condition)
{
    std::string from{e.from};
    // An entity without joins has nothing to drop, and its FROM text is used whole.
    const auto firstJoin = from.find(" LEFT JOIN ");
    if (firstJoin == std::string::npos)
        return from;
    // Starting at the first join skips the alias of the main table, which is kept in either case.
    // For albums the loop sees "library" and then "artist": the condition "album.id = ?" names
    // neither and leaves "albums AS album", while "artist.id = ?" keeps both joins.
    std::size_t at = firstJoin;
    while (at != std::string::npos) {
        const auto as = from.find(" AS ", at);
        const auto on = from.find(" ON ", as);
        // In "albums AS album LEFT JOIN libraries AS library ON ...", as is 35 and on is 46: the
        // alias starts at 39, past the four characters of " AS ", and is 46 - 35 - 4 = 7 long,
        // "library".
        const std::string alias = from.substr(as + 4, on - as - 4);
        // A plain text search. A match by chance, say inside a subselect, keeps joins that were
        // not needed, which costs time but not a wrong count. One match keeps all joins, because a
        // later join may rest on an earlier one.
        if (condition.contains(QString::fromStdString(alias + ".")))
            return from;
        at = from.find(" LEFT JOIN ", on);
    }
    // The joins are LEFT JOINs on primary keys, so they neither drop nor repeat a row of the main
    // table, and the count is the same without them.
    return from.substr(0, firstJoin);
}

// Puts the clauses together in the order SQL wants them. The values stay out of the text as
// parameters, which bindRequest() must fill with the same request and the same countOnly.
std::string selectSql(const FetchRequest& request, bool countOnly)
{
    const EntitySql& e = entitySql(request.entity);
    std::string sqlText = countOnly ? "SELECT COUNT(*) FROM " + countFrom(e, request.predicate.sql)
                                    : std::string{"SELECT "} + e.select + " FROM " + e.from;
    if (!request.predicate.isEmpty())
        sqlText += " WHERE " + request.predicate.sql.toStdString();
    // A count stops here: it covers the matching rows without order, limit or offset, and
    // bindRequest() binds no values for those either.
    if (countOnly)
        return sqlText;
    if (!request.sortBy.isEmpty())
        sqlText += " ORDER BY " + request.sortBy.toStdString();
    // SQLite has no OFFSET without a LIMIT, so the two come together even when one is set.
    // bindRequest() tests the same condition; if the two differed, parameters would be missing or
    // left over.
    if (request.limit || request.offset > 0) {
        sqlText += " LIMIT ? OFFSET ?";
    }
    return sqlText;
}

/// The request's query with only `columns` selected.
std::string selectColumnsSql(const FetchRequest& request, const std::string& columns)
{
    // Builds the full query and swaps its beginning, so condition, order and limit stay as in
    // fetch() and bindRequest() fits unchanged. With "genre.pk" the text "SELECT genre.pk,
    // genre.name, genre.last_synced FROM genres AS genre" becomes "SELECT genre.pk FROM genres AS
    // genre".
    std::string sqlText = selectSql(request, false);
    // The part to replace is measured, not searched for: the column list of tracks holds a
    // subselect, so the first " FROM " in the text is not the query's own.
    sqlText.replace(0, std::string{"SELECT "}.size() + std::string{entitySql(request.entity).select}.size(), "SELECT " + columns);
    return sqlText;
}

// Parameters count from 1: first the arguments of the condition in their order, then limit and
// offset. With two arguments, no limit and an offset of 20, parameter 3 is -1, which SQLite takes
// as no limit, and parameter 4 is 20.
void bindRequest(SQLite::Statement& s, const FetchRequest& request, bool countOnly)
{
    int index = 1;
    for (const QVariant& argument : request.predicate.arguments)
        bindVariant(s, index++, argument);
    if (!countOnly && (request.limit || request.offset > 0)) {
        s.bind(index++, static_cast<int64_t>(request.limit.value_or(-1)));
        s.bind(index++, static_cast<int64_t>(request.offset));
    }
}

} // namespace

// Names the tables whose changes can alter the result: those of the entity's own query and those
// that the condition or the order mentions.
QSet<QString> FetchRequest::tables() const
{
    QSet<QString> read = entitySql(entity).tables;
    // Conditions may look into the link tables (scoping, genres, collections).
    const QString text = predicate.sql + QLatin1Char(' ') + sortBy;
    // Found by plain text search, so a shorter name also matches inside a longer one:
    // "album_genres" adds "genres" too. A table too many costs a needless reload at worst. A
    // condition that looks into a table neither listed here nor among the entity's own would miss
    // its changes.
    static const char* const kLinkTables[] = {"album_genres",      "artist_genres",    "track_genres", "track_artists",
                                              "collection_albums", "playlist_items",   "libraries",    "albums",
                                              "artists",           "tracks",           "genres",       "track_downloads",
                                              "remote_events",     "playback_history", "playlists",    "collections"};
    for (const char* table : kLinkTables)
        if (text.contains(QLatin1String(table)))
            read.insert(QString::fromLatin1(table));
    return read;
}

// Wraps each part in parentheses, so an OR inside it stays inside: "a = ? OR b = ?" and "c = ?"
// give "(a = ? OR b = ?) AND (c = ?)". The arguments are appended in the same order, to fit the
// question marks.
Predicate allOf(const std::vector<Predicate>& parts)
{
    Predicate joined;
    for (const Predicate& part : parts) {
        // Empty parts stand for no condition. If there is nothing else, the result is empty too
        // and matches every row.
        if (part.isEmpty())
            continue;
        if (!joined.sql.isEmpty())
            joined.sql += QStringLiteral(" AND ");
        joined.sql += QLatin1Char('(') + part.sql + QLatin1Char(')');
        joined.arguments += part.arguments;
    }
    return joined;
}

template <class T>
std::vector<T> StoreReads::fetch(const FetchRequest& request)
{
    // Checked in debug builds. The SELECT follows the request's entity but the reader follows T,
    // so a mismatch would put values in the wrong fields.
    Q_ASSERT(request.entity == Reader<T>::entity);
    try {
        // Prepared anew for each call: the text is put together per request, which does not suit
        // the store's statement map with its pointer keys.
        SQLite::Statement s{db(), selectSql(request, false)};
        bindRequest(s, request, false);
        std::vector<T> rows;
        while (s.executeStep())
            rows.push_back(Reader<T>::read(s));
        return rows;
    } catch (const SQLite::Exception& e) {
        fail("fetch", e);
    }
}

// The template's body is in this source file, so other files can link just the types instantiated
// here.
template std::vector<Library> StoreReads::fetch<Library>(const FetchRequest&);
template std::vector<Artist> StoreReads::fetch<Artist>(const FetchRequest&);
template std::vector<Album> StoreReads::fetch<Album>(const FetchRequest&);
template std::vector<Track> StoreReads::fetch<Track>(const FetchRequest&);
template std::vector<Genre> StoreReads::fetch<Genre>(const FetchRequest&);
template std::vector<Playlist> StoreReads::fetch<Playlist>(const FetchRequest&);
template std::vector<PlaylistItem> StoreReads::fetch<PlaylistItem>(const FetchRequest&);
template std::vector<Collection> StoreReads::fetch<Collection>(const FetchRequest&);
template std::vector<TrackDownload> StoreReads::fetch<TrackDownload>(const FetchRequest&);
template std::vector<PlaybackHistory> StoreReads::fetch<PlaybackHistory>(const FetchRequest&);
template std::vector<RemoteEvent> StoreReads::fetch<RemoteEvent>(const FetchRequest&);
template std::vector<EqualizerPreset> StoreReads::fetch<EqualizerPreset>(const FetchRequest&);
template std::vector<AlternateServer> StoreReads::fetch<AlternateServer>(const FetchRequest&);

// Same rows in the same order as fetch() gives for the request, but without reading or building
// whole records.
std::vector<qint64> StoreReads::rowIds(const FetchRequest& request)
{
    try {
        // The entity's primary key is the first column it selects.
        const std::string select = entitySql(request.entity).select;
        // Cuts "album.pk" out of "album.pk, album.id, ...". This holds as long as the first column
        // has no comma of its own.
        SQLite::Statement s{db(), selectColumnsSql(request, select.substr(0, select.find(',')))};
        bindRequest(s, request, false);
        std::vector<qint64> ids;
        while (s.executeStep())
            ids.push_back(s.getColumn(0).getInt64());
        return ids;
    } catch (const SQLite::Exception& e) {
        fail("rowIds", e);
    }
}

// Reads three columns per track instead of the 32 of a whole record, with the request's own
// condition, order and limit.
std::vector<TrackQueueEntry> StoreReads::queueEntries(const FetchRequest& request)
{
    Q_ASSERT(request.entity == Entity::Track);
    try {
        SQLite::Statement s{db(), selectColumnsSql(request, "track.id, track.normalization_gain, track.is_ignored")};
        bindRequest(s, request, false);
        std::vector<TrackQueueEntry> entries;
        while (s.executeStep()) {
            // As the player item of the stored track.
            TrackQueueEntry entry;
            entry.item.id = text(s.getColumn(0)).value_or(QString{});
            // A track without a stored gain leaves the item's gain as it was constructed, so it is
            // not taken for a gain of 0.
            if (!s.getColumn(1).isNull())
                entry.item.normalizationGain = float(s.getColumn(1).getDouble());
            entry.isIgnored = s.getColumn(2).getInt64() != 0;
            entries.push_back(std::move(entry));
        }
        return entries;
    } catch (const SQLite::Exception& e) {
        fail("queueEntries", e);
    }
}

// Counts the rows that match the condition and ignores the request's limit and offset;
// countFetched() takes both into account.
qint64 StoreReads::count(const FetchRequest& request)
{
    try {
        SQLite::Statement s{db(), selectSql(request, true)};
        bindRequest(s, request, true);
        // COUNT without GROUP BY gives one row even when nothing matches, so the result of the
        // step needs no check.
        s.executeStep();
        return s.getColumn(0).getInt64();
    } catch (const SQLite::Exception& e) {
        fail("count", e);
    }
}

// Tells how many rows fetch() would return. With 50 matching rows, a limit of 20 and an offset of
// 40 the answer is 10.
qint64 StoreReads::countFetched(const FetchRequest& request)
{
    // Without a limit the offset is simply taken off the full count. An offset past the end, such
    // as 60 of 50 rows, would give -10, hence the floor of 0.
    if (!request.limit)
        return std::max<qint64>(0, count(request) - request.offset);
    try {
        // The order does not change how many rows there are, so the scan ends at the limit.
        const EntitySql& e = entitySql(request.entity);
        // The inner query gives a bare 1 per row and carries limit and offset; the outer one
        // counts what is left. Put beside COUNT(*) itself, the limit would apply to the single row
        // of the result.
        std::string sqlText = "SELECT COUNT(*) FROM (SELECT 1 FROM " + countFrom(e, request.predicate.sql);
        if (!request.predicate.isEmpty())
            sqlText += " WHERE " + request.predicate.sql.toStdString();
        sqlText += " LIMIT ? OFFSET ?)";
        SQLite::Statement s{db(), sqlText};
        int index = 1;
        for (const QVariant& argument : request.predicate.arguments)
            bindVariant(s, index++, argument);
        // A negative limit counts as 0 here, because SQLite would read it as no limit at all.
        s.bind(index++, static_cast<int64_t>(std::max<qint64>(0, *request.limit)));
        s.bind(index++, static_cast<int64_t>(request.offset));
        s.executeStep();
        return s.getColumn(0).getInt64();
    } catch (const SQLite::Exception& e) {
        fail("count", e);
    }
}

// ---- Reads

std::vector<Library> StoreReads::libraries()
{
    // The row id settles equal sort names, so the order is the same from one read to the next.
    return fetch<Library>(FetchRequest::where(Entity::Library, {}, QStringLiteral("library.sort_name, library.pk")));
}

std::optional<Library> StoreReads::library(const QString& id)
{
    return first(fetch<Library>(where(Entity::Library, "library.id = ?", {id})));
}

QStringList StoreReads::enabledLibraryIds()
{
    QStringList ids;
    // The condition leaves out libraries without a server id, which is what allows the id to be
    // dereferenced below.
    for (const Library& l :
         fetch<Library>(where(Entity::Library, "library.enabled = 1 AND library.id IS NOT NULL", {}, "library.pk"))) {
        ids << *l.id;
    }
    return ids;
}

// One artist id can be on several rows, in different libraries. With a library the row of that
// library is taken, without one the row with the lowest pk, so repeated calls agree.
std::optional<Artist> StoreReads::artist(const QString& id, const std::optional<QString>& libraryId)
{
    if (libraryId)
        return first(fetch<Artist>(where(Entity::Artist, "artist.id = ? AND library.id = ?", {id, *libraryId})));
    return first(fetch<Artist>(where(Entity::Artist, "artist.id = ?", {id}, "artist.pk")));
}

std::optional<Album> StoreReads::album(const QString& id) { return first(fetch<Album>(where(Entity::Album, "album.id = ?", {id}))); }

std::optional<Track> StoreReads::track(const QString& id) { return first(fetch<Track>(where(Entity::Track, "track.id = ?", {id}))); }

// The whole list is bound as one parameter, which json_each() unfolds, so its length does not run
// into SQLite's limit on parameters. The rows come in no promised order, an id listed twice gives
// its track once, and unknown ids are missing from the result.
std::vector<Track> StoreReads::tracks(const QStringList& ids)
{
    return fetch<Track>(where(Entity::Track, "track.id IN (SELECT value FROM json_each(?))", {ids}));
}

std::vector<Album> StoreReads::albums(const QStringList& ids)
{
    return fetch<Album>(where(Entity::Album, "album.id IN (SELECT value FROM json_each(?))", {ids}));
}

// Orders by disc, then index number, then row id, by sorting on the least important key first.
// Given as disc/index, 2/1, 1/2, 1/1 becomes 2/1, 1/1, 1/2 after the first sort and 1/1, 1/2, 2/1
// after the second. Both sorts must be stable, or the second would undo the first.
std::vector<Track> StoreReads::sortedTracks(const QString& albumId)
{
    auto rows = fetch<Track>(where(Entity::Track, "album.id = ?", {albumId}, "track.pk"));
    std::stable_sort(rows.begin(), rows.end(), [](const Track& a, const Track& b) { return a.indexNumber < b.indexNumber; });
    std::stable_sort(rows.begin(), rows.end(), [](const Track& a, const Track& b) { return a.discNumber < b.discNumber; });
    return rows;
}

// Goes through genreKey(), so letter case and surrounding white space in the name make no
// difference.
std::optional<Genre> StoreReads::genre(const QString& name)
{
    return first(fetch<Genre>(where(Entity::Genre, "genre.key = ?", {genreKey(name)})));
}

// Supports artists, albums and tracks; for another entity the list is empty and no error is
// raised. An unknown id gives an empty list as well.
QStringList StoreReads::genreNames(Entity entity, const QString& id)
{
    const char* sqlText = nullptr;
    switch (entity) {
    case Entity::Artist:
        sqlText = "SELECT g.name FROM artist_genres AS l JOIN genres AS g ON g.pk = l.genre_id "
                  "JOIN artists AS o ON o.pk = l.artist_id WHERE o.id = ? ORDER BY g.name";
        break;
    case Entity::Album:
        sqlText = "SELECT g.name FROM album_genres AS l JOIN genres AS g ON g.pk = l.genre_id "
                  "JOIN albums AS o ON o.pk = l.album_id WHERE o.id = ? ORDER BY g.name";
        break;
    case Entity::Track:
        sqlText = "SELECT g.name FROM track_genres AS l JOIN genres AS g ON g.pk = l.genre_id "
                  "JOIN tracks AS o ON o.pk = l.track_id WHERE o.id = ? ORDER BY g.name";
        break;
    default: return {};
    }
    try {
        // The texts above are literals, so their pointers stay the same and the prepared statement
        // can be used again.
        auto& s = statement(sqlText);
        bindValue(s, 1, id);
        QStringList names;
        while (s.executeStep())
            names << QString::fromStdString(s.getColumn(0).getString());
        return names;
    } catch (const SQLite::Exception& e) {
        fail("genre lookup", e);
    }
}

std::optional<Playlist> StoreReads::playlist(const QString& id)
{
    return first(fetch<Playlist>(where(Entity::Playlist, "playlist.id = ?", {id})));
}

// Rows are entries, not tracks, so a track listed twice comes twice. The row id orders entries
// that share a position.
std::vector<PlaylistItem> StoreReads::playlistItems(const QString& playlistId)
{
    return fetch<PlaylistItem>(where(Entity::PlaylistItem, "playlist.id = ?", {playlistId}, "item.position, item.pk"));
}

std::optional<Collection> StoreReads::collection(const QString& id)
{
    return first(fetch<Collection>(where(Entity::Collection, "collection.id = ?", {id})));
}

// Selects albums with IN rather than joining the links, so an album linked twice to the collection
// still comes once.
std::vector<Album> StoreReads::collectionAlbums(const QString& collectionId)
{
    return fetch<Album>(where(Entity::Album,
                              "album.pk IN (SELECT m.album_id FROM collection_albums AS m JOIN collections AS c "
                              "ON c.pk = m.collection_id WHERE c.id = ?)",
                              {collectionId}, "album.sort_name, album.pk"));
}

// Newest first, so a limit of 10 gives the last ten plays; of two plays with the same timestamp
// the later row leads. Without a limit the whole history is returned.
std::vector<PlaybackHistory> StoreReads::history(std::optional<qint64> limit)
{
    return fetch<PlaybackHistory>(
        FetchRequest::where(Entity::PlaybackHistory, {}, QStringLiteral("history.timestamp DESC, history.pk DESC"), limit));
}

std::vector<EqualizerPreset> StoreReads::equalizerPresets()
{
    return fetch<EqualizerPreset>(FetchRequest::where(Entity::EqualizerPreset, {}, QStringLiteral("preset.name, preset.pk")));
}

// Ordered by row id, the value that removeAlternateServer() takes to delete an entry.
std::vector<AlternateServer> StoreReads::alternateServers()
{
    return fetch<AlternateServer>(FetchRequest::where(Entity::AlternateServer, {}, QStringLiteral("server.pk")));
}

} // namespace sorvel::model
