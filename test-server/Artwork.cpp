/*
 * Draws made-up cover pictures from a seed, either as a PNG or as a BlurHash string. Both outputs
 * build the same Pattern from the seed and sample it at coordinates from 0 to 1, so the hash
 * describes the picture whatever its pixel size. For the PNG the samples become raw rows, which
 * zlib packs into chunks; for the hash they are converted to linear light, reduced to a few cosine
 * components and written as base-83 digits. Nothing is kept between calls except two constant
 * lookup tables, filled on first use.
 */
#include "test-server/Artwork.h"

#include "test-server/Ids.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace sorvel::testserver::artwork {

namespace {

struct Rgb {
    double r, g, b; // 0..255
};

// A colour gradient with a disc of rings on top, described fully by values derived from the seed.
struct Pattern {
    Rgb from, to, accent;
    double cx, cy, radius, angle;
    int rings;

    // Each property mixes the seed with its own offset, 1 to 14, so they vary separately and the
    // same seed gives the same picture. Changing an offset or a range changes the pictures of
    // existing seeds.
    explicit Pattern(uint64_t seed)
    {
        auto channel = [&](int shift) { return double((mix64(seed + uint64_t(shift)) >> 11) % 256); };
        from = {channel(1), channel(2), channel(3)};
        to = {channel(4), channel(5), channel(6)};
        accent = {channel(7), channel(8), channel(9)};
        // A remainder of 0 to 599 puts the centre between 0.2 and 0.799, away from the edges. The
        // radius likewise lies between 0.15 and 0.399.
        cx = 0.2 + double(mix64(seed + 10) % 600) / 1000.0;
        cy = 0.2 + double(mix64(seed + 11) % 600) / 1000.0;
        radius = 0.15 + double(mix64(seed + 12) % 250) / 1000.0;
        angle = double(mix64(seed + 13) % 628) / 100.0;
        rings = 1 + int(mix64(seed + 14) % 4);
        cosAngle = std::cos(angle);
        sinAngle = std::sin(angle);
    }

    double cosAngle = 1, sinAngle = 0;

    Rgb at(double x, double y) const
    {
        // Projects the point onto the gradient's direction, with 0.5 at the centre. Corners can
        // overshoot: at 45 degrees, (1, 1) gives about 1.207, which is cut to 1.
        const double t = std::clamp(0.5 + (cosAngle * (x - 0.5) + sinAngle * (y - 0.5)), 0.0, 1.0);
        Rgb c{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t};
        const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d2 < radius * radius) {
            const double d = std::sqrt(d2);
            // The fraction tells how far the point lies within its ring. With 2 rings, a point at
            // 0.6 of the radius gives 1.2, so 0.2, and takes the strong accent; at 0.4 it gives
            // 0.8 and the weak one. Both weights are below 1, so channels stay within 0 to 255, as
            // png needs for its byte casts.
            const double ring = std::fmod(d / radius * rings, 1.0);
            const double w = ring < 0.55 ? 0.85 : 0.35;
            c = {c.r + (accent.r - c.r) * w, c.g + (accent.g - c.g) * w, c.b + (accent.b - c.b) * w};
        }
        return c;
    }
};

void appendChunk(std::string& out, const char* type, const std::string& data)
{
    auto be32 = [&](uint32_t v) {
        out += char(v >> 24);
        out += char(v >> 16);
        out += char(v >> 8);
        out += char(v);
    };
    be32(uint32_t(data.size()));
    // Noted after the length is written, because the checksum covers the type and the data but not
    // the length.
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), uInt(out.size() - start))));
}

double toLinear(double value)
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            t[size_t(i)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    // The channel is rounded to a whole value first, so 256 table entries replace a pow call per
    // sample.
    return table[size_t(std::clamp(int(std::lround(value)), 0, 255))];
}

int toSrgb(double value)
{
    const double v = std::clamp(value, 0.0, 1.0);
    return int(std::lround(v <= 0.0031308 ? v * 12.92 * 255 : (1.055 * std::pow(v, 1 / 2.4) - 0.055) * 255));
}

// Writes the most significant digit first: 100 in two digits is 1 and 17, so "1H". The value must
// not be negative and must be below 83 to the power of the length, or its upper digits are lost.
void append83(std::string& out, int value, int length)
{
    static const char* const kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%*+,-.:;=?@[]^_{|}~";
    for (int i = 1; i <= length; ++i) {
        int divisor = 1;
        for (int k = 0; k < length - i; ++k)
            divisor *= 83;
        out += kChars[(value / divisor) % 83];
    }
}

// Takes the power of the magnitude and puts the sign back, since pow gives NaN for a negative base
// with a fractional exponent.
double signPow(double v, double e) { return std::copysign(std::pow(std::abs(v), e), v); }

} // namespace

