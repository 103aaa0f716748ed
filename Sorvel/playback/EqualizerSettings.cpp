/*
 * Copies the whole-equaliser bypass and six band gains from the stored configuration to the
 * engine's equaliser and back.
 */
#include "Sorvel/playback/EqualizerSettings.h"

#include <cassert>

namespace sorvel::playback {

void applyEqualizerConfiguration(const model::EqualizerConfiguration& configuration, player::Equalizer& eq)
{
    // A precondition on the caller: builds with NDEBUG drop the check, and the loop indexes bands
    // 0 to 5 regardless.
    assert(eq.bands().size() >= 6);
    eq.configureBands();
    eq.setBypass(configuration.bypass);
    for (std::size_t i = 0; i < 6; ++i) {
        eq.bands()[i].gain = configuration.setting.custom[i];
        eq.bands()[i].bypass = false;
    }
}

// A band's own bypass is not read, so a bypassed band still yields its gain.
model::EqualizerConfiguration equalizerConfiguration(const player::Equalizer& eq)
{
    assert(eq.bands().size() >= 6);
    model::EqualizerConfiguration configuration;
    configuration.bypass = eq.bypass();
    for (std::size_t i = 0; i < 6; ++i)
        configuration.setting.custom[i] = eq.bands()[i].gain;
    return configuration;
}

} // namespace sorvel::playback
