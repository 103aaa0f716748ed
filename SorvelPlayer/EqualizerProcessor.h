#pragma once
// The signal stages behind the player node: the equaliser's RBJ peaking biquads (one per band, per-band and
// global bypass), a gain stage in dB and the volume. Settings come from the player thread through a triple
// buffer; process() runs on the render thread and neither locks nor allocates.

#include "SorvelPlayer/Equalizer.h"
#include "SorvelPlayer/PcmBuffer.h"
#include "SorvelPlayer/TripleBuffer.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace sorvel::player {

inline constexpr int kMaxEqualizerBands = 16;

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0; // normalised by a0
    bool active = false;                           // false: the band is a pass-through (bypassed or 0 dB)
};

/// RBJ "audio EQ cookbook" peaking filter; bandwidth in octaves, gain in dB.
Biquad peakingBiquad(double frequency, double bandwidthOctaves, double gainDb, double sampleRate);

struct EqualizerCoefficients {
    bool bypass = true;
    int bandCount = 0;
    std::array<Biquad, kMaxEqualizerBands> bands{};
};

EqualizerCoefficients makeCoefficients(const Equalizer& equalizer, double sampleRate = kSampleRate);

class EqualizerProcessor {
public:
    /// Player thread (one writer): takes the equaliser's current parameters.
    void configure(const Equalizer& equalizer) { m_settings.publish(makeCoefficients(equalizer)); }

    /// Render thread: filters `frames` samples of each channel in place.
    void process(std::array<float*, kChannels> channels, int frames) noexcept;

    /// How many published parameter sets the render thread has started filtering with (benchmarks).
    uint64_t configurationsApplied() const noexcept { return m_applied.load(std::memory_order_acquire); }

private:
    TripleBuffer<EqualizerCoefficients> m_settings{};
    std::atomic<uint64_t> m_applied{0};
    std::array<std::array<std::array<double, 2>, kMaxEqualizerBands>, kChannels> m_state{}; // z1, z2
};

/// 10^(dB/20).
double linearGain(double gainDb) noexcept;

/// Multiplies `frames` samples of each channel by `factor`.
void applyGain(std::array<float*, kChannels> channels, int frames, float factor) noexcept;

} // namespace sorvel::player
