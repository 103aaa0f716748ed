#pragma once
// The queries of the Home and Downloads screens, by the names the library uses.

#include "Sorvel/model/LibraryRequests.h"

#include <QStringList>

namespace sorvel::library::home {

// The requests live in the store (model/LibraryRequests.h).
using model::requests::home::albumPool;
using model::requests::home::continueListening;
using model::requests::home::downloadRecords;
using model::requests::home::favoriteAlbums;
using model::requests::home::favoriteTracks;
using model::requests::home::finishedDownloads;
using model::requests::home::kContinueListeningSources;
using model::requests::home::kStripLimit;
using model::requests::home::markedAlbums;
using model::requests::home::markedArtists;
using model::requests::home::markedPlaylists;
using model::requests::home::markedTracks;
using model::requests::home::recentlyAddedAlbums;
using model::requests::home::recentPlaylists;
} // namespace sorvel::library::home
