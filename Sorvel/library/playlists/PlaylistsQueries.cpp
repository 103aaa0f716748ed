/*
 * Builds the playlist requests from SQL conditions with bound values. The entry count matches the
 * numeric row id, the other lookups the text id.
 */
#include "Sorvel/library/playlists/PlaylistsQueries.h"

namespace sorvel::library {

using model::Entity;
using model::FetchRequest;
using model::Predicate;

FetchRequest playlistsRequest(bool showEmpty)
{
    FetchRequest r = FetchRequest::of(Entity::Playlist);
    // EXISTS yields each playlist once however many entries it has; with showEmpty on, no
    // condition is set.
    if (!showEmpty)
        r.predicate = Predicate{QStringLiteral("EXISTS (SELECT 1 FROM playlist_items AS i "
                                               "WHERE i.playlist_id = playlist.pk)"), {}};
    // The key settles the order of equal sort names.
    r.sortBy = QStringLiteral("playlist.sort_name, playlist.pk");
    return r;
}

FetchRequest playlistEntriesCountRequest(qint64 playlistRowId)
{
    FetchRequest r = FetchRequest::of(Entity::PlaylistItem);
    r.predicate = Predicate{QStringLiteral("item.playlist_id = ?"), {playlistRowId}};
    return r;
}

FetchRequest playlistRequest(const QString& playlistId)
{
    FetchRequest r = FetchRequest::of(Entity::Playlist);
    r.predicate = Predicate{QStringLiteral("playlist.id = ?"), {playlistId}};
    return r;
}

FetchRequest playlistItemsRequest(const QString& playlistId)
{
    FetchRequest r = FetchRequest::of(Entity::PlaylistItem);
    r.predicate = Predicate{QStringLiteral("playlist.id = ?"), {playlistId}};
    // Entries sharing a position fall back to key order.
    r.sortBy = QStringLiteral("item.position, item.pk");
    return r;
}

} // namespace sorvel::library
