#include "Sorvel/model/SearchQuery.h"

#include "Sorvel/model/Store.h"
#include "Sorvel/model/StoreSql.h"
#include "SorvelLog/Log.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <unordered_map>

namespace sorvel::model {

namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("LibrarySearch");
    return logger;
}

using sql::integer;
using sql::text;

constexpr const char* kEnabled = "library_id IN (SELECT pk FROM libraries WHERE enabled = 1)";

/// The trigram indexes hold runs of three characters: shorter terms are found by testing every name.
bool indexServes(const QString& folded)
{
    qsizetype characters = 0;
    for (qsizetype i = 0; i < folded.size(); ++i)
        if (!folded.at(i).isLowSurrogate())
            ++characters;
    return characters >= 3;
}

/// The term as one phrase of the index's query language: quoted, its quotes doubled.
std::string phrase(const QString& folded)
{
    QString quoted = folded;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return ('"' + quoted + '"').toStdString();
}

/// Binds ?1 (the folded term) and, where the statement has it, ?2 (the term as an index phrase).
void bindTerm(SQLite::Statement& s, const QString& folded)
{
    s.bind(1, folded.toStdString());
    if (s.getBindParameterCount() >= 2)
        s.bind(2, phrase(folded));
}

/// The first column of every row; a failure gives none and the other lists go on.
std::vector<qint64> readKeys(Store& store, const std::string& sql, const QString& folded)
{
    std::vector<qint64> keys;
    try {
        SQLite::Statement s{store.database(), sql};
        bindTerm(s, folded);
        while (s.executeStep())
            keys.push_back(s.getColumn(0).getInt64());
    } catch (const std::exception& e) {
        log()->error("search failed, error={}", e.what());
        keys.clear();
    }
    return keys;
}

std::string jsonKeys(std::span<const qint64> keys)
{
    std::string json = "[";
    for (const qint64 key : keys) {
        if (json.size() > 1)
            json += ',';
        json += std::to_string(key);
    }
    return json + ']';
}

/// The rows of `keys` in their order: `sql` selects pk first, then what `read` reads, for the pks in
/// the JSON array ?1. A key without a row, or a failed read, gives a default row.
template <class Row, class Read>
std::vector<Row> readRows(Store& store, const std::string& sql, std::span<const qint64> keys, Read read)
{
    std::vector<Row> rows(keys.size());
    if (keys.empty())
        return rows;
    try {
        std::unordered_map<qint64, std::size_t> at;
        at.reserve(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            at.emplace(keys[i], i);
        SQLite::Statement s{store.database(), sql};
        s.bind(1, jsonKeys(keys));
        while (s.executeStep()) {
            const auto found = at.find(s.getColumn(0).getInt64());
            if (found != at.end())
                rows[found->second] = read(s);
        }
    } catch (const std::exception& e) {
        log()->error("search failed, error={}", e.what());
        rows.assign(keys.size(), Row{});
    }
    return rows;
}

constexpr const char* kByKeys = " IN (SELECT value FROM json_each(?1))";

QString artistLine(const OptText& storedNames, const OptText& linkedNames)
{
    QString line;
    if (storedNames) {
        QStringList names;
        for (const auto& value : QJsonDocument::fromJson(storedNames->toUtf8()).array())
            names << value.toString();
        line = names.join(QStringLiteral(", "));
    } else {
        line = linkedNames.value_or(QString{});
    }
    // A track without artists reads as in the lists and up next, never as an empty artist part.
    return line.isEmpty() ? QStringLiteral("Unknown artist") : line;
}

/// A row read as pk, id, name, a count (into `count`), the picture's tag and its blurhash: an artist
/// with its albums, a playlist with its entries.
template <class Row, qint64 Row::*count>
Row countedRow(SQLite::Statement& s)
{
    Row row;
    row.id = text(s.getColumn(1));
    row.name = text(s.getColumn(2));
    row.*count = integer(s.getColumn(3));
    row.imageTag = text(s.getColumn(4));
    row.blurhash = text(s.getColumn(5));
    return row;
}

template <class Row>
// NOLINTNEXTLINE(performance-unnecessary-value-param): the keys are moved into the list.
void fill(SearchList<Row>& list, std::vector<qint64> keys, std::size_t firstRows, Store& store,
          std::vector<Row> (*rows)(Store&, std::span<const qint64>))
{
    list.keys = std::move(keys);
    list.rows = rows(store, std::span{list.keys}.first(std::min(firstRows, list.keys.size())));
}

} // namespace

