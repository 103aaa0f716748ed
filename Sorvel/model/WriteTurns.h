#pragma once
// Who writes next to the store, between the search-index rebuild and the app's other writers. The
// rebuild writes in many short transactions, one after the other; SQLite's busy wait lets no waiting
// writer in between (a waiter only sleeps and tries again, and the rebuild takes the lock again at once),
// so under load a writer could wait past its busy timeout and fail with "database is locked". Here the
// rebuild lets every writer that is about to begin go first before each of its transactions, and a
// writer that finds the rebuild holding the lock waits for that transaction to end, without counting
// that wait against its timeout. Any thread. The turns are one per store file: PersistenceManager makes
// them and hands them to every connection it opens, the index rebuild's own among them.

#include <chrono>
#include <condition_variable>
#include <mutex>

struct sqlite3;

namespace sorvel::model {

class WriteTurns {
public:
    WriteTurns() = default;
    WriteTurns(const WriteTurns&) = delete;
    WriteTurns& operator=(const WriteTurns&) = delete;

    /// A writer of the app is about to begin a write transaction: the rebuild does not start another
    /// of its transactions until it has begun (or failed to). RAII.
    class Writer {
    public:
        explicit Writer(WriteTurns& turns);
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

    private:
        WriteTurns& m_turns;
    };

    /// The rebuild's side: before it begins each of its transactions (waits for the writers about to
    /// begin), once the transaction holds the lock, and after it ended, committed or not.
    void rebuildBegins();
    void rebuildHolds();
    void rebuildEnded();

    /// For a busy handler: when a rebuild's transaction holds the lock, waits until it ends and gives
    /// true (try again at once, nothing spent of the timeout); otherwise false at once.
    bool waitWhileRebuildHolds();

    /// Writers waiting for a rebuild's transaction to end just now (for tests).
    int waitingForRebuild() const;
    /// Blocks until `waitingForRebuild()` is at least `count` (for tests).
    void waitUntilWaitingForRebuild(int count) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    int m_beginning = 0; // writers about to begin
    int m_waiting = 0;   // writers waiting for the rebuild's transaction
    bool m_rebuildHolds = false;
};

/// A connection's busy handler: waits for a rebuild's transaction as WriteTurns says, and otherwise
/// retries for up to its timeout as SQLite's own busy timeout does. Lives as long as its connection.
class BusyHandler {
public:
    explicit BusyHandler(WriteTurns& turns) : m_turns{turns} {}
    void install(sqlite3* db, int timeoutMs);

private:
    static int handle(void* self, int attempt);

    WriteTurns& m_turns;
    int m_timeoutMs = 0;
    std::chrono::steady_clock::time_point m_since;
};

} // namespace sorvel::model
