#pragma once
// The pictures and totals of lists that have no picture of their own (a playlist without a server image,
// a collection, a genre): the first covers of what they hold, for a 2×2 mosaic, and their length. Read
// on the caller's connection (the live lists read them with their rows, off the GUI thread).

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/ValueTypes.h"

#include <QString>

#include <vector>

namespace sorvel::model {

class Store;

/// One cover of a mosaic: the item whose primary image it is (an album, or a track without an album
/// image), with the image's tag and BlurHash.
struct MosaicCover {
    QString itemId;
    QString imageTag;
    QString blurhash;
    bool operator==(const MosaicCover&) const = default;
};

/// The number of tracks of a list and their length.
struct ListTotals {
    qint64 tracks = 0;
    qint64 seconds = 0;
    bool operator==(const ListTotals&) const = default;
};

class MosaicCoversQuery {
public:
    /// A mosaic shows this many covers.
    static constexpr int kCovers = 4;

    /// The first kCovers distinct covers of the playlist's entries (by its row), in the playlist's order:
    /// each album once, at its first entry; entries without a track or a cover are passed over. Throws
    /// on a failed read.
    static std::vector<MosaicCover> ofPlaylist(Store& store, qint64 playlistRowId);
    /// The covers of the first kCovers albums of `albums` (an album request) that have one, in its order.
    static std::vector<MosaicCover> ofAlbums(Store& store, const FetchRequest& albums);
};

class ListTotalsQuery {
public:
    /// The playlist's entries that have a track, and their length.
    static ListTotals ofPlaylist(Store& store, qint64 playlistRowId);
    /// The tracks of the collection's albums (by its row), each album once, and their length.
    static ListTotals ofCollection(Store& store, qint64 collectionRowId);
};

} // namespace sorvel::model
