/*
 * Pins down when a request makes a new job and when it hands back one that already exists, which
 * the tests see by comparing the returned pointers. They drive the queue by hand, with neither
 * server nor event loop: a request waits until `startNext` makes it the running job, and
 * `finishRunning` frees the place for the next.
 */
#include "Sorvel/session/SyncJobQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>

using sorvel::session::SyncJobKind;
using sorvel::session::SyncJobQueue;

TEST(SyncJobQueue, RunsOneJobAtATimeInRequestOrder)
{
    SyncJobQueue queue;
    auto playlist = queue.request(SyncJobKind::Playlist, QStringLiteral("p1"));
    auto collections = queue.request(SyncJobKind::Collections);
    EXPECT_EQ(queue.startNext(), playlist);
    EXPECT_EQ(queue.startNext(), nullptr) << "a second job started while one runs";
    // A null exception pointer ends the job without an error.
    queue.finishRunning(nullptr);
    EXPECT_TRUE(playlist->isDone());
    EXPECT_EQ(queue.startNext(), collections);
}

TEST(SyncJobQueue, ASecondFullSyncJoinsTheRunningOrWaitingOne)
{
    SyncJobQueue queue;
    auto first = queue.request(SyncJobKind::FullSync);
    EXPECT_EQ(queue.request(SyncJobKind::FullSync), first); // waiting
    queue.startNext();
    EXPECT_EQ(queue.request(SyncJobKind::FullSync), first); // running
    // The running job no longer counts as waiting, so zero shows that neither repeat was queued as
    // a job of its own.
    EXPECT_EQ(queue.waitingCount(), 0u);
}

TEST(SyncJobQueue, ARefreshNeverRunsDuringAFullSync)
{
    SyncJobQueue queue;
    auto sync = queue.request(SyncJobKind::FullSync);
    EXPECT_EQ(queue.request(SyncJobKind::Refresh), sync) << "joins the waiting full sync";
    queue.startNext();
    EXPECT_EQ(queue.request(SyncJobKind::Refresh), sync) << "joins the running full sync";
    EXPECT_EQ(queue.waitingCount(), 0u);

    // A full sync asked for during a refresh waits for it.
    SyncJobQueue other;
    auto refresh = other.request(SyncJobKind::Refresh);
    other.startNext();
    auto later = other.request(SyncJobKind::FullSync);
    EXPECT_NE(later, refresh);
    // Two jobs could take this request, the running refresh and the waiting full sync; the waiting
    // full sync gets it.
    EXPECT_EQ(other.request(SyncJobKind::Refresh), later);
}

TEST(SyncJobQueue, APushDuringAPushSchedulesExactlyOneFollowUp)
{
    SyncJobQueue queue;
    auto first = queue.request(SyncJobKind::RemoteEvents);
    queue.startNext();
    // A running push is not joined. The second request waits as a new job and the third joins that
    // one, so three requests make two jobs.
    auto second = queue.request(SyncJobKind::RemoteEvents);
    auto third = queue.request(SyncJobKind::RemoteEvents);
    EXPECT_NE(first, second);
    EXPECT_EQ(second, third);
    EXPECT_EQ(queue.waitingCount(), 1u);
}

TEST(SyncJobQueue, JoinsOnlyTheSameTarget)
{
    SyncJobQueue queue;
    auto a = queue.request(SyncJobKind::Playlist, QStringLiteral("a"));
    EXPECT_EQ(queue.request(SyncJobKind::Playlist, QStringLiteral("a")), a);
    EXPECT_NE(queue.request(SyncJobKind::Playlist, QStringLiteral("b")), a);
    EXPECT_NE(queue.request(SyncJobKind::Collection, QStringLiteral("a")), a);
}

TEST(SyncJobQueue, EndsEveryoneWhoJoinedWithTheSameOutcome)
{
    SyncJobQueue queue;
    auto job = queue.request(SyncJobKind::FullSync);
    int finished = 0;
    QObject::connect(job.get(), &sorvel::session::SyncJob::finished, [&] { ++finished; });
    queue.startNext();
    queue.finishRunning(std::make_exception_ptr(std::runtime_error{"boom"}));
    job->finish(nullptr); // a second end is ignored
    EXPECT_EQ(finished, 1);
    // The ignored second end carried no error, and it must not wipe out the one stored by the
    // first.
    EXPECT_TRUE(job->error());
    auto waiting = queue.takeWaiting();
    EXPECT_TRUE(waiting.empty());
}
