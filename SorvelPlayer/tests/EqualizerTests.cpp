/*
 * Checks plain values without rendering audio: the equalizer's band layout and what reconfiguring
 * it preserves, the raw names of formats, and when two player items are equal.
 */
#include "SorvelPlayer/Equalizer.h"
#include "SorvelPlayer/Format.h"
#include "SorvelPlayer/SorvelPlayerItem.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sorvel::player;

TEST(Equalizer, FreshEqualizerHasTheSixBandLayoutUnbypassed)
{
    const Equalizer eq = makeEqualizer();
    ASSERT_EQ(eq.bands().size(), 6u);
    const float freqs[] = {60, 150, 400, 1000, 4000, 15000};
    const float widths[] = {1.0f, 0.8f, 0.8f, 1.0f, 0.8f, 1.0f};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(eq.bands()[i].frequency, freqs[i]);
        EXPECT_EQ(eq.bands()[i].bandwidth, widths[i]);
        EXPECT_FALSE(eq.bands()[i].bypass);
        EXPECT_EQ(eq.bands()[i].gain, 0.0f);
    }
    EXPECT_FALSE(eq.bypass());
}

TEST(Equalizer, ConfigureBandsKeepsGainsAndBypassAndIsIdempotent)
{
    Equalizer eq = makeEqualizer();
    eq.setBypass(true);
    eq.bands()[2].gain = 4.5f;
    eq.bands()[3].bypass = true;
    // A wrong frequency shows that configureBands() restores the layout, here to 150, while gains
    // and bypass flags stay. The second call must change nothing more.
    eq.bands()[1].frequency = 99;
    eq.configureBands();
    eq.configureBands();
    EXPECT_TRUE(eq.bypass());
    EXPECT_EQ(eq.bands()[2].gain, 4.5f);
    EXPECT_TRUE(eq.bands()[3].bypass);
    EXPECT_EQ(eq.bands()[1].frequency, 150.0f);
}

TEST(PlayerVocabulary, FormatRawValuesAreExact)
{
    EXPECT_EQ(formatFromRaw("flac"), Format::Flac);
    EXPECT_EQ(formatFromRaw("alac"), Format::Alac);
    EXPECT_EQ(formatFromRaw("FLAC"), std::nullopt);
    EXPECT_EQ(formatFromRaw("ogg"), std::nullopt);
    // The round trip ties the two conversions together, so a name changed in only one of them
    // fails.
    for (Format f : {Format::Mp3, Format::Flac, Format::Aac, Format::Alac})
        EXPECT_EQ(formatFromRaw(toRaw(f)), f);
}

TEST(PlayerVocabulary, ItemEqualityAndHash)
{
    // An absent value differs from 0.0f. Zero and -0.0f are equal despite different bits, so their
    // hashes must agree, while NaN makes an item unequal even to itself.
    const SorvelPlayerItem a{"t1", std::nullopt};
    const SorvelPlayerItem b{"t1", 0.0f};
    const SorvelPlayerItem c{"t1", -0.0f};
    const SorvelPlayerItem nan{"t1", std::nanf("")};
    EXPECT_NE(a, b);
    EXPECT_EQ(b, c);
    EXPECT_EQ(qHash(b), qHash(c));
    EXPECT_NE(nan, nan);
    EXPECT_EQ(a, (SorvelPlayerItem{"t1", std::nullopt}));
}
