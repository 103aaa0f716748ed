// The sidebar over a real store file and settings file: which rows it shows in which layout, their
// labels, ids and badge, the stored arrangement, and which drops it takes.

#include "LogCapture.h"
#include "testing/Printing.h"
#include "Sorvel/model/DragIdentifiers.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/shell/RouteManager.h"
#include "Sorvel/shell/SidebarModel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace sorvel;
using namespace sorvel::shell;

namespace {

// Pads to 32 lower-case hex digits. hexId(0xdead) is 28 zeros and dead, which is how ids appear in
// the log lines expected further down.
QString hexId(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }
// A fixed moment in UTC, so the stored rows are the same in each run.
QDateTime at() { return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC); }

const QString kJazz = hexId(0xc1);     // a collection with two albums
const QString kEmpty = hexId(0xc2);    // a collection without albums
const QString kRoad = hexId(0xb1);     // "Road trip", one track
const QString kNameless = hexId(0xb2); // a playlist without a name, no tracks
// Both albums are in the Jazz box collection.
const QString kAlbumA = hexId(0xa1);
const QString kAlbumB = hexId(0xa2);
// All three tracks belong to the first album; this one is also the single entry of Road trip.
const QString kTrack1 = hexId(0x71);
const QString kTrack2 = hexId(0x72);
const QString kTrack3 = hexId(0x73);

// Drives the model directly, without a window, so a test must set the window width itself to
// choose the layout. Store, settings and routes are declared before the sidebar, because the model
// is built on them and has to be destroyed first.
class SidebarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        persistence = std::make_unique<model::PersistenceManager>(dir.filePath(QStringLiteral("store.sqlite")));
        openSettings();
        // The account may manage collections: albums go into them by drops.
        settings->setValue(model::keys::enabledCollectionManagement, true);
        // The rows are written before the model is built, so it starts out with them.
        seed();
        sidebar = makeSidebar();
    }

    // Opens the same path again on a second call, so a test can drop the settings and read back
    // what reached the file.
    void openSettings() { settings = std::make_unique<model::Settings>(dir.filePath(QStringLiteral("settings.conf"))); }
    // Makes a fresh model over whatever store, settings and routes the fixture holds at that
    // moment; the restart test uses it for the second run.
    std::unique_ptr<SidebarModel> makeSidebar() { return std::make_unique<SidebarModel>(*persistence, *settings, routes, nullptr); }
    model::Store& store() { return persistence->store(); }

    // References set the order: the library first, then its albums, the tracks on them, and last
    // the collections and playlists that name them.
    void seed()
    {
        store().syncWrites().upsertLibraries({{QStringLiteral("lib"), QStringLiteral("Music"), QStringLiteral("music")}}, at());
        std::vector<model::AlbumUpsert> albums;
        for (const QString& id : {kAlbumA, kAlbumB}) {
            model::AlbumUpsert a;
            a.id = id;
            // Names come from the last two digits of the id, as in Album a1.
            a.name = QStringLiteral("Album ") + id.right(2);
            a.sortName = a.name;
            a.dateAdded = at();
            albums.push_back(a);
        }
        store().syncWrites().upsertAlbums(QStringLiteral("lib"), albums, at());
        std::vector<model::TrackUpsert> tracks;
        // Gives the tracks the numbers 1 to 3 on their album.
        int index = 1;
        for (const QString& id : {kTrack1, kTrack2, kTrack3}) {
            model::TrackUpsert t;
            t.id = id;
            t.name = QStringLiteral("Track ") + id.right(2);
            t.sortName = t.name;
            t.albumId = kAlbumA;
            t.indexNumber = index++;
            t.dateAdded = at();
            tracks.push_back(t);
        }
        store().syncWrites().upsertTracks(QStringLiteral("lib"), tracks, at());
        store().syncWrites().replaceCollection({kJazz, QStringLiteral("Jazz box"), QStringLiteral("jazz box")}, {kAlbumA, kAlbumB},
                                               at());
        store().syncWrites().replaceCollection({kEmpty, QStringLiteral("Empty box"), QStringLiteral("empty box")}, {}, at());
        // An entry has its own id, e1, apart from the id of the track it points to.
        store().syncWrites().replacePlaylist({kRoad, QStringLiteral("Road trip"), QStringLiteral("road trip"), {}, {}, at()},
                                             {{QStringLiteral("e1"), kTrack1}}, at());
        // With no name the sort name still gives the playlist its place: zz puts it last.
        store().syncWrites().replacePlaylist({kNameless, std::nullopt, QStringLiteral("zz"), {}, {}, at()}, {}, at());
    }

    /// The rows as text: headers in brackets, a badge after a colon.
    QStringList shown() const
    {
        QStringList out;
        for (int i = 0; i < sidebar->rowCount(); ++i) {
            const QModelIndex index = sidebar->index(i);
            QString text = index.data(SidebarModel::LabelRole).toString();
            if (index.data(SidebarModel::IsHeaderRole).toBool())
                text = u'[' + text + u']';
            // A badge of zero adds nothing, so a row without pending work reads as its bare label.
            if (const int badge = index.data(SidebarModel::BadgeRole).toInt())
                text += u':' + QString::number(badge);
            out << text;
        }
        return out;
    }

    // Finds a row by its exact id, or gives -1 if the current layout does not show it. Hiding,
    // moving and adding rows shift the numbers, so tests ask again after such a change.
    int rowOf(const QString& customizationId) const
    {
        for (int i = 0; i < sidebar->rowCount(); ++i)
            if (sidebar->index(i).data(SidebarModel::CustomizationIdRole).toString() == customizationId)
                return i;
        return -1;
    }
    // Home has an empty id and is the first row in both layouts, so its number is fixed instead of
    // looked up.
    int homeRow() const { return 0; }

    /// Lets queued work run until `done` holds (the live lists re-read after a write has committed).
    template <class F>
    void waitUntil(F done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // Declared first so that the directory is removed only after the store and the settings in it
    // are closed.
    QTemporaryDir dir;
    std::unique_ptr<model::PersistenceManager> persistence;
    std::unique_ptr<model::Settings> settings;
    RouteManager routes;
    std::unique_ptr<SidebarModel> sidebar;
};

