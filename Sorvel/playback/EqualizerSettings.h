#pragma once
// The stored equaliser configuration and the engine's equaliser unit, each made from the other.

#include "Sorvel/model/EqualizerConfiguration.h"
#include "SorvelPlayer/Equalizer.h"

namespace sorvel::playback {

/// Lays the bands of `eq` out, sets its whole-equaliser bypass, then each band's gain with its own bypass
/// off (at least six bands).
void applyEqualizerConfiguration(const model::EqualizerConfiguration& configuration, player::Equalizer& eq);
/// The bypass flag and the gains of bands 0 to 5 of `eq` (at least six bands).
model::EqualizerConfiguration equalizerConfiguration(const player::Equalizer& eq);

} // namespace sorvel::playback
