#pragma once
// The requests of the playlists screen and of the playlist page, by the names the library uses.

#include "Sorvel/model/LibraryRequests.h"

#include <QString>

namespace sorvel::library {

// The requests live in the store (model/LibraryRequests.h).
using model::requests::playlistEntriesCountRequest;
using model::requests::playlistItemsRequest;
using model::requests::playlistRequest;
using model::requests::playlistsRequest;

} // namespace sorvel::library
