#pragma once
// The artist page's and the Artists screen's requests (the store's), and the pure rules of their layout.

#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/model/SorvelQuery.h"

#include <QString>

#include <vector>

namespace sorvel::library {

// The requests live in the store (model/LibraryRequests.h).
using model::requests::appearsOnRequest;
using model::requests::artistAlbumsRequest;
using model::requests::artistRequest;
using model::requests::artistsListRequest;
using model::requests::kTopSongsLimit;
using model::requests::topTracksRequest;

/// Rows of one column of the top songs grid.
inline constexpr int kTopSongsRows = 4;

/// The number of rows of each column of the top songs grid for `count` tracks, in column order.
std::vector<int> topSongColumns(int count);
/// The list position of row `row` of column `column`.
constexpr int topSongPosition(int column, int row) { return column * kTopSongsRows + row; }

/// How much of the artist header's name, gradient and backdrop shows for the header's visible share `v`
/// (1 at rest, 0 once scrolled away, above 1 while stretched): a smoothstep clamped to [0, 1].
double headerFade(double visibleRatio);

} // namespace sorvel::library
