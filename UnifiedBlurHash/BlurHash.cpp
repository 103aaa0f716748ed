/*
 * Converts between BlurHash text and pixels in both directions. Decoding checks the length against
 * the size flag, turns the digits into one linear-light coefficient per cosine component, then
 * sums the weighted cosines for each pixel. Encoding goes the other way: it projects the linear
 * pixels on each component and writes the quantised results as base-83 digits. Both share the sRGB
 * transfer functions and one text layout: flag, maximum, four DC digits, then two digits per AC
 * component. Components are stored row by row at i + j * componentsX, with DC at index 0.
 */
#include "UnifiedBlurHash/BlurHash.h"

#include "UnifiedBlurHash/Base83.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace unifiedblurhash {

namespace {

// π rounded toward zero to single precision, as the reference arithmetic uses it.
constexpr float kPi = 3.1415925f;

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// The argument may exceed 255: an oversized DC red gives a result above 1, which linearToSrgb()
// limits after the components are summed.
float srgbToLinear(std::uint64_t channel) noexcept
{
    const float v = float(channel) / 255.0f;
    if (v <= 0.04045f)
        return v / 12.92f;
    return std::pow((v + 0.055f) / 1.055f, 2.4f);
}

int linearToSrgb(float value) noexcept
{
    // The argument order matters for NaN, for example from a NaN punch: std::min(1.0f, NaN)
    // returns 1.0f, so the channel becomes 255 and std::lround never sees a NaN.
    const float v = std::max(0.0f, std::min(1.0f, value));
    if (v <= 0.0031308f)
        return int(std::lround(v * 12.92f * 255.0f));
    return int(std::lround((1.055f * std::pow(v, 0.41666666f) - 0.055f) * 255.0f));
}

// Takes the power of the magnitude and puts the sign back. A plain pow would lose the sign when
// squaring and give NaN for the square root of a negative value.
float signedPow(float value, float exponent) noexcept { return std::copysign(std::pow(std::fabs(value), exponent), value); }

Rgb decodeDc(std::uint64_t value) noexcept
{
    // The red part is not masked: four digits can hold more than 24 bits, and the output bytes are
    // limited later.
    return {srgbToLinear(value >> 16), srgbToLinear((value >> 8) & 255), srgbToLinear(value & 255)};
}

// Splits the value into three base-19 quants centred on 9: quant 9 gives 0, 18 gives +scale and 0
// gives -scale. For example 3429 = 9 * 361 + 9 * 19 + 9 adds no detail at all.
Rgb decodeAc(std::uint64_t value, float scale) noexcept
{
    const auto component = [scale](std::uint64_t quant) {
        const float t = (float(quant) - 9.0f) / 9.0f;
        return signedPow(t, 2.0f) * scale;
    };
    return {component(value / 361), component((value / 19) % 19), component(value % 19)};
}

} // namespace

bool isDecodable(QStringView hash) noexcept
{
    // Six is the length for a single component, and the check must come first because first(1)
    // needs a character to read.
    if (hash.size() < 6)
        return false;
    // The flag holds columns - 1 in its remainder by 9 and rows - 1 in its quotient. Flag 21 gives
    // 4 columns and 3 rows, so the length must be 4 + 2 * 12 = 28.
    const auto flag = base83Value(hash.first(1));
    return hash.size() == qsizetype(4 + 2 * (flag % 9 + 1) * (flag / 9 + 1));
}

std::optional<QImage> decode(QStringView hash, QSizeF size, float punch)
{
    if (!isDecodable(hash))
        return std::nullopt;
    const auto flag = base83Value(hash.first(1));
    const int componentsY = int(flag / 9) + 1;
    const int componentsX = int(flag % 9) + 1;

    // Checked in double before the conversion to int, which is undefined for values out of range.
    // The factor 3 is the bytes per pixel.
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || size.width() < 1 || size.height() < 1
        || size.width() * size.height() * 3 > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    const int width = int(size.width());
    const int height = int(size.height());

    // The digit 0 to 82 becomes a maximum between 1/166 and 0.5. Punch multiplies this AC scale
    // only, so the DC colour stays the same.
    const float maximum = float(base83Value(hash.sliced(1, 1)) + 1) / 166.0f;
    const float scale = maximum * punch;
    std::vector<Rgb> components(std::size_t(componentsX * componentsY));
    components[0] = decodeDc(base83Value(hash.sliced(2, 4)));
    for (std::size_t k = 1; k < components.size(); ++k)
        components[k] = decodeAc(base83Value(hash.sliced(4 + 2 * qsizetype(k), 2)), scale);

    QImage image(width, height, QImage::Format_RGB888);
    // The constructor gives a null image when it cannot allocate the pixels.
    if (image.isNull())
        return std::nullopt;
    // Cosines per column and per row, computed once rather than once per pixel and component.
    std::vector<float> cosX(std::size_t(width * componentsX));
    std::vector<float> cosY(std::size_t(height * componentsY));
    for (int x = 0; x < width; ++x)
        for (int i = 0; i < componentsX; ++i)
            cosX[std::size_t(x * componentsX + i)] = std::cos(kPi * float(x) * float(i) / float(width));
    for (int y = 0; y < height; ++y)
        for (int j = 0; j < componentsY; ++j)
            cosY[std::size_t(y * componentsY + j)] = std::cos(kPi * float(y) * float(j) / float(height));

    for (int y = 0; y < height; ++y) {
        // Rows are padded to 4 bytes, so each row is addressed through scanLine().
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            Rgb sum;
            // The two-dimensional basis is the product of a column and a row cosine. For i = j = 0
            // it is 1, so a hash with one component decodes to a flat colour.
            for (int j = 0; j < componentsY; ++j) {
                for (int i = 0; i < componentsX; ++i) {
                    const float basis = cosX[std::size_t(x * componentsX + i)] * cosY[std::size_t(y * componentsY + j)];
                    const Rgb& c = components[std::size_t(i + j * componentsX)];
                    sum.r += basis * c.r;
                    sum.g += basis * c.g;
                    sum.b += basis * c.b;
                }
            }
            row[3 * x] = uchar(linearToSrgb(sum.r));
            row[3 * x + 1] = uchar(linearToSrgb(sum.g));
            row[3 * x + 2] = uchar(linearToSrgb(sum.b));
        }
    }
    return image;
}

