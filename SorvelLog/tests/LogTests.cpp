/*
 * Checks that metadata survives encoding and decoding, and that loggers are shared by name.
 */
#include "SorvelLog/Log.h"

#include <gtest/gtest.h>

using sorvel::log::Metadata;

TEST(LogMetadata, RoundTripsTextAndPairsInOrder)
{
    struct Case {
        std::string text;
        Metadata pairs;
    };
    // Covers no pairs, an empty text before a pair, and an empty value in last place, where the
    // payload ends in a separator.
    const Case cases[] = {
        {"sync done", {}},
        {"", {{"k", "v"}}},
        {"fetchItems", {{"page", "3"}, {"type", "MusicAlbum"}, {"empty", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Must outlive `text`, which is a view into it.
        const std::string payload = sorvel::log::withMetadata(c.text, c.pairs);
        const auto [text, pairs] = sorvel::log::splitMetadata(payload);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(pairs, c.pairs);
    }
}

TEST(LogMetadata, SameNameGivesSameLogger)
{
    EXPECT_EQ(sorvel::log::logger("A").get(), sorvel::log::logger("A").get());
    EXPECT_NE(sorvel::log::logger("A").get(), sorvel::log::logger("B").get());
}
