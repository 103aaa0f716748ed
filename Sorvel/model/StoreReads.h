#pragma once
// The reads of a Store: fetch requests and the named reads of single rows and lists (StoreRead.cpp).
// Reads run outside any transaction of their own; inside a batch they see what it wrote. Every method
// throws StoreError when the store fails.

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/StoreSection.h"
#include "SorvelPlayer/SorvelPlayerItem.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace sorvel::model {

/// One track of a list to play, as light as the queue needs it.
struct TrackQueueEntry {
    player::SorvelPlayerItem item;
    bool isIgnored = false;
};

class StoreReads : private StoreSection {
public:
    template <class T>
    std::vector<T> fetch(const FetchRequest& request);
    qint64 count(const FetchRequest& request);
    /// How many rows fetch() would give: the count with the request's offset and limit applied. A
    /// limited request stops counting at its limit, so "is there any" and "the first 32" stay cheap
    /// over large tables.
    qint64 countFetched(const FetchRequest& request);
    /// The primary keys of the request's rows, in its order (its offset and limit applied).
    std::vector<qint64> rowIds(const FetchRequest& request);
    /// What a play queue needs of the tracks of a track request, in its order: each track's player
    /// item and whether it is ignored, read without the rest of the track (a library-sized list reads
    /// many times faster).
    std::vector<TrackQueueEntry> queueEntries(const FetchRequest& request);

    std::vector<Library> libraries(); // by sort name
    std::optional<Library> library(const QString& id);
    /// Server ids of the enabled libraries, in store order; libraries without an id are left out.
    QStringList enabledLibraryIds();
    std::optional<Artist> artist(const QString& id, const std::optional<QString>& libraryId = std::nullopt);
    std::optional<Album> album(const QString& id);
    std::optional<Track> track(const QString& id);
    std::vector<Track> tracks(const QStringList& ids); // in no defined order
    std::vector<Album> albums(const QStringList& ids); // in no defined order
    /// The album's tracks by disc, then track number; ties keep store order.
    std::vector<Track> sortedTracks(const QString& albumId);
    std::optional<Genre> genre(const QString& name);
    QStringList genreNames(Entity entity, const QString& id); // of an artist, album or track
    std::optional<Playlist> playlist(const QString& id);
    std::vector<PlaylistItem> playlistItems(const QString& playlistId); // in playlist order
    std::optional<Collection> collection(const QString& id);
    std::vector<Album> collectionAlbums(const QString& collectionId);
    std::vector<PlaybackHistory> history(std::optional<qint64> limit = std::nullopt); // newest first
    std::vector<EqualizerPreset> equalizerPresets();                                  // by name
    std::vector<AlternateServer> alternateServers();

private:
    friend class Store;
    explicit StoreReads(Store& store) : StoreSection{store} {}
};

extern template std::vector<Library> StoreReads::fetch<Library>(const FetchRequest&);
extern template std::vector<Artist> StoreReads::fetch<Artist>(const FetchRequest&);
extern template std::vector<Album> StoreReads::fetch<Album>(const FetchRequest&);
extern template std::vector<Track> StoreReads::fetch<Track>(const FetchRequest&);
extern template std::vector<Genre> StoreReads::fetch<Genre>(const FetchRequest&);
extern template std::vector<Playlist> StoreReads::fetch<Playlist>(const FetchRequest&);
extern template std::vector<PlaylistItem> StoreReads::fetch<PlaylistItem>(const FetchRequest&);
extern template std::vector<Collection> StoreReads::fetch<Collection>(const FetchRequest&);
extern template std::vector<TrackDownload> StoreReads::fetch<TrackDownload>(const FetchRequest&);
extern template std::vector<PlaybackHistory> StoreReads::fetch<PlaybackHistory>(const FetchRequest&);
extern template std::vector<RemoteEvent> StoreReads::fetch<RemoteEvent>(const FetchRequest&);
extern template std::vector<EqualizerPreset> StoreReads::fetch<EqualizerPreset>(const FetchRequest&);
extern template std::vector<AlternateServer> StoreReads::fetch<AlternateServer>(const FetchRequest&);

} // namespace sorvel::model
