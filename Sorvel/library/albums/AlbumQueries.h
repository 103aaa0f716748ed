#pragma once
// The album lists of the albums screens and pages (their requests are the store's) and the sort menu.

#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/ValueTypes.h"

#include <QString>
#include <QStringList>

#include <array>

namespace sorvel::library {

// The requests live in the store (model/LibraryRequests.h).
using model::requests::albumRequest;
using model::requests::albumsOrderBy;
using model::requests::albumsRequest;
using model::requests::collectionsRequest;
using model::requests::otherAlbumsRequest;

/// The Albums screen's order read from a stored raw value; anything but the four exact names gives
/// the key's default, "dateAdded".
model::AlbumsListOrder albumsOrderFromRaw(const QString& raw);

/// One entry of the sort menu.
struct AlbumsSortEntry {
    const char* label;
    model::AlbumsListOrder order;
};
/// The sort menu's entries in menu order: "Recently added", "Album name", "Album artist", "Release".
const std::array<AlbumsSortEntry, 4>& albumsSortEntries();

} // namespace sorvel::library
