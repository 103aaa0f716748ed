/*
 * Reads songs, playlist entries and playlists from the caller's Store with one SQL statement each
 * and copies the results into plain structs. For songs, an Order first becomes an ORDER BY text in
 * orderBy(); rows() puts it into the row query and tracksRequest() into a fetch request, so the
 * list shown and the list played agree. Columns are read by position, which ties each SELECT list
 * to the getColumn() calls that follow it.
 */
#include "Sorvel/model/TrackTableQueries.h"

#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/model/StoreSql.h"

#include <SQLiteCpp/Statement.h>

#include <QCoreApplication>
#include <QDate>

#include <algorithm>
#include <climits>

namespace sorvel::model {

namespace {

/// Titles as the locale orders them, read off the index of their sort keys.
const char* const kTitleOrder = "sorvel_sort_key(track.name), track.pk";

/// The ORDER BY of a sort column (a host without stored orders); the row id last, so equal keys keep
/// one order between reads.
QString columnOrderBy(const QString& column)
{
    // Needs the album joined under the name "album": this is the one column order that reads a
    // field of that table.
    if (column == QLatin1String("artists"))
        return QStringLiteral("album.album_artist, track.album_sort_name, track.disc_number, track.index_number, track.pk");
    if (column == QLatin1String("album"))
        return QStringLiteral("track.album_sort_name, track.disc_number, track.index_number, track.pk");
    // Newest first; SQLite ranks NULL lowest, so tracks without a date come last here.
    if (column == QLatin1String("dateAdded"))
        return QStringLiteral("track.date_added DESC, track.pk");
    // Takes "title" and also any name not matched above, the empty one of a default Order
    // included.
    return QString::fromLatin1(kTitleOrder);
}

} // namespace

QString formatTableDuration(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    // 3725 gives 62 and 5, and padding to two digits makes it "62:05"; minutes never roll over
    // into hours.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString SongsQuery::orderByFor(SortOrder order, bool favorites)
{
    // An album's tracks go by track number alone, so the discs of an album interleave.
    switch (order) {
    case SortOrder::AlbumName: return QStringLiteral("track.album_sort_name, track.index_number, track.pk");
    case SortOrder::AlbumArtist:
        return QStringLiteral("track.album_artist_sort_name, track.album_release_year, track.album_premiere_date, "
                              "track.index_number, track.pk");
    case SortOrder::ReleaseYear:
        return QStringLiteral("track.album_release_year DESC, track.album_premiere_date DESC, track.album_sort_name, "
                              "track.index_number, track.pk");
    case SortOrder::DateAdded:
        // DESC on the album name too: albums added at the same time run from Z to A, while their
        // tracks still count upwards.
        return QStringLiteral("track.album_date_added DESC, track.album_sort_name DESC, track.index_number, track.pk");
    case SortOrder::PlayCount:
        return QStringLiteral("track.play_count DESC, track.album_sort_name DESC, track.index_number, track.pk");
    case SortOrder::SortName:
        // Songs compares titles as the locale does (by their sort keys, which its index holds);
        // Favorites the stored sort names, plainly.
        return favorites ? QStringLiteral("track.sort_name, track.pk") : QString::fromLatin1(kTitleOrder);
    }
    return QStringLiteral("track.pk");
}

QString SongsQuery::rowsQuery(const QString& scope, const QString& orderBy, bool favoritesOnly, int limit)
{
    // The scope and order go in as SQL text, so they must be built by code, with values left as
    // placeholders to bind. The scope may not be empty, and a top-level OR in it needs parentheses
    // because AND binds tighter. The LEFT JOIN keeps tracks that have no album.
    return QStringLiteral("SELECT track.id, track.name, track.track_artist, album.name, track.duration_in_seconds, "
                          "track.date_added, track.is_favorite FROM tracks AS track "
                          "LEFT JOIN albums AS album ON album.pk = track.album_id WHERE ")
           + scope + (favoritesOnly ? QStringLiteral(" AND track.is_favorite = 1") : QString{}) + QStringLiteral(" ORDER BY ")
           + orderBy + (limit > 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString{});
}

QString SongsQuery::orderBy(const Order& order)
{
    if (order.stored)
        return orderByFor(*order.stored, order.favoritesOnly);
    return columnOrderBy(order.column);
}

std::vector<SongRow> SongsQuery::rows(Store& store, const Order& order, int limit)
{
    const Predicate scope = SorvelQuery::scope(QStringLiteral("track"), SorvelQuery{store}.libraryIds());
    std::vector<SongRow> rows;
    SQLite::Statement s{store.database(), rowsQuery(scope.sql, orderBy(order), order.favoritesOnly, limit).toStdString()};
    // SQLite numbers parameters from 1. The scope holds the query's only placeholders, so its
    // arguments are bound in their own order.
    int index = 1;
    for (const QVariant& argument : scope.arguments)
        sql::bindVariant(s, index++, argument);
    while (s.executeStep()) {
        SongRow row;
        row.id = sql::text(s.getColumn(0)).value_or(QString{});
        const QString title = sql::text(s.getColumn(1)).value_or(QCoreApplication::translate("Placeholders", "Untitled"));
        const QString artists = sql::text(s.getColumn(2)).value_or(QString{});
        const QString album = sql::text(s.getColumn(3)).value_or(QCoreApplication::translate("Placeholders", "Untitled album"));
        row.texts.reserve(title.size() + artists.size() + album.size());
        row.texts.append(title).append(artists).append(album);
        // Both offsets count UTF-16 units after placeholders are filled in: "Song", "Band" and
        // "Disc" give 4 and 8. With no artists the two are equal and artists() is empty.
        row.artistsAt = static_cast<qint32>(title.size());
        row.albumAt = static_cast<qint32>(title.size() + artists.size());
        row.seconds = static_cast<qint32>(std::clamp<qint64>(sql::integer(s.getColumn(4)), 0, INT32_MAX));
        // The day is taken after the change to local time: 23:30 UTC in a zone two hours ahead
        // belongs to the next day.
        if (const auto added = sql::date(s.getColumn(5)))
            row.dayAdded = added->toLocalTime().date().toJulianDay();
        row.favorite = sql::integer(s.getColumn(6)) != 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

FetchRequest SongsQuery::tracksRequest(Store& store, const Order& order)
{
    // Must select the same tracks as the favorites condition in rowsQuery(), or a row's place in
    // the table would point to another track here.
    const Predicate favorites{QStringLiteral("track.is_favorite = 1"), {}};
    return SorvelQuery{store}.libraryScopedFetchRequest(Entity::Track, order.favoritesOnly ? favorites : Predicate{}, orderBy(order));
}

std::vector<PlaylistItemRow> PlaylistItemsQuery::rows(Store& store, const QString& playlistId)
{
    std::vector<PlaylistItemRow> rows;
    // An unknown playlist id matches nothing and gives an empty list. An entry whose track is gone
    // survives the LEFT JOINs with NULLs, and a track entered twice gives two rows with different
    // item.pk.
    SQLite::Statement s{store.database(),
                        "SELECT item.pk, track.id, track.name, track.track_artist, album.name, track.duration_in_seconds, "
                        "track.is_favorite FROM playlist_items AS item "
                        "JOIN playlists AS playlist ON playlist.pk = item.playlist_id "
                        "LEFT JOIN tracks AS track ON track.pk = item.track_id "
                        "LEFT JOIN albums AS album ON album.pk = track.album_id "
                        "WHERE playlist.id = ? ORDER BY item.position, item.pk"};
    s.bind(1, playlistId.toStdString());
    while (s.executeStep()) {
        PlaylistItemRow row;
        row.id = QString::number(s.getColumn(0).getInt64());
        row.trackId = sql::text(s.getColumn(1)).value_or(QString{});
        // Without a track id the texts stay empty, so such an entry gets no "Untitled"
        // placeholders.
        if (row.hasTrack()) {
            row.title = sql::text(s.getColumn(2)).value_or(QCoreApplication::translate("Placeholders", "Untitled"));
            row.artists = sql::text(s.getColumn(3)).value_or(QString{});
            row.album = sql::text(s.getColumn(4)).value_or(QCoreApplication::translate("Placeholders", "Untitled album"));
            row.duration = formatTableDuration(sql::integer(s.getColumn(5)));
            row.favorite = sql::integer(s.getColumn(6)) != 0;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<PlaylistChoice> PlaylistChoicesQuery::rows(Store& store)
{
    std::vector<PlaylistChoice> rows;
    // The count is taken per playlist in a subquery, so an empty playlist still gives a row, with
    // 0, and entries without a track are counted too.
    SQLite::Statement s{store.database(),
                        "SELECT id, name, sort_name, (SELECT count(*) FROM playlist_items WHERE playlist_id = playlists.pk), "
                        "primary_image_tag, primary_image_blurhash, pk FROM playlists WHERE id IS NOT NULL ORDER BY pk"};
    while (s.executeStep()) {
        PlaylistChoice p;
        p.id = QString::fromStdString(s.getColumn(0).getString());
        p.name = sql::text(s.getColumn(1));
        p.sortName = sql::text(s.getColumn(2));
        p.itemCount = sql::integer(s.getColumn(3));
        p.imageTag = sql::text(s.getColumn(4));
        p.blurhash = sql::text(s.getColumn(5));
        p.rowId = s.getColumn(6).getInt64();
        rows.push_back(std::move(p));
    }
    return rows;
}

} // namespace sorvel::model
