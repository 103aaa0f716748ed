// Destinations by value and the navigation state: which stack a push lands on, when observers hear of it.

#include "LogCapture.h"
#include "testing/Printing.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SearchState.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QSignalSpy>

#include <unordered_set>

using namespace sorvel::shell;

namespace {

// Pins down the value types ActiveView and SectionValue first, since the rest relies on their
// equality, hash and text, and then the state built from them. RouteManager maps the selected
// section to one of its stacks, and navigate() pushes a view onto that stack; several sections can
// share one. Signal spies count what observers hear, so the tests fix both the resulting lists and
// the silence after an assignment that changes nothing. SearchState is checked last, with one text
// per scope and a threshold counted in visible characters.
struct EqualityCase {
    const char* name;
    ActiveView a;
    ActiveView b;
    bool equal;
};

// Artist, album and highlighted track are all set, so a case below can change or drop one of them
// and have that field alone decide the result.
const ActiveView kAlbum = ActiveView::album(QStringLiteral("ar"), QStringLiteral("al"), QStringLiteral("t1"));

} // namespace

TEST(ActiveView, EqualityIsByCaseAndEveryPayload)
{
    // An absent id differs from an empty one, and a value counts by its position: "x" as artist is
    // not "x" as track. make() takes the id first, then artist and track. It drops the id for a
    // plain case such as Home, and an empty QVariant becomes an absent track.
    const std::vector<EqualityCase> cases{
        {"same plain case", ActiveView::of(Destination::Songs), ActiveView::of(Destination::Songs), true},
        {"different plain cases", ActiveView::of(Destination::Songs), ActiveView::of(Destination::Albums), false},
        {"same artist", ActiveView::artist("a"), ActiveView::artist("a"), true},
        {"other artist", ActiveView::artist("a"), ActiveView::artist("b"), false},
        {"same id, other case", ActiveView::artist("x"), ActiveView::playlist("x"), false},
        {"genre vs collection", ActiveView::genre("x"), ActiveView::collection("x"), false},
        {"same album triple", kAlbum, ActiveView::album(QStringLiteral("ar"), QStringLiteral("al"), QStringLiteral("t1")), true},
        {"other highlighted track", kAlbum, ActiveView::album(QStringLiteral("ar"), QStringLiteral("al"), QStringLiteral("t2")),
         false},
        {"without highlighted track", kAlbum, ActiveView::album(QStringLiteral("ar"), QStringLiteral("al"), std::nullopt), false},
        {"without artist", kAlbum, ActiveView::album(std::nullopt, QStringLiteral("al"), QStringLiteral("t1")), false},
        {"absent artist vs empty artist", ActiveView::album(std::nullopt, "al", std::nullopt),
         ActiveView::album(QString{}, "al", std::nullopt), false},
        {"artist and track swapped", ActiveView::album(QStringLiteral("x"), "al", std::nullopt),
         ActiveView::album(std::nullopt, "al", QStringLiteral("x")), false},
        {"default is home", ActiveView{}, ActiveView::of(Destination::Home), true},
        {"plain case ignores loose id", ActiveView::make(Destination::Home, "junk", {}, {}), ActiveView::of(Destination::Home), true},
        {"QML-built album", ActiveView::make(Destination::Album, "al", QStringLiteral("ar"), QVariant{}),
         ActiveView::album(QStringLiteral("ar"), "al", std::nullopt), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Both sides use the same seed, 7, because hashes made with different seeds can't be
        // compared. Equal values must hash alike, or QSet would keep both.
        if (c.equal)
            EXPECT_EQ(qHash(c.a, 7), qHash(c.b, 7));
        else
            EXPECT_NE(qHash(c.a, 7), qHash(c.b, 7)); // not required, but a collision here means a weak hash
    }
    QSet<ActiveView> set;
    for (const auto& c : cases) {
        set.insert(c.a);
        set.insert(c.b);
    }
    // The values in set are already distinct, so the standard container must keep each of them. A
    // smaller size would mean that QSet had held two equal values under different hashes.
    std::unordered_set<ActiveView> stdSet(set.begin(), set.end());
    EXPECT_EQ(stdSet.size(), static_cast<std::size_t>(set.size()));
}

TEST(ActiveView, TextualFormNamesTheCaseAndItsValues)
{
    // An absent id prints as nil and keeps its place, so album(nil, al, t3) can't be mistaken for
    // a view with an artist. The navigate log line is built from the same text, so a change here
    // changes the log too.
    const std::vector<std::pair<ActiveView, const char*>> cases{
        {ActiveView::of(Destination::Home), "home"},
        {ActiveView::of(Destination::FavoriteTracks), "favoriteTracks"},
        {ActiveView::artist("a1"), "artist(a1)"},
        {ActiveView::genre("Jazz"), "genre(Jazz)"},
        {ActiveView::album(std::nullopt, "al", QStringLiteral("t3")), "album(nil, al, t3)"},
        {kAlbum, "album(ar, al, t1)"},
    };
    for (const auto& [view, text] : cases)
        EXPECT_EQ(view.toString(), QString::fromLatin1(text));
    EXPECT_EQ(SectionValue::collection("A").toString(), QStringLiteral("collection(A)"));
    EXPECT_EQ(SectionValue::of(Section::Downloads).toString(), QStringLiteral("downloads"));
}

TEST(ActiveView, OnlyTheListedDestinationsCarryATitle)
{
    const std::vector<std::pair<ActiveView, const char*>> cases{
        {ActiveView::of(Destination::Home), "Home"},
        {ActiveView::of(Destination::Collections), "Collections"},
        {ActiveView::of(Destination::FavoriteAlbums), "Favorite albums"},
        {ActiveView::of(Destination::FavoriteTracks), ""},
        {ActiveView::of(Destination::Genres), ""},
        {ActiveView::of(Destination::Downloads), ""},
        {ActiveView::artist("a"), ""},
        {kAlbum, ""},
    };
    // QString treats null and empty as equal in comparisons, so "" in the table accepts either
    // from title().
    for (const auto& [view, title] : cases)
        EXPECT_EQ(view.title(), QString::fromLatin1(title)) << view.toString().toStdString();
}

TEST(RouteManager, StartsAtHomeWithNineEmptyStacks)
{
    RouteManager routes;
    EXPECT_EQ(routes.selected(), SectionValue::of(Section::Home));
    for (int i = 0; i < RouteManager::StackCount; ++i)
        EXPECT_EQ(routes.stack(i)->depth(), 0);
    // StackCount is one past the last valid index, so this asks for the first index out of range
    // and expects null rather than a stack.
    EXPECT_EQ(routes.stack(RouteManager::StackCount), nullptr);
}

TEST(RouteManager, NavigateAppendsToTheSelectedSectionsStackOnly)
{
    // Eleven sections lead to nine stacks: the collections list and a single collection share one,
    // and so do the playlists list and a single playlist.
    const std::vector<std::pair<SectionValue, RouteManager::StackIndex>> cases{
        {SectionValue::of(Section::Home), RouteManager::HomeStack},
        {SectionValue::of(Section::Library), RouteManager::LibraryStack},
        {SectionValue::of(Section::Artists), RouteManager::ArtistsStack},
        {SectionValue::of(Section::Albums), RouteManager::AlbumsStack},
        {SectionValue::of(Section::Songs), RouteManager::SongsStack},
        {SectionValue::of(Section::Genres), RouteManager::GenresStack},
        {SectionValue::of(Section::Downloads), RouteManager::DownloadsStack},
        {SectionValue::of(Section::Collections), RouteManager::CollectionsStack},
        {SectionValue::collection("A"), RouteManager::CollectionsStack},
        {SectionValue::of(Section::Playlists), RouteManager::PlaylistsStack},
        {SectionValue::playlist("P"), RouteManager::PlaylistsStack},
    };
    for (const auto& [section, expected] : cases) {
        SCOPED_TRACE(section.toString().toStdString());
        // A fresh manager for each case keeps an earlier push from showing up on a shared stack.
        RouteManager routes;
        routes.setSelected(section);
        routes.navigate(ActiveView::artist("ar"));
        EXPECT_EQ(routes.selected(), section);
        EXPECT_EQ(routes.selectedStackIndex(), expected);
        for (int i = 0; i < RouteManager::StackCount; ++i) {
            // The stacks that should stay empty are compared as well, so a push that also landed
            // elsewhere fails here.
            const QList<ActiveView> want = i == expected ? QList{ActiveView::artist("ar")} : QList<ActiveView>{};
            EXPECT_EQ(routes.stack(i)->values(), want) << "stack " << i;
        }
    }
}

TEST(RouteManager, SectionsOfOneStackShareWhatWasPushed)
{
    RouteManager routes;
    routes.select(Section::Collection, QStringLiteral("A"));
    routes.navigate(kAlbum);
    // The stack belongs to the group of sections and not to the collection's id. Going from A to B
    // therefore neither clears it nor switches it, and the album pushed under A is still on top.
    routes.select(Section::Collection, QStringLiteral("B"));
    EXPECT_EQ(routes.selectedStack()->values(), QList{kAlbum});
    routes.select(Section::Collections);
    EXPECT_EQ(routes.selectedStack()->values(), QList{kAlbum});

    routes.select(Section::Playlist, QStringLiteral("P"));
    routes.navigate(ActiveView::genre("Jazz"));
    routes.select(Section::Playlists);
    EXPECT_EQ(routes.selectedStack()->values(), QList{ActiveView::genre("Jazz")});
    // The genre pushed under Playlists must not have touched the collections stack, although the
    // selection has moved between the two groups.
    EXPECT_EQ(routes.collectionsStack()->values(), QList{kAlbum});
}

TEST(RouteManager, PushesAlwaysNotifyAndKeepDuplicates)
{
    RouteManager routes;
    // Home is selected in a new RouteManager, so navigate() without a prior select() lands on the
    // stack watched here.
    QSignalSpy changed{routes.homeStack(), &NavigationStack::changed};
    QSignalSpy inserted{routes.homeStack(), &QAbstractItemModel::rowsInserted};
    routes.navigate(ActiveView::artist("a"));
    routes.navigate(ActiveView::artist("a"));
    EXPECT_EQ(routes.homeStack()->values(), (QList{ActiveView::artist("a"), ActiveView::artist("a")}));
    EXPECT_EQ(changed.count(), 2);
    ASSERT_EQ(inserted.count(), 2);
    // rowsInserted carries parent, first row and last row. The second push must report row 1 as
    // its first row, which shows that the equal view was appended and not merged with row 0.
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 1);
}

