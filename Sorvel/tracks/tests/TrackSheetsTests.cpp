// The two track sheets without a window: the detail texts, the detail rows of a stored track, and the
// playlist picker's order, filter and selection.

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/tracks/PlaylistPickerModel.h"
#include "Sorvel/tracks/TrackDetailsModel.h"
#include "testing/model/SongsFixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace sorvel;
using namespace sorvel::tracks;
using namespace sorvel::tracks::testing;

namespace {

// Pins the exact text of each value and its disabled flag, which marks a value as absent. The
// locale is fixed to US English because the digit grouping in "1,411 kbps" depends on it.
TEST(TrackDetailsFormatter_, BitRatesGainsSizesAndAbsentValues)
{
    const TrackDetailsFormatter format{QLocale{QLocale::English, QLocale::UnitedStates}};
    struct Rate {
        qint64 bps;
        DetailValue shown;
    };
    // Division by 1000 cuts off the remainder instead of rounding: 1999 gives 1 and 999 gives 0.
    // Zero counts as absent and is disabled, while a negative rate also shows "-" but stays
    // enabled, so the two must remain separate cases.
    for (const Rate& c : {Rate{320000, {"320 kbps", false}}, Rate{1411000, {"1,411 kbps", false}}, Rate{999, {"0 kbps", false}},
                          Rate{1999, {"1 kbps", false}}, Rate{0, {"-", true}}, Rate{-5, {"-", false}}})
        EXPECT_EQ(format.bitrate(c.bps), c.shown) << c.bps;

    struct Gain {
        std::optional<float> db;
        DetailValue shown;
    };
    // At least one decimal is kept (-6 reads "-6.0"), and a tiny value falls back to exponent form
    // instead of being rounded to 0.0. Only a missing gain is disabled; the message prints 0 for
    // it because there is no number to show.
    for (const Gain& c : {Gain{-6.0f, {"-6.0 dB", false}}, Gain{-5.5f, {"-5.5 dB", false}}, Gain{0.1f, {"0.1 dB", false}},
                          Gain{12.0f, {"12.0 dB", false}}, Gain{1e-7f, {"1e-07 dB", false}}, Gain{std::nullopt, {"-", true}}})
        EXPECT_EQ(TrackDetailsFormatter::gain(c.db), c.shown) << (c.db ? *c.db : 0.0f);

    EXPECT_EQ(format.megabytes(0), QStringLiteral("0.0 MB"));
    // 4.25 rounds up to 4.3, where rounding half to even would give 4.2. Dividing by 1,048,576
    // would give 4.1.
    EXPECT_EQ(format.megabytes(4'250'000), QStringLiteral("4.3 MB")); // decimal megabytes
    EXPECT_EQ(format.date(std::nullopt), (DetailValue{"-", true}));
    EXPECT_EQ(TrackDetailsFormatter::text(std::nullopt), (DetailValue{"-", true}));
    // Free text is passed through untouched, surrounding spaces included.
    EXPECT_EQ(TrackDetailsFormatter::text(QStringLiteral("  flac ")), (DetailValue{"  flac ", false}));
    // Codecs and containers in capitals, as formats are written; absent still "-".
    EXPECT_EQ(TrackDetailsFormatter::format(QStringLiteral("flac")), (DetailValue{"FLAC", false}));
    EXPECT_EQ(TrackDetailsFormatter::format(QStringLiteral("mp4a.40.2")), (DetailValue{"MP4A.40.2", false}));
    EXPECT_EQ(TrackDetailsFormatter::format(std::nullopt), (DetailValue{"-", true}));
}

TEST(TrackDetailsModel_, RowsOfAStoredTrackWithAndWithoutADownload)
{
    // A new store for each test, so the download started further down cannot leak into another
    // test.
    SongsStore fixture;
    const TrackDetailsFormatter format{QLocale{QLocale::English, QLocale::UnitedStates}};
    // Flattens each row to "label=value", with a suffix when it is disabled, so that one list
    // comparison covers order, text and flag together.
    const auto labels = [](const std::vector<TrackDetailsModel::Row>& rows) {
        QStringList out;
        for (const auto& r : rows)
            out << r.label + u'=' + r.value.text + (r.value.disabled ? QStringLiteral(" (disabled)") : QString{});
        return out;
    };
    auto rows = TrackDetailsModel::rowsFor(fixture.store(), hexId(3), format);
    // An assertion that stops the test, since rows[6] is read below and would be out of range in a
    // shorter list.
    ASSERT_EQ(rows.size(), 7u);
    // The identifier first, then the facts; the last sync closes the list.
    EXPECT_EQ(labels(rows).mid(0, 6),
              (QStringList{"ID=" + hexId(3), QStringLiteral("Date added=- (disabled)"), QStringLiteral("Codec=- (disabled)"),
                           QStringLiteral("Container=- (disabled)"), QStringLiteral("Bitrate=- (disabled)"),
                           QStringLiteral("Normalization gain=- (disabled)")}));
    EXPECT_EQ(rows[6].label, QStringLiteral("Last synced"));
    // Only the flag is checked for the sync time: it is present for a stored track, and its text
    // is left uncompared.
    EXPECT_FALSE(rows[6].value.disabled);

    // Starting a download is enough to bring in its two rows, which takes the list from 7 to 9.
    ASSERT_TRUE(
        fixture.store().downloadRecords().startDownload(hexId(3), QUrl{QStringLiteral("http://127.0.0.1/a")}, QStringLiteral("flac")));
    rows = TrackDetailsModel::rowsFor(fixture.store(), hexId(3), format);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(labels(rows).first(), "ID=" + hexId(3));
    // The download rows go in at 6 and 7, ahead of the sync time, which moves from 6 to 8. With
    // nothing yet downloaded the size reads "0.0 MB" and not "-".
    EXPECT_EQ(rows[6].section, QStringLiteral("Download info"));
    EXPECT_EQ(labels(rows).mid(6, 2), (QStringList{QStringLiteral("Format=FLAC"), QStringLiteral("File size=0.0 MB")}));
    EXPECT_EQ(rows.back().label, QStringLiteral("Last synced"));

    // A track that is gone reads "-" everywhere.
    rows = TrackDetailsModel::rowsFor(fixture.store(), QStringLiteral("gone"), format);
    // An unknown id yields the same seven rows as a track without a download, not an empty list.
    // Even the ID row shows "-" instead of repeating the id that was asked for.
    EXPECT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.front().value, (DetailValue{"-", true}));
    EXPECT_EQ(rows.back().value, (DetailValue{"-", true}));
}

