/*
 * Keeps a count of beginning writers and a flag for the rebuild's lock under one mutex, with one
 * condition variable for every wait. The rebuild calls rebuildBegins(), begins its transaction,
 * then calls rebuildHolds() and at last rebuildEnded(); without that last call, writers in
 * waitWhileRebuildHolds() would never go on. SQLite reaches that wait through
 * BusyHandler::handle().
 */
#include "Sorvel/model/WriteTurns.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace sorvel::model {

WriteTurns::Writer::Writer(WriteTurns& turns) : m_turns{turns}
{
    std::lock_guard lock{m_turns.m_mutex};
    ++m_turns.m_beginning;
}

WriteTurns::Writer::~Writer()
{
    {
        std::lock_guard lock{m_turns.m_mutex};
        --m_turns.m_beginning;
    }
    m_turns.m_changed.notify_all();
}

void WriteTurns::rebuildBegins()
{
    std::unique_lock lock{m_mutex};
    m_changed.wait(lock, [&] { return m_beginning == 0; });
}

void WriteTurns::rebuildHolds()
{
    std::lock_guard lock{m_mutex};
    m_rebuildHolds = true;
}

void WriteTurns::rebuildEnded()
{
    {
        std::lock_guard lock{m_mutex};
        m_rebuildHolds = false;
    }
    m_changed.notify_all();
}

bool WriteTurns::waitWhileRebuildHolds()
{
    std::unique_lock lock{m_mutex};
    if (!m_rebuildHolds)
        return false;
    ++m_waiting;
    // For waitUntilWaitingForRebuild(), which watches m_waiting through the same condition
    // variable.
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return !m_rebuildHolds; });
    --m_waiting;
    return true;
}

int WriteTurns::waitingForRebuild() const
{
    std::lock_guard lock{m_mutex};
    return m_waiting;
}

void WriteTurns::waitUntilWaitingForRebuild(int count) const
{
    std::unique_lock lock{m_mutex};
    m_changed.wait(lock, [&] { return m_waiting >= count; });
}

int BusyHandler::handle(void* self, int attempt)
{
    auto* handler = static_cast<BusyHandler*>(self);
    const auto now = std::chrono::steady_clock::now();
    // Attempt 0 marks a new wait for a lock, so the time spent counts from here.
    if (attempt == 0)
        handler->m_since = now;
    if (handler->m_turns.waitWhileRebuildHolds()) {
        handler->m_since = std::chrono::steady_clock::now(); // the timeout starts over after the rebuild's turn
        return 1;
    }
    // SQLite's own schedule of sleeps, within the timeout.
    static constexpr std::array<int, 12> kDelaysMs{1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int spent = int(std::chrono::duration_cast<std::chrono::milliseconds>(now - handler->m_since).count());
    if (spent >= handler->m_timeoutMs)
        return 0;
    // With a timeout of 5000 ms, 4960 spent and attempt 40, the last delay of 100 is cut to the 40
    // left.
    const int delay = std::min(kDelaysMs[std::size_t(std::min(attempt, int(kDelaysMs.size()) - 1))], handler->m_timeoutMs - spent);
    sqlite3_sleep(delay);
    return 1;
}

void BusyHandler::install(sqlite3* db, int timeoutMs)
{
    m_timeoutMs = timeoutMs;
    // SQLite keeps this pointer, so the handler must stay at its address while the connection is
    // open.
    sqlite3_busy_handler(db, &BusyHandler::handle, this);
}

} // namespace sorvel::model
