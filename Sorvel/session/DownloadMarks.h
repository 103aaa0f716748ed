#pragma once
// The download marks of the store: a mark on an album or a playlist covers its tracks, so marking one
// clears the marks of its tracks; an artist's mark stands for its albums. Store writes of the calling
// thread's connection, each in one transaction; each throws StoreError.

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/model/Store.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace sorvel::session {

/// Marks the album at `at` and clears the marks of its tracks.
void markAlbumForDownload(model::Store& store, const QString& albumId, const QDateTime& at);
/// Marks the playlist at `at` and clears the marks of the tracks of its entries (not of their albums).
void markPlaylistForDownload(model::Store& store, const QString& playlistId, const QDateTime& at);
/// Marks the artist and each of its albums at `at` and clears the marks of the albums' tracks; gives
/// the albums.
std::vector<model::Album> markArtistForDownload(model::Store& store, const QString& artistId, const QDateTime& at);
/// The albums linked to the artist with this server id, in store order.
std::vector<model::Album> albumsOfArtist(model::Store& store, const QString& artistId);
/// The rows of `entity` (Artist, Album or Playlist) that carry a mark, in store order.
template <class T>
std::vector<T> markedForDownload(model::Store& store, model::Entity entity)
{
    return store.reads().fetch<T>(model::requests::markedForDownload(entity));
}

} // namespace sorvel::session