TEST(RouteManager, EqualAssignmentsStayQuiet)
{
    RouteManager routes;
    NavigationStack* stack = routes.songsStack();
    // The stack is filled before the spies exist, so this first change isn't counted below.
    stack->setValues({ActiveView::artist("a"), kAlbum});

    QSignalSpy changed{stack, &NavigationStack::changed};
    QSignalSpy inserted{stack, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{stack, &QAbstractItemModel::rowsRemoved};
    QSignalSpy reset{stack, &QAbstractItemModel::modelReset};
    QSignalSpy selected{&routes, &RouteManager::selectedChanged};

    // The album is built anew instead of reusing kAlbum, so staying quiet depends on comparison by
    // value. Home is already the selected section, which makes the next assignment equal too.
    stack->setValues({ActiveView::artist("a"), ActiveView::album(QStringLiteral("ar"), QStringLiteral("al"), QStringLiteral("t1"))});
    routes.setSelected(SectionValue::of(Section::Home));
    EXPECT_EQ(changed.count() + inserted.count() + removed.count() + reset.count() + selected.count(), 0);

    // A different list replaces only the tail that differs.
    stack->setValues({ActiveView::artist("a"), ActiveView::genre("g"), ActiveView::genre("h")});
    // The old list is artist a, album; the new one is artist a, genre g, genre h. The common start
    // is one entry long, so row 1 is removed and rows 1 to 2 are inserted. A view showing row 0
    // keeps it, since there is no model reset, and changed fires once for the whole replacement.
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 1);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 1);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);
    EXPECT_EQ(reset.count(), 0);

    // Two collections choose one stack, yet the selection changed.
    routes.select(Section::Collection, QStringLiteral("B"));
    routes.select(Section::Collection, QStringLiteral("A"));
    // Observers of the selection have to hear of B and then of A, because the page at the root
    // depends on the id even though the stack stays the same.
    EXPECT_EQ(selected.count(), 2);
}