SearchResult SearchQuery::run(Store& store, const QString& term, std::size_t firstRows, Matching matching)
{
    const QString folded = foldedForMatch(term);
    const bool everyName = matching == Matching::EveryName;
    const bool indexed = indexServes(folded);
    SearchResult result;

    // Artists are few: every name is tested. Their album counts order the album artists.
    std::vector<qint64> artistKeys;
    std::unordered_map<qint64, qint64> albumCounts;
    try {
        SQLite::Statement s{store.database(),
                            std::string{"SELECT pk, (SELECT count(*) FROM albums WHERE albums.artist_id = artists.pk) "
                                        "FROM artists WHERE "}
                                + kEnabled + " AND instr(name_folded, ?1) > 0 ORDER BY pk"};
        bindTerm(s, folded);
        while (s.executeStep()) {
            artistKeys.push_back(s.getColumn(0).getInt64());
            albumCounts.emplace(artistKeys.back(), s.getColumn(1).getInt64());
        }
    } catch (const std::exception& e) {
        log()->error("search failed, error={}", e.what());
        artistKeys.clear();
    }
    std::vector<qint64> albumArtistKeys;
    for (const qint64 key : artistKeys)
        if (albumCounts[key] > 0)
            albumArtistKeys.push_back(key);
    std::stable_sort(albumArtistKeys.begin(), albumArtistKeys.end(),
                     [&](qint64 l, qint64 r) { return albumCounts[l] > albumCounts[r]; });
    fill(result.artists, std::move(artistKeys), firstRows, store, &artistRows);
    fill(result.albumArtists, std::move(albumArtistKeys), firstRows, store, &artistRows);

    // The rows whose own names hold the term: from the index where it serves. Artists are matched
    // whichever library they are in: they only lead to albums and tracks, which are scoped.
    const std::string matchingArtists = "SELECT pk FROM artists WHERE instr(name_folded, ?1) > 0";
    // The index may still hold an old name of a row that waits in its pending table: such rows are
    // tested by the name in their own table instead.
    const auto throughIndex = [](const char* index, const char* pending, const char* table) {
        return std::string{"SELECT rowid FROM "} + index + " WHERE " + index
               + " MATCH ?2 AND rowid NOT IN (SELECT pk FROM "
               // CROSS JOIN: the (mostly empty) pending table leads, never a walk of the whole table.
               + pending + ") UNION ALL SELECT r.pk FROM " + pending + " AS p CROSS JOIN " + table
               + " AS r ON r.pk = p.pk WHERE instr(r.name_folded, ?1) > 0";
    };
    const std::string matchingAlbums = indexed ? throughIndex("album_name_index", "album_names_pending", "albums")
                                               : "SELECT pk FROM albums WHERE instr(name_folded, ?1) > 0";
    const std::string matchingTracks = indexed ? throughIndex("track_name_index", "track_names_pending", "tracks")
                                               : "SELECT pk FROM tracks WHERE instr(name_folded, ?1) > 0";

    // An album matches by its own name or its artist's.
    fill(result.albums,
         readKeys(store,
                  everyName ? std::string{"SELECT album.pk FROM albums AS album LEFT JOIN artists AS artist ON "
                                          "artist.pk = album.artist_id WHERE album."}
                                  + kEnabled
                                  + " AND (instr(album.name_folded, ?1) > 0 OR instr(artist.name_folded, ?1) > 0) "
                                    "ORDER BY album.release_year DESC, album.premiere_date DESC, album.pk"
                            : std::string{"SELECT pk FROM albums WHERE "} + kEnabled + " AND pk IN (" + matchingAlbums
                                  + " UNION ALL SELECT pk FROM albums WHERE artist_id IN (" + matchingArtists
                                  + ")) ORDER BY release_year DESC, premiere_date DESC, pk",
                  folded),
         firstRows, store, &albumRows);

    // A track matches by its own name, its album's or any of its artists'.
    std::vector<qint64> trackKeys;
    if (everyName) {
        trackKeys = readKeys(store,
                             std::string{"SELECT track.pk FROM tracks AS track LEFT JOIN albums AS album ON album.pk = track.album_id "
                                         "WHERE track."}
                                 + kEnabled
                                 + " AND (instr(track.name_folded, ?1) > 0 OR instr(album.name_folded, ?1) > 0 OR track.pk IN ("
                                   "SELECT ta.track_id FROM artists AS a JOIN track_artists AS ta ON ta.artist_id = a.pk WHERE "
                                   "instr(a.name_folded, ?1) > 0)) ORDER BY track.pk",
                             folded);
    } else {
        const std::string candidates = matchingTracks + " UNION ALL SELECT pk FROM tracks WHERE album_id IN (" + matchingAlbums
                                       + ") UNION ALL SELECT track_id FROM track_artists WHERE " + "artist_id IN (" + matchingArtists
                                       + ")";
        bool everyTrackInScope = false;
        try {
            // Links to libraries are kept (a removed library's rows get NULL), so this covers every
            // track outside the enabled libraries.
            everyTrackInScope = store.database()
                                    .execAndGet("SELECT NOT EXISTS (SELECT 1 FROM tracks WHERE library_id IS NULL OR "
                                                "library_id IN (SELECT pk FROM libraries WHERE enabled = 0))")
                                    .getInt()
                                != 0;
        } catch (const std::exception& e) {
            log()->error("search failed, error={}", e.what());
        }
        // With every track in scope the candidates need no look-up of their rows.
        trackKeys =
            readKeys(store,
                     everyTrackInScope ? candidates
                                       : std::string{"SELECT pk FROM tracks WHERE "} + kEnabled + " AND pk IN (" + candidates + ")",
                     folded);
        std::sort(trackKeys.begin(), trackKeys.end());
        trackKeys.erase(std::unique(trackKeys.begin(), trackKeys.end()), trackKeys.end());
    }
    fill(result.tracks, std::move(trackKeys), firstRows, store, &trackRows);

    fill(result.playlists, readKeys(store, "SELECT pk FROM playlists WHERE instr(name_folded, ?1) > 0 ORDER BY pk", folded), firstRows,
         store, &playlistRows);
    fill(result.collections, readKeys(store, "SELECT pk FROM collections WHERE instr(name_folded, ?1) > 0 ORDER BY pk", folded),
         firstRows, store, &collectionRows);
    return result;
}