// The rows after seeding in a wide window. Empty box is absent because a collection without albums
// gets no row, while a playlist without tracks does get one.
const QStringList kRegular{QStringLiteral("Home"),
                           QStringLiteral("Artists"),
                           QStringLiteral("Albums"),
                           QStringLiteral("Songs"),
                           QStringLiteral("Genres"),
                           QStringLiteral("Downloads"),
                           QStringLiteral("[Collections]"),
                           QStringLiteral("Favorite albums"),
                           QStringLiteral("Jazz box"),
                           QStringLiteral("[Playlists]"),
                           QStringLiteral("Favorite songs"),
                           QStringLiteral("Road trip"),
                           QStringLiteral("Untitled playlist")};
// The narrow layout has no groups and no rows for stored items.
const QStringList kCompact{QStringLiteral("Home"), QStringLiteral("Library"), QStringLiteral("Downloads")};

} // namespace

// Checks the switch between the layouts on both sides of the limit and in both directions.
TEST_F(SidebarTest, RegularFromEightHundredPixels)
{
    // The limit itself counts as regular: 799.5 is still compact and 800 is not. The widths run
    // through one model, so 1280 to 320 also shows that it goes back.
    const std::vector<std::pair<qreal, QStringList>> cases{
        {0, kCompact}, {799.5, kCompact}, {800, kRegular}, {1280, kRegular}, {320, kCompact}, {700, kCompact},
    };
    for (const auto& [width, rows] : cases) {
        sidebar->setWindowWidth(width);
        EXPECT_EQ(shown(), rows) << "width " << width;
        EXPECT_EQ(sidebar->regular(), width >= 800);
    }
}

