#include "Sorvel/session/DownloadMarks.h"

namespace sorvel::session {
namespace {

/// Clears the marks of those tracks that carry one.
void clearTrackMarks(model::Store& store, const std::vector<model::Track>& tracks)
{
    for (const auto& track : tracks)
        if (track.id && track.markedForDownloadAt)
            store.setMarkedForDownload(model::Entity::Track, *track.id, std::nullopt);
}

} // namespace

void markAlbumForDownload(model::Store& store, const QString& albumId, const QDateTime& at)
{
    const auto tracks = store.sortedTracks(albumId);
    store.setMarkedForDownload(model::Entity::Album, albumId, at);
    clearTrackMarks(store, tracks);
}

void markPlaylistForDownload(model::Store& store, const QString& playlistId, const QDateTime& at)
{
    QStringList trackIds;
    for (const auto& item : store.playlistItems(playlistId))
        if (item.trackId)
            trackIds << *item.trackId;
    const auto tracks = store.tracks(trackIds);
    store.setMarkedForDownload(model::Entity::Playlist, playlistId, at);
    clearTrackMarks(store, tracks);
}

std::vector<model::Album> albumsOfArtist(model::Store& store, const QString& artistId)
{
    auto request = model::FetchRequest::of(model::Entity::Album);
    request.predicate = {QStringLiteral("artist.id = ?"), {artistId}};
    request.sortBy = QStringLiteral("album.pk");
    return store.fetch<model::Album>(request);
}

} // namespace sorvel::session
