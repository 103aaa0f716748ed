#include "SorvelPlayer/EqualizerProcessor.h"

#include <cmath>
#include <numbers>

namespace sorvel::player {

Biquad peakingBiquad(double frequency, double bandwidthOctaves, double gainDb, double sampleRate)
{
    Biquad q;
    if (gainDb == 0.0 || frequency <= 0.0 || frequency >= sampleRate / 2 || bandwidthOctaves <= 0.0)
        return q; // unity: an exact pass-through costs nothing and keeps samples bit-identical
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double sinW0 = std::sin(w0);
    const double alpha = sinW0 * std::sinh(std::numbers::ln2 / 2.0 * bandwidthOctaves * w0 / sinW0);
    const double cosW0 = std::cos(w0);
    const double a0 = 1.0 + alpha / a;
    q.b0 = (1.0 + alpha * a) / a0;
    q.b1 = (-2.0 * cosW0) / a0;
    q.b2 = (1.0 - alpha * a) / a0;
    q.a1 = (-2.0 * cosW0) / a0;
    q.a2 = (1.0 - alpha / a) / a0;
    q.active = true;
    return q;
}

EqualizerCoefficients makeCoefficients(const Equalizer& equalizer, double sampleRate)
{
    EqualizerCoefficients c;
    c.bypass = equalizer.bypass();
    c.bandCount = int(std::min<std::size_t>(equalizer.bands().size(), kMaxEqualizerBands));
    for (int i = 0; i < c.bandCount; ++i) {
        const EqualizerBand& band = equalizer.bands()[std::size_t(i)];
        if (!band.bypass)
            c.bands[std::size_t(i)] = peakingBiquad(band.frequency, band.bandwidth, band.gain, sampleRate);
    }
    return c;
}

void EqualizerProcessor::process(std::array<float*, kChannels> channels, int frames) noexcept
{
    if (m_settings.update())
        m_applied.fetch_add(1, std::memory_order_release);
    const EqualizerCoefficients& c = m_settings.current();
    if (c.bypass)
        return;
    // The active bands' coefficients and state, copied out for the block: held locally, they stay in
    // registers instead of being read again after every write of a state.
    struct Band {
        std::size_t index; // in the settings and the state
        double b0, b1, b2, a1, a2;
        double s0[2]; // z1, z2 of the left channel
        double s1[2]; // of the right
    };
    std::array<Band, kMaxEqualizerBands> bands;
    int count = 0;
    for (int b = 0; b < c.bandCount; ++b) {
        const Biquad& q = c.bands[std::size_t(b)];
        if (!q.active)
            continue;
        const auto& s0 = m_state[0][std::size_t(b)];
        const auto& s1 = m_state[1][std::size_t(b)];
        bands[std::size_t(count++)] = {std::size_t(b), q.b0, q.b1, q.b2, q.a1, q.a2, {s0[0], s0[1]}, {s1[0], s1[1]}};
    }
    if (count == 0)
        return;
    float* const left = channels[0];
    float* const right = channels[1];
    // Sample by sample through every band, both channels side by side: the filters' recursions are independent
    // chains, so the processor overlaps them instead of waiting on one at a time.
    for (int i = 0; i < frames; ++i) {
        double x0 = left[i];
        double x1 = right[i];
        for (int k = 0; k < count; ++k) {
            Band& q = bands[std::size_t(k)];
            // Transposed direct form II in double: float state drifts audibly at 60 Hz.
            const double y0 = q.b0 * x0 + q.s0[0];
            const double y1 = q.b0 * x1 + q.s1[0];
            q.s0[0] = q.b1 * x0 - q.a1 * y0 + q.s0[1];
            q.s1[0] = q.b1 * x1 - q.a1 * y1 + q.s1[1];
            q.s0[1] = q.b2 * x0 - q.a2 * y0;
            q.s1[1] = q.b2 * x1 - q.a2 * y1;
            x0 = y0;
            x1 = y1;
        }
        left[i] = float(x0);
        right[i] = float(x1);
    }
    for (int k = 0; k < count; ++k) {
        const Band& q = bands[std::size_t(k)];
        m_state[0][q.index] = {q.s0[0], q.s0[1]};
        m_state[1][q.index] = {q.s1[0], q.s1[1]};
    }
}

double linearGain(double gainDb) noexcept { return std::pow(10.0, gainDb / 20.0); }

void applyGain(std::array<float*, kChannels> channels, int frames, float factor) noexcept
{
    if (factor == 1.0f)
        return;
    for (float* s : channels)
        for (int i = 0; i < frames; ++i)
            s[i] *= factor;
}

} // namespace sorvel::player
