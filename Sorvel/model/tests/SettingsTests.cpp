// Every settings key: its default with nothing stored, the stored form of a written value as the file
// keeps it across a restart, and the key's own change signal with the value written.

#include "Sorvel/model/Settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <set>

using namespace sorvel::model;

namespace {

// Checks how each settings key is stored, read back and announced, against a real INI file in a
// temporary directory. Each open() makes a new Settings object on the same path, which plays the
// part of a restart. roundTrip() writes through Settings and inspects the text and value found
// after reopening. readsStored() goes the other way: it puts raw text in the file and checks what
// the typed read makes of it. Both let go of the writing object before they reopen the file.
class SettingsTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("Sorvel.conf")); }
    std::unique_ptr<Settings> open() { return std::make_unique<Settings>(path()); }

    /// Writes `sample` (which its change signal tells once, with the value), restarts, and checks the
    /// text the file holds and the value read back.
    template <class T>
    void roundTrip(const SettingKey<T>& key, const T& sample, const QString& storedText)
    {
        SCOPED_TRACE(key.name);
        {
            // The inner scope destroys this object, so the checks after it work on a newly opened
            // one.
            auto settings = open();
            QSignalSpy changed{settings.get(), key.changed};
            settings->setValue(key, sample);
            EXPECT_EQ(changed.count(), 1);
            // Guards the access below: with no signal recorded, the count check has already failed
            // and there is no entry to look at.
            if (!changed.isEmpty()) {
                EXPECT_EQ(changed.at(0).at(0).template value<T>(), sample);
            }
            // The method index identifies a signal within its class, so the set grows only when a
            // key has a signal not seen before.
            signalsSeen.insert(QMetaMethod::fromSignal(key.changed).methodIndex());
        }
        auto settings = open();
        // Compares the raw entry and not just the decoded value, which pins the file format: a new
        // encoding that still round-trips would fail here.
        EXPECT_EQ(settings->storedValue(QString::fromLatin1(key.name)).toString(), storedText);
        EXPECT_EQ(settings->value(key), sample);
    }

    /// Stores raw `text` under the key and checks what it reads as.
    template <class T>
    void readsStored(const SettingKey<T>& key, const QString& text, const T& expected)
    {
        SCOPED_TRACE(std::string{key.name} + " = " + text.toStdString());
        {
            // A plain QSettings bypasses the checks of Settings. It writes its changes out when it
            // is destroyed at the end of this scope, before open() reads them.
            QSettings raw{path(), QSettings::IniFormat};
            raw.setValue(QString::fromLatin1(key.name), text);
        }
        EXPECT_EQ(open()->value(key), expected);
    }

    // Each test gets its own fixture object and so its own directory; no value carries over from
    // one test to the next.
    QTemporaryDir dir;
    std::set<int> signalsSeen; // the change signals of the keys written by roundTrip()
};