TEST_F(SidebarTest, RowsCarryTheirExactIdsIconsAndSections)
{
    sidebar->setWindowWidth(1000);
    // An empty drop type means that the row takes no drops, and an empty icon that it has none.
    // The section of a header is filled in but not compared.
    struct Expected {
        const char* label;
        QString id;
        const char* icon;
        SectionValue section;
        const char* dropType;
        bool menu;
    };
    const std::vector<Expected> cases{
        {"Home", {}, "go-home", SectionValue::of(Section::Home), "", false},
        {"Artists", "Tab.artists", "view-media-artist", SectionValue::of(Section::Artists), "", false},
        {"Albums", "Tab.albums", "media-optical-audio", SectionValue::of(Section::Albums), "", false},
        {"Songs", "Tab.songs", "view-media-track", SectionValue::of(Section::Songs), "", false},
        {"Genres", "Tab.genres", "audio-headphones", SectionValue::of(Section::Genres), "", false},
        {"Downloads", "Tab.downloads", "download", SectionValue::of(Section::Downloads), "", true},
        {"Collections", "Tab.collections", "", SectionValue{}, "", false},
        {"Favorite albums", "Tab.favoriteAlbums", "", SectionValue::of(Section::Collections), "", true},
        {"Jazz box", "Tab.collection(id=" + kJazz, "", SectionValue::collection(kJazz), "dev.vanto.Sorvel.AlbumId", true},
        {"Playlists", "Tab.playlists", "", SectionValue{}, "", false},
        {"Favorite songs", "Tab.favoriteTracks", "", SectionValue::of(Section::Playlists), "", true},
        {"Road trip", "Tab.playlist(id=" + kRoad, "", SectionValue::playlist(kRoad), "dev.vanto.Sorvel.TrackId", true},
        {"Untitled playlist", "Tab.playlist(id=" + kNameless, "", SectionValue::playlist(kNameless), "dev.vanto.Sorvel.TrackId", true},
    };
    // This must hold before the loop, which reads the expected case by row number.
    ASSERT_EQ(sidebar->rowCount(), static_cast<int>(cases.size()));
    for (int i = 0; i < sidebar->rowCount(); ++i) {
        const auto& want = cases[static_cast<std::size_t>(i)];
        const QModelIndex index = sidebar->index(i);
        SCOPED_TRACE(want.label);
        EXPECT_EQ(index.data(SidebarModel::LabelRole).toString(), QString::fromUtf8(want.label));
        EXPECT_EQ(index.data(SidebarModel::CustomizationIdRole).toString(), want.id);
        // The ids of stored items end with the hex digits and no closing parenthesis. Saved
        // arrangements hold these strings, so a change to them would lose the user's order.
        EXPECT_FALSE(want.id.endsWith(u')'));
        EXPECT_EQ(index.data(SidebarModel::IconNameRole).toString(), QString::fromLatin1(want.icon));
        EXPECT_EQ(index.data(SidebarModel::DropTypeRole).toString(), QString::fromLatin1(want.dropType));
        EXPECT_EQ(index.data(SidebarModel::HasMenuRole).toBool(), want.menu);
        // Headers select nothing, so their section is left out.
        if (!index.data(SidebarModel::IsHeaderRole).toBool()) {
            EXPECT_EQ(index.data(SidebarModel::SectionRole).value<SectionValue>(), want.section);
        }
    }
    // The two group headers carry the action that makes a new item of their kind.
    EXPECT_EQ(sidebar->index(rowOf("Tab.collections")).data(SidebarModel::HeaderActionRole).toString(),
              QStringLiteral("New collection…"));
    EXPECT_EQ(sidebar->index(rowOf("Tab.playlists")).data(SidebarModel::HeaderActionRole).toString(), QStringLiteral("New playlist…"));
}

// Checks that the rows follow writes to the store, and that a write which changes nothing on
// screen stays unnoticed by the views.
TEST_F(SidebarTest, CollectionAndPlaylistRowsFollowTheStore)
{
    sidebar->setWindowWidth(1000);
    // The empty collection gains an album, the full one loses both, a nameless collection appears.
    store().syncWrites().replaceCollections({{{kEmpty, QStringLiteral("Empty box"), QStringLiteral("empty box")}, {kAlbumB}},
                                             {{kJazz, QStringLiteral("Jazz box"), QStringLiteral("jazz box")}, {}},
                                             {{hexId(0xc3), std::nullopt, QStringLiteral("a")}, {kAlbumA}}},
                                            at());
    store().syncWrites().replacePlaylist({hexId(0xb3), QStringLiteral("Morning"), QStringLiteral("morning"), {}, {}, at()}, {}, at());
    // Collections and playlists are waited for together: the new playlist must have appeared and
    // Jazz box, now without albums, must have gone.
    waitUntil([&] { return rowOf("Tab.playlist(id=" + hexId(0xb3)) >= 0 && rowOf("Tab.collection(id=" + kJazz) < 0; });
    // A write that changes nothing shown (a playlist's image) reaches no view; the playlist added after
    // it is the one change the views hear of.
    QSignalSpy revisions{sidebar.get(), &SidebarModel::revisionChanged};
    QSignalSpy rowsChanged{sidebar.get(), &QAbstractItemModel::dataChanged};
    QSignalSpy rowsInserted{sidebar.get(), &QAbstractItemModel::rowsInserted};
    QSignalSpy committed{persistence.get(), &model::PersistenceManager::tablesChanged};
    // Name, sort name and tracks are the same as before; only the image value is new.
    store().syncWrites().replacePlaylist(
        {kRoad, QStringLiteral("Road trip"), QStringLiteral("road trip"), QStringLiteral("LKN]4"), {}, at()},
        {{QStringLiteral("e1"), kTrack1}}, at());
    // Makes sure that the image write is announced before the next one starts, so the two cannot
    // be read together as one change.
    waitUntil([&] { return committed.count() > 0; });
    QCoreApplication::processEvents(); // the list re-reads once the commit is announced
    // Marks the end of the wait. A change that does not happen cannot be waited for, but once this
    // row is there, the counts also cover the write before it.
    store().syncWrites().replacePlaylist({hexId(0xb4), QStringLiteral("Night"), QStringLiteral("night"), {}, {}, at()}, {}, at());
    waitUntil([&] { return rowOf("Tab.playlist(id=" + hexId(0xb4)) >= 0; });
    // One row came in, no row was redrawn and the revision rose once, all from the added playlist.
    EXPECT_EQ(rowsInserted.count(), 1);
    EXPECT_EQ(rowsChanged.count(), 0);
    EXPECT_EQ(revisions.count(), 1);
    // Skips the first seven rows, Home to the Collections header. The nameless collection stands
    // before Empty box because its sort name is a; by its shown label it would come after.
    EXPECT_EQ(shown().mid(7),
              (QStringList{QStringLiteral("Favorite albums"), QStringLiteral("Untitled collection"), QStringLiteral("Empty box"),
                           QStringLiteral("[Playlists]"), QStringLiteral("Favorite songs"), QStringLiteral("Morning"),
                           QStringLiteral("Night"), QStringLiteral("Road trip"), QStringLiteral("Untitled playlist")}));
}

