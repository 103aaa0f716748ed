#pragma once
// The lists the play and shuffle operations read: an album's, an artist's, a playlist's and a genre's
// tracks, the library's, the favourites and the downloads, and the favourite albums. Each reads through
// the caller's connection and throws StoreError when the store fails.

#include "Sorvel/model/Entities.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sorvel::model {

class Store;

class PlayQueries {
public:
    /// The album's tracks by disc, then track number (any library).
    static std::vector<Track> albumTracks(Store& store, const QString& albumId);
    /// The tracks of the artist's own and of its albums, each once (any library): newer albums first,
    /// each in album order; with `mostPlayedFirst` the most played lead.
    static std::vector<Track> artistTracks(Store& store, const QString& artistId, bool mostPlayedFirst);
    /// The playlist's tracks in playlist order; entries whose track is not stored are left out.
    static std::vector<Track> playlistTracks(Store& store, const Playlist& playlist);
    /// The genre's albums by sort name (plain text order, a missing one first), each in album order;
    /// none for a genre without a name.
    static std::optional<std::vector<Track>> genreAlbumTracks(Store& store, const Genre& genre);
    /// At most `limit` tracks of the enabled libraries on albums of the named genres.
    static std::vector<Track> genresTracks(Store& store, const QStringList& genreNames, qint64 limit);

    enum class Tracks { All, Favorites, Downloaded };
    /// The enabled libraries' tracks (all, the favourite or the downloaded ones), in store order or
    /// the most recently added first.
    static std::vector<Track> libraryTracks(Store& store, Tracks which, bool newestFirst);
    /// The favourite albums of the enabled libraries, the most recently added first.
    static std::vector<Album> favoriteAlbums(Store& store);
};

} // namespace sorvel::model