TEST_F(SettingsTest, EveryKeyHasItsDefault)
{
    auto s = open();
    EXPECT_EQ(s->value(keys::regularBitrate), PlaybackQuality::Maximum);
    EXPECT_EQ(s->value(keys::cellularBitrate), PlaybackQuality::Kbs256);
    EXPECT_EQ(s->value(keys::downloadBitrate), PlaybackQuality::Kbs256);
    EXPECT_EQ(s->value(keys::albumsSortOrder), AlbumsListOrder::DateAdded);
    EXPECT_EQ(s->value(keys::playlistsSortOrder), PlaylistsSortOrder::Playlist);
    EXPECT_TRUE(s->value(keys::showEmptyPlaylists));
    EXPECT_FALSE(s->value(keys::showEmptyCollections));
    EXPECT_EQ(s->value(keys::songsSortOrder), SortOrder::AlbumName);
    EXPECT_EQ(s->value(keys::favoritesSortOrder), SortOrder::DateAdded);
    // The only key here without a fixed expected value: an identity is made up when none is
    // stored, so the test can only ask that it is not null.
    EXPECT_FALSE(s->value(keys::deviceId).isNull());
    EXPECT_EQ(s->value(keys::username), QString{});
    EXPECT_TRUE(s->value(keys::transcodingEnabled));
    EXPECT_FALSE(s->value(keys::enabledCollectionManagement));
    // This key holds an optional, so the check means that no value is present, not that a stored
    // value is false.
    EXPECT_FALSE(s->value(keys::serverVersion));
    EXPECT_FALSE(s->value(keys::alternateServerUrl));
    EXPECT_FALSE(s->value(keys::syncWhenAppStarts));
    EXPECT_FALSE(s->value(keys::keepFavoritesDownloaded));
    EXPECT_FALSE(s->value(keys::lastSyncCompletedAt));
    EXPECT_FALSE(s->value(keys::lastRefreshCompletedAt));
    EXPECT_FALSE(s->value(keys::syncType));
    EXPECT_EQ(s->value(keys::volume), 1.0f);
    EXPECT_EQ(s->value(keys::equalizerConfiguration), (EqualizerConfiguration{false, {0, 0, 0, 0, 0, 0}}));
    EXPECT_TRUE(s->value(keys::gainNormalizationEnabled));
    EXPECT_EQ(s->value(keys::lastUsedSorvelVersion), Version::current());
    EXPECT_FALSE(s->value(keys::migratedTrackDownloadToMarkedForDownloadAt));
    EXPECT_FALSE(s->value(keys::playbackQueueSnapshot));
    EXPECT_FALSE(s->value(keys::lastFullSyncStartedAt));
    // 1 << 30 is 1,073,741,824.
    EXPECT_EQ(s->value(keys::streamCacheSizeLimit), qint64(1) << 30);
}