// Puts three downloads into three states and finishes them, following the number on the row and in
// its spoken name.
TEST_F(SidebarTest, TheBadgeCountsPendingAndFailedDownloads)
{
    sidebar->setWindowWidth(1000);
    // The number can be kept for the whole test, since no row above Downloads comes or goes.
    const int downloads = rowOf("Tab.downloads");
    EXPECT_EQ(sidebar->index(downloads).data(SidebarModel::BadgeRole).toInt(), 0);
    EXPECT_EQ(sidebar->index(downloads).data(SidebarModel::AccessibleNameRole).toString(), QStringLiteral("Downloads"));

    // Created before the first record, so that the rise is counted as well as the fall.
    QSignalSpy badge{sidebar.get(), &SidebarModel::pendingDownloadsChanged};
    const QUrl url{QStringLiteral("http://127.0.0.1:1/x")};
    auto pending = store().downloadRecords().startDownload(kTrack1, url, QStringLiteral("mp3"));
    auto failed = store().downloadRecords().startDownload(kTrack2, url, QStringLiteral("mp3"));
    auto done = store().downloadRecords().startDownload(kTrack3, url, QStringLiteral("mp3"));
    // The results are used below for their row ids, so the test stops here if one is missing.
    ASSERT_TRUE(pending && failed && done);
    store().downloadRecords().failDownload(failed->rowId);
    store().downloadRecords().finishDownload(done->rowId, QStringLiteral("Downloads/x.mp3"), 10);
    // One download is pending, one has failed and one is finished. The finished one does not
    // count, which leaves 2.
    waitUntil([&] { return sidebar->pendingDownloads() == 2; });
    EXPECT_EQ(sidebar->index(downloads).data(SidebarModel::BadgeRole).toInt(), 2);
    // The spoken name carries the number in words; at zero it is the bare label.
    EXPECT_EQ(sidebar->index(downloads).data(SidebarModel::AccessibleNameRole).toString(), QStringLiteral("Downloads, 2 pending"));
    EXPECT_EQ(shown().at(downloads), QStringLiteral("Downloads:2"));

    store().downloadRecords().finishDownload(pending->rowId, QStringLiteral("Downloads/y.mp3"), 10);
    // Finishing a failed download takes it out of the count as well.
    store().downloadRecords().finishDownload(failed->rowId, QStringLiteral("Downloads/z.mp3"), 10);
    waitUntil([&] { return sidebar->pendingDownloads() == 0; });
    EXPECT_EQ(shown().at(downloads), QStringLiteral("Downloads"));
    // The count goes from 0 to 2 and back to 0, which is two changes at least. The store may be
    // read between single writes, so there can be more.
    EXPECT_GE(badge.count(), 2);
}

