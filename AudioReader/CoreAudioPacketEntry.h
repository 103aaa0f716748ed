#pragma once
// Where one compressed packet lies and how long it plays.

#include <cstdint>

namespace sorvel::audio {

struct CoreAudioPacketEntry {
    std::int64_t index = 0;     // position in the item's packet list, from 0
    std::int64_t offset = -1;   // byte position in the demuxed source (-1: unknown)
    std::int64_t size = 0;      // bytes
    double duration = 0.0;      // seconds
    double start = 0.0;         // seconds: the sum of the durations of all earlier packets
    std::int64_t pts = 0;       // the demuxer's timestamp, in its stream time base
    std::int64_t skipStart = 0; // decoded samples at its start that are the encoder's priming, not signal
};

} // namespace sorvel::audio
