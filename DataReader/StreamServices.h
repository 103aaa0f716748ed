#pragma once
// What the streams of the app share: the network thread with the transfers' time-out, and the folder
// of the temporary stream files with its space reclaimers. The composition root makes one and hands
// it down to the player; each stream holds it as long as it runs.

#include "DataReader/StreamFolder.h"
#include "DataReader/StreamNetwork.h"

#include <cstdint>

namespace sorvel::audio {

struct StreamServices {
    explicit StreamServices(int transferTimeoutMs = StreamNetwork::kDefaultTransferTimeoutMs) : network(transferTimeoutMs) {}

    /// Bytes a stream whose file the disk refused keeps in memory ahead of (and a little behind) its
    /// reads; the rest is asked from the server again by range as reads reach it.
    std::int64_t memoryWindow = 4 << 20;

    StreamFolder folder;
    StreamNetwork network; // goes first: its transfers may still write into the folder
};

} // namespace sorvel::audio