// Arranges the rows, checks the stored text and then builds a new model from the file to see that
// the same order comes back.
TEST_F(SidebarTest, TheArrangementIsKeptAcrossARestart)
{
    sidebar->setWindowWidth(1000);
    sidebar->hide(rowOf("Tab.genres"));
    sidebar->hide(rowOf("Tab.playlist(id=" + kNameless));
    // The first call takes Songs over Albums and the second over Artists, which leaves it right
    // below Home.
    sidebar->moveEntry(QStringLiteral("Tab.songs"), -1);
    sidebar->moveEntry(QStringLiteral("Tab.songs"), -1);
    // Inside a group a row moves among its own kind: Road trip goes above Favorite songs but stays
    // under the Playlists header.
    sidebar->moveEntry("Tab.playlist(id=" + kRoad, -1);
    const QStringList arranged{
        QStringLiteral("Home"),        QStringLiteral("Songs"),         QStringLiteral("Artists"),         QStringLiteral("Albums"),
        QStringLiteral("Downloads"),   QStringLiteral("[Collections]"), QStringLiteral("Favorite albums"), QStringLiteral("Jazz box"),
        QStringLiteral("[Playlists]"), QStringLiteral("Road trip"),     QStringLiteral("Favorite songs")};
    EXPECT_EQ(shown(), arranged);
    const QString stored = settings->storedValue(QStringLiteral("TabViewCustomization")).toString();
    // The order names hidden rows too, so Genres keeps its place for when it is shown again. Rows
    // of a group appear only where one was moved, as in Playlists; Collections is named by its
    // header alone. Home is not stored, because its place is fixed.
    EXPECT_EQ(stored, QStringLiteral("{\"hidden\":[\"Tab.genres\",\"Tab.playlist(id=") + kNameless
                          + QStringLiteral("\"],\"order\":[\"Tab.songs\",\"Tab.artists\",\"Tab.albums\",\"Tab.genres\","
                                           "\"Tab.downloads\",\"Tab.collections\",\"Tab.playlists\",\"Tab.playlist(id=")
                          + kRoad + QStringLiteral("\",\"Tab.favoriteTracks\",\"Tab.playlist(id=") + kNameless
                          + QStringLiteral("\"]}"));

    // The model goes before the settings it was built on, and the settings are closed before the
    // file is opened again, so what comes back was read from disk.
    sidebar.reset();
    settings.reset();
    openSettings();
    sidebar = makeSidebar();
    // The width is not part of the arrangement, and a new model has to be told again.
    sidebar->setWindowWidth(1000);
    EXPECT_EQ(shown(), arranged);

    // Shown again from the dialog.
    sidebar->setEntryHidden(QStringLiteral("Tab.genres"), false);
    EXPECT_TRUE(shown().contains(QStringLiteral("Genres")));
    // The playlist hidden earlier and the moved rows are still in effect here, so getting the
    // seeded order back shows that the reset clears all of it.
    sidebar->resetCustomization();
    EXPECT_EQ(shown(), kRegular);
}

// Tries to hide and move Home through the stored value, through the model's own calls and through
// the dialog's entries.
TEST_F(SidebarTest, HomeIsNeverHiddenNorMoved)
{
    // Starts with the empty id and several spellings that could be taken for Home, and adds the id
    // of each row on show.
    QStringList everything{QString{}, QStringLiteral("Tab.home"), QStringLiteral("home"), QStringLiteral("Home"),
                           QStringLiteral("Tab.library")};
    sidebar->setWindowWidth(1000);
    for (int i = 0; i < sidebar->rowCount(); ++i)
        everything << sidebar->index(i).data(SidebarModel::CustomizationIdRole).toString();
    // Written to the settings behind the model's back, as a hand-edited file would be. The model
    // takes it up without being built again.
    settings->setValue(keys::tabViewCustomization,
                       SidebarCustomization{everything, {QStringLiteral("Tab.downloads"), QStringLiteral("Tab.library")}}.toJson());
    // Even the group headers are gone, and Home is the one row left in the wide layout, as it is
    // below in the narrow one.
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Home")});
    sidebar->setWindowWidth(300);
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Home")});

    sidebar->resetCustomization();
    // Neither call has an effect: hiding Home is ignored, and Library is already right below Home
    // and cannot pass it.
    sidebar->hide(homeRow());
    sidebar->moveEntry(QStringLiteral("Tab.library"), -1);
    EXPECT_EQ(shown(), kCompact);
    const QVariantList entries = sidebar->customizationEntries();
    // The compact layout has three entries, and the checks below read them by position: Home at 0
    // and Library at 1.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_FALSE(entries[0].toMap().value(QStringLiteral("canHide")).toBool());
    // Library cannot go above Home but can change places with Downloads below it.
    EXPECT_FALSE(entries[1].toMap().value(QStringLiteral("canMoveUp")).toBool());
    EXPECT_TRUE(entries[1].toMap().value(QStringLiteral("canMoveDown")).toBool());
}

