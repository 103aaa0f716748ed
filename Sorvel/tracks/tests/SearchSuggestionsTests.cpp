// The suggestions model with a timer the test fires: which terms are searched, stale results, the
// sections and their rows, and what a row opens.

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/tracks/SearchSuggestionsModel.h"
#include "testing/model/SongsFixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace sorvel;
using namespace sorvel::tracks;
using namespace sorvel::tracks::testing;

namespace {

// A debounce timer without a clock: start() keeps the callback and elapse() runs it, so the tests
// decide when a wait ends and need no real delay.
class FakeTimer : public DebounceTimer {
public:
    void start(std::chrono::milliseconds wait, std::function<void()> fire) override
    {
        lastWait = wait;
        // A new start replaces the callback still pending, which is how further typing cancels the
        // earlier wait.
        pending = std::move(fire);
        ++starts;
    }
    void stop() override { pending = nullptr; }
    /// The wait ends.
    void elapse()
    {
        // The callback is moved out and the member cleared before the call, so a callback that
        // starts the timer again keeps its new wait. The explicit clearing is needed because a
        // moved-from std::function has no specified content.
        auto fire = std::move(pending);
        pending = nullptr;
        // Empty after stop() or when nothing was started; calling an empty std::function would
        // throw.
        if (fire)
            fire();
    }
    std::function<void()> pending;
    std::chrono::milliseconds lastWait{0};
    int starts = 0;
};

// Adds to the base store the rows the searches tell apart: an artist with an album and one
// without, a track without an album, a playlist of one track and a collection.
struct Fixture : SongsStore {
    Fixture()
    {
        model::Store& s = store();
        model::ArtistUpsert joni;
        joni.id = QStringLiteral("ar-joni");
        joni.name = QStringLiteral("Joni");
        model::ArtistUpsert lonely;
        lonely.id = QStringLiteral("ar-lonely");
        lonely.name = QStringLiteral("Lonely Jo");
        // The artists are written before the album is written again, so that the album can be
        // linked to Joni's row; the destinations below expect ar-joni.
        s.syncWrites().upsertArtists(QStringLiteral("lib"), {joni, lonely}, at());
        // Relinks Blue to the artist row.
        model::AlbumUpsert blue;
        blue.id = hexId(0xa1);
        blue.name = QStringLiteral("Blue");
        blue.albumArtist = QStringLiteral("Joni");
        s.syncWrites().upsertAlbums(QStringLiteral("lib"), {blue}, at());
        auto loose = song(30, "Jolene", "Dolly", nullptr, 100, at()); // no artist names: an empty artist line
        s.syncWrites().upsertTracks(QStringLiteral("lib"), {loose}, at());
        s.syncWrites().replacePlaylist({QStringLiteral("pl"), QStringLiteral("Joy")}, {{QStringLiteral("e1"), hexId(1)}}, at());
        // A collection is not among the suggested sections; the search for "boxed" relies on this
        // row to show that.
        s.syncWrites().replaceCollection({QStringLiteral("co"), QStringLiteral("Boxed set")}, {}, at());
    }
};

// Runs the model over a real store and app state, with the fake timer in place of a real one.
class SearchSuggestions_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        session::AppStateEnvironment environment;
        environment.session.persistence = fixture.persistence.get();
        environment.session.settings = &settings;
        environment.keychainService = QStringLiteral("dev.vanto.Sorvel.tests.unused");
        app = std::make_unique<session::AppState>(environment);
        auto owned = std::make_unique<FakeTimer>();
        // The raw pointer is taken before ownership moves to the model. It stays usable as long as
        // the model keeps this timer.
        timer = owned.get();
        model.setTimer(std::move(owned));
        model.setRoutes(&routes);
        model.setAppState(app.get());
    }

    /// Types `term`, lets the wait end and waits for its result.
    void search(const QString& term)
    {
        model.setTerm(term);
        // Setting the term merely starts the wait, so a spy made here, before elapse(), sees the
        // result of this search and no earlier one.
        QSignalSpy finished{&model, &SearchSuggestionsModel::searchFinished};
        timer->elapse();
        // A quick search may end before the wait starts.
        ASSERT_TRUE(finished.count() > 0 || finished.wait(10'000));
    }
    // The role's value for each row, top to bottom, as text; booleans read "true" or "false".
    QStringList column(int role) const
    {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i)
            out << model.data(model.index(i), role).toString();
        return out;
    }

    // The order matters on destruction, which runs upwards: the model goes before the routes and
    // the app state it points to, and those before the settings and the store.
    Fixture fixture;
    model::Settings settings{fixture.dir.filePath(QStringLiteral("settings.conf"))};
    std::unique_ptr<session::AppState> app;
    shell::RouteManager routes;
    SearchSuggestionsModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    FakeTimer* timer = nullptr;
};

