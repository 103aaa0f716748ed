#pragma once
// The requests of the collections screen and of the collection and favourite-albums pages. Values are
// bound; nothing is built from text.

#include "Sorvel/model/FetchRequest.h"

#include <QString>

namespace sorvel::model { class SorvelQuery; }

namespace sorvel::library {

/// Every collection by sort name; without `showEmpty` only those that hold at least one album.
/// Collections belong to no library, so they are never scoped.
model::FetchRequest collectionsRequest(bool showEmpty);
/// The links of one collection (by its row) to its albums, each counted once.
model::FetchRequest collectionLinksRequest(qint64 collectionRowId);
/// Every favourite album of the store, disabled libraries included: what the screen counts.
model::FetchRequest favoriteAlbumsCountRequest();
/// The collection with the server id `collectionId` (none or one row).
model::FetchRequest collectionRequest(const QString& collectionId);
/// The collection's albums by sort name, then id, each once.
model::FetchRequest collectionAlbumsRequest(const QString& collectionId);
/// The favourite albums of the enabled libraries, newest first.
model::FetchRequest favoriteAlbumsRequest(const model::SorvelQuery& query);

} // namespace sorvel::library
