#pragma once
// One buffer of decoded audio: 32-bit float, 44.1 kHz, two channels, planar (non-interleaved).

#include <cassert>
#include <cstddef>
#include <vector>

namespace sorvel::audio {

class PcmBuffer {
public:
    static constexpr double kSampleRate = 44100.0;
    static constexpr int kChannelCount = 2;
    static constexpr int kDefaultCapacity = 4096;

    explicit PcmBuffer(int frameCapacity = kDefaultCapacity)
        : m_capacity(frameCapacity)
        , m_samples(std::size_t(frameCapacity) * kChannelCount, 0.0f)
    {
    }

    int frameCapacity() const noexcept { return m_capacity; }
    /// Valid frames, from the start of each channel.
    int frameLength() const noexcept { return m_length; }
    void setFrameLength(int frames) noexcept
    {
        assert(frames >= 0 && frames <= m_capacity);
        m_length = frames;
    }
    double sampleRate() const noexcept { return kSampleRate; }
    int channelCount() const noexcept { return kChannelCount; }
    /// frameLength() / sampleRate(), in seconds.
    double duration() const noexcept { return m_length / kSampleRate; }

    /// The samples of channel 0 (left) or 1 (right); frameCapacity() floats each.
    const float* channel(int index) const noexcept { return m_samples.data() + std::size_t(index) * m_capacity; }
    float* channel(int index) noexcept { return m_samples.data() + std::size_t(index) * m_capacity; }

private:
    int m_capacity;
    int m_length = 0;
    std::vector<float> m_samples;
};

} // namespace sorvel::audio
