#pragma once
// How a saved queue comes back: the tracks of its ids that are still in the enabled libraries, in the
// saved order, with the current track where the saved one stood.

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/PlaybackQueueSnapshot.h"

#include <optional>
#include <vector>

namespace sorvel::model {
class Store;
}

namespace sorvel::playback {

struct QueueRestorePlan {
    std::vector<model::Track> items; // the played tracks, then the current one and the rest
    std::vector<model::Track> upNext;
    int index = 0;              // of the current track in `items`
    double positionSeconds = 0; // within the current track
};

/// Takes the last 100 history ids and the first 100 upcoming and up-next ids. The start index is the
/// number of history tracks actually found; when the saved current track is gone, the next surviving
/// upcoming track becomes current and plays from its start. None when no track survives. Throws
/// StoreError when the store cannot be read.
std::optional<QueueRestorePlan> planQueueRestore(model::Store& store, const model::PlaybackQueueSnapshot& snapshot);

} // namespace sorvel::playback
