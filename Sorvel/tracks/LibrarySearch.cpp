#include "Sorvel/tracks/LibrarySearch.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/model/StoreSql.h"
#include "SorvelLog/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>

#include <SQLiteCpp/Statement.h>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace sorvel::tracks {

namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("LibrarySearch");
    return logger;
}

using model::sql::integer;
using model::sql::text;

constexpr const char* kEnabled = "library_id IN (SELECT pk FROM libraries WHERE enabled = 1)";

/// Runs one list's statement; a failure leaves the list empty and the others go on.
template <class Row, class Read>
std::vector<Row> readList(model::Store& store, const std::string& sql, const QString& folded, Read read)
{
    std::vector<Row> rows;
    try {
        SQLite::Statement s{store.database(), sql};
        s.bind(1, folded.toStdString());
        while (s.executeStep())
            rows.push_back(read(s));
    } catch (const std::exception& e) {
        log()->error("search failed, error={}", e.what());
        rows.clear();
    }
    return rows;
}

QString artistLine(const model::OptText& storedNames, const model::OptText& linkedNames)
{
    if (storedNames) {
        QStringList names;
        for (const auto& value : QJsonDocument::fromJson(storedNames->toUtf8()).array())
            names << value.toString();
        return names.join(QStringLiteral(", "));
    }
    return linkedNames.value_or(QString{});
}

} // namespace

