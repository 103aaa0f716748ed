#pragma once
// Folds a store's write-ahead log into its file on a thread of its own.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace sorvel::model {

/// A writer that commits batch after batch (the sync) would otherwise stop at each commit that grows
/// the log past its limit, copy the log into the file and wait for the disk. Here the copy runs beside
/// it: after such a commit a passive checkpoint on this thread's own connection copies what is
/// committed while the writer goes on. At the writer's next commit past the limit after that, the
/// writer copies the little that came meanwhile itself, so that its next transaction finds the log
/// folded in and starts it again from its beginning, as it would after an ordinary checkpoint.
class WalCheckpointer {
public:
    /// For the store file at `path`; a checkpoint starts once the log holds `limitBytes`.
    WalCheckpointer(std::string path, std::int64_t limitBytes);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    /// Makes every commit of the connection `writer` (whose pages are `pageSize` bytes) report here
    /// instead of checkpointing on its own.
    void install(sqlite3* writer, int pageSize);
    /// Blocks until no checkpoint is asked for or running (before the writer folds the log itself, and
    /// for tests), and returns how many this thread has made.
    std::uint64_t waitUntilIdle();
    /// The frames of the log at the writer's last commit; for tests.
    int framesAtLastCommit() const { return m_lastFrames.load(); }

private:
    static int committed(void* self, sqlite3* writer, const char* database, int frames);
    int onCommit(sqlite3* writer, const char* database, int frames);
    void run();

    const std::string m_path;
    const std::int64_t m_limitBytes;
    int m_limitFrames = 0;
    std::atomic<int> m_lastFrames{0};

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_asked = false;   // a checkpoint waits for the thread
    bool m_running = false; // the thread copies
    bool m_copied = false;  // it copied since the writer last asked: the writer catches up
    bool m_stopping = false;
    std::uint64_t m_made = 0;
    std::thread m_thread; // started by the first checkpoint asked for
};

} // namespace sorvel::model
