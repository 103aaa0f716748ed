#include "SorvelLog/Handoff.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using sorvel::postTo;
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

// A queued call and a pool's task each run off this thread with the values they captured here, and hand
// what they found back to this thread the same way; the values are written by one thread and read, then
// freed, by the other.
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
