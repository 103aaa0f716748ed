/*
 * Checks the track list from the rules outward. Entries built by hand go through layOut() and come
 * back as short texts, which shows sorting, disc sections and work headings without a store; the
 * filter, the summary and the row rules are tested on plain values too. TrackListModelTest then
 * runs the model over the five Bach pieces: a setter changes the source, filter or style, and the
 * test waits for rowsRefreshed before it looks at the rows. Playing and highlight marks are the
 * exception and change at once.
 */
#include "TrackListFixture.h"
#include "Sorvel/tracks/TrackListModel.h"
#include "Sorvel/tracks/TrackRowRules.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace sorvel;
using namespace sorvel::tracks;
using namespace sorvel::tracks::testing;

namespace {

// The id carries the position: entry 3 becomes "t3", so an expected "t3@3" shows that sorting
// moved the row but left its position alone.
TrackListEntry entry(int position, qint64 disc, qint64 index, const QString& name)
{
    model::Track track;
    track.rowId = position + 1;
    track.id = QStringLiteral("t%1").arg(position);
    track.name = name;
    track.discNumber = disc;
    track.indexNumber = index;
    track.durationInSeconds = 60;
    return TrackListEntry::from(track, position, kNoDownload);
}

/// The rows as short texts: "Disc 1", "[A]" (a work heading, "[^A]" the first of its section), "t3@3".
QStringList shape(const TrackListContent& content)
{
    QStringList out;
    for (const auto& row : content.rows) {
        switch (row.kind) {
        case TrackListRow::Disc: out << row.heading; break;
        case TrackListRow::Work:
            out << (row.firstInSection ? QStringLiteral("[^%1]") : QStringLiteral("[%1]")).arg(row.heading);
            break;
        case TrackListRow::Track: out << QStringLiteral("%1@%2").arg(row.entry.trackId).arg(row.entry.position); break;
        }
    }
    return out;
}

struct LayoutCase {
    const char* name;
    std::vector<std::tuple<qint64, qint64, const char*>> tracks; // disc, number, name; position = index
    bool albumStyle;
    bool grouping;
    QStringList expected;
};

// The first case traced: t0 and t1 are on disc 2, t2 and t3 on disc 1 with numbers 2 and 1.
// Sorting by disc, then number gives t3, t2, t0, t1, and each keeps the position it came with.
// With a single disc nothing is sorted, so number 2 stays before 1. A work is the text before ':',
// and only neighbours share a heading, which is why A, B, A makes three groups.
TEST(TrackListLayout, GroupsByDiscAndWorkKeepingPositions)
{
    const std::vector<LayoutCase> cases{
        {"discs 2 then 1: disc 1 first, numbers sorted",
         {{2, 1, "a"}, {2, 2, "b"}, {1, 2, "c"}, {1, 1, "d"}},
         true,
         false,
         {"Disc 1", "t3@3", "t2@2", "Disc 2", "t0@0", "t1@1"}},
        {"one disc: no heading, the owner's order", {{3, 2, "a"}, {3, 1, "b"}}, true, false, {"t0@0", "t1@1"}},
        {"discs 0 and 1", {{1, 1, "a"}, {0, 1, "b"}}, true, false, {"Disc 0", "t1@1", "Disc 1", "t0@0"}},
        {"playlist style: no disc sections", {{2, 1, "a"}, {1, 1, "b"}}, false, false, {"t0@0", "t1@1"}},
        {"equal numbers keep their order, 0 first",
         {{1, 2, "a"}, {1, 2, "b"}, {1, 0, "c"}, {2, 1, "d"}},
         true,
         false,
         {"Disc 1", "t2@2", "t0@0", "t1@1", "Disc 2", "t3@3"}},
        {"works A, A, B", {{1, 1, "A: one"}, {1, 2, "A: two"}, {1, 3, "B: one"}}, true, true, {"[^A]", "t0@0", "t1@1", "[B]", "t2@2"}},
        {"works A, B, A: three groups",
         {{1, 1, "A: one"}, {1, 2, "B: one"}, {1, 3, "A: two"}},
         true,
         true,
         {"[^A]", "t0@0", "[B]", "t1@1", "[A]", "t2@2"}},
        {"a title without ':' ends grouping for its disc only",
         {{1, 1, "A: one"}, {1, 2, "Interlude"}, {2, 1, "B: one"}, {2, 2, "B: two"}},
         true,
         true,
         {"Disc 1", "t0@0", "t1@1", "Disc 2", "[^B]", "t2@2", "t3@3"}},
        {"grouping not allowed", {{1, 1, "A: one"}, {1, 2, "A: two"}}, true, false, {"t0@0", "t1@1"}},
    };
    for (const auto& c : cases) {
        std::vector<TrackListEntry> entries;
        for (const auto& [disc, index, name] : c.tracks)
            entries.push_back(entry(static_cast<int>(entries.size()), disc, index, QString::fromUtf8(name)));
        const auto content = layOut(entries, InListFilter{}, TrackListLayout{c.albumStyle, c.grouping});
        EXPECT_EQ(shape(content), c.expected) << c.name;
        // Headings do not count: the first case has six rows and a trackCount of 4.
        EXPECT_EQ(content.trackCount, static_cast<int>(c.tracks.size())) << c.name;
    }
}

// A row's id must not rest on the track id alone, or the two rows here could not be told apart by
// id.
TEST(TrackListLayout, ATrackListedTwiceGetsTwoRowIds)
{
    std::vector<TrackListEntry> entries{entry(0, 1, 1, QStringLiteral("a")), entry(1, 1, 2, QStringLiteral("b"))};
    entries[1].trackId = entries[0].trackId;
    const auto content = layOut(entries, InListFilter{}, {});
    ASSERT_EQ(content.rows.size(), 2u);
    EXPECT_NE(content.rows[0].id, content.rows[1].id);
}

// The filter runs over title, artist and album joined without a gap: "erjo" is found across the
// end of "River" and the start of "Joni". The title comes first, so '^' anchors to it. Below three
// characters the filter is off and lets everything through, which is why "xy" matches both texts
// although neither contains it.
TEST(InListFilterAndSummary, FiltersFromThreeCharactersAcrossTheJoinedTexts)
{
    const auto river = InListFilter::searchText(QStringLiteral("River"), QStringLiteral("Joni"), QStringLiteral("Blue"));
    const auto loose =
        InListFilter::searchText(QStringLiteral("Untitled"), QStringLiteral("Unknown artist"), QStringLiteral("Untitled album"));
    struct Case {
        const char* query;
        bool active;
        bool river;
        bool loose;
    };
    for (const Case& c :
         {Case{"", false, true, true}, Case{"xy", false, true, true}, Case{"riv", true, true, false}, Case{"RIVER", true, true, false},
          Case{"erjo", true, true, false}, Case{"untitled album", true, false, true}, Case{"UNKNOWN ARTIST", true, false, true},
          Case{"^(River|Untitled)", true, true, true}, Case{"zzz", true, false, false}}) {
        const InListFilter filter{QString::fromUtf8(c.query)};
        EXPECT_EQ(filter.isActive(), c.active) << c.query;
        EXPECT_EQ(filter.matches(river), c.river) << c.query;
        EXPECT_EQ(filter.matches(loose), c.loose) << c.query;
    }
}

// A broken pattern leaves the filter off instead of hiding the rows. The error is logged per
// filter, not per row: the two calls of matches() do not add a line each.
TEST(InListFilterAndSummary, AnInvalidPatternIsLoggedOnceAndFiltersNothing)
{
    LogCapture log{"TrackList"};
    const InListFilter filter{QStringLiteral("(((")};
    EXPECT_FALSE(filter.isActive());
    EXPECT_TRUE(filter.matches(QStringLiteral("anything")));
    EXPECT_TRUE(filter.matches(QStringLiteral("else")));
    EXPECT_EQ(log.count("Search error: "), 1);
    EXPECT_EQ(log.count("search query: ((("), 1);
    const InListFilter shortQuery{QStringLiteral("((")};
    EXPECT_EQ(log.lines().size(), 2u) << "a short query logs nothing";
}

// Minutes are cut, not rounded: 48 minutes 59 seconds stay 48. The column is 11 wide per digit of
// the largest number, so 12 gives 22 and 100 gives 33; 0 counts as one digit.
TEST(InListFilterAndSummary, SummaryAndNumberColumn)
{
    EXPECT_EQ(trackListSummary(12, 48 * 60 + 59), QStringLiteral("12 tracks · 48 minutes"));
    EXPECT_EQ(trackListSummary(1, 60), QStringLiteral("1 track · 1 minute"));
    EXPECT_EQ(trackListSummary(0, 0), QStringLiteral("0 tracks · 0 minutes"));
    for (const auto& [largest, width] : std::vector<std::pair<qint64, int>>{{9, 11}, {12, 22}, {0, 11}, {100, 33}})
        EXPECT_EQ(numberColumnWidth(largest), width) << largest;
}

// The model gets a bare pointer to the fixture's persistence, so `fixture` is declared before
// `model` and is destroyed after it; the tester watches the model and goes first.
class TrackListModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.setCoalesceInterval(0);
        // Attached while the model is still empty, so the first fill is checked as well; Fatal
        // ends the run at the first broken model rule.
        tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setSource(TrackListModel::Album);
        model.setSourceId(hexId(0xa3));
        model.setAllowGroupingByMovement(true);
        model.setPersistence(fixture.persistence.get());
        waitForRead();
    }
    void waitForRead()
    {
        // Catches only a signal sent after this line. Call it straight after the change, before
        // control goes back to the event loop, or the read may already be over and the wait runs
        // into its 30 seconds. A failed ASSERT here leaves only this method; the calling test goes
        // on.
        QSignalSpy refreshed{&model, &TrackListModel::rowsRefreshed};
        ASSERT_TRUE(refreshed.wait(30'000));
    }
    QStringList texts() const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex i = model.index(r);
            const QString kind = i.data(TrackListModel::KindRole).toString();
            out << (kind == QLatin1String("track")
                        ? i.data(TrackListModel::NameRole).toString()
                        : QStringLiteral("%1 %2").arg(kind, i.data(TrackListModel::HeadingRole).toString()));
        }
        return out;
    }

    TrackListStore fixture;
    TrackListModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Ten rows: two discs, three works, five tracks. The tests below use these row numbers, for
