#pragma once
// The requests of the collections screen and of the collection and favourite-albums pages, by the
// names the library uses.

#include "Sorvel/model/LibraryRequests.h"

#include <QString>

namespace sorvel::library {

// The requests live in the store (model/LibraryRequests.h).
using model::requests::collectionAlbumsRequest;
using model::requests::collectionLinksRequest;
using model::requests::collectionRequest;
using model::requests::collectionsRequest;
using model::requests::favoriteAlbumsCountRequest;
using model::requests::favoriteAlbumsRequest;

} // namespace sorvel::library