TEST(RouteManager, BackRemovesTheTopOnly)
{
    RouteManager routes;
    routes.navigate(ActiveView::artist("a"));
    routes.navigate(kAlbum);
    routes.navigate(ActiveView::genre("g"));
    routes.homeStack()->pop();
    EXPECT_EQ(routes.homeStack()->values(), (QList{ActiveView::artist("a"), kAlbum}));
    // popTo(0) drops both remaining entries at once and leaves the stack empty.
    routes.homeStack()->popTo(0);
    EXPECT_EQ(routes.homeStack()->depth(), 0);
    QSignalSpy changed{routes.homeStack(), &NavigationStack::changed};
    // Popping an empty stack is allowed, and since nothing changes, nothing is signalled.
    routes.homeStack()->pop();
    EXPECT_EQ(changed.count(), 0);
}

TEST(RouteManager, NavigateLogsAtDebugOnly)
{
    RouteManager routes;
    routes.select(Section::Collection, QStringLiteral("A"));
    {
        // Each capture lives in its own block, so it has ended before the next one starts with
        // another level.
        sorvel::testing::CapturedLog debug{spdlog::level::debug};
        routes.navigate(ActiveView::album(std::nullopt, "al", QStringLiteral("t1")));
        // The line is made of the selected section's text and the target's text. The list must
        // match as a whole, so a second line from this logger would fail the test as well.
        EXPECT_EQ(sorvel::shell::testing::logTexts(debug, "RouteManager"),
                  QStringList{QStringLiteral("navigate currentTab=collection(A) to=album(nil, al, t1)")});
    }
    {
        sorvel::testing::CapturedLog info{spdlog::level::info};
        routes.navigate(ActiveView::artist("ar"));
        EXPECT_EQ(sorvel::shell::testing::logTexts(info, "RouteManager"), QStringList{});
    }
    // Both pushes took place, so the log level decides over the line and not over the navigation.
    EXPECT_EQ(routes.collectionsStack()->depth(), 2);
}

