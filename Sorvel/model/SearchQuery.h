#pragma once
// The name search over the store: artists, album artists, albums and tracks of the enabled libraries,
// and every playlist and collection, whose names contain the term ignoring case and accents. Both sides
// are folded the same way (compatibility decomposition, marks dropped, case folded); the store keeps the
// folded names beside the names, so a search is a substring test with the term bound, never a pattern.
// Track and album names are also in trigram indexes, which find the names holding a term of three or
// more characters without reading every name. A search gives the keys of the matches with the value
// rows of the first ones; the rest are read a window at a time.

#include "Sorvel/model/Entities.h"

#include <QString>

#include <span>
#include <vector>

namespace sorvel::model {

class Store;

struct SearchArtist {
    OptText id;
    OptText name;
    qint64 albumCount = 0;
    OptText imageTag;
    OptText blurhash;
    bool operator==(const SearchArtist&) const = default;
};

struct SearchAlbum {
    OptText id;
    OptText name;
    QString artistName; // the linked artist's name, else the album artist text, else "Untitled artist"
    OptText artistId;   // the linked artist's id
    OptText imageTag;
    OptText blurhash;
    qint64 releaseYear = 0;
    bool operator==(const SearchAlbum&) const = default;
};

struct SearchTrack {
    OptText id;
    OptText name;
    bool hasAlbum = false;
    OptText albumId;
    OptText albumName;
    OptText albumArtistId;
    QString artistsText; // the artist line: the stored artist names, else the linked artists' names, else "Unknown artist"
    OptText imageItemId; // the album's id when there is one, else the track's
    OptText imageTag;
    OptText blurhash;
    bool operator==(const SearchTrack&) const = default;
};

struct SearchPlaylist {
    OptText id;
    OptText name;
    qint64 itemCount = 0;
    OptText imageTag;
    OptText blurhash;
    bool operator==(const SearchPlaylist&) const = default;
};

struct SearchCollection {
    OptText id;
    OptText name;
    bool operator==(const SearchCollection&) const = default;
};

/// One list of a result: the store keys of every match, in the list's order, and the value rows of
/// the first of them. The rest are read a window at a time (the SearchQuery::*Rows
/// functions), so a term that matches half the library costs no more than its keys.
template <class Row>
struct SearchList {
    std::vector<qint64> keys;
    std::vector<Row> rows; // the rows of keys[0], keys[1], ... (a prefix)
    std::size_t size() const { return keys.size(); }
    bool empty() const { return keys.empty(); }
    bool operator==(const SearchList&) const = default;
};

struct SearchResult {
    SearchList<SearchArtist> artists;      // store order
    SearchList<SearchArtist> albumArtists; // with albums only, most albums first, ties in store order
    SearchList<SearchAlbum> albums;        // newest release year first, then latest premiere date
    SearchList<SearchTrack> tracks;        // store order
    SearchList<SearchPlaylist> playlists;  // store order
    SearchList<SearchCollection> collections;
    bool operator==(const SearchResult&) const = default;
};

class SearchQuery {
public:
    /// How rows are matched: the rows whose own names hold the term first (through the name indexes
    /// where they serve), then those linked to them; or one statement testing every name of every
    /// row, which the first must agree with.
    enum class Matching { Fastest, EveryName };

    /// Searches through `store`, a connection of the calling thread; each list holds the rows of its
    /// first `firstRows` keys. Never throws: a failed read leaves its list empty (and is logged); with
    /// no enabled library only playlists and collections are found.
    static SearchResult run(Store& store, const QString& term, std::size_t firstRows, Matching matching);

    /// The rows of `keys`, in their order; a key whose row is gone (or a failed read) gives a row
    /// without id.
    static std::vector<SearchArtist> artistRows(Store& store, std::span<const qint64> keys);
    static std::vector<SearchAlbum> albumRows(Store& store, std::span<const qint64> keys);
    static std::vector<SearchTrack> trackRows(Store& store, std::span<const qint64> keys);
    static std::vector<SearchPlaylist> playlistRows(Store& store, std::span<const qint64> keys);
    static std::vector<SearchCollection> collectionRows(Store& store, std::span<const qint64> keys);
};

} // namespace sorvel::model
