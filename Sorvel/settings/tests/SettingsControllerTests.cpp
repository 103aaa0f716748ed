// The settings panes' logic without a window: a real store file and settings file, a real player
// rendering into the null output.

#include "Sorvel/model/EqualizerConfiguration.h"
#include "Sorvel/playback/EqualizerSettings.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/settings/EqualizerController.h"
#include "Sorvel/settings/GeneralPaneController.h"
#include "Sorvel/settings/Labels.h"
#include "Sorvel/settings/LibrariesModel.h"
#include "SorvelLog/Log.h"
#include "testing/AwaitTask.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <spdlog/sinks/ostream_sink.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <sstream>

using namespace sorvel;
using namespace sorvel::settings;

namespace {

// Gives each test a store file and a settings file of its own, so a test starts without libraries
// and with default settings.
class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        persistence = std::make_unique<model::PersistenceManager>(dir.filePath(QStringLiteral("store.sqlite")));
        settings = std::make_unique<model::Settings>(dir.filePath(QStringLiteral("settings.conf")));
    }
    void addLibraries(const std::vector<model::LibraryUpsert>& libraries)
    {
        // Upserts go by id, so a second call with id "a" renames that library instead of adding
        // one.
        persistence->store().syncWrites().upsertLibraries(libraries, QDateTime::currentDateTimeUtc());
    }
    // Counts the emissions made while the action runs. The spy is gone on return, so a signal
    // queued for later would not be counted.
    int activeLibrariesPosts(const std::function<void()>& action)
    {
        QSignalSpy spy{persistence.get(), &model::PersistenceManager::activeLibrariesChanged};
        action();
        return int(spy.count());
    }

    // Declared first and so destroyed last: the directory is removed after the store and the
    // settings that keep files in it are gone.
    QTemporaryDir dir;
    std::unique_ptr<model::PersistenceManager> persistence;
    std::unique_ptr<model::Settings> settings;
};

// Reads the rows through index() and data(), as a view does, so the list has the order a view
// would show.
QStringList names(const LibrariesModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), LibrariesModel::NameRole).toString();
    return out;
}

/// Plays nothing; the equaliser tests only need the player's units.
class QuietDelegate : public player::SorvelPlayerDelegate {
public:
    std::optional<player::SorvelItemMetadata> sorvelPlayerItemMetadata(const QString&) override { return {}; }
    bool sorvelPlayerItemIsFavorite(const QString&) override { return false; }
    std::optional<player::LocalItemFile> sorvelPlayerItemLocalUrl(const QString&) override { return {}; }
    player::StreamRequest sorvelPlayerItemRemoteUrl(const QString&) override { return {}; }
    std::optional<QByteArray> sorvelPlayerItemArtwork(const QString&) override { return {}; }
};

// Collects log output in memory while it lives. The sink keeps a reference to m_out, so m_out is
// declared before it, and the destructor replaces the sinks with an empty list before the stream
// goes away.
class LogLines {
public:
    LogLines()
    {
        m_sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(m_out);
        // Logger name, level and message without a time, so that a test can search for an exact
        // line.
        m_sink->set_pattern("%n %l %v");
        log::setSinks({m_sink});
    }
    ~LogLines() { log::setSinks({}); }
    std::string text() const { return m_out.str(); }

private:
    std::ostringstream m_out;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> m_sink;
};

} // namespace

