#pragma once
// Name search over the local store: artists, album artists, albums and tracks of the enabled
// libraries, and every playlist and collection, whose names contain the term ignoring case and
// accents. Both sides are folded the same way (compatibility decomposition, marks dropped, case
// folded); the store keeps the folded names beside the names, so a search is a substring test with
// the term bound, never a pattern. Track and album names are also in trigram indexes, which find
// the names holding a term of three or more characters without reading every name. It reads on a
// thread of its own and hands back the keys of the matches with the value rows of the first ones.

#include "Sorvel/model/SearchQuery.h"
#include "SorvelLog/Handoff.h"

#include <QString>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace sorvel::model {
class PersistenceManager;
class Store;
} // namespace sorvel::model

namespace sorvel::tracks {

using model::SearchAlbum;
using model::SearchArtist;
using model::SearchCollection;
using model::SearchList;
using model::SearchPlaylist;
using model::SearchResult;
using model::SearchTrack;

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
    template <class Read>
    auto read(Read read) -> QCoro::Task<std::invoke_result_t<Read&, model::Store&>>
    {
        using Value = std::invoke_result_t<Read&, model::Store&>;
        // Not a coroutine itself: the function object stays out of any coroutine frame.
        return awaited(runOn(m_pool, [this, read = std::move(read)]() mutable {
            model::Store* store = connection();
            return store ? read(*store) : Value{};
        }));
    }

    /// The same on the calling thread, through `store`, a connection of that thread; each list holds
    /// the rows of its first `firstRows` keys.
    static SearchResult searchNow(model::Store& store, const QString& term, std::size_t firstRows = kFirstRows)
    {
        return model::SearchQuery::run(store, term, firstRows, Matching::Fastest);
    }
    using Matching = model::SearchQuery::Matching;
    static SearchResult searchNow(model::Store& store, const QString& term, std::size_t firstRows, Matching matching)
    {
        return model::SearchQuery::run(store, term, firstRows, matching);
    }

    /// The rows of `keys` (see model::SearchQuery).
    static std::vector<SearchArtist> artistRows(model::Store& store, std::span<const qint64> keys)
    {
        return model::SearchQuery::artistRows(store, keys);
    }
    static std::vector<SearchAlbum> albumRows(model::Store& store, std::span<const qint64> keys)
    {
        return model::SearchQuery::albumRows(store, keys);
    }
    static std::vector<SearchTrack> trackRows(model::Store& store, std::span<const qint64> keys)
    {
        return model::SearchQuery::trackRows(store, keys);
    }
    static std::vector<SearchPlaylist> playlistRows(model::Store& store, std::span<const qint64> keys)
    {
        return model::SearchQuery::playlistRows(store, keys);
    }
    static std::vector<SearchCollection> collectionRows(model::Store& store, std::span<const qint64> keys)
    {
        return model::SearchQuery::collectionRows(store, keys);
    }

private:
    template <class Value>
    static QCoro::Task<Value> awaited(QFuture<PoolResult<Value>> future)
    {
        PoolResult<Value> read = co_await future;
        co_return std::move(read.value);
    }
    /// The reader thread's connection, opened at its first use; null when it cannot be opened.
    model::Store* connection();

    model::PersistenceManager& m_persistence;
    QThreadPool m_pool; // one thread: the connection below is used by it alone
    std::unique_ptr<model::Store> m_store;
};

} // namespace sorvel::tracks