TEST(RouteManager, RootPageOfEachSection)
{
    // The root isn't simply the destination of the same name: Collections opens on the favourite
    // albums and Playlists on the favourite tracks, while a single collection or playlist opens on
    // its own id.
    const std::vector<std::pair<SectionValue, ActiveView>> cases{
        {SectionValue::of(Section::Home), ActiveView::of(Destination::Home)},
        {SectionValue::of(Section::Genres), ActiveView::of(Destination::Genres)},
        {SectionValue::of(Section::Collections), ActiveView::of(Destination::FavoriteAlbums)},
        {SectionValue::collection("c1"), ActiveView::collection("c1")},
        {SectionValue::of(Section::Playlists), ActiveView::of(Destination::FavoriteTracks)},
        {SectionValue::playlist("p1"), ActiveView::playlist("p1")},
    };
    for (const auto& [section, root] : cases)
        EXPECT_EQ(RouteManager::rootView(section), root) << section.toString().toStdString();
}

TEST(RouteManager, EachStackKeepsTheSectionLastShownOnIt)
{
    RouteManager routes;
    // Before anything was selected, the two shared stacks answer with their list section rather
    // than a single collection or playlist.
    EXPECT_EQ(routes.sectionOf(RouteManager::CollectionsStack), SectionValue::of(Section::Collections));
    EXPECT_EQ(routes.sectionOf(RouteManager::PlaylistsStack), SectionValue::of(Section::Playlists));
    routes.select(Section::Collection, QStringLiteral("A"));
    routes.select(Section::Songs);
    // Songs is selected by now, but the collections stack still reports collection A, so its root
    // page can be kept while another section is in front.
    EXPECT_EQ(routes.sectionOf(RouteManager::CollectionsStack), SectionValue::collection("A"));
    EXPECT_EQ(routes.sectionOf(RouteManager::SongsStack), SectionValue::of(Section::Songs));
    EXPECT_EQ(routes.sectionOf(RouteManager::PlaylistsStack), SectionValue::of(Section::Playlists));
    // An index out of range gives a default-built value instead of failing.
    EXPECT_EQ(routes.sectionOf(-1), SectionValue{});
}

