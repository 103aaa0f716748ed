#pragma once
// The requests of the playlists screen and of the playlist page. Playlists belong to no library: none
// of them is scoped.

#include "Sorvel/model/FetchRequest.h"

#include <QString>

namespace sorvel::library {

/// Every playlist by sort name; without `showEmpty` only those with at least one entry.
model::FetchRequest playlistsRequest(bool showEmpty);
/// The entries of one playlist (by its row), for their count: a track standing twice counts twice.
model::FetchRequest playlistEntriesCountRequest(qint64 playlistRowId);
/// The playlist with the server id `playlistId` (none or one row).
model::FetchRequest playlistRequest(const QString& playlistId);
/// The entries of the playlist with the server id `playlistId`, in the playlist's order.
model::FetchRequest playlistItemsRequest(const QString& playlistId);

} // namespace sorvel::library
