#pragma once
// The album lists of the albums screens and pages, as fetch requests: SQL conditions with bound values
// and ORDER BY lists taken from fixed tables, never built from text.

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/ValueTypes.h"

#include <QString>
#include <QStringList>

#include <array>

namespace sorvel::library {

/// The Albums screen's order read from a stored raw value; anything but the four exact names gives
/// the key's default, "dateAdded".
model::AlbumsListOrder albumsOrderFromRaw(const QString& raw);

/// The ORDER BY list of an order (the row last, so ties keep one order on every read).
QString albumsOrderBy(model::AlbumsListOrder order);

/// One entry of the sort menu.
struct AlbumsSortEntry {
    const char* label;
    model::AlbumsListOrder order;
};
/// The sort menu's entries in menu order: "Recently added", "Album name", "Album artist", "Release".
const std::array<AlbumsSortEntry, 4>& albumsSortEntries();

/// Every album of the enabled libraries (read through `query` now) in `order`.
model::FetchRequest albumsRequest(const model::SorvelQuery& query, model::AlbumsListOrder order);

/// The one album with server id `albumId`, in any library.
model::FetchRequest albumRequest(const QString& albumId);

/// The other albums of the artist `artistId` (an empty id matches none), newest release first; any library.
model::FetchRequest otherAlbumsRequest(const QString& artistId, const QString& albumId);

/// Every collection by sort name (collections belong to no library).
model::FetchRequest collectionsRequest();

} // namespace sorvel::library
