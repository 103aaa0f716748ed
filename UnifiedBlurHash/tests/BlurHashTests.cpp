#include "UnifiedBlurHash/Base83.h"
#include "UnifiedBlurHash/BlurHash.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace unifiedblurhash;

namespace {

// The well-known example hash of the published algorithm (4 x 3 components).
constexpr auto kReference = "LEHV6nWB2yk8pyo0adR*.7kCMdnj";

QString repeated(char c, int count) { return QString(count, QLatin1Char(c)); }

std::array<int, 3> pixel(const QImage& image, int x, int y)
{
    const uchar* row = image.constScanLine(y);
    return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
}

void expectNear(std::array<int, 3> actual, std::array<int, 3> expected, int tolerance)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(actual[std::size_t(c)] - expected[std::size_t(c)]), tolerance)
            << "channel " << c << ": " << actual[std::size_t(c)] << " vs " << expected[std::size_t(c)];
}

void expectFlat(const QImage& image)
{
    const auto first = pixel(image, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(pixel(image, x, y), first) << "at " << x << "," << y;
}

// The quantised values a hash carries: the size flag, the maximum, the three DC bytes, then three
// quants per AC component.
std::vector<int> quants(const QString& hash)
{
    std::vector<int> q{int(base83Value(hash.first(1))), int(base83Value(hash.sliced(1, 1)))};
    const auto dc = base83Value(hash.sliced(2, 4));
    q.insert(q.end(), {int(dc >> 16), int((dc >> 8) & 255), int(dc & 255)});
    for (qsizetype k = 6; k + 2 <= hash.size(); k += 2) {
        const auto v = base83Value(hash.sliced(k, 2));
        q.insert(q.end(), {int(v / 361), int((v / 19) % 19), int(v % 19)});
    }
    return q;
}

} // namespace

TEST(Base83, ValuesAndDigits)
{
    struct Case {
        const char* text;
        std::uint64_t value;
    };
    const Case cases[] = {
        {"0", 0}, {"~", 82}, {"10", 83}, {"~~", 83 * 83 - 1}, {"1 0", 83}, // a character outside the alphabet is skipped
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base83Value(QString::fromLatin1(c.text)), c.value);
    }
    EXPECT_EQ(base83Digits(83, 2), QStringLiteral("10"));
    EXPECT_EQ(base83Digits(0, 4), QStringLiteral("0000"));
    EXPECT_EQ(base83Digits(83 * 83 - 1, 2), QStringLiteral("~~"));
}

TEST(BlurHashDecode, LengthAndSizeFlagRules)
{
    struct Case {
        QString hash;
        std::optional<QSize> pixels;
    };
    const Case cases[] = {
        {QString(), std::nullopt},
        {QStringLiteral("00000"), std::nullopt},                      // five characters
        {QStringLiteral("000000"), QSize(8, 8)},                      // flag 0: one component
        {QStringLiteral("0000000"), std::nullopt},                    // one too many
        {QStringLiteral("L00000") + repeated('0', 21), std::nullopt}, // 4 x 3 needs 28, one short
        {QStringLiteral("L00000") + repeated('0', 23), std::nullopt}, // one long
        {QString::fromLatin1(kReference), QSize(8, 8)},
        // Flags 81 and 82 give ten rows of components (one and two columns).
        {QStringLiteral("}00000") + repeated('0', 18), QSize(8, 8)}, // 4 + 2 * 10
        {QStringLiteral("}00000") + repeated('0', 17), std::nullopt},
        {QStringLiteral("~00000") + repeated('0', 38), QSize(8, 8)}, // 4 + 2 * 20
        {QStringLiteral("~00000") + repeated('0', 39), std::nullopt},
        // Characters outside the alphabet still count toward the length.
        {QStringLiteral("0 0000"), QSize(8, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hash.toStdString());
        const auto image = decode(c.hash, QSizeF(8, 8), 1.0f);
        ASSERT_EQ(image.has_value(), c.pixels.has_value());
        if (image) {
            EXPECT_EQ(image->size(), *c.pixels);
            EXPECT_EQ(image->format(), QImage::Format_RGB888);
        }
    }
}

TEST(BlurHashDecode, SizeIsTruncatedAndRowsArePadded)
{
    const auto eight = decode(QString::fromLatin1(kReference), QSizeF(8.9, 8.9));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->size(), QSize(8, 8));

    // Five pixels of three bytes: each row is padded past 15 bytes, so a decoder that wrote rows back to
    // back would shear the picture. The last column against a double-precision reference:
    const auto five = decode(QString::fromLatin1(kReference), QSizeF(5, 5));
    ASSERT_TRUE(five);
    EXPECT_GT(five->bytesPerLine(), 15);
    const std::array<std::array<int, 3>, 5> lastColumn{
        {{153, 170, 176}, {148, 163, 170}, {139, 148, 156}, {139, 141, 144}, {149, 144, 140}}};
    for (int y = 0; y < 5; ++y) {
        SCOPED_TRACE(y);
        expectNear(pixel(*five, 4, y), lastColumn[std::size_t(y)], 1);
    }

    EXPECT_FALSE(decode(QString::fromLatin1(kReference), QSizeF(0, 8)));
    EXPECT_FALSE(decode(QString::fromLatin1(kReference), QSizeF(qInf(), 8)));
    EXPECT_FALSE(decode(QString::fromLatin1(kReference), QSizeF(1e6, 1e6)));
}