std::optional<QColor> averageColor(QStringView hash)
{
    // Only the DC digits are needed, so the length is not compared with the flag: a text that
    // decode() rejects can still give a colour here.
    if (hash.size() < 6)
        return std::nullopt;
    const auto value = base83Value(hash.sliced(2, 4));
    // Red may exceed 255 (four digits hold more than 24 bits); a colour channel cannot.
    const auto red = std::min<std::uint64_t>(value >> 16, 255);
    return QColor::fromRgbF(float(red) / 255.0f, float((value >> 8) & 255) / 255.0f, float(value & 255) / 255.0f, 1.0f);
}

std::optional<QString> encode(const QImage& source, int componentsX, int componentsY)
{
    // Nine per axis is the most the flag can express: 9 x 9 gives 8 + 8 * 9 = 80, which still fits
    // one base-83 digit.
    if (source.isNull() || componentsX < 1 || componentsX > 9 || componentsY < 1 || componentsY > 9)
        return std::nullopt;

    QImage image;
    if (source.hasAlphaChannel()) {
        // Over black, which gives the colour bytes of a premultiplied bitmap.
        image = QImage(source.size(), QImage::Format_RGB888);
        // A new QImage has uninitialised pixels, so the fill must come before the painter blends
        // the source over it.
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.drawImage(0, 0, source);
    } else {
        image = source.convertToFormat(QImage::Format_RGB888);
    }
    const int width = image.width();
    const int height = image.height();

    // Linear light of every pixel, once.
    std::array<float, 256> linear{};
    for (int c = 0; c < 256; ++c)
        linear[std::size_t(c)] = srgbToLinear(std::uint64_t(c));
    std::vector<Rgb> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = {linear[row[3 * x]], linear[row[3 * x + 1]],
                                                                            linear[row[3 * x + 2]]};
    }

    std::vector<Rgb> components;
    components.reserve(std::size_t(componentsX * componentsY));
    for (int j = 0; j < componentsY; ++j) {
        for (int i = 0; i < componentsX; ++i) {
            // The DC basis is 1 everywhere, so dividing by the pixel count makes it the plain mean
            // of the linear pixels; the other components are doubled.
            const float normalisation = (i == 0 && j == 0) ? 1.0f : 2.0f;
            Rgb sum;
            for (int x = 0; x < width; ++x) {
                const float cx = std::cos(kPi * float(i) * float(x) / float(width));
                for (int y = 0; y < height; ++y) {
                    const float basis = normalisation * cx * std::cos(kPi * float(j) * float(y) / float(height));
                    const Rgb& p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                    sum.r += basis * p.r;
                    sum.g += basis * p.g;
                    sum.b += basis * p.b;
                }
            }
            const float count = float(width) * float(height);
            components.push_back({sum.r / count, sum.g / count, sum.b / count});
        }
    }

    QString text = base83Digits(std::uint64_t((componentsX - 1) + (componentsY - 1) * 9), 1);
    float maximum = 1.0f;
    if (components.size() == 1) {
        text += base83Digits(0, 1);
    } else {
        float actual = 0.0f;
        for (std::size_t k = 1; k < components.size(); ++k) {
            const Rgb& c = components[k];
            actual = std::max({actual, std::fabs(c.r), std::fabs(c.g), std::fabs(c.b)});
        }
        // An actual maximum of 0.25 gives floor(41.5 - 0.5) = 41, stored as 42/166. The clamp
        // turns the -1 of an all-zero AC into 0, which keeps the divisor in quantise() above zero.
        const int quantised = std::clamp(int(std::floor(actual * 166.0f - 0.5f)), 0, 82);
        text += base83Digits(std::uint64_t(quantised), 1);
        maximum = float(quantised + 1) / 166.0f;
    }

    const Rgb& dc = components[0];
    const auto dcValue =
        (std::uint64_t(linearToSrgb(dc.r)) << 16) + (std::uint64_t(linearToSrgb(dc.g)) << 8) + std::uint64_t(linearToSrgb(dc.b));
    text += base83Digits(dcValue, 4);

    // Divides by the maximum as stored, not as measured, because decode() will multiply by that
    // one. A ratio of 0 gives 9, 1 gives 18 and -1 gives 0; the clamp holds ratios beyond 1, which
    // occur when the stored maximum is the smaller.
    const auto quantise = [maximum](float channel) {
        const float t = channel / maximum;
        return std::uint64_t(std::clamp(int(std::floor(signedPow(t, 0.5f) * 9.0f + 9.5f)), 0, 18));
    };
    for (std::size_t k = 1; k < components.size(); ++k) {
        const Rgb& c = components[k];
        // The largest value, 18 * 361 + 18 * 19 + 18 = 6858, stays below 83 * 83 = 6889, so two
        // digits suffice.
        text += base83Digits(quantise(c.r) * 19 * 19 + quantise(c.g) * 19 + quantise(c.b), 2);
    }
    return text;
}

QImage resized(const QImage& image, QSize size) { return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); }

std::optional<QString> thumbnailHash(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    return encode(resized(image, QSize(32, 32)), 4, 3);
}

} // namespace unifiedblurhash
