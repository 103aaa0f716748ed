#pragma once
// The private folder (mode 0700) where temporary stream files are kept. Each StreamFolder has a run
// folder of its own inside "<cache>/.streams", held by a lock on a file in it while the object lives;
// the first use removes the run folders whose lock nobody holds any more, so leftovers of earlier runs
// go away at start while concurrently running instances keep theirs.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace sorvel::audio {

/// Frees disk space on request (the stream cache drops its least recently used copies) and gives the
/// bytes it freed. Called on the stream network thread.
using SpaceReclaimer = std::function<std::int64_t(std::int64_t wanted)>;

class StreamFolder {
public:
    /// Nothing is made before path() is first called.
    StreamFolder();
    /// Releases the locks and removes the run folders with what is left in them.
    ~StreamFolder();

    StreamFolder(const StreamFolder&) = delete;
    StreamFolder& operator=(const StreamFolder&) = delete;

    /// The run folder, created (with its base) on first use, and anew when it cannot be seen any more (the
    /// ones made before stay locked, and are removed, with this object). Thread-safe. Throws IoError when it cannot
    /// be created or the base is not a private folder of this user.
    QString path();

    /// Removes the run folders nobody holds now (path() does it once by itself). Thread-safe.
    void removeLeftovers();

    /// Registers a reclaimer, asked when a stream file cannot grow because its disk is full; gives the
    /// token that removes it. Thread-safe.
    int addReclaimer(SpaceReclaimer reclaimer);
    /// Removes it; a call of it in progress has returned when this returns.
    void removeReclaimer(int token);
    /// Asks every reclaimer until `wanted` bytes are freed; gives the bytes freed.
    std::int64_t reclaim(std::int64_t wanted);

private:
    void removeLeftoversLocked(const QString& base);

    std::mutex m_mutex;
    struct Run {
        QString folder;
        int lockFd; // stays open (and locked) while this object lives
    };
    std::vector<Run> m_runs; // the one in use last
    // Held around every reclaimer call, so a removal waits for a call in flight.
    std::mutex m_reclaimMutex;
    std::map<int, SpaceReclaimer> m_reclaimers;
    int m_nextToken = 1;
};

} // namespace sorvel::audio
