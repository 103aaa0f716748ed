/*
 * Merges bursts of rebuild requests into single runs of the search index rebuild on a one-thread
 * pool. A request restarts the quiet timer or, while a run is in progress, sets m_again; the timer
 * leads to start(), which hands the work to the pool, and the watcher brings the result back to
 * finished(). That method schedules the remembered request and reports the item count through
 * reindexed().
 */
#include "SearchIndexer.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/SearchIndex.h"
#include "Sorvel/model/SorvelQuery.h"
#include "SorvelLog/Log.h"
#include "SorvelLog/Handoff.h"

#include <chrono>

namespace sorvel::integration {
namespace {

const auto& indexLog()
{
    static const auto log = log::logger("SpotlightIndexer");
    return log;
}

} // namespace

SearchIndexer::SearchIndexer(model::PersistenceManager& persistence, QObject* parent) : QObject{parent}, m_persistence{persistence}
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &SearchIndexer::start);
    m_pool.setMaxThreadCount(1);
    connect(&m_watcher, &QFutureWatcher<PoolResult<qint64>>::finished, this, &SearchIndexer::finished);
}

SearchIndexer::~SearchIndexer()
{
    // Blocks until a run in progress ends, so destruction can last as long as a rebuild.
    m_quiet.stop();
    m_watcher.waitForFinished();
}

void SearchIndexer::reindex()
{
    // The sync calls from its own thread; the timer and the run belong to this object's.
    postTo(
        this,
        [this] {
            // Starting an active timer restarts it, so requests 200 ms apart give one run, 300 ms
            // after the last of them.
            if (m_watcher.isRunning())
                m_again = true;
            else
                m_quiet.start();
        },
        Qt::AutoConnection);
}

void SearchIndexer::reindexNow()
{
    // The run about to start covers the request the timer stood for; left active, the timer would
    // cause a second run.
    m_quiet.stop();
    if (m_watcher.isRunning())
        m_again = true;
    else
        start();
}

void SearchIndexer::reset()
{
    SLOG(indexLog(), info, "reset() called", {{"source", "Sorvel/SpotlightIndexer"}, {"function", "reset()"}});
    m_quiet.stop();
    // A run in progress is not cancelled: it still ends in reindexed(), but no further run follows
    // it.
    m_again = false;
}

void SearchIndexer::start()
{
    SLOG(indexLog(), info, "reindex() called", {{"source", "Sorvel/SpotlightIndexer"}, {"function", "reindex()"}});
    // What the run needs is read here, on the main thread, before it starts.
    const QStringList libraries = model::SorvelQuery{m_persistence.store()}.libraryIds();
    // The lambda's copy of the pointer keeps the connection open for as long as the run needs it.
    std::shared_ptr<model::Store> connection;
    try {
        connection = m_persistence.openConnection();
    } catch (const std::exception& e) {
        indexLog()->error("failed to index into spotlight, {}", e.what());
        emit reindexed(-1);
        return;
    }
    m_watcher.setFuture(runOn(m_pool, [connection, libraries]() -> qint64 {
        const auto began = std::chrono::steady_clock::now();
        try {
            // A sync or refresh that changed nothing the index holds leaves it as it is.
            const auto rebuilt = model::search_index::rebuildIfChanged(*connection, libraries);
            if (!rebuilt) {
                const qint64 items = model::search_index::itemCount(*connection);
                indexLog()->info("the index of {} items is current", items);
                return items;
            }
            const auto& result = *rebuilt;
            // With 25 skipped ids the log gets ten lines and then one that counts the other 15.
            for (const QString& id : result.skippedIds.mid(0, 10))
                indexLog()->warn("an id that cannot stand in a search identifier was left out: {}", log::str(id));
            if (result.skippedIds.size() > 10)
                indexLog()->warn("{} more such ids were left out", result.skippedIds.size() - 10);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            indexLog()->info("indexed {} items in {:.3f} seconds", result.items, seconds);
            indexLog()->debug("{} items new or changed, {} removed, in {} transactions", result.written, result.removed,
                              result.transactions);
            return result.items;
        } catch (const std::exception& e) {
            // Caught on the worker, so a failed run reaches listeners as the same -1 as a
            // connection that did not open.
            indexLog()->error("failed to index into spotlight, {}", e.what());
            return -1;
        }
    }));
}

void SearchIndexer::finished()
{
    const qint64 items = m_watcher.result().value;
    // Scheduled before the signal, so a slot that asks isPending() already sees the run to come.
    if (m_again) {
        m_again = false;
        m_quiet.start();
    }
    emit reindexed(items);
}

} // namespace sorvel::integration
