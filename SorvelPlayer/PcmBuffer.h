#pragma once
// Decoded audio as the engine plays it: the decoder's buffers (44.1 kHz stereo 32-bit float, one array
// per channel), handed on without a copy.

#include "AudioReader/PcmBuffer.h"

#include <memory>

namespace sorvel::player {

using audio::PcmBuffer;
inline constexpr double kSampleRate = PcmBuffer::kSampleRate;
inline constexpr int kChannels = PcmBuffer::kChannelCount;

using PcmBufferPtr = std::unique_ptr<PcmBuffer>;

} // namespace sorvel::player