TEST(BlurHashDecode, MatchesAnIndependentReferenceWithinOne)
{
    // Pixels of the reference hash at 8 x 8, computed by a double-precision implementation of the published
    // algorithm; punch 2 doubles the detail.
    struct Case {
        float punch;
        int x, y;
        std::array<int, 3> rgb;
    };
    const Case cases[] = {
        {1, 0, 0, {135, 164, 177}}, {1, 7, 0, {144, 167, 179}}, {1, 3, 4, {154, 126, 118}}, {1, 0, 7, {134, 144, 148}},
        {1, 7, 7, {140, 144, 145}}, {2, 0, 0, {116, 176, 201}}, {2, 3, 4, {156, 93, 70}},   {2, 7, 7, {129, 137, 141}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "punch " << c.punch << " at " << c.x << "," << c.y);
        const auto image = decode(QString::fromLatin1(kReference), QSizeF(8, 8), c.punch);
        ASSERT_TRUE(image);
        expectNear(pixel(*image, c.x, c.y), c.rgb, 1);
    }
}

TEST(BlurHashDecode, FlatColourAndOversizedDc)
{
    // "00M_Ai": one component, the sRGB colour (200, 40, 90).
    const auto flat = decode(QStringLiteral("00M_Ai"), QSizeF(8, 8));
    ASSERT_TRUE(flat);
    expectFlat(*flat);
    expectNear(pixel(*flat, 0, 0), {200, 40, 90}, 0);

    // "~~~~" as DC holds more than 24 bits: red is far above 255 and still ends at 255.
    const auto bright = decode(QStringLiteral("00~~~~"), QSizeF(4, 4));
    ASSERT_TRUE(bright);
    expectFlat(*bright);
    EXPECT_EQ(pixel(*bright, 0, 0)[0], 255);
}

TEST(BlurHashDecode, AverageColour)
{
    EXPECT_EQ(averageColor(QStringLiteral("00M_Ai"))->toRgb(), QColor(200, 40, 90));
    EXPECT_EQ(averageColor(QStringLiteral("00~~~~"))->red(), 255);
    EXPECT_FALSE(averageColor(QStringLiteral("00M_A")));
}

TEST(BlurHashEncode, FlatImageGivesTheDcOnlyHash)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    EXPECT_EQ(encode(image, 1, 1), QStringLiteral("00M_Ai"));

    // With detail components a flat image is not all DC: the basis sums over whole-pixel positions, so odd
    // frequencies keep a small amplitude. The reference comes from a double-precision implementation.
    const auto detailed = encode(image, 4, 3);
    ASSERT_TRUE(detailed);
    const auto actual = quants(*detailed);
    const auto expected = quants(QStringLiteral("LBM_Ai||fQ||||o2fQo2fQfQfQfQ"));
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k)
        EXPECT_LE(std::abs(actual[k] - expected[k]), 1) << "value " << k << " of " << detailed->toStdString();
}

TEST(BlurHashEncode, GradientMatchesReferenceWithinOne)
{
    // 32 x 32, red rising to the right, green rising downwards; reference from a double-precision
    // implementation of the published algorithm.
    QImage image(32, 32, QImage::Format_RGB888);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixelColor(x, y, QColor(x * 8, y * 8, 128));
    const auto hash = encode(image, 4, 3);
    ASSERT_TRUE(hash);
    const auto actual = quants(*hash);
    const auto expected = quants(QStringLiteral("LxH2cX2swxX8l}WDjte;gJfjfQfj"));
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k)
        EXPECT_LE(std::abs(actual[k] - expected[k]), 1) << "value " << k << " of " << hash->toStdString();
}

TEST(BlurHashEncode, TransparencyCountsAsBlackAndBadArgumentsFail)
{
    QImage clear(8, 8, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_EQ(encode(clear, 1, 1), QStringLiteral("000000"));

    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    EXPECT_FALSE(encode(QImage(), 4, 3));
    EXPECT_FALSE(encode(image, 0, 3));
    EXPECT_FALSE(encode(image, 4, 10));
    EXPECT_EQ(encode(image, 9, 9)->size(), 4 + 2 * 81);

    // The artwork's own hash: a 32 x 32 thumbnail with 4 x 3 components.
    QImage large(300, 200, QImage::Format_RGB32);
    large.fill(QColor(200, 40, 90));
    const auto thumb = thumbnailHash(large);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->size(), 28);
    EXPECT_EQ(thumb->first(1), QStringLiteral("L"));
    EXPECT_EQ(thumb->sliced(2, 4), QStringLiteral("M_Ai"));
}