// From 1000 up the label counts in thousands: 1000 gives "1K", or "1 kHz" with the unit. Below
// that it is plain hertz without decimals, so 999.4 gives "999" and does not tip over into "1K".
TEST(BandLabels, FrequenciesAndGains)
{
    struct Case {
        float f;
        bool unit;
        const char* text;
    };
    for (const Case c :
         {Case{60, true, "60 Hz"}, Case{150, false, "150"}, Case{400, false, "400"}, Case{1000, false, "1K"},
          Case{1000, true, "1 kHz"}, Case{4000, false, "4K"}, Case{15000, true, "15 kHz"}, Case{999.4f, false, "999"}}) {
        EXPECT_EQ(formatFrequency(c.f, c.unit).toStdString(), c.text);
    }
    EXPECT_EQ(formatFrequency(std::nanf(""), false), QStringLiteral("nan")); // does not compare: hertz
    struct GainCase {
        float g;
        const char* text;
    };
    // One decimal hides the noise of float arithmetic: 11.90002 shows as "11.9" and 4.5000005 as
    // "4.5". Positive gains carry no plus sign here.
    for (const GainCase c : {GainCase{-12.0f, "-12.0"}, GainCase{11.90002f, "11.9"}, GainCase{0.0f, "0.0"}, GainCase{12.0f, "12.0"},
                             GainCase{4.5000005f, "4.5"}}) {
        EXPECT_EQ(formatGain(c.g).toStdString(), c.text);
    }
}

TEST_F(Files, LibrariesAreSortedByNumberAndWithoutCase)
{
    // Library d has no name and shows as "N/A", yet it comes first because its sort name is
    // "Alpha". "beta" precedes "Lib 2" although a capital L has the lower character code, and 2
    // precedes 10 by value.
    addLibraries({{"a", "Lib 10", "Lib 10"}, {"b", "Lib 2", "Lib 2"}, {"c", "beta", "beta"}, {"d", std::nullopt, "Alpha"}});
    LibrariesModel model{*persistence};
    EXPECT_EQ(names(model), (QStringList{"N/A", "beta", "Lib 2", "Lib 10"}));

    // A sync that renames a library changes its row in place.
    QSignalSpy reset{&model, &QAbstractItemModel::modelReset};
    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
    QSignalSpy announced{persistence.get(), &model::PersistenceManager::tablesChanged};
    addLibraries({{"a", "Lib 10 (new)", "Lib 10"}});
    persistence->flushChanges();
    // The announcement may come during flushChanges() or later from the event loop. Waiting
    // without this check would time out if it had already been counted.
    if (announced.isEmpty()) {
        ASSERT_TRUE(announced.wait(15000));
    }
    // A reset would make a view rebuild its rows. The sort name is still "Lib 10", so the renamed
    // library also keeps its place at the end.
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(names(model).last(), QStringLiteral("Lib 10 (new)"));
}

TEST_F(Files, AFlipInvertsCommitsAndPostsOnce)
{
    addLibraries({{"a", "Music", "Music"}});
    LibrariesModel model{*persistence};
    EXPECT_TRUE(model.data(model.index(0), LibrariesModel::EnabledRole).toBool());
    // Each flip has to show in the model and in the store, with one signal: enabled goes from true
    // to false here and back to true with the second call.
    EXPECT_EQ(activeLibrariesPosts([&] { model.toggle(0); }), 1);
    EXPECT_FALSE(model.data(model.index(0), LibrariesModel::EnabledRole).toBool());
    EXPECT_FALSE(persistence->store().reads().library("a")->enabled);
    EXPECT_EQ(activeLibrariesPosts([&] { model.toggle(0); }), 1);
    EXPECT_TRUE(persistence->store().reads().library("a")->enabled);
    EXPECT_TRUE(model.errorText().isEmpty());
}

TEST_F(Files, AFailedCommitPutsTheSwitchBack)
{
    addLibraries({{"a", "Music", "Music"}});
    LibrariesModel model{*persistence};
    // The trigger makes SQLite refuse updates of the table with the message "disk full", while
    // reads go on working. It is installed after the library has been added, so the toggle is the
    // first write to meet it.
    persistence->store().database().exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON libraries BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
    // Nothing was stored, so the listeners for active libraries must hear nothing.
    EXPECT_EQ(activeLibrariesPosts([&] { model.toggle(0); }), 0);
    EXPECT_TRUE(model.data(model.index(0), LibrariesModel::EnabledRole).toBool());
    EXPECT_TRUE(persistence->store().reads().library("a")->enabled);
    EXPECT_EQ(changed.size(), 1); // the switch is told to show the kept flag
    // The text opens with a fixed phrase and carries the database's own message after it, so both
    // parts are checked.
    EXPECT_TRUE(model.errorText().startsWith(QStringLiteral("Could not change the library")));
    EXPECT_TRUE(model.errorText().contains(QStringLiteral("disk full")));
}