// The model the sheet reads: a group's header on its first row only, and the id row marked.
TEST(TrackDetailsModel_, HeadsAGroupOnItsFirstRowAndMarksTheId)
{
    SongsStore fixture;
    ASSERT_TRUE(
        fixture.store().downloadRecords().startDownload(hexId(3), QUrl{QStringLiteral("http://127.0.0.1/a")}, QStringLiteral("flac")));
    // The environment holds plain pointers to the persistence and to these settings, so both are
    // declared before the app state and destroyed after it.
    model::Settings settings{fixture.dir.filePath(QStringLiteral("settings.conf"))};
    session::AppStateEnvironment environment;
    environment.session.persistence = fixture.persistence.get();
    environment.session.settings = &settings;
    environment.keychainService = QStringLiteral("dev.vanto.Sorvel.tests.unused");
    session::AppState app{environment};
    TrackDetailsModel details;
    // Attached while the model is still empty, so that the filling below is checked too. A broken
    // index or row signal aborts the run.
    QAbstractItemModelTester tester{&details, QAbstractItemModelTester::FailureReportingMode::Fatal};
    details.setAppState(&app);
    // The rows are read straight after this call without turning the event loop, so the model has
    // to fill itself synchronously.
    details.setTrackId(hexId(3));
    QStringList headings;
    QStringList identifiers;
    for (int row = 0; row < details.rowCount(); ++row) {
        const QModelIndex at = details.index(row);
        headings << at.data(TrackDetailsModel::HeadingRole).toString();
        if (at.data(TrackDetailsModel::IdentifierRole).toBool())
            identifiers << at.data(TrackDetailsModel::LabelRole).toString();
    }
    // Row 6 opens the download group and carries its header. Row 7 belongs to the same group and
    // stays blank, as does the sync row after it.
    EXPECT_EQ(headings, (QStringList{{}, {}, {}, {}, {}, {}, QStringLiteral("Download info"), {}, {}}));
    EXPECT_EQ(identifiers, QStringList{QStringLiteral("ID")});
}