// Activates rows as a click would and follows the selection into the routes, the marked row and
// the toolbar title.
TEST_F(SidebarTest, ARowSelectsItsSectionAndNamesTheToolbar)
{
    sidebar->setWindowWidth(1000);
    QSignalSpy selected{sidebar.get(), &SidebarModel::selectedRowChanged};
    // Favorite albums stands for the Collections section itself, while a single collection or
    // playlist has a section value of its own.
    const std::vector<std::tuple<QString, SectionValue, const char*>> cases{
        {QStringLiteral("Tab.songs"), SectionValue::of(Section::Songs), "Songs"},
        {QStringLiteral("Tab.favoriteAlbums"), SectionValue::of(Section::Collections), "Favorite albums"},
        {"Tab.collection(id=" + kJazz, SectionValue::collection(kJazz), "Jazz box"},
        {"Tab.playlist(id=" + kNameless, SectionValue::playlist(kNameless), "Untitled playlist"},
    };
    for (const auto& [id, section, title] : cases) {
        sidebar->activate(rowOf(id));
        EXPECT_EQ(routes.selected(), section);
        EXPECT_EQ(sidebar->selectedRow(), rowOf(id));
        EXPECT_EQ(sidebar->selectedTitle(), QString::fromLatin1(title));
    }
    // The start is at Home and the four rows differ, so there is one signal for each.
    EXPECT_EQ(selected.count(), 4);
    sidebar->activate(rowOf("Tab.collections")); // a header selects nothing
    EXPECT_EQ(routes.selected(), SectionValue::playlist(kNameless));

    sidebar->triggerHeaderAction(rowOf("Tab.playlists"));
    EXPECT_TRUE(sidebar->showNewPlaylistForm());
    // The two forms have separate flags: asking for a playlist must not open the form for a
    // collection.
    EXPECT_FALSE(sidebar->showNewCollectionForm());
    sidebar->triggerHeaderAction(rowOf("Tab.collections"));
    EXPECT_TRUE(sidebar->showNewCollectionForm());
}

// Opens pages over a section and checks which sidebar row is marked, first in the wide layout and
// then where the matching row is missing.
TEST_F(SidebarTest, TheOpenPageMarksItsOwnRow)
{
    sidebar->setWindowWidth(1000);
    QSignalSpy marked{sidebar.get(), &SidebarModel::selectedRowChanged};
    struct Case {
        const char* name;
        // The pages are opened in this order, one on top of the other. An empty row below stands
        // for Home.
        QList<ActiveView> opened;
        QString row;
    };
    const std::vector<Case> cases{
        {"a playlist over Home", {ActiveView::playlist(kRoad)}, "Tab.playlist(id=" + kRoad},
        {"a collection over Home", {ActiveView::collection(kJazz)}, "Tab.collection(id=" + kJazz},
        // A group's header is no row to select: the page it was opened from keeps the mark.
        {"the list of playlists", {ActiveView::of(Destination::Playlists)}, QString{}},
        {"the list of collections", {ActiveView::of(Destination::Collections)}, QString{}},
        {"a playlist from the list of playlists",
         {ActiveView::of(Destination::Playlists), ActiveView::playlist(kRoad)},
         "Tab.playlist(id=" + kRoad},
        {"a genre", {ActiveView::genre(QStringLiteral("Jazz"))}, QStringLiteral("Tab.genres")},
        {"the favourite songs", {ActiveView::of(Destination::FavoriteTracks)}, QStringLiteral("Tab.favoriteTracks")},
        {"an album keeps the playlist it came from",
         {ActiveView::playlist(kRoad), ActiveView::album(std::nullopt, kAlbumA, std::nullopt)},
         "Tab.playlist(id=" + kRoad},
        {"an artist and an album keep Home",
         {ActiveView::artist(hexId(0xe1)), ActiveView::album(std::nullopt, kAlbumA, std::nullopt)},
         QString{}},
    };
    for (const auto& [name, opened, row] : cases) {
        SCOPED_TRACE(name);
        // Empties the stack that the last case filled, so this one starts from the bare Home page.
        // The spy is cleared afterwards because emptying the stack can signal too.
        routes.homeStack()->setValues({});
        marked.clear();
        for (const ActiveView& page : opened)
            routes.navigate(page);
        // Opening a page pushes it on the selected section's stack and leaves the section as it
        // is; only the mark moves.
        EXPECT_EQ(routes.selected(), SectionValue{});
        EXPECT_EQ(sidebar->selectedRow(), row.isEmpty() ? homeRow() : rowOf(row));
        EXPECT_FALSE(sidebar->index(sidebar->selectedRow()).data(SidebarModel::IsHeaderRole).toBool());
        // The signal comes once for each opened page, even where the mark stays put: an artist and
        // then an album keep Home marked and still give 2.
        EXPECT_EQ(marked.count(), opened.size());
    }
    routes.homeStack()->setValues({});

    // The compact rail has no Albums row: an album opened from the Library's list of albums keeps the
    // Library marked.
    sidebar->setWindowWidth(640);
    routes.select(Section::Library);
    routes.navigate(ActiveView::of(Destination::Albums));
    routes.navigate(ActiveView::album(std::nullopt, kAlbumA, std::nullopt));
    EXPECT_EQ(sidebar->selectedRow(), rowOf(QStringLiteral("Tab.library")));
    // The Library stack is emptied so that the next check depends on the Albums section alone.
    routes.libraryStack()->setValues({});
    // So does the Albums section itself, left selected from the wide window, with an album open on it.
    routes.select(Section::Albums);
    routes.navigate(ActiveView::album(std::nullopt, kAlbumA, std::nullopt));
    EXPECT_EQ(sidebar->selectedRow(), rowOf(QStringLiteral("Tab.library")));
    routes.albumsStack()->setValues({});
    routes.select(Section::Home);
}

