/*
 * Gives each table name one shared spelling, so that code naming a table in an announcement need
 * not repeat the text. Being inline, each constant is a single object across all source files that
 * include it.
 */
#pragma once
// The names of the store's tables, as writes announce them (see StoreChange).

#include <QString>

namespace sorvel::model::tables {
inline const QString kAlbumGenres = QStringLiteral("album_genres");
inline const QString kAlbums = QStringLiteral("albums");
inline const QString kArtistGenres = QStringLiteral("artist_genres");
inline const QString kArtists = QStringLiteral("artists");
inline const QString kCollectionAlbums = QStringLiteral("collection_albums");
inline const QString kCollections = QStringLiteral("collections");
// The constant is shorter than its text here, as it is for kHistory, kPresets and kServers, so a
// search for the table's name has to use the quoted text.
inline const QString kDownloads = QStringLiteral("track_downloads");
inline const QString kGenres = QStringLiteral("genres");
inline const QString kHistory = QStringLiteral("playback_history");
inline const QString kLibraries = QStringLiteral("libraries");
inline const QString kPlaylistItems = QStringLiteral("playlist_items");
inline const QString kPlaylists = QStringLiteral("playlists");
inline const QString kPresets = QStringLiteral("equalizer_presets");
inline const QString kRemoteEvents = QStringLiteral("remote_events");
inline const QString kServers = QStringLiteral("alternate_servers");
inline const QString kTrackArtists = QStringLiteral("track_artists");
inline const QString kTrackGenres = QStringLiteral("track_genres");
inline const QString kTracks = QStringLiteral("tracks");
} // namespace sorvel::model::tables