TEST_F(Files, SyncNowSyncsThenResumesDownloadsOnlyForALiveSession)
{
    // Both actions write into this list. It shows their order for the first press, and its
    // unchanged size afterwards shows that a refused press ran neither of them.
    QStringList steps;
    QObject session; // stands for the session: the pane acts only while it lives
    QObject* live = &session;
    GeneralPaneController::Actions actions{[&]() -> QCoro::Task<> {
                                               steps << QStringLiteral("sync");
                                               co_return; // a failed sync returns the same way: it reports its own failure
                                           },
                                           [&] { steps << QStringLiteral("resume"); }};
    {
        GeneralPaneController pane{*settings, live, actions};
        sorvel::testing::awaitTask(pane.runSyncNow());
        EXPECT_EQ(steps, (QStringList{"sync", "resume"}));

        // While a sync step is stored, "Sync now" starts nothing.
        QSignalSpy syncing{&pane, &GeneralPaneController::syncingChanged};
        // The pane takes its syncing state from the stored step, not from a running call. Storing
        // the step and removing it each change syncing(), which makes the two signals counted
        // below.
        settings->setValue(model::keys::syncType, std::optional<model::SyncType>{model::SyncType{model::SyncType::Kind::Albums, {}}});
        EXPECT_TRUE(pane.syncing());
        sorvel::testing::awaitTask(pane.runSyncNow());
        EXPECT_EQ(steps.size(), 2);
        settings->remove(model::keys::syncType);
        EXPECT_FALSE(pane.syncing());
        EXPECT_EQ(syncing.size(), 2);

        QSignalSpy toggled{&pane, &GeneralPaneController::syncWhenAppStartsChanged};
        pane.setSyncWhenAppStarts(true);
        EXPECT_TRUE(settings->value(model::keys::syncWhenAppStarts));
        EXPECT_EQ(toggled.size(), 1);
    }
    // The actions are supplied but the session is null, so neither runs and the list keeps the two
    // entries of the first press.
    GeneralPaneController ended{*settings, static_cast<QObject*>(nullptr), actions};
    sorvel::testing::awaitTask(ended.runSyncNow());
    EXPECT_EQ(steps.size(), 2);
}

TEST_F(Files, TheStreamCacheCapIsOfferedInSizesWithTheStoredOneAmongThem)
{
    // The cache size works on the settings alone, so neither a session nor actions are needed.
    GeneralPaneController pane{*settings, static_cast<QObject*>(nullptr), {}};
    // Marks the entry whose byte count equals the current limit with a star, so that one
    // comparison covers the order, the labels and the current choice.
    const auto offered = [&] {
        QStringList shown;
        for (const QVariant& choice : pane.cacheChoices()) {
            const QVariantMap entry = choice.toMap();
            shown << entry.value("text").toString() + (entry.value("bytes").toLongLong() == pane.cacheLimit() ? "*" : "");
        }
        return shown;
    };
    EXPECT_EQ(pane.cacheLimitText(), QStringLiteral("1 GB"));
    EXPECT_EQ(offered(), (QStringList{"256 MB", "512 MB", "1 GB*", "2 GB", "5 GB", "10 GB"}));

    QSignalSpy changed{&pane, &GeneralPaneController::cacheLimitChanged};
    QSignalSpy listChanged{&pane, &GeneralPaneController::cacheChoicesChanged};
    // 2 << 30 is 2147483648, one more than a 32-bit int can hold, so the operand is widened before
    // the shift.
    pane.setCacheLimit(qint64(2) << 30);
    EXPECT_EQ(settings->value(model::keys::streamCacheSizeLimit), qint64(2) << 30);
    EXPECT_EQ(pane.cacheLimitText(), QStringLiteral("2 GB"));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(listChanged.size(), 0) << "the same sizes are offered";
    // No size and the same size change nothing.
    pane.setCacheLimit(0);
    pane.setCacheLimit(qint64(2) << 30);
    EXPECT_EQ(changed.size(), 1);

    // A size stored by other means keeps its place in the order, marked as the current one.
    settings->setValue(model::keys::streamCacheSizeLimit, qint64(300) << 20);
    // 300 << 20 is 314572800 bytes, which lies between 256 MB and 512 MB and is not one of the six
    // standing sizes. The list therefore grows to seven entries and announces itself once.
    EXPECT_EQ(offered(), (QStringList{"256 MB", "300 MB*", "512 MB", "1 GB", "2 GB", "5 GB", "10 GB"}));
    EXPECT_EQ(listChanged.size(), 1);
}

