/*
 * Queues library reads on a single pool thread that shares one lazily opened store connection
 * among them.
 */
#include "Sorvel/tracks/LibrarySearch.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "SorvelLog/Log.h"

namespace sorvel::tracks {

namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("LibrarySearch");
    return logger;
}

} // namespace

LibrarySearch::LibrarySearch(model::PersistenceManager& persistence) : m_persistence(persistence)
{
    m_pool.setMaxThreadCount(1);
    // A negative timeout keeps the idle thread alive, so the connection stays with the thread that
    // opened it.
    m_pool.setExpiryTimeout(-1);
}

// Pending reads use m_store, which is destroyed before m_pool, so they must finish first.
LibrarySearch::~LibrarySearch() { m_pool.waitForDone(); }

model::Store* LibrarySearch::connection()
{
    try {
        // A failed open leaves m_store null, so the next read tries again.
        if (!m_store)
            m_store = m_persistence.openConnection();
    } catch (const std::exception& e) {
        log()->error("search failed, error={}", e.what());
    }
    return m_store.get();
}

QCoro::Task<SearchResult> LibrarySearch::search(QString term)
{
    return read([term](model::Store& store) { return searchNow(store, term); });
}

} // namespace sorvel::tracks
