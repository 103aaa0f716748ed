// The values playback hands the player: a track's queue item, and the stored equaliser laid onto the
// engine's unit and read back from it.

#include "Sorvel/playback/EqualizerSettings.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/playback/PlaybackManager.h"

#include <gtest/gtest.h>

using namespace sorvel;

TEST(PlayerValues, ATrackQueuesAsItsIdAndItsGain)
{
    model::Track track;
    track.rowId = 1; // a stored track
    track.id = QStringLiteral("t1");
    EXPECT_EQ(playback::PlaybackManager::item(track), (player::SorvelPlayerItem{QStringLiteral("t1"), std::nullopt}));
    track.normalizationGain_ = -6.5;
    EXPECT_EQ(playback::PlaybackManager::item(track), (player::SorvelPlayerItem{QStringLiteral("t1"), -6.5f}));
}

TEST(PlayerValues, TheEqualizerTakesGainsAndBypassAndReadsThemBack)
{
    auto eq = player::makeEqualizer();
    for (auto& band : eq.bands()) {
        band.bypass = true;
        band.frequency = 1;
    }
    const model::EqualizerConfiguration config{true, {1, 2, 3, -4, 5, -6}};
    playback::applyEqualizerConfiguration(config, eq);
    EXPECT_TRUE(eq.bypass());
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(eq.bands()[i].bypass);
        EXPECT_EQ(eq.bands()[i].gain, config.setting.custom[i]);
        EXPECT_EQ(eq.bands()[i].frequency, player::kBandLayout[i].frequency);
    }
    EXPECT_EQ(playback::equalizerConfiguration(eq), config);
    // The stored default is the unit the player starts from.
    EXPECT_EQ(playback::equalizerConfiguration(player::makeEqualizer()), model::keys::equalizerConfiguration.defaultValue());
}