TEST(SearchState, SuggestionsFromTwoCharactersAsTheUserSeesThem)
{
    // Length is counted in graphemes, not in UTF-16 units: the family emoji takes 8 units and the
    // flag 4, yet each counts as 1 and stays below the threshold of two. Spaces aren't trimmed, so
    // "a " counts as 2 and shows suggestions.
    const std::vector<std::tuple<QString, int, bool>> cases{
        {QString{}, 0, false},
        {QStringLiteral("a"), 1, false},
        {QStringLiteral(" "), 1, false},
        {QStringLiteral("a "), 2, true},
        {QStringLiteral("  "), 2, true},
        {QStringLiteral("ab"), 2, true},
        {QString::fromUtf8("e\u0301"), 1, false},                                    // e and a combining accent
        {QString::fromUtf8("\U0001F469\u200D\U0001F469\u200D\U0001F467"), 1, false}, // one family emoji
        {QString::fromUtf8("\U0001F1E9\U0001F1EA"), 1, false},                       // one flag
        {QString::fromUtf8("\U0001F1E9\U0001F1EAx"), 2, true},
        {QString::fromUtf8("日本"), 2, true},
    };
    for (const auto& [text, graphemes, shows] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(SearchState::graphemeCount(text), graphemes);
        SearchState state;
        QSignalSpy changed{&state, &SearchState::textChanged};
        state.setText(text);
        EXPECT_EQ(state.showsSuggestions(), shows);
        state.setText(text);
        // The text was set twice but may be signalled once. The empty text equals the initial
        // state, so it isn't signalled at all.
        EXPECT_EQ(changed.count(), text.isEmpty() ? 0 : 1);
    }
}

TEST(SearchState, EachScopeKeepsItsOwnText)
{
    SearchState state;
    state.setScope(QStringLiteral("collection(A)"));
    state.setText(QStringLiteral("blue"));
    state.setScope(QStringLiteral("collection(B)"));
    // A scope seen for the first time starts empty and doesn't inherit the text of the one before
    // it.
    EXPECT_EQ(state.text(), QString{});
    state.setText(QStringLiteral("k"));
    state.setScope(QStringLiteral("collection(A)"));
    EXPECT_EQ(state.text(), QStringLiteral("blue"));
    // Suggestions follow the text of the current scope: "blue" has four characters and shows them,
    // while "k" in the other scope has one and doesn't.
    EXPECT_TRUE(state.showsSuggestions());
    state.setScope(QStringLiteral("collection(B)"));
    EXPECT_EQ(state.text(), QStringLiteral("k"));
    EXPECT_FALSE(state.showsSuggestions());
}
