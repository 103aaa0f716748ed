#pragma once
// The private folder (mode 0700) where this process keeps its temporary stream files. Each run has a
// folder of its own inside "<cache>/.streams", held by a lock on a file in it for the process's life;
// the first use removes the run folders of earlier runs whose lock nobody holds any more, so leftovers
// go away at start while concurrently running instances keep theirs.

#include <QString>

#include <cstdint>
#include <functional>

namespace sorvel::audio {

/// Frees disk space on request (the stream cache drops its least recently used copies) and gives the
/// bytes it freed. Called on the stream network thread.
using SpaceReclaimer = std::function<std::int64_t(std::int64_t wanted)>;

class StreamFolder {
public:
    /// This run's folder, created (with its base) on first use. Thread-safe. Throws IoError when it
    /// cannot be created or the base is not a private folder of this user.
    static QString path();

    /// Removes the folders of earlier runs now (path() does it once by itself). Thread-safe.
    static void removeLeftovers();

    /// Registers a reclaimer, asked when a stream file cannot grow because its disk is full; gives the
    /// token that removes it. Thread-safe.
    static int addReclaimer(SpaceReclaimer reclaimer);
    /// Removes it; a call of it in progress has returned when this returns.
    static void removeReclaimer(int token);
    /// Asks every reclaimer until `wanted` bytes are freed; gives the bytes freed.
    static std::int64_t reclaim(std::int64_t wanted);
};

} // namespace sorvel::audio