std::string png(uint64_t seed, int width, int height)
{
    // Sizes outside 16 to 1024 are adjusted, not refused, so the picture may differ in size from
    // the request.
    width = std::clamp(width, 16, 1024);
    height = std::clamp(height, 16, 1024);
    const Pattern pattern{seed};
    std::string raw;
    raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw += char(0); // no filter
        for (int x = 0; x < width; ++x) {
            // The added 0.5 samples the middle of each pixel, which keeps the pattern in place at
            // every size.
            const Rgb c = pattern.at((x + 0.5) / width, (y + 0.5) / height);
            raw += char(int(c.r));
            raw += char(int(c.g));
            raw += char(int(c.b));
        }
    }
    // Starts as the worst-case size, which the buffer must have; compress2 then overwrites it with
    // the real length, and the resize cuts off the rest.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 1);
    packed.resize(packedSize);

    std::string header;
    for (const uint32_t v : {uint32_t(width), uint32_t(height)}) {
        header += char(v >> 24);
        header += char(v >> 16);
        header += char(v >> 8);
        header += char(v);
    }
    header += char(8); // bit depth
    header += char(2); // true colour
    header += std::string(3, '\0');
    std::string out{"\x89PNG\r\n\x1a\n", 8};
    appendChunk(out, "IHDR", header);
    appendChunk(out, "IDAT", packed);
    appendChunk(out, "IEND", {});
    return out;
}

std::string blurHash(uint64_t seed)
{
    // Sample the pattern once into linear light; each component is then a weighted sum over the grid.
    constexpr int kX = 4, kY = 3, kSize = 8;
    const Pattern pattern{seed};
    std::array<std::array<double, 3>, kSize * kSize> linear{};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Rgb c = pattern.at((x + 0.5) / kSize, (y + 0.5) / kSize);
            linear[size_t(y * kSize + x)] = {toLinear(c.r), toLinear(c.g), toLinear(c.b)};
        }
    // Serves both axes, which works because both have kSize samples and kY is not larger than kX.
    static const auto basisTable = [] {
        std::array<std::array<double, kSize>, kX> t{};
        for (int i = 0; i < kX; ++i)
            for (int x = 0; x < kSize; ++x)
                t[size_t(i)][size_t(x)] = std::cos(M_PI * i * x / kSize);
        return t;
    }();
    std::array<std::array<double, 3>, kX * kY> factors{};
    for (int j = 0; j < kY; ++j) {
        for (int i = 0; i < kX; ++i) {
            const double norm = (i == 0 && j == 0) ? 1.0 : 2.0;
            double r = 0, g = 0, b = 0;
            for (int y = 0; y < kSize; ++y) {
                const double cy = basisTable[size_t(j)][size_t(y)];
                for (int x = 0; x < kSize; ++x) {
                    const double basis = norm * basisTable[size_t(i)][size_t(x)] * cy;
                    const auto& px = linear[size_t(y * kSize + x)];
                    r += basis * px[0];
                    g += basis * px[1];
                    b += basis * px[2];
                }
            }
            const double scale = 1.0 / (kSize * kSize);
            factors[size_t(j * kX + i)] = {r * scale, g * scale, b * scale};
        }
    }
    // The result always has 28 characters: one for the component counts, one for the scale, four
    // for the average colour and two for each of the 11 other components.
    std::string out;
    append83(out, (kX - 1) + (kY - 1) * 9, 1);
    double maximum = 0;
    for (size_t k = 1; k < factors.size(); ++k)
        for (const double v : factors[k])
            maximum = std::max(maximum, std::abs(v));
    // A maximum of 0.1 gives 16 and so a scale of 17/166, about 0.102. A flat pattern gives -1,
    // raised to 0, so the scale is never zero and the division below is sound.
    const int quantisedMax = std::clamp(int(std::floor(maximum * 166 - 0.5)), 0, 82);
    const double maximumValue = (quantisedMax + 1) / 166.0;
    append83(out, quantisedMax, 1);
    const auto& dc = factors[0];
    append83(out, (toSrgb(dc[0]) << 16) + (toSrgb(dc[1]) << 8) + toSrgb(dc[2]), 4);
    for (size_t k = 1; k < factors.size(); ++k) {
        // Maps -maximumValue, 0 and maximumValue to 0, 9 and 18. Three such steps make at most
        // 6858, which fits in two base-83 digits (6889 values).
        auto quant = [&](double v) { return std::clamp(int(std::floor(signPow(v / maximumValue, 0.5) * 9 + 9.5)), 0, 18); };
        append83(out, quant(factors[k][0]) * 19 * 19 + quant(factors[k][1]) * 19 + quant(factors[k][2]), 2);
    }
    return out;
}

} // namespace sorvel::testserver::artwork