std::vector<SearchArtist> SearchQuery::artistRows(Store& store, std::span<const qint64> keys)
{
    return readRows<SearchArtist>(
        store,
        std::string{"SELECT pk, id, name, (SELECT count(*) FROM albums WHERE albums.artist_id = artists.pk), "
                    "primary_image_tag, primary_image_blurhash FROM artists WHERE pk"}
            + kByKeys,
        keys, countedRow<SearchArtist, &SearchArtist::albumCount>);
}

std::vector<SearchAlbum> SearchQuery::albumRows(Store& store, std::span<const qint64> keys)
{
    return readRows<SearchAlbum>(
        store,
        std::string{"SELECT album.pk, album.id, album.name, album.artist_id IS NOT NULL, artist.name, album.album_artist, "
                    "artist.id, album.primary_image_tag, album.primary_image_blurhash, album.release_year FROM albums "
                    "AS album LEFT JOIN artists AS artist ON artist.pk = album.artist_id WHERE album.pk"}
            + kByKeys,
        keys, [](SQLite::Statement& s) {
            SearchAlbum a;
            a.id = text(s.getColumn(1));
            a.name = text(s.getColumn(2));
            const auto artistName = s.getColumn(3).getInt() ? text(s.getColumn(4)) : text(s.getColumn(5));
            a.artistName = artistName.value_or(QCoreApplication::translate("Placeholders", "Untitled artist"));
            a.artistId = text(s.getColumn(6));
            a.imageTag = text(s.getColumn(7));
            a.blurhash = text(s.getColumn(8));
            a.releaseYear = integer(s.getColumn(9));
            return a;
        });
}

