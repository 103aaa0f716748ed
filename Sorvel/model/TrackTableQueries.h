#pragma once
// The reads of the song and playlist tables and of the playlist picker: one joined query each, read on
// the caller's connection, giving compact rows. The song table's orders are fixed lists here, so the
// table names an order and never writes one.

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/ValueTypes.h"

#include <QString>

#include <optional>
#include <vector>

namespace sorvel::model {

class Store;

/// 65 s read "1:05", an hour and five minutes "65:00": the one form of every list and table.
QString formatTableDuration(qint64 seconds);

/// One row of the songs table, compact: 100,000 of them are held and read anew after every change.
/// The three texts share one string; the duration and the day added are formatted when shown.
struct SongRow {
    QString id;
    QString texts;        // title, artists and album, one after the other
    qint32 artistsAt = 0; // where the artists begin in texts
    qint32 albumAt = 0;   // where the album begins
    qint32 seconds = 0;
    bool favorite = false;
    std::optional<qint64> dayAdded; // the local day's Julian day number

    QString title() const { return texts.left(artistsAt); }
    QString artists() const { return texts.mid(artistsAt, albumAt - artistsAt); }
    QString album() const { return texts.mid(albumAt); }
    bool operator==(const SongRow&) const = default;
};

/// Every track of the enabled libraries, or only the favourite ones, in one of the table's orders.
class SongsQuery {
public:
    struct Order {
        std::optional<SortOrder> stored; // a stored song order; it takes over from the column
        QString column;                  // "title", "artists", "album" or "dateAdded"
        bool favoritesOnly = false;
        bool operator==(const Order&) const = default;
    };

    /// The rows in `order`, the first `limit` of them (all for 0). Throws on a failed read.
    static std::vector<SongRow> rows(Store& store, const Order& order, int limit);
    /// The same tracks in the same scope and order, as a request (what activating a row plays).
    static FetchRequest tracksRequest(Store& store, const Order& order);

    /// The ORDER BY of a song order over tracks as "track" and their albums as "album" (the songs and
    /// favourites screens differ in the title order only).
    static QString orderByFor(SortOrder order, bool favorites);
    /// The query of the rows: tracks in `scope` (a predicate over "track"), in `orderBy`, the first
    /// `limit` of them (all for 0).
    static QString rowsQuery(const QString& scope, const QString& orderBy, bool favoritesOnly, int limit);

private:
    static QString orderBy(const Order& order);
};

/// One entry of a playlist as its table shows it.
struct PlaylistItemRow {
    QString id;      // the entry's row, as text: unique within the table
    QString trackId; // empty for an entry without a track
    QString title;
    QString artists;
    QString album;
    QString duration;
    bool favorite = false;

    bool hasTrack() const { return !trackId.isEmpty(); }
    bool operator==(const PlaylistItemRow&) const = default;
};

class PlaylistItemsQuery {
public:
    /// The entries of the playlist with server id `playlistId`, in its order. Throws on a failed read.
    static std::vector<PlaylistItemRow> rows(Store& store, const QString& playlistId);
};

/// One playlist a track can be added to.
struct PlaylistChoice {
    qint64 rowId = 0;
    QString id;
    OptText name;
    OptText sortName;
    qint64 itemCount = 0;
    OptText imageTag;
    OptText blurhash;
};

class PlaylistChoicesQuery {
public:
    /// Every playlist with a server id, in store order. Throws on a failed read.
    static std::vector<PlaylistChoice> rows(Store& store);
};

} // namespace sorvel::model
