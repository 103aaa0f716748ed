#pragma once
// Name search over the local store: artists, album artists, albums and tracks of the enabled
// libraries, and every playlist and collection, whose names contain the term ignoring case and
// accents. Both sides are folded the same way (compatibility decomposition, marks dropped, case
// folded); the store keeps the folded names beside the names, so a search is a substring test with
// the term bound, never a pattern. It reads on a thread of its own and hands back value rows.

#include "Sorvel/model/Entities.h"

#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace sorvel::model { class PersistenceManager; class Store; }

namespace sorvel::tracks {

struct SearchArtist {
    model::OptText id;
    model::OptText name;
    qint64 albumCount = 0;
    model::OptText imageTag;
    model::OptText blurhash;
    bool operator==(const SearchArtist&) const = default;
};

struct SearchAlbum {
    model::OptText id;
    model::OptText name;
    QString artistName;          // the linked artist's name, else the album artist text, else "Untitled artist"
    model::OptText artistId;     // the linked artist's id
    model::OptText imageTag;
    model::OptText blurhash;
    qint64 releaseYear = 0;
    bool operator==(const SearchAlbum&) const = default;
};

struct SearchTrack {
    model::OptText id;
    model::OptText name;
    bool hasAlbum = false;
    model::OptText albumId;
    model::OptText albumName;
    model::OptText albumArtistId;
    QString artistsText;         // the artist line: the stored artist names, else the linked artists' names
    model::OptText imageItemId;  // the album's id when there is one, else the track's
    model::OptText imageTag;
    model::OptText blurhash;
    bool operator==(const SearchTrack&) const = default;
};

struct SearchPlaylist {
    model::OptText id;
    model::OptText name;
    qint64 itemCount = 0;
    model::OptText imageTag;
    model::OptText blurhash;
    bool operator==(const SearchPlaylist&) const = default;
};

struct SearchCollection {
    model::OptText id;
    model::OptText name;
    bool operator==(const SearchCollection&) const = default;
};

struct SearchResult {
    std::vector<SearchArtist> artists;        // store order
    std::vector<SearchArtist> albumArtists;   // with albums only, most albums first, ties in store order
    std::vector<SearchAlbum> albums;          // newest release year first, then latest premiere date
    std::vector<SearchTrack> tracks;          // store order
    std::vector<SearchPlaylist> playlists;    // store order
    std::vector<SearchCollection> collections;
    bool operator==(const SearchResult&) const = default;
};

class LibrarySearch {
public:
    explicit LibrarySearch(model::PersistenceManager& persistence);
    /// Waits for a running search.
    ~LibrarySearch();
    LibrarySearch(const LibrarySearch&) = delete;
    LibrarySearch& operator=(const LibrarySearch&) = delete;

    /// Runs the search on the reader thread. Never throws: a failed read leaves its list empty (and is
    /// logged); with no enabled library only playlists and collections are found.
    QCoro::Task<SearchResult> search(QString term);

    /// The same on the calling thread, through `store`, a connection of that thread.
    static SearchResult searchNow(model::Store& store, const QString& term);

private:
    model::PersistenceManager& m_persistence;
    QThreadPool m_pool;                     // one thread: the connection below is used by it alone
    std::unique_ptr<model::Store> m_store;
};

} // namespace sorvel::tracks