std::vector<SearchTrack> SearchQuery::trackRows(Store& store, std::span<const qint64> keys)
{
    return readRows<SearchTrack>(
        store,
        std::string{"SELECT track.pk, track.id, track.name, track.album_id IS NOT NULL, album.id, album.name, artist.id, "
                    // The linked artists' names are read only for a track without stored artist names.
                    "track.artist_names, CASE WHEN track.artist_names IS NULL THEN (SELECT group_concat(name, ', ') FROM "
                    "(SELECT a.name AS name FROM track_artists AS ta JOIN artists AS a ON a.pk = ta.artist_id "
                    "WHERE ta.track_id = track.pk AND a.name IS NOT NULL ORDER BY ta.position)) END, "
                    "track.primary_image_tag, track.primary_image_blurhash, album.primary_image_tag, "
                    "album.primary_image_blurhash FROM tracks AS track "
                    "LEFT JOIN albums AS album ON album.pk = track.album_id "
                    "LEFT JOIN artists AS artist ON artist.pk = album.artist_id WHERE track.pk"}
            + kByKeys,
        keys, [](SQLite::Statement& s) {
            SearchTrack t;
            t.id = text(s.getColumn(1));
            t.name = text(s.getColumn(2));
            t.hasAlbum = s.getColumn(3).getInt() != 0;
            t.albumId = text(s.getColumn(4));
            t.albumName = text(s.getColumn(5));
            t.albumArtistId = text(s.getColumn(6));
            t.artistsText = artistLine(text(s.getColumn(7)), text(s.getColumn(8)));
            const auto trackTag = text(s.getColumn(9));
            const auto trackBlurhash = text(s.getColumn(10));
            const auto albumTag = text(s.getColumn(11));
            const auto albumBlurhash = text(s.getColumn(12));
            t.imageItemId = t.hasAlbum && t.albumId ? t.albumId : t.id;
            t.imageTag = t.hasAlbum && albumTag ? albumTag : trackTag;
            t.blurhash = t.hasAlbum && albumBlurhash ? albumBlurhash : trackBlurhash;
            return t;
        });
}

std::vector<SearchPlaylist> SearchQuery::playlistRows(Store& store, std::span<const qint64> keys)
{
    return readRows<SearchPlaylist>(
        store,
        std::string{"SELECT pk, id, name, (SELECT count(*) FROM playlist_items WHERE playlist_items.playlist_id = "
                    "playlists.pk), primary_image_tag, primary_image_blurhash FROM playlists WHERE pk"}
            + kByKeys,
        keys, countedRow<SearchPlaylist, &SearchPlaylist::itemCount>);
}

std::vector<SearchCollection> SearchQuery::collectionRows(Store& store, std::span<const qint64> keys)
{
    return readRows<SearchCollection>(store, std::string{"SELECT pk, id, name FROM collections WHERE pk"} + kByKeys, keys,
                                      [](SQLite::Statement& s) {
                                          return SearchCollection{text(s.getColumn(1)), text(s.getColumn(2))};
                                      });
}

} // namespace sorvel::model
