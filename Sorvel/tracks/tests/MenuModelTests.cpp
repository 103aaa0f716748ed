/*
 * Checks what the song menu and the track menu offer for a track. The song menu is driven through
 * its model: a track id and an up-next row go in through setters, and entries, row count and a
 * removal signal come out. The track menu is tested mainly through trackMenuEntries, which turns a
 * plain TrackMenuState into entries, so a case needs no store or session. The helper shown()
 * flattens entries into short strings, so one list comparison covers order, visibility, enabled
 * state and subtitles.
 */
#include "Sorvel/tracks/SongMenuModel.h"
#include "Sorvel/tracks/TrackMenuModel.h"
#include "testing/Printing.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include <algorithm>

using namespace sorvel;
using namespace sorvel::tracks;

namespace {

/// The shown entries as "title" ("title|subtitle" with a subtitle, "(title)" when disabled, "-" a separator).
QStringList shown(const std::vector<MenuEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries) {
        // Hidden entries leave no trace, so an expected list proves both what is shown and that
        // nothing else is.
        if (!e.visible)
            continue;
        // Separators are handled before the title and the enabled flag are read, so a disabled
        // separator would still read "-".
        if (e.kind == QLatin1String("separator")) {
            out << QStringLiteral("-");
            continue;
        }
        QString text = e.subtitle.isEmpty() ? e.title : e.title + QLatin1Char('|') + e.subtitle;
        // The parentheses go around title and subtitle together: a disabled "A" with subtitle "B"
        // reads "(A|B)".
        out << (e.enabled ? text : QStringLiteral("(%1)").arg(text));
    }
    return out;
}

TEST(SongMenuModel, HasSevenEntriesWithSeparatorsAtTwoAndFive)
{
    SongMenuModel menu;
    // In Fatal mode the tester aborts the run on the first broken model rule, so it needs no
    // expectation of its own.
    QAbstractItemModelTester tester{&menu, QAbstractItemModelTester::FailureReportingMode::Fatal};
    EXPECT_EQ(shown(menu.entries()), (QStringList{"Download", "-", "Play next", "Play later", "-", "Favorite", "Ignore"}));
    ASSERT_EQ(menu.rowCount(), 7);
    menu.trigger(1); // a separator, and no app state: nothing happens
    // The rows are 0 to 6, so 42 lies past the end and must be ignored rather than used as an
    // index.
    menu.trigger(42);
}

// The song menu shows, for each of its actions, the icon the track menu shows for the same action.
TEST(SongMenuModel, ShowsTheTrackMenusIconForEachAction)
{
    SongMenuModel menu;
    // A default state is enough: the lookup below reads names and symbols and ignores whether an
    // entry is visible or enabled.
    const auto trackMenu = trackMenuEntries(TrackMenuState{});
    int compared = 0;
    for (const auto& e : menu.entries()) {
        if (e.kind == QLatin1String("separator"))
            continue;
        SCOPED_TRACE(e.name.toStdString());
        // Entries are paired by name, not by title, because a title can change with the state
        // ("Favorite" and "Favorited") while the action stays the same.
        const auto same = std::find_if(trackMenu.begin(), trackMenu.end(), [&](const MenuEntry& t) { return t.name == e.name; });
        // Must stop the test here: the iterator is dereferenced two lines further down.
        ASSERT_NE(same, trackMenu.end());
        EXPECT_FALSE(e.symbol.isEmpty());
        EXPECT_EQ(e.symbol, same->symbol);
        ++compared;
    }
    // Seven entries less two separators make five. Without this count the loop would also pass on
    // a menu that had no actions.
    EXPECT_EQ(compared, 5);
}

// One row of the track menu table: `set` changes a prepared state, `expected` is what shown() must
// then give, and `name` is printed on failure.
struct MenuCase {
    const char* name;
    std::function<void(TrackMenuState&)> set;
    QStringList expected;
};

// Opened on an up-next row the song menu adds the removal of that row, with an icon like every entry; the
// removal names the row and the track it showed. Back on a song table it has its seven entries again.
TEST(SongMenuModel, OnAnUpNextRowOffersItsRemoval)
{
    SongMenuModel menu;
    QAbstractItemModelTester tester{&menu, QAbstractItemModelTester::FailureReportingMode::Fatal};
    std::vector<std::pair<int, QString>> removals;
    // The signal is recorded as (row, id) pairs, so a repeated or a missing request shows up as
    // well as a wrong one.
    QObject::connect(&menu, &SongMenuModel::removeFromQueueRequested,
                     [&](int row, const QString& id) { removals.emplace_back(row, id); });
    menu.setTrackId(QStringLiteral("t1"));
    // Rows count from zero; setting one turns the menu from a song table's into an up-next row's,
    // which appends a separator and the removal.
    menu.setQueueRow(2);
    // No album read (no app state): the links stay hidden, and so does the separator before them.
    EXPECT_EQ(shown(menu.entries()),
              (QStringList{"Download", "-", "Play next", "Play later", "-", "Favorite", "Ignore", "-", "Remove from Up Next"}));
    // Runs over the raw entries, so the hidden links must have an icon too, not just the entries
    // shown() lists.
    for (const auto& e : menu.entries()) {
        if (e.kind != QLatin1String("separator")) {
            EXPECT_FALSE(e.symbol.isEmpty()) << e.name.toStdString();
        }
    }
    menu.triggerNamed(QStringLiteral("removeFromUpNext"));
    EXPECT_EQ(removals, (std::vector<std::pair<int, QString>>{{2, QStringLiteral("t1")}}));
    // A negative row means the menu is not on an up-next row. The track id stays set, so it is the
    // row alone that takes the removal away.
    menu.setQueueRow(-1);
    EXPECT_EQ(menu.rowCount(), 7);
    // The name is still a valid string but its entry is gone; the count must stay at the one
    // removal requested before.
    menu.triggerNamed(QStringLiteral("removeFromUpNext"));
    EXPECT_EQ(removals.size(), 1u) << "a song table's menu removes nothing";
}