// instance 2 for Suite 1's Prelude, 3 for the Courante and 4 for the "Suite 3" heading.
TEST_F(TrackListModelTest, ListsAnAlbumOnTwoDiscsWithWorkHeadings)
{
    // Disc 1 ends with a lone "Suite 3" piece, so it forms a group of its own.
    EXPECT_EQ(texts(), (QStringList{"disc Disc 1", "work Suite 1", "Suite 1: Prelude", "Suite 1: Courante", "work Suite 3",
                                    "Suite 3: Gigue", "disc Disc 2", "work Suite 2", "Suite 2: Prelude", "Suite 2: Allemande"}));
    EXPECT_EQ(model.trackCount(), 5);
    EXPECT_EQ(model.summary(), QStringLiteral("5 tracks · 10 minutes"));
    EXPECT_EQ(model.leadingItemWidth(), 22); // track 12
    EXPECT_EQ(model.index(2).data(TrackListModel::MovementRole).toString(), QStringLiteral("Suite 1"));
    EXPECT_TRUE(model.index(1).data(TrackListModel::FirstInSectionRole).toBool());
    EXPECT_FALSE(model.index(4).data(TrackListModel::FirstInSectionRole).toBool());

    // Positions are the album's play order (disc, then number).
    QSignalSpy activated{&model, &TrackListModel::activated};
    // Row 8 is position 3: headings take rows but no positions, and the three tracks of disc 1
    // come before it.
    model.activate(8); // "Suite 2: Prelude"
    model.activate(0); // a heading: nothing
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(0).toString(), hexId(0x31));
    EXPECT_EQ(activated.at(0).at(1).toInt(), 3);

    model.setPlaylistStyle(true);
    waitForRead();
    EXPECT_EQ(model.leadingItemWidth(), 0);
    EXPECT_EQ(model.rowCount(), 8) << "no disc headings in the playlist style; three works remain";
}

