/*
 * Sets download marks by collecting all changes in one list and writing it with a single call. An
 * entry with a date sets a mark and one with nullopt clears it. The reads all come before the
 * write, so when one throws, no mark has changed.
 */
#include "Sorvel/session/DownloadMarks.h"

namespace sorvel::session {
namespace {

/// Clears of the marks of those tracks that carry one.
void addTrackClears(std::vector<model::DownloadMark>& marks, const std::vector<model::Track>& tracks)
{
    // Tracks without a mark are left out, which keeps the write down to rows that really change.
    for (const auto& track : tracks)
        if (track.id && track.markedForDownloadAt)
            marks.push_back({model::Entity::Track, *track.id, std::nullopt});
}

} // namespace

void markAlbumForDownload(model::Store& store, const QString& albumId, const QDateTime& at)
{
    std::vector<model::DownloadMark> marks{{model::Entity::Album, albumId, at}};
    addTrackClears(marks, store.reads().sortedTracks(albumId));
    store.localEdits().setMarksForDownload(marks);
}

void markPlaylistForDownload(model::Store& store, const QString& playlistId, const QDateTime& at)
{
    QStringList trackIds;
    for (const auto& item : store.reads().playlistItems(playlistId))
        if (item.trackId)
            trackIds << *item.trackId;
    std::vector<model::DownloadMark> marks{{model::Entity::Playlist, playlistId, at}};
    addTrackClears(marks, store.reads().tracks(trackIds));
    store.localEdits().setMarksForDownload(marks);
}

std::vector<model::Album> markArtistForDownload(model::Store& store, const QString& artistId, const QDateTime& at)
{
    auto albums = albumsOfArtist(store, artistId);
    std::vector<model::DownloadMark> marks{{model::Entity::Artist, artistId, at}};
    for (const auto& album : albums) {
        if (!album.id)
            continue;
        marks.push_back({model::Entity::Album, *album.id, at});
        addTrackClears(marks, store.reads().sortedTracks(*album.id));
    }
    store.localEdits().setMarksForDownload(marks);
    // These albums were read before the write, so they still carry their old marks. One without an
    // id is returned as well, although it was not marked.
    return albums;
}

std::vector<model::Album> albumsOfArtist(model::Store& store, const QString& artistId)
{
    return store.reads().fetch<model::Album>(model::requests::albumsOfArtist(artistId));
}

} // namespace sorvel::session
