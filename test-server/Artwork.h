#pragma once
// Generated artwork: a pattern of gradients and circles chosen by a seed, written as PNG at any size,
// and the BlurHash of the same pattern, so that placeholders match the images they stand for.

#include <cstdint>
#include <string>

namespace sorvel::testserver::artwork {

/// A PNG of `width` x `height` pixels (each clamped to 16..1024).
std::string png(uint64_t seed, int width, int height);
/// The BlurHash (4 x 3 components) of the image `png(seed, ...)` shows.
std::string blurHash(uint64_t seed);

} // namespace sorvel::testserver::artwork