// Both Preludes match, one on each disc, so both disc headings stay. Their 90 + 120 seconds are 3
// minutes with 30 seconds cut off, and both are number 1, so the column shrinks to one digit.
TEST_F(TrackListModelTest, TheFilterNarrowsTheRowsTheCountAndTheColumn)
{
    LogCapture log{"TrackList"};
    model.setQuery(QStringLiteral("prel"));
    waitForRead();
    EXPECT_EQ(texts(),
              (QStringList{"disc Disc 1", "work Suite 1", "Suite 1: Prelude", "disc Disc 2", "work Suite 2", "Suite 2: Prelude"}));
    EXPECT_EQ(model.summary(), QStringLiteral("2 tracks · 3 minutes"));
    EXPECT_EQ(model.leadingItemWidth(), 11);
    EXPECT_EQ(model.index(5).data(TrackListModel::PositionRole).toInt(), 3) << "a filtered row keeps its position";

    model.setQuery(QStringLiteral("((("));
    waitForRead();
    EXPECT_EQ(model.trackCount(), 5);
    model.setQuery(QStringLiteral("zzzz"));
    waitForRead();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.summary(), QStringLiteral("0 tracks · 0 minutes"));
    EXPECT_EQ(log.count("Search error: "), 1);
    EXPECT_EQ(log.count("search query: "), 3) << "once per change, not per read";
}