TEST(SearchSuggestionMarks, TheMatchIsBoldInWholeCharactersAndTheRestEscaped)
{
    struct Case {
        const char* text;
        const char* term;
        const char* marked;
    };
    // Matching ignores case and accents, but the marked text keeps its own spelling. In "Atlas"
    // the match starts at the third letter, so it need not begin a word. Markup characters are
    // escaped outside the bold tags, and an empty term marks nothing.
    const Case cases[] = {
        {"Lantern", "la", "<b>La</b>ntern"},
        {"Atlas", "LA", "At<b>la</b>s"},
        {"Café Society", "cafe", "<b>Café</b> Society"},
        {"Cafe\u0301 x", "café", "<b>Cafe\u0301</b> x"}, // the accent goes with its letter
        {"\uFB01ne", "fi", "<b>\uFB01</b>ne"},           // a ligature is one character
        {"Tom & Jerry <live>", "jerry", "Tom &amp; <b>Jerry</b> &lt;live&gt;"},
        {"No <match>", "xy", "No &lt;match&gt;"},
        {"Anything", "", "Anything"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SearchSuggestionsModel::markMatch(QString::fromUtf8(c.text), QString::fromUtf8(c.term)).toStdString(), c.marked);
    }
}

TEST_F(SearchSuggestions_, OnlyATermLeftAloneForTheWaitIsSearched)
{
    model.setTerm(QStringLiteral("jo"));
    EXPECT_EQ(timer->lastWait, std::chrono::milliseconds{300});
    model.setTerm(QStringLiteral("jon")); // within the wait
    // Two terms were set and neither has been searched, since the timer has not fired.
    EXPECT_EQ(model.searchesStarted(), 0);
    QSignalSpy finished{&model, &SearchSuggestionsModel::searchFinished};
    timer->elapse();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(10'000));
    EXPECT_EQ(model.searchesStarted(), 1);
    // The signal carries the searched term and whether its result was taken over. Just the later
    // term "jon" is searched; "jo" was replaced within the wait.
    EXPECT_EQ(finished.at(0).at(0).toString(), QStringLiteral("jon"));
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    // "Blue" does not contain "jon"; it is found through its album artist, Joni.
    EXPECT_EQ(column(SearchSuggestionsModel::TitleRole), (QStringList{QStringLiteral("Joni"), QStringLiteral("Blue")}));
}

TEST_F(SearchSuggestions_, AStaleResultIsDroppedAndTheRowsShownStayUntilTheNextOne)
{
    // Before the first result the model counts as loading, even with no term set.
    EXPECT_TRUE(model.loading());
    search(QStringLiteral("joni"));
    const QStringList before = column(SearchSuggestionsModel::TitleRole);
    ASSERT_FALSE(before.isEmpty());

    QSignalSpy finished{&model, &SearchSuggestionsModel::searchFinished};
    model.setTerm(QStringLiteral("jo"));
    timer->elapse();                      // "jo" is searched...
    // Changing the term does not stop the search already running; its result still arrives and has
    // to be recognised as stale.
    model.setTerm(QStringLiteral("jol")); // ...but typing goes on
    ASSERT_TRUE(finished.count() > 0 || finished.wait(10'000));
    EXPECT_EQ(finished.at(0).at(0).toString(), QStringLiteral("jo"));
    EXPECT_FALSE(finished.at(0).at(1).toBool()) << "the result of a term no longer current is dropped";
    EXPECT_EQ(column(SearchSuggestionsModel::TitleRole), before);
    // Loading stays false although the wait for "jol" is pending, because the rows of an earlier
    // result are still shown.
    EXPECT_FALSE(model.loading());

    // Without clearing, the count from "jo" would satisfy the check below at once, before "jol"
    // had been searched.
    finished.clear();
    timer->elapse();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(10'000));
    EXPECT_EQ(column(SearchSuggestionsModel::TitleRole), QStringList{QStringLiteral("Jolene")});
}

TEST_F(SearchSuggestions_, SectionsComeInOrderWithTheirSubtitlesAndDestinations)
{
    search(QStringLiteral("jo"));
    // "Lonely Jo" has no album and is left out; a track without an album opens nothing.
    EXPECT_EQ(column(SearchSuggestionsModel::SectionRole), (QStringList{QStringLiteral("Artists"), QStringLiteral("Albums"),
                                                                        QStringLiteral("Playlists"), QStringLiteral("Tracks")}));
    EXPECT_EQ(column(SearchSuggestionsModel::TitleRole),
              (QStringList{QStringLiteral("Joni"), QStringLiteral("Blue"), QStringLiteral("Joy"), QStringLiteral("Jolene")}));
    EXPECT_EQ(column(SearchSuggestionsModel::SubtitleRole), (QStringList{QStringLiteral("1 album"), QStringLiteral("Joni"),
                                                                         QStringLiteral("1 track"), QStringLiteral("Unknown artist")}))
        << "a track without artists reads as the lists read it";
    // An album destination names the artist, the album and the track to highlight, with "nil" for
    // no track. The empty string in the last place is the track that opens nothing.
    EXPECT_EQ(column(SearchSuggestionsModel::DestinationRole),
              (QStringList{QStringLiteral("artist(ar-joni)"), "album(ar-joni, " + hexId(0xa1) + ", nil)",
                           QStringLiteral("playlist(pl)"), QString{}}));
    // The enabled flag follows the destination: the row without one is the disabled one.
    EXPECT_EQ(column(SearchSuggestionsModel::EnabledRole),
              (QStringList{QStringLiteral("true"), QStringLiteral("true"), QStringLiteral("true"), QStringLiteral("false")}));

    // A track with an album: "album · artists", and its album's page with the track highlighted.
    search(QStringLiteral("river"));
    EXPECT_EQ(column(SearchSuggestionsModel::SubtitleRole), QStringList{QStringLiteral("Blue · Unknown artist")});
    EXPECT_EQ(column(SearchSuggestionsModel::DestinationRole), QStringList{"album(ar-joni, " + hexId(0xa1) + ", " + hexId(1) + ")"});
}

TEST_F(SearchSuggestions_, NothingToShowReadsNoResults)
{
    // Three ways to an empty list: an artist without an album, a collection, and a term that
    // matches nothing.
    for (const char* term : {"lonely", "boxed", "zzz"}) {
        search(QString::fromUtf8(term));
        EXPECT_TRUE(model.noResults()) << term;
        EXPECT_EQ(model.rowCount(), 0) << term;
    }
}

TEST_F(SearchSuggestions_, RowsOpenTheirPagesAndAllButArtistsCloseTheSheetsFirst)
{
    search(QStringLiteral("jo"));
    // The page on top of the selected stack as text, or an empty string when the stack is empty,
    // which avoids reading index -1.
    const auto top = [&] {
        auto* stack = routes.stack(routes.selectedStackIndex());
        return stack->depth() > 0 ? stack->at(stack->depth() - 1).toString() : QString{};
    };
    // Both sheets are open before the artist row is opened, so the checks can tell that it leaves
    // them open and that the playlist row closes them.
    app->setShowSettingsSheet(true);
    app->setShowNowPlayingSheet(true);
    EXPECT_TRUE(model.open(0));
    EXPECT_EQ(top(), QStringLiteral("artist(ar-joni)"));
    EXPECT_TRUE(app->showSettingsSheet());
    EXPECT_TRUE(app->showNowPlayingSheet());

    EXPECT_TRUE(model.open(2));
    EXPECT_EQ(top(), QStringLiteral("playlist(pl)"));
    EXPECT_FALSE(app->showSettingsSheet());
    EXPECT_FALSE(app->showNowPlayingSheet());

    EXPECT_FALSE(model.open(3)) << "the track without an album";
    // A refused open must not navigate either: the playlist page is still on top.
    EXPECT_EQ(top(), QStringLiteral("playlist(pl)"));

    // Down skips the disabled row; Up from the first row goes back to the field.
    model.moveCurrent(1);
    EXPECT_EQ(model.currentIndex(), 0);
    // From row 0 the three moves go to 1, then 2, then stay at 2, since row 3 is disabled and
    // nothing follows it.
    model.moveCurrent(1);
    model.moveCurrent(1);
    model.moveCurrent(1);
    EXPECT_EQ(model.currentIndex(), 2);
    EXPECT_TRUE(model.openCurrent());
    model.setCurrentIndex(0);
    model.moveCurrent(-1);
    // -1 means that no row is current and the field has the focus again.
    EXPECT_EQ(model.currentIndex(), -1);
}

TEST_F(SearchSuggestions_, ALongListReadsItsRowsWindowByWindowAsTheyAreShown)
{
    std::vector<model::TrackUpsert> many;
    // Seventy rows fill windows of 32: rows 0 to 31, 32 to 63 and the short rest, 64 to 69.
    for (int i = 0; i < 70; ++i)
        many.push_back(song(100 + i, QStringLiteral("Window song %1").arg(i).toUtf8().constData(), "Someone", nullptr, 1, at()));
    fixture.store().syncWrites().upsertTracks(QStringLiteral("lib"), many, at());
    search(QStringLiteral("window"));
    // The full count is known at once; just the contents of later rows are read on demand.
    ASSERT_EQ(model.rowCount(), 70);
    EXPECT_EQ(model.windowsPending(), 0) << "the first rows come with the result";
    // Row 31 is the last of the first window, so it can be read without starting a further read.
    EXPECT_EQ(model.data(model.index(31), SearchSuggestionsModel::TitleRole).toString(), QStringLiteral("Window song 31"));

    // A row further down is known by its section until its window is read.
    QSignalSpy read{&model, &SearchSuggestionsModel::windowRead};
    QSignalSpy changed{&model, &QAbstractItemModel::dataChanged};
    // Row 40 lies in the second window. Asking for its data is what starts the read, so the first
    // answer is empty.
    const QModelIndex later = model.index(40);
    EXPECT_EQ(model.data(later, SearchSuggestionsModel::TitleRole).toString(), QString{});
    EXPECT_EQ(model.data(later, SearchSuggestionsModel::SectionRole).toString(), QStringLiteral("Tracks"));
    // An unread row has no known destination yet, so it is disabled and open() refuses it.
    EXPECT_FALSE(model.data(later, SearchSuggestionsModel::EnabledRole).toBool());
    EXPECT_FALSE(model.open(40));
    EXPECT_EQ(model.data(model.index(41), SearchSuggestionsModel::TitleRole).toString(), QString{});
    EXPECT_EQ(model.windowsPending(), 1) << "one read per window";
    ASSERT_TRUE(read.wait(10'000));
    EXPECT_EQ(model.windowsPending(), 0);
    // A finished window is announced by one change signal for rows 32 to 63, not by one for each
    // row.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 32);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 63);
    EXPECT_EQ(model.data(later, SearchSuggestionsModel::TitleRole).toString(), QStringLiteral("Window song 40"));
    EXPECT_EQ(model.data(later, SearchSuggestionsModel::SubtitleRole).toString(), QStringLiteral("Unknown artist"));

    // The last, short window.
    EXPECT_EQ(model.data(model.index(69), SearchSuggestionsModel::TitleRole).toString(), QString{});
    ASSERT_TRUE(read.wait(10'000));
    EXPECT_EQ(model.data(model.index(69), SearchSuggestionsModel::TitleRole).toString(), QStringLiteral("Window song 69"));
}

} // namespace
