#include "Sorvel/model/WalCheckpointer.h"

#include "SorvelLog/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace sorvel::model {

WalCheckpointer::WalCheckpointer(std::string path, std::int64_t limitBytes) : m_path{std::move(path)}, m_limitBytes{limitBytes} {}

WalCheckpointer::~WalCheckpointer()
{
    {
        const std::lock_guard lock{m_mutex};
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void WalCheckpointer::install(sqlite3* writer, int pageSize)
{
    m_limitFrames = static_cast<int>(std::max<std::int64_t>(1, m_limitBytes / std::max(pageSize, 512)));
    sqlite3_wal_hook(writer, &WalCheckpointer::committed, this);
}

std::uint64_t WalCheckpointer::waitUntilIdle()
{
    std::unique_lock lock{m_mutex};
    m_changed.wait(lock, [this] { return !m_asked && !m_running; });
    return m_made;
}

int WalCheckpointer::committed(void* self, sqlite3* writer, const char* database, int frames)
{
    return static_cast<WalCheckpointer*>(self)->onCommit(writer, database, frames);
}

int WalCheckpointer::onCommit(sqlite3* writer, const char* database, int frames)
{
    m_lastFrames = frames;
    if (frames < m_limitFrames)
        return SQLITE_OK;
    {
        const std::lock_guard lock{m_mutex};
        if (m_asked || m_running)
            return SQLITE_OK; // the thread is at it
        if (!std::exchange(m_copied, false)) {
            m_asked = true;
            if (!m_thread.joinable())
                m_thread = std::thread{[this] { run(); }}; // only a connection that writes much needs one
            m_changed.notify_all();
            return SQLITE_OK;
        }
    }
    // What was committed while the thread copied, before the next transaction begins. A reader still
    // on the log's end holds it back, as it would any checkpoint; the next commit past the limit then
    // hands the log to the thread again.
    sqlite3_wal_checkpoint_v2(writer, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

void WalCheckpointer::run()
{
    sqlite3* db = nullptr;
    std::unique_lock lock{m_mutex};
    for (;;) {
        m_changed.wait(lock, [this] { return m_asked || m_stopping; });
        if (m_stopping)
            break;
        m_asked = false;
        m_running = true;
        lock.unlock();
        if (!db) {
            if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
                // A connection learns that the file is in WAL mode (and opens its log) at its first
                // read; a checkpoint before that does nothing.
                sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
            } else {
                log::logger("Store")->warn("Cannot open the store to fold its log in: {}", sqlite3_errmsg(db));
                sqlite3_close_v2(db);
                db = nullptr;
            }
        }
        int result = SQLITE_ERROR;
        if (db) {
            result = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            if (result != SQLITE_OK && result != SQLITE_BUSY)
                log::logger("Store")->warn("Folding the log into the store failed: {}", sqlite3_errmsg(db));
        }
        lock.lock();
        m_running = false;
        m_copied = result == SQLITE_OK;
        ++m_made;
        m_changed.notify_all();
    }
    lock.unlock();
    sqlite3_close_v2(db);
}

} // namespace sorvel::model