// Two empty ids do not match, so clearing the playing or the highlighted track leaves no row
// marked.
TEST_F(TrackListModelTest, CurrentAndHighlightedRowsNeedBothIds)
{
    const int prelude = model.rowOfTrack(hexId(0x34));
    ASSERT_EQ(prelude, 2);
    const auto current = [&](int row) { return model.index(row).data(TrackListModel::CurrentRole).toBool(); };
    EXPECT_FALSE(current(prelude));
    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
    model.setNowPlaying(hexId(0x34), true);
    EXPECT_TRUE(current(prelude));
    // One signal for the row that gains the mark; the move below adds two, one for the row that
    // loses it and one for the row that gains it, 1 + 2 = 3.
    EXPECT_EQ(changed.size(), 1);
    model.setNowPlaying(hexId(0x33), true);
    EXPECT_FALSE(current(prelude));
    EXPECT_TRUE(current(3));
    EXPECT_EQ(changed.size(), 3) << "a move changes two rows";
    model.setNowPlaying({}, false);
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_FALSE(current(r)) << r;

    model.setHighlightedTrackId(hexId(0x32));
    EXPECT_TRUE(model.index(model.rowOfTrack(hexId(0x32))).data(TrackListModel::HighlightedRole).toBool());
    model.setHighlightedTrackId({});
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_FALSE(model.index(r).data(TrackListModel::HighlightedRole).toBool()) << r << " (an empty id is no id)";
}

// A change to a track's flags has to reach the view as dataChanged; a reset would make a view
// build its rows anew.
TEST_F(TrackListModelTest, AStoreChangeIsAppliedAsADiff)
{
    QSignalSpy reset{&model, &QAbstractItemModel::modelReset};
    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
    fixture.store().localEdits().setFavorite(model::Entity::Track, hexId(0x33), true, at());
    fixture.store().downloadRecords().startDownload(hexId(0x34), QUrl{QStringLiteral("http://localhost/x")}, QStringLiteral("flac"));
    fixture.persistence->flushChanges();
    waitForRead();
    EXPECT_EQ(reset.size(), 0);
    EXPECT_GE(changed.size(), 1);
    EXPECT_TRUE(model.index(3).data(TrackListModel::FavoriteRole).toBool());
    EXPECT_EQ(model.index(2).data(TrackListModel::DownloadStatusRole).toInt(), 0);
    // Row 4 is the "Suite 3" heading; a heading answers like a track without a download.
    EXPECT_EQ(model.index(4).data(TrackListModel::DownloadStatusRole).toInt(), kNoDownload);
}

// Ids given by hand keep their order, 4 before 1, and 0x77 yields no row. Having no source still
// ends in rowsRefreshed, with an empty list, so the same wait works for the three cases.
TEST_F(TrackListModelTest, OtherSources)
{
    struct Case {
        TrackListModel::Source source;
        QStringList ids;
        QStringList names;
    };
    fixture.store().localEdits().setFavorite(model::Entity::Track, hexId(9), true, at()); // in the disabled library
    const std::vector<Case> cases{
        {TrackListModel::Favorites, {}, {"River"}},
        {TrackListModel::Tracks, {hexId(4), hexId(1), hexId(0x77)}, {"Down to You", "River"}},
        {TrackListModel::NoSource, {}, {}},
    };
    for (const auto& c : cases) {
        model.setSource(c.source);
        model.setTrackIds(c.ids);
        waitForRead();
        EXPECT_EQ(texts(), c.names) << c.source;
    }
}

// With status 1 the marker shows only if the flag is true; 0, 2 and even the unlisted 7 show it
// with the flag false, and 7 falls back to "progress".
TEST(TrackRowRules, MarkersTitlesAndTheCurrentRow)
{
    struct Marker {
        int status;
        bool downloaded;
        bool visible;
        const char* kind;
    };
    for (const Marker& m : {Marker{kNoDownload, true, false, ""}, Marker{1, false, false, "done"}, Marker{1, true, true, "done"},
                            Marker{0, false, true, "progress"}, Marker{2, false, true, "error"}, Marker{7, false, true, "progress"}}) {
        EXPECT_EQ(downloadMarkerVisible(m.status, m.downloaded), m.visible) << m.status << m.downloaded;
        EXPECT_EQ(indicatorKind(m.status), QString::fromLatin1(m.kind)) << m.status;
    }
    // The work's name goes together with its colon, and the ends are trimmed even when there is no
    // work to take off.
    EXPECT_EQ(stripMovement(QStringLiteral("Sonata: Adagio"), QStringLiteral("Sonata")), QStringLiteral("Adagio"));
    EXPECT_EQ(stripMovement(QStringLiteral("\t Adagio "), QStringLiteral("Sonata")), QStringLiteral("Adagio"));
    EXPECT_EQ(stripMovement(QStringLiteral(" Plain "), {}), QStringLiteral("Plain"));
    EXPECT_TRUE(isCurrent(QStringLiteral("a"), QStringLiteral("a")));
    EXPECT_FALSE(isCurrent({}, {}));
    EXPECT_FALSE(isCurrent(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(shortDuration(185), QStringLiteral("3:05"));
    EXPECT_EQ(shortDuration(3600), QStringLiteral("60:00"));
}

} // namespace
