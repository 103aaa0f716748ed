/*
 * Lays the fixed band table over an equaliser's bands; a new one keeps every gain at 0 dB.
 */
#include "SorvelPlayer/Equalizer.h"

#include <cassert>

namespace sorvel::player {

void Equalizer::configureBands()
{
    assert(m_bands.size() >= kBandLayout.size());
    // The second bound protects a shorter band list where assert is compiled out.
    for (std::size_t i = 0; i < kBandLayout.size() && i < m_bands.size(); ++i) {
        m_bands[i].frequency = kBandLayout[i].frequency;
        m_bands[i].bandwidth = kBandLayout[i].bandwidth;
    }
}

Equalizer makeEqualizer()
{
    Equalizer eq{6};
    for (auto& band : eq.bands())
        band.bypass = false;
    eq.configureBands();
    return eq;
}

} // namespace sorvel::player
