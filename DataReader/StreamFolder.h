#pragma once
// The private folder (mode 0700) where this process keeps its temporary stream files. Each run has a
// folder of its own inside "<cache>/.streams", held by a lock on a file in it for the process's life;
// the first use removes the run folders of earlier runs whose lock nobody holds any more, so leftovers
// go away at start while concurrently running instances keep theirs.

#include <QString>

namespace sorvel::audio {

class StreamFolder {
public:
    /// This run's folder, created (with its base) on first use. Thread-safe. Throws IoError when it
    /// cannot be created or the base is not a private folder of this user.
    static QString path();

    /// Removes the folders of earlier runs now (path() does it once by itself). Thread-safe.
    static void removeLeftovers();
};

} // namespace sorvel::audio
