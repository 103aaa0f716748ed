#pragma once
// The player names the decoder's formats as its own.

#include "AudioReader/Format.h"

namespace sorvel::player {

using audio::Format;
using audio::formatFromRaw;
using audio::toRaw;

} // namespace sorvel::player
