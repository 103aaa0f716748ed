#pragma once
// How the server's records become the rows the sync writes: every attribute the sync owns, worked out
// from one record. Pure functions, any thread.

#include "Sorvel/model/Store.h"
#include "server-client/AlbumItem.h"
#include "server-client/LibraryRecords.h"
#include "server-client/TrackItem.h"

#include <QString>

#include <optional>

namespace sorvel::session {

/// The first character of `name` upper-cased when it is a letter (any script; a leading sharp s gives
/// "SS"), else "#"; "#" for a missing or empty name.
QString sectionSortLetter(const std::optional<QString>& name);

/// True for an identifier the server could have given an item; the sync skips (and logs) any other.
bool isSyncableId(const QString& id);

model::LibraryUpsert toUpsert(const client::CollectionFolder& view);
model::ArtistUpsert toUpsert(const client::ArtistItem& artist);
model::AlbumUpsert toUpsert(const client::AlbumItem& album);
model::TrackUpsert toUpsert(const client::TrackItem& track);
/// The same, taking the track's values instead of copying them (its record is left moved from).
model::TrackUpsert toUpsert(client::TrackItem&& track);
model::PlaylistUpsert toUpsert(const client::Playlist& playlist);
/// A collection without a sort name sorts by its name lower-cased.
model::CollectionUpsert toUpsert(const client::BoxsetItem& collection);

} // namespace sorvel::session