TEST_F(Files, BandEditsReachThePlayerAndStoreTheReadBack)
{
    QuietDelegate delegate;
    // The first value is the bypass, so the equaliser starts switched off. Six different gains
    // make a mixed-up band visible.
    const model::EqualizerConfiguration stored{true, {1, 2, 3, 4, 5, 6}};
    player::Equalizer start = player::makeEqualizer();
    playback::applyEqualizerConfiguration(stored, start);
    // The player starts with the configuration that is also stored below, so the pane opens with
    // both in agreement.
    player::SorvelPlayer player{delegate, std::nullopt, start, true, player::SorvelPlayerOptions{QStringLiteral("null")}};
    settings->setValue(model::keys::equalizerConfiguration, stored);

    EqualizerController pane{*settings, [&] { return &player; }};
    EXPECT_FALSE(pane.equalizerEnabled()); // the stored bypass
    EXPECT_TRUE(pane.bypassed());
    const QVariantList bands = pane.bands();
    ASSERT_EQ(bands.size(), 6);
    QStringList labels;
    for (const QVariant& band : bands)
        labels << band.toMap().value("frequencyLabel").toString();
    // The outer two bands show their unit, the four between them the short form.
    EXPECT_EQ(labels, (QStringList{"60 Hz", "150", "400", "1K", "4K", "15 kHz"}));
    EXPECT_DOUBLE_EQ(bands[2].toMap().value("gain").toDouble(), 3.0);

    QSignalSpy rebuilt{&pane, &EqualizerController::bandsChanged};
    // Band 2 goes from 3 to -4.5, which a float holds exactly, so the stored configuration can be
    // compared for equality. The other gains and the bypass must stay as they were.
    pane.setBandGain(2, -4.5);
    EXPECT_EQ(rebuilt.size(), 1);
    EXPECT_EQ(settings->value(model::keys::equalizerConfiguration), (model::EqualizerConfiguration{true, {1, 2, -4.5f, 4, 5, 6}}));
    EXPECT_FLOAT_EQ(player.equalizer().bands()[2].gain, -4.5f);

    pane.setEqualizerEnabled(true);
    EXPECT_FALSE(player.equalizer().bypass());
    EXPECT_FALSE(settings->value(model::keys::equalizerConfiguration).bypass);
    // Off again, so that reset() has a bypass to clear as well as gains.
    pane.setEqualizerEnabled(false);

    pane.reset();
    // Reset stores the default configuration: no bypass and 0 dB in every band. It therefore also
    // switches the equaliser on.
    EXPECT_EQ(settings->value(model::keys::equalizerConfiguration), (model::EqualizerConfiguration{false, {}}));
    EXPECT_TRUE(pane.equalizerEnabled());
    EXPECT_FALSE(pane.bypassed());
    const player::Equalizer applied = player.equalizer();
    for (const auto& band : applied.bands()) {
        EXPECT_EQ(band.gain, 0.0f);
        EXPECT_FALSE(band.bypass);
    }
    for (const QVariant& band : pane.bands())
        EXPECT_EQ(pane.gainLabel(band.toMap().value("gain").toDouble()), QStringLiteral("0.0"));
}

