#pragma once
// The requests of the genre page, the genres list and the Library page, by the names the library uses.
// A genre is found by equality that ignores letter case and accents, never by a pattern.

#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/model/SorvelQuery.h"

#include <QString>

namespace sorvel::library {

// The requests live in the store (model/LibraryRequests.h).
using model::requests::genreAlbumsRequest;
using model::requests::genreRequest;
using model::requests::genreTracksRequest;
using model::requests::kRecentAlbumsLimit;
using model::requests::recentAlbumsRequest;

} // namespace sorvel::library
