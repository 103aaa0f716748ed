#pragma once
// Name search over the local store: artists, album artists, albums and tracks of the enabled
// libraries, and every playlist and collection, whose names contain the term ignoring case and
// accents. Both sides are folded the same way (compatibility decomposition, marks dropped, case
// folded); the store keeps the folded names beside the names, so a search is a substring test with
// the term bound, never a pattern. Track and album names are also in trigram indexes, which find
// the names holding a term of three or more characters without reading every name. It reads on a
// thread of its own and hands back the keys of the matches with the value rows of the first ones.

#include "Sorvel/model/Entities.h"

#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <span>
#include <type_traits>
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
    QString artistsText;         // the artist line: the stored artist names, else the linked artists' names, else "Unknown artist"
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

/// One list of a result: the store keys of every match, in the list's order, and the value rows of
/// the first of them. The rest are read a window at a time (LibrarySearch::read and the *Rows
/// functions), so a term that matches half the library costs no more than its keys.
template <class Row> struct SearchList {
    std::vector<qint64> keys;
    std::vector<Row> rows;      // the rows of keys[0], keys[1], ... (a prefix)
    std::size_t size() const { return keys.size(); }
    bool empty() const { return keys.empty(); }
    bool operator==(const SearchList&) const = default;
};

struct SearchResult {
    SearchList<SearchArtist> artists;        // store order
    SearchList<SearchArtist> albumArtists;   // with albums only, most albums first, ties in store order
    SearchList<SearchAlbum> albums;          // newest release year first, then latest premiere date
    SearchList<SearchTrack> tracks;          // store order
    SearchList<SearchPlaylist> playlists;    // store order
    SearchList<SearchCollection> collections;
    bool operator==(const SearchResult&) const = default;
};

class LibrarySearch {
public:
    /// The rows a search reads with the keys of each list.
    static constexpr std::size_t kFirstRows = 32;

    explicit LibrarySearch(model::PersistenceManager& persistence);
    /// Waits for a running search.
    ~LibrarySearch();
    LibrarySearch(const LibrarySearch&) = delete;
    LibrarySearch& operator=(const LibrarySearch&) = delete;

    /// Runs the search on the reader thread. Never throws: a failed read leaves its list empty (and is
    /// logged); with no enabled library only playlists and collections are found.
    QCoro::Task<SearchResult> search(QString term);

    /// Runs `read` with the reader thread's connection, on that thread (one read at a time, after the
    /// searches and reads started before it). `read` must not throw.
    template <class Read> auto read(Read read) -> QCoro::Task<std::invoke_result_t<Read&, model::Store&>>
    {
        using Value = std::invoke_result_t<Read&, model::Store&>;
        // Not a coroutine itself: the function object stays out of any coroutine frame.
        return awaited(QtConcurrent::run(&m_pool, [this, read = std::move(read)]() mutable {
            model::Store* store = connection();
            return store ? read(*store) : Value{};
        }));
    }

    /// The same on the calling thread, through `store`, a connection of that thread; each list holds
    /// the rows of its first `firstRows` keys.
    static SearchResult searchNow(model::Store& store, const QString& term, std::size_t firstRows = kFirstRows);
    /// How rows are matched: the rows whose own names hold the term first (through the name indexes
    /// where they serve), then those linked to them; or one statement testing every name of every
    /// row, which the first must agree with.
    enum class Matching { Fastest, EveryName };
    static SearchResult searchNow(model::Store& store, const QString& term, std::size_t firstRows, Matching matching);

    /// The rows of `keys`, in their order; a key whose row is gone (or a failed read) gives a row
    /// without id.
    static std::vector<SearchArtist> artistRows(model::Store& store, std::span<const qint64> keys);
    static std::vector<SearchAlbum> albumRows(model::Store& store, std::span<const qint64> keys);
    static std::vector<SearchTrack> trackRows(model::Store& store, std::span<const qint64> keys);
    static std::vector<SearchPlaylist> playlistRows(model::Store& store, std::span<const qint64> keys);
    static std::vector<SearchCollection> collectionRows(model::Store& store, std::span<const qint64> keys);

private:
    template <class Value> static QCoro::Task<Value> awaited(QFuture<Value> future) { co_return co_await future; }
    /// The reader thread's connection, opened at its first use; null when it cannot be opened.
    model::Store* connection();

    model::PersistenceManager& m_persistence;
    QThreadPool m_pool;                     // one thread: the connection below is used by it alone
    std::unique_ptr<model::Store> m_store;
};

} // namespace sorvel::tracks