class PlaylistPicker_ : public ::testing::Test {
protected:
    // Writes the playlists in an order that differs from the expected one, so the picker has to
    // sort them itself. The store is filled before the picker gets the app state.
    void SetUp() override
    {
        auto& s = fixture.store();
        s.syncWrites().replacePlaylist({QStringLiteral("p10"), QStringLiteral("Mix 10"), QStringLiteral("mix 10")}, {}, at());
        s.syncWrites().replacePlaylist({QStringLiteral("p2"), QStringLiteral("Mix 2"), QStringLiteral("Mix 2")},
                                       {{QStringLiteral("e1"), hexId(1)}}, at());
        s.syncWrites().replacePlaylist({QStringLiteral("pa"), QStringLiteral("road trip"), QStringLiteral("road trip")}, {}, at());
        // No name at all, to exercise the placeholder title and the filter on a missing name.
        s.syncWrites().replacePlaylist({QStringLiteral("pn"), std::nullopt, std::nullopt}, {}, at());
        session::AppStateEnvironment environment;
        environment.session.persistence = fixture.persistence.get();
        environment.session.settings = &settings;
        environment.keychainService = QStringLiteral("dev.vanto.Sorvel.tests.unused");
        app = std::make_unique<session::AppState>(environment);
        picker.setAppState(app.get());
    }

