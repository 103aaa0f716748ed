#pragma once
// The requests of the library's screens and pages: SQL conditions with every value bound and ORDER BY
// lists taken from fixed texts, never built from what a person typed. Track, album and artist lists
// of the enabled libraries are scoped through SorvelQuery.

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/ValueTypes.h"

#include <QString>
#include <QStringList>

namespace sorvel::model::requests {

// The genre page, the genres list and the Library page.
/// The albums the Library page shows, newest first.
inline constexpr qint64 kRecentAlbumsLimit = 60;

/// The genre rows named `name`, ignoring case and accents, by name (the first one is played).
FetchRequest genreRequest(const QString& name);

/// The genre's albums in the enabled libraries, by sort name as code points (a missing one first),
/// ties in store order.
FetchRequest genreAlbumsRequest(const SorvelQuery& query, const QString& name);

/// The tracks of those albums, in store order: what the genre page's header counts.
FetchRequest genreTracksRequest(const SorvelQuery& query, const QString& name);

/// The most recently added albums of the enabled libraries, at most kRecentAlbumsLimit.
FetchRequest recentAlbumsRequest(const SorvelQuery& query);

// The albums screens and pages.
/// The ORDER BY list of an order (the row last, so ties keep one order on every read).
QString albumsOrderBy(AlbumsListOrder order);

/// Every album of the enabled libraries (read through `query` now) in `order`.
FetchRequest albumsRequest(const SorvelQuery& query, AlbumsListOrder order);

/// The one album with server id `albumId`, in any library.
FetchRequest albumRequest(const QString& albumId);

/// The other albums of the artist `artistId` (an empty id matches none), newest release first; any library.
FetchRequest otherAlbumsRequest(const QString& artistId, const QString& albumId);

/// Every collection by sort name (collections belong to no library).
FetchRequest collectionsRequest();

// The artist page and the Artists screen.
/// The most played tracks the artist page shows.
inline constexpr qint64 kTopSongsLimit = 20;

/// The artist rows of a server id (one per library the artist was synced in), any library.
FetchRequest artistRequest(const QString& artistId);

/// The artist's own albums, newest release year first, from every library, enabled or not.
FetchRequest artistAlbumsRequest(const QString& artistId);

/// Albums of other album artists (or of none) holding a track credited to the artist, newest release
/// year first, in the enabled libraries.
FetchRequest appearsOnRequest(const SorvelQuery& query, const QString& artistId);

/// The artist's played tracks (credited to it or on one of its albums) in the enabled libraries: most
/// played first, then newer albums, then disc and track number; at most kTopSongsLimit.
FetchRequest topTracksRequest(const SorvelQuery& query, const QString& artistId);

/// Every artist with at least one album in the enabled libraries, by section letter, then sort name.
FetchRequest artistsListRequest(const SorvelQuery& query);

// The playlists screen and the playlist page. Playlists belong to no library: none is scoped.
/// Every playlist by sort name; without `showEmpty` only those with at least one entry.
FetchRequest playlistsRequest(bool showEmpty);

/// The playlists named `name`, ignoring case, accents and the spaces around it: what a new playlist of
/// that name would stand beside.
FetchRequest playlistsNamed(const QString& name);

/// The entries of one playlist (by its row), for their count: a track standing twice counts twice.
FetchRequest playlistEntriesCountRequest(qint64 playlistRowId);

/// The playlist with the server id `playlistId` (none or one row).
FetchRequest playlistRequest(const QString& playlistId);

/// The entries of the playlist with the server id `playlistId`, in the playlist's order.
FetchRequest playlistItemsRequest(const QString& playlistId);

// The collections screen and the collection and favourite-albums pages.
/// Every collection by sort name; without `showEmpty` only those that hold at least one album.
/// Collections belong to no library, so they are never scoped.
FetchRequest collectionsRequest(bool showEmpty);

/// The collections named `name`, compared as playlistsNamed() compares.
FetchRequest collectionsNamed(const QString& name);

/// The links of one collection (by its row) to its albums, each counted once.
FetchRequest collectionLinksRequest(qint64 collectionRowId);

/// Every favourite album of the store, disabled libraries included: what the screen counts.
FetchRequest favoriteAlbumsCountRequest();

/// The collection with the server id `collectionId` (none or one row).
FetchRequest collectionRequest(const QString& collectionId);

/// The collection's albums by sort name, then id, each once.
FetchRequest collectionAlbumsRequest(const QString& collectionId);

/// The favourite albums of the enabled libraries, newest first.
FetchRequest favoriteAlbumsRequest(const SorvelQuery& query);

// The sidebar.
/// The collections that hold at least one album, by sort name as the locale orders them.
FetchRequest sidebarCollections();
/// Every playlist by sort name as the locale orders it.
FetchRequest sidebarPlaylists();
/// The download records not finished yet.
FetchRequest unfinishedDownloads();

// Rows picked by their keys, and the names of the other lists.
/// The rows of `entity` (an album, artist, playlist or genre) whose row ids are `pks` (as text), in store order.
FetchRequest rowsWithPks(Entity entity, const QStringList& pks);
/// The rows of `entity` (an album, artist, playlist or track) whose server ids are `ids`, in store order.
FetchRequest rowsWithIds(Entity entity, const QStringList& ids, std::optional<qint64> limit = std::nullopt);
/// The tracks with server ids `ids` in the enabled libraries, the most played first.
FetchRequest scopedTracksWithIds(const SorvelQuery& query, const QStringList& ids);
/// The first `limit` albums, artists, playlists or alternate servers, in store order, whose names (an
/// album's or its artist's; a server's address) contain `text` ignoring case and accents.
FetchRequest rowsNamed(Entity entity, const QString& text, std::optional<qint64> limit);
/// The first `limit` rows of `entity`, in store order.
FetchRequest firstRows(Entity entity, std::optional<qint64> limit);
/// The first `limit` rows of `entity` (an album or an artist) by row id.
FetchRequest firstRowsByPk(Entity entity, qint64 limit);
/// The artist with a backdrop and the most albums (the one a picture of an artist page shows).
FetchRequest artistWithMostAlbums();
/// The genre with the most albums.
FetchRequest genreWithMostAlbums();
/// The albums linked to the artist with server id `artistId`, by row id.
FetchRequest albumsOfArtist(const QString& artistId);
/// The rows of `entity` (an artist, album or playlist) that carry a download mark, in store order.
FetchRequest markedForDownload(Entity entity);
/// The first track named exactly `name`, if any.
FetchRequest firstTrackNamed(const QString& name);
/// The most recently added album with an artist row.
FetchRequest newestAlbumWithArtist();
/// The first track on a second disc, if any.
FetchRequest firstTrackOfASecondDisc();
/// The favourite tracks of the enabled libraries, in store order.
FetchRequest scopedFavoriteTracks(const SorvelQuery& query);
/// The favourite tracks of the enabled libraries by sort name.
FetchRequest favoriteTracksBySortName(const SorvelQuery& query);

namespace home {

// The Home and Downloads screens. The scope (the enabled libraries' ids) is passed in, so a screen
// fixes it when it builds its models; playlists and the play history belong to no library.
/// Home's album and playlist strips show this many tiles; the cut is the query's.
inline constexpr int kStripLimit = 32;

/// Continue listening shows this many sources.
inline constexpr int kContinueListeningSources = 10;

/// Albums of the scope, most recently added first.
FetchRequest recentlyAddedAlbums(const QStringList& libraryIds);

/// Favourite albums of the scope, most recently added first.
FetchRequest favoriteAlbums(const QStringList& libraryIds);

/// Playlists with at least one entry, most recently added first.
FetchRequest recentPlaylists();

/// Favourite tracks of the scope, in store order (counted, never listed).
FetchRequest favoriteTracks(const QStringList& libraryIds);

/// The finished download records of the scope's tracks (counted: read from the downloads, not the tracks).
FetchRequest finishedDownloads(const QStringList& libraryIds);

/// Every album of the scope in a fixed order, for picking one by its position.
FetchRequest albumPool(const QStringList& libraryIds);

/// The history rows that name the most recently played sources, newest first: one query walks the
/// history from its newest row and stops once it has `sources` distinct sources. A source is its kind
/// and its server id (a genre: its name), so a genre named "favorites" is not the favourites. Rows
/// without a source, of a deleted source, or of an album, artist or playlist without an id are
/// passed over and do not count.
FetchRequest continueListening(int sources = kContinueListeningSources);

/// Marked playlists, oldest mark first (never scoped).
FetchRequest markedPlaylists();

/// Marked artists of the scope, newest mark first.
FetchRequest markedArtists(const QStringList& libraryIds);

/// Marked albums of the scope, newest mark first.
FetchRequest markedAlbums(const QStringList& libraryIds);

/// Marked tracks of the scope, most recently added to the library first.
FetchRequest markedTracks(const QStringList& libraryIds);

/// Every download record, whatever its status or its track's library.
FetchRequest downloadRecords();

} // namespace home

} // namespace sorvel::model::requests
