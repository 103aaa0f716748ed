#pragma once
// The queries of the Home and Downloads screens, as requests with every value bound. The scope (the
// enabled libraries' ids) is passed in, so a screen fixes it when it builds its models; playlists and
// the play history belong to no library and are never scoped.

#include "Sorvel/model/FetchRequest.h"

#include <QStringList>

namespace sorvel::library::home {

/// Home's album and playlist strips show this many tiles; the cut is the query's.
inline constexpr int kStripLimit = 32;
/// Continue listening shows this many sources.
inline constexpr int kContinueListeningSources = 10;

/// Albums of the scope, most recently added first.
model::FetchRequest recentlyAddedAlbums(const QStringList& libraryIds);
/// Favourite albums of the scope, most recently added first.
model::FetchRequest favoriteAlbums(const QStringList& libraryIds);
/// Playlists with at least one entry, most recently added first.
model::FetchRequest recentPlaylists();
/// Favourite tracks of the scope, in store order (counted, never listed).
model::FetchRequest favoriteTracks(const QStringList& libraryIds);
/// The finished download records of the scope's tracks (counted: read from the downloads, not the tracks).
model::FetchRequest finishedDownloads(const QStringList& libraryIds);
/// Every album of the scope in a fixed order, for picking one by its position.
model::FetchRequest albumPool(const QStringList& libraryIds);

/// The history rows that name the most recently played sources, newest first: one query walks the
/// history from its newest row and stops once it has `sources` distinct sources. A source is its kind
/// and its server id (a genre: its name), so a genre named "favorites" is not the favourites. Rows
/// without a source, of a deleted source, or of an album, artist or playlist without an id are
/// passed over and do not count.
model::FetchRequest continueListening(int sources = kContinueListeningSources);

// The Downloads screen's groups: what is marked for offline use.
/// Marked playlists, oldest mark first (never scoped).
model::FetchRequest markedPlaylists();
/// Marked artists of the scope, newest mark first.
model::FetchRequest markedArtists(const QStringList& libraryIds);
/// Marked albums of the scope, newest mark first.
model::FetchRequest markedAlbums(const QStringList& libraryIds);
/// Marked tracks of the scope, most recently added to the library first.
model::FetchRequest markedTracks(const QStringList& libraryIds);
/// Every download record, whatever its status or its track's library.
model::FetchRequest downloadRecords();

} // namespace sorvel::library::home