// Each refused drop must return false, finish nothing and log one line with its reason; after that
// canDrop is asked what the rows would take.
TEST_F(SidebarTest, OnlyOurIdsOfStoredItemsAreTaken)
{
    sidebar->setWindowWidth(1000);
    const QString album = QString::fromLatin1(model::AlbumId::kContentType);
    const QString track = QString::fromLatin1(model::TrackId::kContentType);
    const int jazz = rowOf("Tab.collection(id=" + kJazz);
    const int road = rowOf("Tab.playlist(id=" + kRoad);
    // Builds the JSON that a drag carries for one item, an object with the id as its only member.
    const auto one = [](const QString& id) { return QByteArray{"{\"id\":\""} + id.toUtf8() + "\"}"; };
    // In the logged text %1 stands for the id of the target row and is filled in by the loop.
    struct Case {
        const char* name;
        int row;
        QString format;
        QByteArray data;
        const char* logged;
    };
    // The cases follow the checks from the outside in: whether the row takes the format, whether
    // the data is an item id, whether the id has the server's form, and whether the store holds
    // such an item. The message tells which check stopped the drop. One bad item in an array
    // refuses the whole array, the good ones included.
    const std::vector<Case> refused{
        {"albums onto a playlist", road, album, one(kAlbumA),
         "Refused a drop of dev.vanto.Sorvel.AlbumId onto a row that does not take it"},
        {"tracks onto a collection", jazz, track, one(kTrack1),
         "Refused a drop of dev.vanto.Sorvel.TrackId onto a row that does not take it"},
        {"albums onto the favourites", rowOf("Tab.favoriteAlbums"), album, one(kAlbumA),
         "Refused a drop of dev.vanto.Sorvel.AlbumId onto a row that does not take it"},
        {"plain text", jazz, QStringLiteral("text/plain"), kAlbumA.toUtf8(),
         "Refused a drop of text/plain onto a row that does not take it"},
        {"not JSON", jazz, album, "id=" + kAlbumA.toUtf8(), "Refused a drop onto collection.id=%1: not an item id"},
        {"a number for an id", jazz, album, "{\"id\":5}", "Refused a drop onto collection.id=%1: not an item id"},
        {"not a server id", jazz, album, one(QStringLiteral("../../etc")), "Refused a drop onto collection.id=%1: not a server id"},
        {"an album not stored", jazz, album, one(hexId(0xdead)),
         "Refused a drop onto collection.id=%1: no stored album 0000000000000000000000000000dead"},
        {"a track id as an album", jazz, album, one(kTrack1),
         "Refused a drop onto collection.id=%1: no stored album 00000000000000000000000000000071"},
        {"an album id as a track", road, track, one(kAlbumA),
         "Refused a drop onto playlist.id=%1: no stored track 000000000000000000000000000000a1"},
        {"one bad item among good", jazz, album, "[" + one(kAlbumA) + ",\"x\"]",
         "Refused a drop onto collection.id=%1: not an item id"},
        {"an empty array", jazz, album, "[]", "Refused a drop onto collection.id=%1: no items"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the line of the one before is not seen again.
        sorvel::testing::CapturedLog capture;
        QSignalSpy finished{sidebar.get(), &SidebarModel::dropFinished};
        EXPECT_FALSE(sidebar->drop(c.row, c.format, c.data));
        // For the favourites row this picks Jazz box, which does no harm: that message has no %1
        // to fill.
        const QString target = c.row == road ? kRoad : kJazz;
        EXPECT_EQ(sorvel::shell::testing::logTexts(capture, "ContentView"),
                  QStringList{QString::fromUtf8(c.logged).replace(QStringLiteral("%1"), target)});
        EXPECT_EQ(finished.count(), 0);
    }
    EXPECT_FALSE(sidebar->canDrop(road, {album}));
    // One fitting format among several is enough, whatever its place in the list.
    EXPECT_TRUE(sidebar->canDrop(road, {QStringLiteral("text/plain"), track}));
    EXPECT_TRUE(sidebar->canDrop(jazz, {album}));
    // Favorite songs is a row in the Playlists group but not a playlist, so tracks cannot be
    // dropped on it.
    EXPECT_FALSE(sidebar->canDrop(rowOf("Tab.favoriteTracks"), {track}));
}

TEST_F(SidebarTest, ArrowKeysStepOverHeaders)
{
    sidebar->setWindowWidth(1000);
    sidebar->activate(rowOf("Tab.downloads"));
    // The steps build on each other: from Downloads down to Favorite albums, Jazz box and Favorite
    // songs, then back up the same way. Crossing a header costs no extra step in either direction.
    const std::vector<std::pair<int, SectionValue>> steps{
        {1, SectionValue::of(Section::Collections)},                                            // over the Collections header
        {1, SectionValue::collection(kJazz)},        {1, SectionValue::of(Section::Playlists)}, // over the Playlists header
        {-1, SectionValue::collection(kJazz)},       {-1, SectionValue::of(Section::Collections)},
        {-1, SectionValue::of(Section::Downloads)},
    };
    for (const auto& [delta, section] : steps) {
        sidebar->step(delta);
        EXPECT_EQ(routes.selected(), section) << section.toString().toStdString();
    }
    sidebar->activate(homeRow());
    // There is nothing above Home. The step stays there and does not wrap round to the last row.
    sidebar->step(-1);
    EXPECT_EQ(routes.selected(), SectionValue::of(Section::Home));
}

// Collections and playlists in the libraries list's order: localized, numbers by value, case ignored.
TEST_F(SidebarTest, CollectionsAndPlaylistsSortNumbersByValue)
{
    sidebar->setWindowWidth(1000);
    // Jazz box keeps its id and becomes Box 10, so this also covers a renamed row finding its new
    // place.
    store().syncWrites().replaceCollections({{{kJazz, QStringLiteral("Box 10"), QStringLiteral("box 10")}, {kAlbumA}},
                                             {{hexId(0xc3), QStringLiteral("Box 9"), QStringLiteral("box 9")}, {kAlbumB}}},
                                            at());
    // Written in the order 10, 2, 1 and with one name in lower case, so neither the order of
    // writing nor the case can give the right result by chance.
    const struct {
        int id;
        const char* name;
    } playlists[] = {{0xb3, "Mix 10"}, {0xb4, "mix 2"}, {0xb5, "Mix 1"}};
    for (const auto& p : playlists)
        store().syncWrites().replacePlaylist(
            {hexId(p.id), QString::fromLatin1(p.name), QString::fromLatin1(p.name).toLower(), {}, {}, at()}, {}, at());
    // Waits for the last playlist written and for the new collection, since the two lists can be
    // read again at different times.
    waitUntil([&] { return rowOf("Tab.playlist(id=" + hexId(0xb5)) >= 0 && rowOf("Tab.collection(id=" + hexId(0xc3)) >= 0; });
    // A plain text comparison would put Box 10 before Box 9 and Mix 10 before mix 2. By value the
    // numbers run 9, 10 and 1, 2, 10.
    EXPECT_EQ(shown().mid(7), (QStringList{QStringLiteral("Favorite albums"), QStringLiteral("Box 9"), QStringLiteral("Box 10"),
                                           QStringLiteral("[Playlists]"), QStringLiteral("Favorite songs"), QStringLiteral("Mix 1"),
                                           QStringLiteral("mix 2"), QStringLiteral("Mix 10"), QStringLiteral("Road trip"),
                                           QStringLiteral("Untitled playlist")}));
}