LibrarySearch::LibrarySearch(model::PersistenceManager& persistence) : m_persistence(persistence)
{
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

LibrarySearch::~LibrarySearch()
{
    m_pool.waitForDone();
}

QCoro::Task<SearchResult> LibrarySearch::search(QString term)
{
    auto future = QtConcurrent::run(&m_pool, [this, term] {
        try {
            if (!m_store)
                m_store = m_persistence.openConnection();
            return searchNow(*m_store, term);
        } catch (const std::exception& e) {
            log()->error("search failed, error={}", e.what());
            return SearchResult{};
        }
    });
    co_return co_await future;
}

SearchResult LibrarySearch::searchNow(model::Store& store, const QString& term)
{
    const QString folded = model::foldedForMatch(term);
    SearchResult result;

    const auto readArtist = [](SQLite::Statement& s) {
        SearchArtist a;
        a.id = text(s.getColumn(0));
        a.name = text(s.getColumn(1));
        a.albumCount = integer(s.getColumn(2));
        a.imageTag = text(s.getColumn(3));
        a.blurhash = text(s.getColumn(4));
        return a;
    };
    result.artists = readList<SearchArtist>(
        store,
        std::string{"SELECT id, name, (SELECT count(*) FROM albums WHERE albums.artist_id = artists.pk), "
                    "primary_image_tag, primary_image_blurhash FROM artists WHERE "}
            + kEnabled + " AND instr(name_folded, ?1) > 0 ORDER BY pk",
        folded, readArtist);
    for (const SearchArtist& a : result.artists)
        if (a.albumCount > 0)
            result.albumArtists.push_back(a);
    std::stable_sort(result.albumArtists.begin(), result.albumArtists.end(),
                     [](const SearchArtist& l, const SearchArtist& r) { return l.albumCount > r.albumCount; });

    result.albums = readList<SearchAlbum>(
        store,
        std::string{"SELECT album.id, album.name, album.artist_id IS NOT NULL, artist.name, album.album_artist, artist.id, "
                    "album.primary_image_tag, album.primary_image_blurhash, album.release_year FROM albums AS album "
                    "LEFT JOIN artists AS artist ON artist.pk = album.artist_id WHERE album."}
            + kEnabled
            + " AND (instr(album.name_folded, ?1) > 0 OR instr(artist.name_folded, ?1) > 0) "
              "ORDER BY album.release_year DESC, album.premiere_date DESC, album.pk",
        folded, [](SQLite::Statement& s) {
            SearchAlbum a;
            a.id = text(s.getColumn(0));
            a.name = text(s.getColumn(1));
            const auto artistName = s.getColumn(2).getInt() ? text(s.getColumn(3)) : text(s.getColumn(4));
            a.artistName = artistName.value_or(QStringLiteral("Untitled artist"));
            a.artistId = text(s.getColumn(5));
            a.imageTag = text(s.getColumn(6));
            a.blurhash = text(s.getColumn(7));
            a.releaseYear = integer(s.getColumn(8));
            return a;
        });

    result.tracks = readList<SearchTrack>(
        store,
        std::string{"SELECT track.id, track.name, track.album_id IS NOT NULL, album.id, album.name, artist.id, "
                    // The linked artists' names are read only for a track without stored artist names.
                    "track.artist_names, CASE WHEN track.artist_names IS NULL THEN (SELECT group_concat(name, ', ') FROM "
                    "(SELECT a.name AS name FROM track_artists AS ta JOIN artists AS a ON a.pk = ta.artist_id "
                    "WHERE ta.track_id = track.pk AND a.name IS NOT NULL ORDER BY ta.position)) END, "
                    "track.primary_image_tag, track.primary_image_blurhash, album.primary_image_tag, "
                    "album.primary_image_blurhash FROM tracks AS track "
                    "LEFT JOIN albums AS album ON album.pk = track.album_id "
                    "LEFT JOIN artists AS artist ON artist.pk = album.artist_id WHERE track."}
            + kEnabled
            // The tracks of matching artists are found once, not artist by artist for every track.
            + " AND (instr(track.name_folded, ?1) > 0 OR instr(album.name_folded, ?1) > 0 OR track.pk IN (SELECT "
              "ta.track_id FROM artists AS a JOIN track_artists AS ta ON ta.artist_id = a.pk WHERE "
              "instr(a.name_folded, ?1) > 0)) ORDER BY track.pk",
        folded, [](SQLite::Statement& s) {
            SearchTrack t;
            t.id = text(s.getColumn(0));
            t.name = text(s.getColumn(1));
            t.hasAlbum = s.getColumn(2).getInt() != 0;
            t.albumId = text(s.getColumn(3));
            t.albumName = text(s.getColumn(4));
            t.albumArtistId = text(s.getColumn(5));
            t.artistsText = artistLine(text(s.getColumn(6)), text(s.getColumn(7)));
            const auto trackTag = text(s.getColumn(8));
            const auto trackBlurhash = text(s.getColumn(9));
            const auto albumTag = text(s.getColumn(10));
            const auto albumBlurhash = text(s.getColumn(11));
            t.imageItemId = t.hasAlbum && t.albumId ? t.albumId : t.id;
            t.imageTag = t.hasAlbum && albumTag ? albumTag : trackTag;
            t.blurhash = t.hasAlbum && albumBlurhash ? albumBlurhash : trackBlurhash;
            return t;
        });

    result.playlists = readList<SearchPlaylist>(
        store,
        "SELECT id, name, (SELECT count(*) FROM playlist_items WHERE playlist_items.playlist_id = playlists.pk), "
        "primary_image_tag, primary_image_blurhash FROM playlists WHERE instr(name_folded, ?1) > 0 ORDER BY pk",
        folded, [](SQLite::Statement& s) {
            SearchPlaylist p;
            p.id = text(s.getColumn(0));
            p.name = text(s.getColumn(1));
            p.itemCount = integer(s.getColumn(2));
            p.imageTag = text(s.getColumn(3));
            p.blurhash = text(s.getColumn(4));
            return p;
        });

    result.collections = readList<SearchCollection>(
        store, "SELECT id, name FROM collections WHERE instr(name_folded, ?1) > 0 ORDER BY pk", folded,
        [](SQLite::Statement& s) { return SearchCollection{text(s.getColumn(0)), text(s.getColumn(1))}; });
    return result;
}

} // namespace sorvel::tracks
