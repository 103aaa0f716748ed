#pragma once
// Keeps the desktop search index of the store current. Requests from the sync's index step, from a change
// of the enabled libraries and from anywhere else come together: a short quiet time after the last
// request one rebuild runs on a worker thread over its own store connection, in short transactions
// (the store's other writers go on meanwhile); a request during a run gives one more run after it.
// Sign-out drops what is pending (the store's wipe empties the index itself). Main thread, except
// reindex(), which any thread may call.

#include "Sorvel/shell/ShellContext.h"
#include "SorvelLog/Handoff.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

namespace sorvel::model {
class PersistenceManager;
}

namespace sorvel::integration {

class SearchIndexer : public QObject, public shell::LibraryIndexer {
    Q_OBJECT
public:
    /// Requests that come within this time of each other make one rebuild.
    static constexpr int kQuietMs = 300;

    explicit SearchIndexer(model::PersistenceManager& persistence, QObject* parent = nullptr);
    ~SearchIndexer() override;

    /// Asks for a rebuild. Any thread.
    void reindex() override;
    /// Sign-out: logs "reset() called" and drops the pending requests.
    void reset();
    /// Runs at once (or after the run in progress), without the quiet time.
    void reindexNow();

    bool isRunning() const { return m_watcher.isRunning(); }
    /// A rebuild is asked for and has not started yet.
    bool isPending() const { return m_quiet.isActive() || m_again; }

signals:
    /// A rebuild finished: how many items the index holds now (-1 when it failed).
    void reindexed(qint64 items);

private:
    void start();
    void finished();

    model::PersistenceManager& m_persistence;
    QTimer m_quiet;
    QThreadPool m_pool;
    QFutureWatcher<PoolResult<qint64>> m_watcher;
    bool m_again = false;
};

} // namespace sorvel::integration
