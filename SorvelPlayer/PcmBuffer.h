#pragma once
// Decoded audio as the engine plays it: 44.1 kHz stereo 32-bit float, one array per channel.

#include <array>
#include <memory>
#include <vector>

namespace sorvel::player {

inline constexpr double kSampleRate = 44100.0;
inline constexpr int kChannels = 2;

struct PcmBuffer {
    std::array<std::vector<float>, kChannels> channels;   // each holds `frames` samples
    int frames = 0;

    PcmBuffer() = default;
    explicit PcmBuffer(int frameCount) : frames(frameCount)
    {
        for (auto& c : channels)
            c.assign(std::size_t(frameCount), 0.0f);
    }

    /// Seconds of audio in the buffer.
    double duration() const noexcept { return frames / kSampleRate; }
};

using PcmBufferPtr = std::unique_ptr<PcmBuffer>;

} // namespace sorvel::player
