/*
 * Turns a stored raw order into a usable one and holds the sort menu's fixed table of labels and
 * orders.
 */
#include "Sorvel/library/albums/AlbumQueries.h"

namespace sorvel::library {

model::AlbumsListOrder albumsOrderFromRaw(const QString& raw)
{
    return model::fromRaw<model::AlbumsListOrder>(raw).value_or(model::AlbumsListOrder::DateAdded);
}

const std::array<AlbumsSortEntry, 4>& albumsSortEntries()
{
    // The labels are only marked for translation here; whoever shows them must translate them in
    // the "AlbumsSortMenu" context.
    static const std::array<AlbumsSortEntry, 4> entries{{
        {QT_TRANSLATE_NOOP("AlbumsSortMenu", "Recently added"), model::AlbumsListOrder::DateAdded},
        {QT_TRANSLATE_NOOP("AlbumsSortMenu", "Album name"), model::AlbumsListOrder::Name},
        {QT_TRANSLATE_NOOP("AlbumsSortMenu", "Album artist"), model::AlbumsListOrder::AlbumArtist},
        {QT_TRANSLATE_NOOP("AlbumsSortMenu", "Release"), model::AlbumsListOrder::ReleaseYear},
    }};
    return entries;
}

} // namespace sorvel::library
