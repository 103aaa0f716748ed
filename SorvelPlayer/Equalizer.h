#pragma once
// The six-band equaliser's parameters: the state the settings edit and the DSP stage reads.
// Plain data guarded by the owner; the audio graph copies a snapshot of it into its filters
// (see EqualizerProcessor) whenever it changes, so the render thread never reads this object.

#include <array>
#include <cstddef>
#include <vector>

namespace sorvel::player {

enum class FilterType { Parametric };

struct EqualizerBand {
    float frequency = 1000.0f; // Hz
    float bandwidth = 0.5f;    // octaves
    float gain = 0.0f;         // dB
    bool bypass = true;        // a fresh band is bypassed until makeEqualizer() un-bypasses it
    FilterType filterType = FilterType::Parametric;
};

class Equalizer {
public:
    explicit Equalizer(std::size_t bandCount = 6) : m_bands(bandCount) {}

    std::vector<EqualizerBand>& bands() { return m_bands; }
    const std::vector<EqualizerBand>& bands() const { return m_bands; }

    bool bypass() const { return m_bypass; }
    void setBypass(bool bypass) { m_bypass = bypass; }

    float globalGain() const { return m_globalGain; } // dB
    void setGlobalGain(float gain) { m_globalGain = gain; }

    /// Sets the centre frequency and bandwidth of bands 0 to 5; keeps gains, bypass flags and filter types.
    /// Requires at least six bands.
    void configureBands();

private:
    std::vector<EqualizerBand> m_bands;
    bool m_bypass = false;
    float m_globalGain = 0.0f;
};

struct BandLayout {
    float frequency;
    float bandwidth;
};
inline constexpr std::array<BandLayout, 6> kBandLayout{{
    {60.0f, 1.0f},
    {150.0f, 0.8f},
    {400.0f, 0.8f},
    {1000.0f, 1.0f},
    {4000.0f, 0.8f},
    {15000.0f, 1.0f},
}};

/// A new six-band equaliser with every band un-bypassed and laid out by configureBands().
Equalizer makeEqualizer();

} // namespace sorvel::player