    // Declaration order matters here: members are destroyed in reverse, so the picker goes before
    // the app state it was given, and the app state before the settings and store it points to.
    SongsStore fixture;
    model::Settings settings{fixture.dir.filePath(QStringLiteral("settings.conf"))};
    std::unique_ptr<session::AppState> app;
    PlaylistPickerModel picker;
    QAbstractItemModelTester tester{&picker, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(PlaylistPicker_, ListsByNameWithNumbersByValueAndFiltersByLowerCaseSubstrings)
{
    // Digits compare as numbers, so 2 comes before 10, where comparing character by character
    // would put "Mix 10" first. The playlist without a name comes last.
    EXPECT_EQ(picker.shownIds(),
              (QStringList{QStringLiteral("p2"), QStringLiteral("p10"), QStringLiteral("pa"), QStringLiteral("pn")}));
    EXPECT_EQ(picker.index(0, 0).data(PlaylistListModel::SubtitleRole).toString(), QStringLiteral("1 track"));
    EXPECT_EQ(picker.index(3, 0).data(PlaylistListModel::NameRole).toString(), QStringLiteral("Untitled playlist"));
    struct Case {
        const char* text;
        QStringList shown;
    };
    // "MIX" finds both mixes whatever the case. A single space is a real search and is not
    // trimmed; it leaves out "pn", so the placeholder "Untitled playlist" is not searched. "1"
    // matches inside "10", and no match gives an empty list.
    for (const Case& c : {Case{"MIX", {"p2", "p10"}}, Case{" ", {"p2", "p10", "pa"}}, Case{"1", {"p10"}}, Case{"zz", {}}}) {
        picker.setSearchText(QString::fromUtf8(c.text));
        EXPECT_EQ(picker.shownIds(), c.shown) << c.text;
    }
}

TEST_F(PlaylistPicker_, AHiddenSelectionIsStillTheOneAddedAndAddWorksOnce)
{
    app->setShowAddToPlaylistSheetForTrack(fixture.store().reads().track(hexId(1)));
    ASSERT_TRUE(app->showAddToPlaylistSheetForTrack());
    ASSERT_EQ(app->showAddToPlaylistSheetForTrack()->id, hexId(1));
    picker.setTrackId(hexId(1));
    // A track alone is not enough; a playlist must be chosen as well.
    EXPECT_FALSE(picker.canAdd());
    picker.setSelectedId(QStringLiteral("p10"));
    EXPECT_TRUE(picker.index(1, 0).data(PlaylistPickerModel::SelectedRole).toBool());
    picker.setSearchText(QStringLiteral("road"));
    EXPECT_EQ(picker.shownIds(), QStringList{QStringLiteral("pa")});
    // Row 0 is now "pa". The selection is kept by id and not by row, so hiding "p10" neither moves
    // the mark nor clears the choice.
    EXPECT_FALSE(picker.index(0, 0).data(PlaylistPickerModel::SelectedRole).toBool());
    EXPECT_EQ(picker.selectedId(), QStringLiteral("p10"));
    EXPECT_TRUE(picker.canAdd());

    picker.add();
    EXPECT_FALSE(picker.canAdd()) << "Add disables itself at the first press";
    EXPECT_FALSE(app->showAddToPlaylistSheetForTrack()) << "the sheet closes at once";

    // The next presentation starts over.
    picker.setTrackId(hexId(2));
    // A new track id clears both the choice and the search, so the track has to be set before a
    // playlist is selected.
    EXPECT_EQ(picker.selectedId(), QString{});
    EXPECT_EQ(picker.searchText(), QString{});
}

// A playlist made or removed elsewhere while the sheet is open comes and goes as a row of its own: the
// sheet keeps its scroll position and the chosen playlist.
TEST_F(PlaylistPicker_, PlaylistsThatComeAndGoAreRowsNotAReset)
{
    picker.setSelectedId(QStringLiteral("pa"));
    // The spies start after the picker was filled in SetUp, so they count only what happens from
    // here on.
    QSignalSpy resets{&picker, &QAbstractItemModel::modelReset};
    QSignalSpy inserted{&picker, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{&picker, &QAbstractItemModel::rowsRemoved};
    QSignalSpy changed{&picker, &QAbstractItemModel::dataChanged};
    // The store announces its changes once it returns to the event loop.
    const auto waitFor = [](QSignalSpy& spy) { return !spy.isEmpty() || spy.wait(10'000); };

    auto& s = fixture.store();
    s.syncWrites().replacePlaylist({QStringLiteral("pb"), QStringLiteral("Mix 3"), QStringLiteral("Mix 3")}, {}, at());
    ASSERT_TRUE(waitFor(inserted));
    // "Mix 3" lands between 2 and 10, so a new row is inserted at its sorted place, not appended.
    EXPECT_EQ(picker.shownIds(), (QStringList{QStringLiteral("p2"), QStringLiteral("pb"), QStringLiteral("p10"), QStringLiteral("pa"),
                                              QStringLiteral("pn")}));
    EXPECT_EQ(inserted.count(), 1);

    // waitFor returns at once when a spy already holds a signal, so earlier changes are dropped to
    // make the wait cover the write below.
    changed.clear();
    s.syncWrites().replacePlaylist({QStringLiteral("p10"), QStringLiteral("Mix 10"), QStringLiteral("mix 10")},
                                   {{QStringLiteral("e2"), hexId(2)}}, at());
    ASSERT_TRUE(waitFor(changed));
    EXPECT_EQ(picker.index(2, 0).data(PlaylistListModel::SubtitleRole).toString(), QStringLiteral("1 track"));

    // Every playlist but "p2" is synced again later; the prune of the older ones takes "p2" away.
    const QDateTime later = at().addSecs(60);
    s.syncWrites().replacePlaylist({QStringLiteral("pb"), QStringLiteral("Mix 3"), QStringLiteral("Mix 3")}, {}, later);
    s.syncWrites().replacePlaylist({QStringLiteral("pa"), QStringLiteral("road trip"), QStringLiteral("road trip")}, {}, later);
    s.syncWrites().replacePlaylist({QStringLiteral("pn"), std::nullopt, std::nullopt}, {}, later);
    s.syncWrites().replacePlaylist({QStringLiteral("p10"), QStringLiteral("Mix 10"), QStringLiteral("mix 10")},
                                   {{QStringLiteral("e2"), hexId(2)}}, later);
    // The cutoff equals the time stamped on the four playlists just written, and they survive:
    // only records strictly older than it go.
    s.syncWrites().pruneRecords(model::Entity::Playlist, later);
    ASSERT_TRUE(waitFor(removed));
    EXPECT_EQ(picker.shownIds(),
              (QStringList{QStringLiteral("pb"), QStringLiteral("p10"), QStringLiteral("pa"), QStringLiteral("pn")}));
    EXPECT_EQ(removed.count(), 1);
    // Still the single insertion from "pb": syncing a known playlist again updates its row instead
    // of removing and adding it.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(picker.selectedId(), QStringLiteral("pa"));
    // "pa" moved from row 2 to 3 when "pb" came in and back to 2 when "p2" went, and the mark
    // followed it.
    EXPECT_TRUE(picker.index(2, 0).data(PlaylistPickerModel::SelectedRole).toBool());
}

} // namespace
