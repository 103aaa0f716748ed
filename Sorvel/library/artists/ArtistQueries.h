#pragma once
// The artist page's and the Artists screen's requests, and the pure rules of their layout. Every value
// is bound; nothing here reads the store except through SorvelQuery (the enabled libraries).

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/SorvelQuery.h"

#include <QString>

#include <vector>

namespace sorvel::library {

/// The most played tracks the artist page shows.
inline constexpr qint64 kTopSongsLimit = 20;
/// Rows of one column of the top songs grid.
inline constexpr int kTopSongsRows = 4;

/// The artist rows of a server id (one per library the artist was synced in), any library.
model::FetchRequest artistRequest(const QString& artistId);
/// The artist's own albums, newest release year first, from every library, enabled or not.
model::FetchRequest artistAlbumsRequest(const QString& artistId);
/// Albums of other album artists (or of none) holding a track credited to the artist, newest release
/// year first, in the enabled libraries.
model::FetchRequest appearsOnRequest(const model::SorvelQuery& query, const QString& artistId);
/// The artist's played tracks (credited to it or on one of its albums) in the enabled libraries: most
/// played first, then newer albums, then disc and track number; at most kTopSongsLimit.
model::FetchRequest topTracksRequest(const model::SorvelQuery& query, const QString& artistId);
/// Every artist with at least one album in the enabled libraries, by section letter, then sort name.
model::FetchRequest artistsListRequest(const model::SorvelQuery& query);

/// The number of rows of each column of the top songs grid for `count` tracks, in column order.
std::vector<int> topSongColumns(int count);
/// The list position of row `row` of column `column`.
constexpr int topSongPosition(int column, int row) { return column * kTopSongsRows + row; }

/// How much of the artist header's name, gradient and backdrop shows for the header's visible share `v`
/// (1 at rest, 0 once scrolled away, above 1 while stretched): a smoothstep clamped to [0, 1].
double headerFade(double visibleRatio);

} // namespace sorvel::library