TEST_F(SettingsTest, EveryKeyKeepsItsStoredForm)
{
    // Qualities are stored as numbers and sort orders as names. The samples are chosen to differ
    // from the defaults, so a value that was never stored would not pass by accident.
    roundTrip(keys::regularBitrate, PlaybackQuality::Kbs320, QStringLiteral("1"));
    roundTrip(keys::cellularBitrate, PlaybackQuality::Kbs128, QStringLiteral("3"));
    roundTrip(keys::downloadBitrate, PlaybackQuality::Maximum, QStringLiteral("0"));
    roundTrip(keys::albumsSortOrder, AlbumsListOrder::ReleaseYear, QStringLiteral("releaseYear"));
    roundTrip(keys::playlistsSortOrder, PlaylistsSortOrder::DateAdded, QStringLiteral("dateAdded"));
    roundTrip(keys::showEmptyPlaylists, false, QStringLiteral("false"));
    roundTrip(keys::showEmptyCollections, true, QStringLiteral("true"));
    roundTrip(keys::songsSortOrder, SortOrder::PlayCount, QStringLiteral("playCount"));
    roundTrip(keys::favoritesSortOrder, SortOrder::SortName, QStringLiteral("sortName"));
    const QUuid device = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // The id is stored in capitals without braces, whereas QUuid's own text is in small letters
    // with braces.
    roundTrip(keys::deviceId, device, QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    // The comma matters: QSettings reads an unquoted comma in an INI value as a list separator, so
    // the name must come back as one string.
    roundTrip(keys::username, QStringLiteral("ada, lovelace"), QStringLiteral("ada, lovelace"));
    roundTrip(keys::transcodingEnabled, false, QStringLiteral("false"));
    roundTrip(keys::enabledCollectionManagement, true, QStringLiteral("true"));
    roundTrip(keys::serverVersion, std::optional{sorvel::client::ClientVersion{10, 9, 11}},
              QStringLiteral(R"({"major":10,"minor":9,"patch":11})"));
    // The address is stored as a JSON string, quotes and escaped slashes included.
    roundTrip(keys::alternateServerUrl, std::optional{QUrl{QStringLiteral("https://music.example/jf")}},
              QStringLiteral(R"("https:\/\/music.example\/jf")"));
    roundTrip(keys::syncWhenAppStarts, true, QStringLiteral("true"));
    roundTrip(keys::keepFavoritesDownloaded, true, QStringLiteral("true"));
    // The sample has a fraction of a second, so losing the .123 in the stored text would show.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1714566896123, Qt::UTC);
    roundTrip(keys::lastSyncCompletedAt, std::optional{when}, QStringLiteral("2024-05-01T12:34:56.123Z"));
    roundTrip(keys::lastRefreshCompletedAt, std::optional{when}, QStringLiteral("2024-05-01T12:34:56.123Z"));
    // The kind becomes the outer key and the counted progress is nested inside it, with 400 as
    // current and 1523 as total.
    roundTrip(keys::syncType, std::optional{SyncType{SyncType::Kind::Tracks, ProgressState::counted(400, 1523)}},
              QStringLiteral(R"({"tracks":{"_0":{"determinate":{"current":400,"total":1523}}}})"));
    roundTrip(keys::volume, 0.25f, QStringLiteral("0.25"));
    // The float 0.1f must be written as 0.1, without the extra digits it would show when widened
    // to double, and whole numbers carry no decimal point.
    roundTrip(keys::equalizerConfiguration, EqualizerConfiguration{true, {0.1f, -12, 0, 3.5f, 0, 12}},
              QStringLiteral(R"({"bypass":true,"setting":{"custom":{"_0":0.1,"_1":-12,"_2":0,"_3":3.5,"_4":0,"_5":12}}})"));
    roundTrip(keys::gainNormalizationEnabled, false, QStringLiteral("false"));
    roundTrip(keys::lastUsedSorvelVersion, Version{1, 4, 2}, QStringLiteral(R"({"major":1,"minor":4,"patch":2})"));
    roundTrip(keys::migratedTrackDownloadToMarkedForDownloadAt, true, QStringLiteral("true"));
    PlaybackQueueSnapshot snapshot;
    // 3000 ms becomes 3 followed by 18 zeros in the second place of the stored pair, that is 10^15
    // for each millisecond.
    snapshot.currentDuration = std::chrono::milliseconds{3000};
    snapshot.history = {QStringLiteral("x")};
    // An empty list is written as [] and not left out of the stored object.
    snapshot.upNext = QStringList{};
    snapshot.upcoming = {QStringLiteral("a"), QStringLiteral("b")};
    roundTrip(keys::playbackQueueSnapshot, std::optional{snapshot},
              QStringLiteral(R"({"currentDuration":[0,3000000000000000000],"history":["x"],"upNext":[],"upcoming":["a","b"]})"));
    roundTrip(keys::lastFullSyncStartedAt, std::optional{when}, QStringLiteral("2024-05-01T12:34:56.123Z"));
    // 5 << 30 is 5,368,709,120, too large for a 32-bit int, so the shift has to be done in qint64.
    roundTrip(keys::streamCacheSizeLimit, qint64(5) << 30, QStringLiteral("5368709120"));
    // The 28 calls above give 28 entries only if no two keys share a signal. A new key needs its
    // own call here and a higher number.
    EXPECT_EQ(signalsSeen.size(), 28u) << "each key has a change signal of its own";
}

TEST_F(SettingsTest, UnreadableValuesReadAsTheDefaultAndStayStored)
{
    // 4 and -1 fall outside the known qualities and give the default. The 3 below is the
    // counter-check: it reads as its own quality, which is not that key's default.
    readsStored(keys::regularBitrate, QStringLiteral("4"), PlaybackQuality::Maximum);
    readsStored(keys::regularBitrate, QStringLiteral("-1"), PlaybackQuality::Maximum);
    readsStored(keys::cellularBitrate, QStringLiteral("3"), PlaybackQuality::Kbs128);
    readsStored(keys::songsSortOrder, QStringLiteral("dateAdded"), SortOrder::DateAdded);
    readsStored(keys::songsSortOrder, QStringLiteral("byMood"), SortOrder::AlbumName);
    readsStored(keys::showEmptyPlaylists, QStringLiteral("banana"), true);
    readsStored(keys::volume, QStringLiteral("loud"), 1.0f);
    // A negative limit is a proper number but is refused just like text that is no number.
    readsStored(keys::streamCacheSizeLimit, QStringLiteral("-1"), qint64(1) << 30);
    readsStored(keys::streamCacheSizeLimit, QStringLiteral("lots"), qint64(1) << 30);
    // The text is valid JSON and its bypass is true, yet the result has bypass false: one unusable
    // part discards the whole value, so no half-read configuration gets through.
    readsStored(keys::equalizerConfiguration, QStringLiteral(R"({"bypass":true,"setting":{}})"),
                EqualizerConfiguration{false, {0, 0, 0, 0, 0, 0}});
    // Names two kinds at once, so no single one can be chosen and the key reads as empty.
    readsStored(keys::syncType, QStringLiteral(R"({"artists":{"_0":{"indeterminate":{}}},"albums":{}})"), std::optional<SyncType>{});
    // Missing parts are not filled with zeros: the result is the current version, not 1.0.0.
    readsStored(keys::lastUsedSorvelVersion, QStringLiteral(R"({"major":1})"), Version::current());
    readsStored(keys::playbackQueueSnapshot, QStringLiteral(R"({"currentDuration":[0,1],"upcoming":[]})"),
                std::optional<PlaybackQueueSnapshot>{});
    // The second readsStored() call for this key left -1 in the file. Finding it there shows that
    // reading the default does not overwrite the unreadable entry.
    EXPECT_EQ(open()->storedValue(QStringLiteral("regularBitrate")).toString(), QStringLiteral("-1"));
}

TEST_F(SettingsTest, TheDeviceKeepsOneIdentityAcrossLaunches)
{
    // Each open() here lives for one statement only, so the next line asks a new object. The ids
    // can match only if the first read also stored the id it made up.
    const QUuid first = open()->value(keys::deviceId);
    EXPECT_EQ(open()->value(keys::deviceId), first);
    const QString text = open()->storedValue(QStringLiteral("deviceId")).toString();
    EXPECT_EQ(text, first.toString(QUuid::WithoutBraces).toUpper());

    readsStored(keys::deviceId, QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"),
                QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")));
    // An unreadable identity is replaced once, then kept.
    {
        QSettings raw{path(), QSettings::IniFormat};
        raw.setValue(QStringLiteral("deviceId"), QStringLiteral("not-a-uuid"));
    }
    // Unlike the other keys, an unreadable identity does not stay in the file: this read must
    // store its replacement, or the next object would make up yet another one.
    const QUuid redrawn = open()->value(keys::deviceId);
    EXPECT_FALSE(redrawn.isNull());
    EXPECT_EQ(open()->value(keys::deviceId), redrawn);
}

TEST_F(SettingsTest, WritingNoneOrAnUnencodableValueRemovesTheEntry)
{
    auto s = open();
    // A value is stored first so that the write of an empty optional has an entry to remove.
    s->setValue(keys::alternateServerUrl, std::optional{QUrl{QStringLiteral("https://a.example")}});
    s->setValue(keys::alternateServerUrl, std::optional<QUrl>{});
    EXPECT_FALSE(s->storedValue(QStringLiteral("alternateServerUrl")).isValid());
    EXPECT_FALSE(s->value(keys::alternateServerUrl));

    // The change signal tells what the key reads as from then on: the default, not the unencodable value.
    QSignalSpy equalizer{s.get(), &Settings::equalizerConfigurationChanged};
    s->setValue(keys::equalizerConfiguration, EqualizerConfiguration{true, {1, 1, 1, 1, 1, 1}});
    // JSON has no way to write NaN, so this value cannot be encoded. The valid write before it
    // left an entry, which must now be gone instead of living on as the old setting.
    s->setValue(keys::equalizerConfiguration, EqualizerConfiguration{false, {std::nanf(""), 0, 0, 0, 0, 0}});
    EXPECT_FALSE(s->storedValue(QStringLiteral("equalizerConfiguration")).isValid());
    EXPECT_EQ(s->value(keys::equalizerConfiguration), (EqualizerConfiguration{false, {0, 0, 0, 0, 0, 0}}));
    // One signal for the valid write and one for the removal; the second is the one that carries
    // the default.
    ASSERT_EQ(equalizer.count(), 2);
    EXPECT_EQ(equalizer.at(1).at(0).value<EqualizerConfiguration>(), (EqualizerConfiguration{false, {0, 0, 0, 0, 0, 0}}));

    QSignalSpy volume{s.get(), &Settings::volumeChanged};
    s->setValue(keys::volume, 0.5f);
    // remove() sends the key's change signal too, so a listener that only follows signals ends up
    // with the value a read would give.
    s->remove(keys::volume);
    ASSERT_EQ(volume.count(), 2);
    EXPECT_EQ(volume.at(1).at(0).toFloat(), 1.0f) << "a removal tells the default";
}

} // namespace