TEST_F(Files, TheNormaliserSwitchLogsAndReachesThePlayer)
{
    QuietDelegate delegate;
    player::SorvelPlayer player{delegate, std::nullopt, player::makeEqualizer(), true,
                                player::SorvelPlayerOptions{QStringLiteral("null")}};
    // In place before the switch is used, so that the line it logs is caught.
    LogLines logs;
    EqualizerController pane{*settings, [&] { return &player; }};
    EXPECT_TRUE(pane.normalizationEnabled());
    pane.setNormalizationEnabled(false);
    EXPECT_FALSE(settings->value(model::keys::gainNormalizationEnabled));
    // The switch and the player count in opposite senses: enabled false is bypass true.
    EXPECT_TRUE(player.gainNormalizer().bypass());
    EXPECT_NE(logs.text().find("EqualizerSettingsWindow info updating gain normalization, false"), std::string::npos) << logs.text();
    pane.setNormalizationEnabled(true);
    EXPECT_FALSE(player.gainNormalizer().bypass());

    // Without a session the switch only stores.
    EqualizerController alone{*settings, [] { return static_cast<player::SorvelPlayer*>(nullptr); }};
    alone.setNormalizationEnabled(false);
    EXPECT_FALSE(settings->value(model::keys::gainNormalizationEnabled));
    alone.setBandGain(0, 3.0);
    // Without a player there is no gain to read back, and the edit must still be stored.
    EXPECT_FLOAT_EQ(settings->value(model::keys::equalizerConfiguration).setting.custom[0], 3.0f);
}

TEST_F(Files, ThePaneFollowsAStoredPresetAndItsNextEditChangesOnlyTheBandMoved)
{
    QuietDelegate delegate;
    player::SorvelPlayer player{delegate, std::nullopt, player::makeEqualizer(), true,
                                player::SorvelPlayerOptions{QStringLiteral("null")}};
    // Starts bypassed and flat, so the preset below changes both the switch and the bands, and
    // each reports it once.
    settings->setValue(model::keys::equalizerConfiguration, model::EqualizerConfiguration{true, {}});
    EqualizerController pane{*settings, [&] { return &player; }};
    ASSERT_FALSE(pane.equalizerEnabled());

    // A preset loaded while the pane is open, as `sorvel load-eq-preset` stores it.
    QSignalSpy rebuilt{&pane, &EqualizerController::bandsChanged};
    QSignalSpy toggled{&pane, &EqualizerController::equalizerEnabledChanged};
    const model::EqualizerConfiguration preset{false, {3, -2, 1.5f, 0, 4, -6}};
    settings->setValue(model::keys::equalizerConfiguration, preset);
    EXPECT_EQ(rebuilt.size(), 1);
    EXPECT_EQ(toggled.size(), 1);
    EXPECT_TRUE(pane.equalizerEnabled());
    EXPECT_FALSE(pane.bypassed());
    QList<double> shown;
    for (const QVariant& band : pane.bands())
        shown << band.toMap().value("gain").toDouble();
    EXPECT_EQ(shown, (QList<double>{3, -2, 1.5, 0, 4, -6}));

    // Moves band 1 from -2 to 5. The other five gains must come from the preset, which was stored
    // after the pane had been built.
    pane.setBandGain(1, 5);
    EXPECT_EQ(settings->value(model::keys::equalizerConfiguration), (model::EqualizerConfiguration{false, {3, 5, 1.5f, 0, 4, -6}}));
    // The player started flat and the test does not hand it the preset itself, so 4.0 here shows
    // that the whole configuration arrived and not just the band that was moved.
    EXPECT_FLOAT_EQ(player.equalizer().bands()[4].gain, 4.0f) << "the player keeps the preset's other bands";
    EXPECT_FLOAT_EQ(player.equalizer().bands()[1].gain, 5.0f);

    // The toggle too edits the stored configuration, not an old copy of the gains.
    settings->setValue(model::keys::equalizerConfiguration, model::EqualizerConfiguration{false, {1, 1, 1, 1, 1, 1}});
    // The stored gains are now all 1. A toggle that wrote back gains remembered from the last edit
    // would restore 3, 5, 1.5, 0, 4 and -6.
    pane.setEqualizerEnabled(false);
    EXPECT_EQ(settings->value(model::keys::equalizerConfiguration), (model::EqualizerConfiguration{true, {1, 1, 1, 1, 1, 1}}));
    EXPECT_TRUE(player.equalizer().bypass());
}
