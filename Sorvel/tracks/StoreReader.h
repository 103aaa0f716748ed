#pragma once
// Reads for the track models off the GUI thread: one thread with its own store connection per model.
// A read's result comes back on the owner's thread, and only the latest read started counts, so a
// slow older read never overwrites a newer one.

#include "SorvelLog/Handoff.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>

namespace sorvel::model {
class PersistenceManager;
class Store;
} // namespace sorvel::model

namespace sorvel::tracks {

class StoreReader {
public:
    StoreReader(model::PersistenceManager& persistence, const QString& threadName);
    /// Waits for the read under way; reads not yet begun are dropped.
    ~StoreReader();
    StoreReader(const StoreReader&) = delete;
    StoreReader& operator=(const StoreReader&) = delete;

    /// Runs `work` (R(model::Store&), handles its own errors) on the reader thread; `done(R)` then runs on
    /// `owner`'s thread, unless a later read was started meanwhile. The owner owns the reader, so it
    /// is alive while the work runs, and events posted to it die with it.
    template <class Work, class Done>
    void read(QObject* owner, Work work, Done done)
    {
        using Result = decltype(work(std::declval<model::Store&>()));
        const quint64 generation = ++*m_generation;
        ++m_started;
        postTo(
            m_context,
            [this, owner, generation, counter = m_generation, work = std::move(work), done = std::move(done)]() mutable {
                std::shared_ptr<Result> result;
                try {
                    result = std::make_shared<Result>(work(store()));
                } catch (const std::exception& e) {
                    logFailure(e); // the connection could not be opened: an empty result
                    result = std::make_shared<Result>();
                }
                postTo(
                    owner,
                    [generation, counter, result, done = std::move(done)]() mutable {
                        if (*counter == generation)
                            done(std::move(*result));
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    /// Drops the reads under way: their results are not delivered.
    void cancel() { ++*m_generation; }
    /// Reads started so far.
    int started() const { return m_started; }

private:
    model::Store& store(); // reader thread only
    static void logFailure(const std::exception& e);

    model::PersistenceManager& m_persistence;
    QThread m_thread;
    QObject* m_context = nullptr;
    std::unique_ptr<model::Store> m_store;
    std::shared_ptr<quint64> m_generation = std::make_shared<quint64>(0);
    int m_started = 0;
};

} // namespace sorvel::tracks
