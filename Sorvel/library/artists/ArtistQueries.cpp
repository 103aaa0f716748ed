/*
 * Pure layout arithmetic: column heights from a track count, and an eased fade from a visible
 * share.
 */
#include "Sorvel/library/artists/ArtistQueries.h"

#include <algorithm>

namespace sorvel::library {

std::vector<int> topSongColumns(int count)
{
    std::vector<int> columns;
    // Ten tracks give 4, 4, 2; zero or less gives none.
    for (int left = std::max(0, count); left > 0; left -= kTopSongsRows)
        columns.push_back(std::min(left, kTopSongsRows));
    return columns;
}

double headerFade(double v)
{
    if (v > 1)
        return 1;
    if (v <= 0)
        return 0;
    return v * v * (3 - 2 * v);
}

} // namespace sorvel::library
