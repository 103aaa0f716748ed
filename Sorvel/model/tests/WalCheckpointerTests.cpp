#include "Sorvel/model/WalCheckpointer.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace sorvel::model;

namespace {

constexpr int kPage = 4096;
constexpr std::int64_t kLimit = 64 * 1024; // 16 pages

class WalCheckpointerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writer = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        writer->exec("PRAGMA page_size = 4096");
        writer->exec("PRAGMA journal_mode = WAL");
        writer->exec("PRAGMA synchronous = NORMAL");
        writer->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, payload BLOB)");
        checkpointer = std::make_unique<WalCheckpointer>(path, kLimit);
        checkpointer->install(writer->getHandle(), kPage);
    }

    // One commit of about three pages.
    void commit()
    {
        SQLite::Statement insert{*writer, "INSERT INTO t (payload) VALUES (zeroblob(10000))"};
        insert.exec();
        ++rows;
    }

    bool logStartedAgain() { return checkpointer->framesAtLastCommit() < kLimit / kPage; }

    qint64 stored(SQLite::Database& db) { return db.execAndGet("SELECT count(*) FROM t").getInt64(); }

    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("wal.sqlite")).toStdString();
    std::unique_ptr<SQLite::Database> writer;
    std::unique_ptr<WalCheckpointer> checkpointer;
    qint64 rows = 0;
};

} // namespace

TEST_F(WalCheckpointerTest, TheLogIsFoldedInBesideTheWriterAndStartsAgain)
{
    // Commit after commit, as a sync writes, with no pause for the thread: once it has copied, the
    // writer copies what came meanwhile and the log starts again (without that it would only grow).
    int last = 0;
    bool startedAgain = false;
    for (int i = 0; i < 20000 && !startedAgain; ++i) {
        commit();
        startedAgain = checkpointer->framesAtLastCommit() < last;
        last = checkpointer->framesAtLastCommit();
    }
    EXPECT_TRUE(startedAgain);
    EXPECT_GE(checkpointer->waitUntilIdle(), 1u);

    // Given the time to copy, the thread keeps the log near its limit: each time it passes the limit
    // the thread copies it, or the writer copies what came since the thread's copy, and the next
    // transaction starts the log again.
    int most = 0;
    int restarts = 0;
    int before = checkpointer->framesAtLastCommit();
    for (int i = 0; i < 100; ++i) {
        commit();
        checkpointer->waitUntilIdle();
        const int frames = checkpointer->framesAtLastCommit();
        restarts += frames < before ? 1 : 0;
        if (restarts > 0) // what the first loop left is folded in by then
            most = std::max(most, frames);
        before = frames;
    }
    EXPECT_GE(restarts, 5);
    EXPECT_LE(most, kLimit / kPage + 8); // the limit and a commit or two

    // Nothing written is lost, for this connection, a new one, and the file alone.
    EXPECT_EQ(stored(*writer), rows);
    SQLite::Database other{path, SQLite::OPEN_READONLY};
    EXPECT_EQ(stored(other), rows);
    EXPECT_EQ(other.execAndGet("PRAGMA integrity_check").getString(), "ok");
}

TEST_F(WalCheckpointerTest, AReaderKeepsItsViewWhileTheWriterGoesOnAndTheLogFoldsInAfterIt)
{
    for (int i = 0; i < 10; ++i)
        commit();
    SQLite::Database reader{path, SQLite::OPEN_READONLY};
    const qint64 seen = rows;
    {
        SQLite::Transaction snapshot{reader}; // deferred: the first read takes the snapshot
        EXPECT_EQ(stored(reader), seen);
        for (int i = 0; i < 100; ++i)
            commit();
        checkpointer->waitUntilIdle();
        EXPECT_EQ(stored(reader), seen);
    }
    EXPECT_EQ(stored(reader), rows);

    // With the reader gone the log folds in and starts again: the thread copies, the writer catches
    // up, its next transaction starts the log again.
    for (int i = 0; i < 3; ++i) {
        commit();
        checkpointer->waitUntilIdle();
    }
    EXPECT_TRUE(logStartedAgain()) << checkpointer->framesAtLastCommit();
    EXPECT_EQ(stored(*writer), rows);
}

TEST_F(WalCheckpointerTest, AStoreThatStopsWhileTheThreadCopiesLosesNothing)
{
    for (int i = 0; i < 100; ++i)
        commit();
    // No wait: the checkpointer stops (its copy ends first), then the connection closes.
    checkpointer.reset();
    writer.reset();
    SQLite::Database reopened{path, SQLite::OPEN_READONLY};
    EXPECT_EQ(stored(reopened), rows);
    EXPECT_EQ(reopened.execAndGet("PRAGMA integrity_check").getString(), "ok");
}
