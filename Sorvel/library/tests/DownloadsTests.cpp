// The Downloads screen's model: the empty state, the five groups in their orders with their
// subtitles, the scope, the favourites entry following its setting, and the sizes of the downloads.

#include "LibraryFixture.h"

#include "Sorvel/library/downloads/DownloadsModel.h"
#include "Sorvel/library/home/HomeQueries.h"

#include <QAbstractItemModelTester>

using namespace sorvel;
using namespace sorvel::library::home;
using sorvel::library::downloads::DownloadsModel;
using sorvel::library::testing::day;

namespace {

class DownloadsTest : public library::testing::LibraryFixture {
protected:
    // Reads one role from the top row down, so comparing the result checks order as well as
    // content. A role without a value comes out as an empty string.
    static QStringList column(const QAbstractItemModel& model, int role)
    {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.index(row, 0).data(role).toString();
        return out;
    }
    void mark(model::Entity entity, const char* id, int at)
    {
        // A failed ASSERT leaves just this helper: the test is marked as failed but goes on. A
        // higher `at` is a later mark.
        ASSERT_TRUE(store().localEdits().setMarkedForDownload(entity, QString::fromLatin1(id), day(at)));
    }
};

TEST_F(DownloadsTest, TheGroupsKeepTheirOrdersSubtitlesAndScope)
{
    artist(QStringLiteral("ar1"), QStringLiteral("Joni"));
    // No name, to bring out the "Untitled artist" title; al2 does the same for albums and has no
    // artist either.
    artist(QStringLiteral("ar2"), std::nullopt);
    // The library "off" starts disabled. Its artist, album and track are marked like the others,
    // so their absence from the first lists comes from the scope alone.
    artist(QStringLiteral("ar3"), QStringLiteral("Far"), QStringLiteral("off"));
    album(QStringLiteral("al1"), QStringLiteral("Blue"), 1, QStringLiteral("Joni"));
    album(QStringLiteral("al2"), std::nullopt, 2);
    album(QStringLiteral("al3"), QStringLiteral("Far"), 3, {}, false, QStringLiteral("off"));
    // The last number places the track in the library's order: 5, 9 and 7 for t1, t2 and t3, so
    // newest first is t2, t3, t1.
    track(QStringLiteral("t1"), QStringLiteral("River"), QStringLiteral("al1"), 5);
    track(QStringLiteral("t2"), QStringLiteral("Carey"), QStringLiteral("al1"), 9, true);
    track(QStringLiteral("t3"), QStringLiteral("Far away"), QStringLiteral("al3"), 7, false, QStringLiteral("off"));
    // t3 lies in the disabled library and is still counted, hence "2 tracks". p2 and p3 cover the
    // zero and the singular wording.
    playlist(QStringLiteral("p1"), QStringLiteral("Two"), 1, {QStringLiteral("t1"), QStringLiteral("t3")});
    playlist(QStringLiteral("p2"), QStringLiteral("None"), 2, {});
    playlist(QStringLiteral("p3"), QStringLiteral("One"), 3, {QStringLiteral("t2")});
    // Marks: playlists p2 before p1 before p3; artists and albums in one order, tracks marked in
    // the reverse of the order they were added to the library.
    mark(model::Entity::Playlist, "p2", 1);
    mark(model::Entity::Playlist, "p1", 2);
    mark(model::Entity::Playlist, "p3", 3);
    mark(model::Entity::Artist, "ar1", 1);
    mark(model::Entity::Artist, "ar2", 2);
    mark(model::Entity::Artist, "ar3", 3);
    mark(model::Entity::Album, "al1", 1);
    mark(model::Entity::Album, "al2", 2);
    mark(model::Entity::Album, "al3", 3);
    mark(model::Entity::Track, "t2", 1);
    mark(model::Entity::Track, "t1", 2);
    mark(model::Entity::Track, "t3", 3);

    // Built after the data and the marks, so its first read finds them and the lists can be
    // checked without a flush or a wait.
    DownloadsModel downloads{*persistence, *settings, nullptr};
    // The testers stay attached for the whole test, so they also watch the rows arriving when the
    // second library is enabled. Fatal ends the run at the first inconsistent model signal.
    QAbstractItemModelTester t1{downloads.playlists(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester t2{downloads.artists(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester t3{downloads.albums(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester t4{downloads.tracks(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    const struct {
        const char* group;
        QAbstractItemModel* model;
        QStringList ids, titles, subtitles;
    } cases[] = {
        {"playlists, oldest mark first, never scoped",
         downloads.playlists(),
         {"p2", "p1", "p3"},
         {"None", "Two", "One"},
         {"Playlist · 0 tracks", "Playlist · 2 tracks", "Playlist · 1 track"}},
        {"artists of the enabled library, newest mark first",
         downloads.artists(),
         {"ar2", "ar1"},
         {"Untitled artist", "Joni"},
         {"Artist", "Artist"}},
        {"albums of the enabled library, newest mark first",
         downloads.albums(),
         {"al2", "al1"},
         {"Untitled album", "Blue"},
         {"Album · Untitled artist", "Album · Joni"}},
        {"tracks, newest in the library first", downloads.tracks(), {"t2", "t1"}, {"Carey", "River"}, {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        EXPECT_EQ(column(*c.model, ItemIdRole), c.ids);
        EXPECT_EQ(column(*c.model, TitleRole), c.titles);
        // Subtitles of tracks are not compared; the two empty strings in that case are fillers.
        if (c.model != downloads.tracks()) {
            EXPECT_EQ(column(*c.model, SubtitleRole), c.subtitles);
        }
    }
    EXPECT_EQ(downloads.playlists()->destination(0), shell::ActiveView::playlist(QStringLiteral("p2")));
    EXPECT_EQ(downloads.artists()->destination(1), shell::ActiveView::artist(QStringLiteral("ar1")));
    // An album without an artist opens with no artist id. al1 was added with just the name "Joni",
    // yet its destination carries the id ar1.
    EXPECT_EQ(downloads.albums()->destination(0), shell::ActiveView::album(std::nullopt, QStringLiteral("al2"), std::nullopt));
    EXPECT_EQ(downloads.albums()->destination(1),
              shell::ActiveView::album(QStringLiteral("ar1"), QStringLiteral("al1"), std::nullopt));
    EXPECT_EQ(downloads.tracks()->index(0).data(FavoriteRole).toBool(), true);
    // 185 seconds, with the seconds padded to two digits.
    EXPECT_EQ(downloads.tracks()->index(0).data(DurationRole).toString(), QStringLiteral("3:05"));

    // Enabling the other library brings its artist, album and track.
    persistence->setLibraryEnabled(QStringLiteral("off"), true);
    // Waits on the track list alone; the artists are read after the same wait.
    waitForLoad(*downloads.tracks());
    EXPECT_EQ(column(*downloads.artists(), ItemIdRole), (QStringList{"ar3", "ar2", "ar1"}));
    // This tells library order from mark order. Oldest mark first would give t2, t1, t3, which
    // looks the same as library order while t3 is out of scope.
    EXPECT_EQ(column(*downloads.tracks(), ItemIdRole), (QStringList{"t2", "t3", "t1"}));
}

TEST_F(DownloadsTest, TheFavouritesEntryFollowsItsSettingAndCountsEveryFavourite)
{
    album(QStringLiteral("al1"), QStringLiteral("Blue"), 1);
    DownloadsModel downloads{*persistence, *settings, nullptr};
    EXPECT_FALSE(downloads.showFavorites());
    EXPECT_EQ(downloads.favoritesSubtitle(), QStringLiteral("Playlist · 0 tracks"));
    EXPECT_EQ(downloads.favoritesDestination(), shell::ActiveView::of(shell::Destination::FavoriteTracks));

    QSignalSpy shown{&downloads, &DownloadsModel::showFavoritesChanged};
    settings->setValue(model::keys::keepFavoritesDownloaded, true);
    // Checked without a wait: the signal has to come from within setValue.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(downloads.showFavorites());

    QSignalSpy subtitle{&downloads, &DownloadsModel::favoritesSubtitleChanged};
    // Both tracks are favourites and neither has a download record. t2 is in the disabled library,
    // so the count goes from 0 to 1, not to 2.
    track(QStringLiteral("t1"), QStringLiteral("River"), QStringLiteral("al1"), 1, true);
    track(QStringLiteral("t2"), QStringLiteral("Far"), QStringLiteral("al1"), 1, true, QStringLiteral("off"));
    persistence->flushChanges();
    // Unlike the setting, the count is read again after the flush has announced the writes, so the
    // new subtitle has to be waited for.
    ASSERT_TRUE(subtitle.wait(30'000));
    EXPECT_EQ(downloads.favoritesSubtitle(), QStringLiteral("Playlist · 1 track")) << "downloaded or not, enabled only";

    settings->setValue(model::keys::keepFavoritesDownloaded, false);
    EXPECT_FALSE(downloads.showFavorites());
}

TEST_F(DownloadsTest, AnyDownloadRecordShowsTheListAndTheLastOneGoneShowsNothingHere)
{
    album(QStringLiteral("al1"), QStringLiteral("Far"), 1, {}, false, QStringLiteral("off"));
    track(QStringLiteral("t1"), QStringLiteral("Far"), QStringLiteral("al1"), 1, false, QStringLiteral("off"));
    DownloadsModel downloads{*persistence, *settings, nullptr};
    // The track is in the store already: what counts is a download record, not a track.
    EXPECT_FALSE(downloads.hasRecords());

    QSignalSpy records{&downloads, &DownloadsModel::hasRecordsChanged};
    // A pending download of a disabled library's track still counts.
    const auto pending =
        store().downloadRecords().startDownload(QStringLiteral("t1"), QUrl{QStringLiteral("http://s/t1")}, QStringLiteral("mp3"));
    ASSERT_TRUE(pending);
    persistence->flushChanges();
    ASSERT_TRUE(records.wait(30'000));
    EXPECT_TRUE(downloads.hasRecords());
    EXPECT_EQ(downloads.tracks()->rowCount(), 0) << "its track is out of scope";

    // Removed by the record's row id, not by the track's id, which is why the record returned by
    // startDownload was kept.
    store().downloadRecords().removeDownload(pending->rowId);
    persistence->flushChanges();
    ASSERT_TRUE(records.wait(30'000));
    EXPECT_FALSE(downloads.hasRecords());
}

TEST_F(DownloadsTest, TheSizesAddUpPerTrackAlbumArtistPlaylistAndFavouritesAndFollowTheRecords)
{
    artist(QStringLiteral("ar1"), QStringLiteral("Joni"));
    album(QStringLiteral("al1"), QStringLiteral("Blue"), 1, QStringLiteral("Joni"));
    // Has no artist, so its bytes must not reach ar1, whose size stays equal to that of al1.
    album(QStringLiteral("al2"), QStringLiteral("Hejira"), 2);
    track(QStringLiteral("t1"), QStringLiteral("River"), QStringLiteral("al1"), 1, true);
    track(QStringLiteral("t2"), QStringLiteral("Carey"), QStringLiteral("al1"), 2);
    track(QStringLiteral("t3"), QStringLiteral("Coyote"), QStringLiteral("al2"), 3);
    track(QStringLiteral("t4"), QStringLiteral("Amelia"), QStringLiteral("al2"), 4);
    // t1 twice in one playlist takes its room once.
    playlist(QStringLiteral("p1"), QStringLiteral("Mix"), 1, {QStringLiteral("t1"), QStringLiteral("t3"), QStringLiteral("t1")});
    auto& records = store().downloadRecords();
    // Takes a download from started to finished, with the given size. Records that stop after
    // startDownload stay pending and add no bytes.
    const auto finish = [&](const char* id, qint64 bytes) {
        const auto record =
            records.startDownload(QString::fromLatin1(id), QUrl{QStringLiteral("http://s/") + id}, QStringLiteral("mp3"));
        ASSERT_TRUE(record);
        records.finishDownload(record->rowId, QStringLiteral("%1.mp3").arg(QString::fromLatin1(id)), bytes);
    };
    // The sizes use decimal units: 4,200,000 bytes are 4.2 MB, where binary units would give about
    // 4.0. With these three, al1 is 4.2 + 1.8 = 6.0 and p1 is 4.2 + 2.5 = 6.7, not the 10.9 that
    // counting t1 twice would give.
    finish("t1", 4'200'000);
    finish("t2", 1'800'000);
    finish("t3", 2'500'000);
    // Only started for now, so t4 first shows as waiting; it is made to fail further down through
    // the row id kept here.
    const auto failed = records.startDownload(QStringLiteral("t4"), QUrl{QStringLiteral("http://s/t4")}, QStringLiteral("mp3"));
    ASSERT_TRUE(failed);
    DownloadsModel downloads{*persistence, *settings, nullptr};
    // One map holds the texts of tracks, albums, artists and playlists, keyed by id.
    const QVariantMap sizes = downloads.sizes();
    struct Case {
        const char* id;
        const char* shown;
    };
    for (const Case& c : {Case{"t1", "4.2 MB"}, Case{"t2", "1.8 MB"}, Case{"t3", "2.5 MB"}, Case{"t4", "Waiting to download"},
                          Case{"al1", "6.0 MB"}, Case{"al2", "2.5 MB"}, Case{"ar1", "6.0 MB"}, Case{"p1", "6.7 MB"}}) {
        SCOPED_TRACE(c.id);
        // al2 shows that a pending track neither adds to its album nor hides the finished size: t3
        // alone gives 2.5 MB.
        EXPECT_EQ(sizes.value(QString::fromLatin1(c.id)).toString(), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(downloads.favoritesSizeText(), QStringLiteral("4.2 MB"));
    EXPECT_EQ(downloads.storageText(), QStringLiteral("3 tracks · 8.5 MB on this computer")) << "finished files only";
    // Each track's record state, for its row's mark.
    for (const auto& [id, status] : {std::pair{"t1", 1}, std::pair{"t2", 1}, std::pair{"t3", 1}, std::pair{"t4", 0}}) {
        SCOPED_TRACE(id);
        // 1 is a finished record and 0 a pending one; the failed one below reads 2.
        EXPECT_EQ(downloads.statuses().value(QString::fromLatin1(id)), QVariant{status});
    }

    // A failed download tells so; a removed one leaves the totals.
    QSignalSpy changed{&downloads, &DownloadsModel::sizesChanged};
    records.failDownload(failed->rowId);
    records.removeDownload(records.download(QStringLiteral("t2"))->rowId);
    persistence->flushChanges(); // the sizes are read again as the writes are announced
    // The signal may already have come during the flush, and wait() would then look for a further
    // one. So the spy's list is looked at first.
    ASSERT_TRUE(!changed.isEmpty() || changed.wait(30'000));
    EXPECT_EQ(downloads.sizes().value(QStringLiteral("t4")).toString(), QStringLiteral("Download failed"));
    // A removed download leaves no entry at all, rather than one with a zero size; the same holds
    // for its status.
    EXPECT_FALSE(downloads.sizes().contains(QStringLiteral("t2")));
    EXPECT_EQ(downloads.sizes().value(QStringLiteral("al1")).toString(), QStringLiteral("4.2 MB"));
    // t1 and t3 remain: 4.2 + 2.5 = 6.7. The failed t4 is not counted.
    EXPECT_EQ(downloads.storageText(), QStringLiteral("2 tracks · 6.7 MB on this computer"));
    EXPECT_EQ(downloads.statuses().value(QStringLiteral("t4")), QVariant{2});
    EXPECT_FALSE(downloads.statuses().contains(QStringLiteral("t2")));

    // The favourites entry always says where its downloads stand: waiting while its only favourite is
    // downloaded again, the empty size once none is left.
    const auto awaitFavorites = [&](const QString& shown) {
        // Flushes first so the preceding write is announced, then waits for the text itself
        // instead of a number of signals, as one may arrive while the old text still stands.
        persistence->flushChanges();
        while (downloads.favoritesSizeText() != shown)
            ASSERT_TRUE(changed.wait(30'000)) << downloads.favoritesSizeText().toStdString();
    };
    changed.clear();
    // t1 already has a finished record. Starting it again puts it back to pending, and since it is
    // the only favourite, its 4.2 MB give way to the waiting text.
    ASSERT_TRUE(records.startDownload(QStringLiteral("t1"), QUrl{QStringLiteral("http://s/t1")}, QStringLiteral("mp3")));
    awaitFavorites(QStringLiteral("Waiting to download"));
    records.removeDownload(records.download(QStringLiteral("t1"))->rowId);
    // The text for zero bytes is taken from QLocale, so the check follows the locale's wording
    // instead of a fixed string.
    awaitFavorites(QLocale{}.formattedDataSize(0, 1, QLocale::DataSizeSIFormat));
}

} // namespace
