#include "SorvelLog/Handoff.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <stdexcept>
#include <vector>

using sorvel::PoolResult;
using sorvel::postTo;
using sorvel::runOn;
using sorvel::startOn;

namespace {

// An object of its own thread, as the sync worker and the stream network have.
struct OtherThread {
    QThread thread;
    QObject context;
    OtherThread()
    {
        context.moveToThread(&thread);
        thread.start();
    }
    ~OtherThread()
    {
        thread.quit();
        thread.wait();
    }
};

// What a handed call found where it ran; plain values, so that ThreadSanitizer checks each hand-off.
struct Found {
    QThread* thread = nullptr;
    std::vector<int> values;
};

std::vector<int> someValues() { return {3, 1, 4, 1, 5, 9, 2, 6}; }

} // namespace

// A queued call and a pool's task (with a future or without) each run off this thread with the values
// they captured here, and hand what they found back to this thread the same way; the values are
// written by one thread and read, then freed, by the other.
TEST(Handoff, HandedCallsRunThereWithWhatTheyCapturedAndHandBack)
{
    OtherThread other;
    QThreadPool pool;
    struct Case {
        const char* name;
        std::function<void(std::function<void()>)> hand;
        std::function<bool(QThread*)> ranWhere;
    };
    const Case cases[] = {
        {"to an object's thread", [&](std::function<void()> call) { postTo(&other.context, std::move(call)); },
         [&](QThread* thread) { return thread == &other.thread; }},
        {"to a pool", [&](std::function<void()> call) { startOn(pool, std::move(call)); },
         [&](QThread* thread) { return thread && thread != &other.thread && thread != QThread::currentThread(); }},
        {"to a pool, with a future", [&](std::function<void()> call) { runOn(pool, std::move(call)); },
         [&](QThread* thread) { return thread && thread != &other.thread && thread != QThread::currentThread(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QEventLoop back;
        QObject here;
        Found found;
        auto values = std::make_shared<std::vector<int>>(someValues());
        c.hand([values = std::move(values), &found, &back, &here] {
            Found there{QThread::currentThread(), *values};
            postTo(&here, [&found, &back, there = std::move(there)] {
                found = there;
                back.quit();
            });
        });
        back.exec();
        EXPECT_TRUE(c.ranWhere(found.thread));
        EXPECT_EQ(found.values, someValues());
    }
}

// A blocking call returns once it has run, and what it wrote there is seen here.
TEST(Handoff, WhatABlockingCallWroteIsSeenWhenItReturns)
{
    OtherThread other;
    Found found;
    const auto values = someValues();
    const bool ran = postTo(
        &other.context,
        [&found, values] {
            found.thread = QThread::currentThread();
            found.values = values;
        },
        Qt::BlockingQueuedConnection);
    EXPECT_TRUE(ran);
    EXPECT_EQ(found.thread, &other.thread);
    EXPECT_EQ(found.values, someValues());
}

// What a pool's task returns is made there and read here, whichever way its future is read: waited for,
// through a watcher's signal, or copied from a copy of the future after the task is gone; a task that
// throws hands its exception back instead.
TEST(Handoff, WhatAPoolsTaskReturnsIsReadThroughItsFuture)
{
    QThreadPool pool;
    using Future = QFuture<PoolResult<Found>>;
    struct Case {
        const char* name;
        std::function<Found(Future)> read;
    };
    const Case cases[] = {
        {"waited for", [](const Future& future) { return future.result().value; }},
        {"watched",
         [](const Future& future) {
             QFutureWatcher<PoolResult<Found>> watcher;
             QEventLoop finished;
             QObject::connect(&watcher, &QFutureWatcherBase::finished, &finished, &QEventLoop::quit);
             watcher.setFuture(future);
             if (!watcher.isFinished())
                 finished.exec();
             return watcher.result().value;
         }},
        {"copied after the task went",
         [&pool](Future future) {
             pool.waitForDone();
             const Future copy = future;
             future = {};
             PoolResult<Found> kept = copy.result();
             return std::move(kept.value);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Found found = c.read(runOn(pool, [] { return Found{QThread::currentThread(), someValues()}; }));
        EXPECT_NE(found.thread, QThread::currentThread());
        EXPECT_EQ(found.values, someValues());
    }
    Future failed = runOn(pool, []() -> Found { throw std::runtime_error("no values"); });
    EXPECT_THROW(failed.waitForFinished(), std::runtime_error);
}

// A task's work, and what it captured, are gone once its future has finished (and with or without a
// result): whoever waits for the future may count on what they held being freed, as a store connection's
// page cache that the allocator is then to give back.
TEST(Handoff, WhatAPoolTaskHeldIsReleasedBeforeItsFutureFinishes)
{
    QThreadPool pool;
    struct Seen {
        std::latch stored{1};
        QFuture<void> future;
        std::atomic<bool> released{false};
        std::atomic<bool> finishedBefore{false};
    };
    struct Held {
        Seen& seen;
        explicit Held(Seen& into) : seen(into) {}
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held()
        {
            seen.finishedBefore = seen.future.isFinished();
            seen.released = true;
        }
    };
    Seen seen;
    // The work waits until its future is stored, so that what it held can look at it as it goes.
    seen.future = runOn(pool, [held = std::make_shared<Held>(seen)] { held->seen.stored.wait(); });
    seen.stored.count_down();
    seen.future.waitForFinished();
    pool.waitForDone(); // the task itself has gone as well
    EXPECT_TRUE(seen.released);
    EXPECT_FALSE(seen.finishedBefore) << "what the work held outlived its future";
}