TEST(TrackMenuModel, EntriesFollowTheTrackItsRecordTheListAndTheApp)
{
    // Parts shared by several cases: `tail` is the end of the menu for an album-style list with a
    // linked album artist, and `middle` below is the play and playlist block. Cases that alter
    // such a part spell it out.
    const QStringList tail{"-", "Favorite", "Ignore", "-", "Go to album artist|Anna"};
    // Takes the head by value, so appending to it leaves the shared lists unchanged and calls can
    // be nested.
    const auto with = [](QStringList head, const QStringList& rest) {
        head << rest;
        return head;
    };
    const QStringList middle{"-", "Play next", "Play later", "Instant mix", "-", "Add to playlist…"};
    const std::vector<MenuCase> cases{
        {"no record, no mark", [](TrackMenuState&) {}, with({"Details", "-", "Download"}, with(middle, tail))},
        {"marked, no record", [](TrackMenuState& s) { s.markedForDownload = true; },
         with({"Details", "-", "Remove download"}, with(middle, tail))},
        {"a record in error, not marked", [](TrackMenuState& s) { s.downloadStatus = 2; },
         with({"Details", "-", "Remove download", "Retry download"}, with(middle, tail))},
        {"a record waiting, done, or of no known status", [](TrackMenuState& s) { s.downloadStatus = 7; },
         with({"Details", "-", "Remove download"}, with(middle, tail))},
        {"nothing current", [](TrackMenuState& s) { s.somethingPlays = false; },
         with({"Details", "-", "Download", "-", "(Play next)", "(Play later)", "Instant mix", "-", "Add to playlist…"}, tail)},
        {"a last playlist, no playlists",
         [](TrackMenuState& s) {
             // With a last playlist known and no playlists at hand, the shortcut to the last one
             // stays enabled while the general entry is shown disabled.
             s.lastPlaylist = std::pair{QStringLiteral("p1"), QStringLiteral("Mix 2")};
             s.hasPlaylists = false;
         },
         with({"Details", "-", "Download", "-", "Play next", "Play later", "Instant mix", "-", "Add to Mix 2|Last used playlist",
               "(Add to playlist…)"},
              tail)},
        {"favourite and ignored",
         [](TrackMenuState& s) {
             s.isFavorite = true;
             s.isIgnored = true;
         },
         with({"Details", "-", "Download"}, with(middle, {"-", "Favorited", "Unignore", "-", "Go to album artist|Anna"}))},
        {"no album", [](TrackMenuState& s) { s.hasAlbum = false; },
         with({"Details", "-", "Download"}, with(middle, {"-", "Favorite", "Ignore"}))},
        {"an artist without id, album style", [](TrackMenuState& s) { s.artistId.clear(); },
         with({"Details", "-", "Download"}, with(middle, {"-", "Favorite", "Ignore"}))},
        {"an artist without id, playlist style",
         [](TrackMenuState& s) {
             // The album style has just the artist link, so losing the id removes the whole link
             // section with its separator; the playlist style still has the album link to show.
             s.artistId.clear();
             s.playlistStyle = true;
         },
         with({"Details", "-", "Download"}, with(middle, {"-", "Favorite", "Ignore", "-", "Go to album|Blue"}))},
        {"playlist style, unnamed album and artist",
         [](TrackMenuState& s) {
             s.playlistStyle = true;
             s.albumName.clear();
             s.artistName.clear();
         },
         with({"Details", "-", "Download"},
              with(middle, {"-", "Favorite", "Ignore", "-", "Go to album|Untitled album", "Go to album artist|Untitled artist"}))},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh state, so no change leaks into the next one.
        TrackMenuState s;
        s.trackId = QStringLiteral("t1");
        s.trackFound = true;
        s.somethingPlays = true;
        s.hasPlaylists = true;
        s.hasAlbum = true;
        s.albumId = QStringLiteral("a1");
        s.albumName = QStringLiteral("Blue");
        s.albumHasArtist = true;
        s.artistId = QStringLiteral("r1");
        s.artistName = QStringLiteral("Anna");
        // Runs after the defaults are filled in, so a case states just its difference from a
        // found, unmarked track on a named album while something plays.
        c.set(s);
        EXPECT_EQ(shown(trackMenuEntries(s)), c.expected) << c.name;
    }
}

TEST(TrackMenuModel, PassesTheModelTester)
{
    TrackMenuModel menu;
    QAbstractItemModelTester tester{&menu, QAbstractItemModelTester::FailureReportingMode::Fatal};
    menu.setTrackId(QStringLiteral("gone"));
    menu.setCurrentTrackId(QStringLiteral("x"));
    // Set by name through Qt's property system, so a misspelt or renamed property would not be
    // caught by the compiler.
    menu.setProperty("playlistStyle", true);
    // An id alone does not make a track found: without app state there is nothing to look it up
    // in.
    EXPECT_FALSE(menu.state().trackFound);
    menu.triggerNamed(QStringLiteral("details")); // no app state: nothing
}

} // namespace
