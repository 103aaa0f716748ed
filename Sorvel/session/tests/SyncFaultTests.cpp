// Faults the server injects during a full sync: whatever happens, the store stays consistent, nothing is
// pruned, and the run ends with no step published.

#include "testing/session/SyncFixture.h"

#include "Sorvel/session/SessionKeys.h"

#include <QFileInfo>
#include <QUrlQuery>

using namespace sorvel;
using namespace sorvel::session;
using sorvel::model::Entity;

namespace {

class SyncFaults : public session::testing::SyncFixture {
protected:
    /// A first complete sync, then a track, an album and a playlist deleted on the server: a run that
    /// completes prunes them, a run that fails must not.
    void syncThenDeleteOnServer()
    {
        ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);
        tracksBefore = count(Entity::Track);
        albumsBefore = count(Entity::Album);
        playlistsBefore = count(Entity::Playlist);
        lastCompleted = settings->value(model::keys::lastSyncCompletedAt);
        refreshCutOff = settings->value(keys::lastFullSyncStartedAt);
        deletedTrack = serverIds(QStringLiteral("Audio")).back();
        deletedPlaylist = serverIds(QStringLiteral("Playlist")).back();
        server->control(QStringLiteral("/__control/items/delete"),
                        {{QStringLiteral("ids"), QJsonArray{deletedTrack, deletedPlaylist}}});
    }

    void expectNothingPruned()
    {
        EXPECT_TRUE(store().reads().track(deletedTrack)) << "a track was pruned by a run that did not see the whole library";
        EXPECT_TRUE(store().reads().playlist(deletedPlaylist));
        EXPECT_EQ(count(Entity::Track), tracksBefore);
        EXPECT_EQ(count(Entity::Album), albumsBefore);
        EXPECT_EQ(count(Entity::Playlist), playlistsBefore);
        EXPECT_FALSE(settings->value(model::keys::syncType)) << "the failed run left its step published";
        // Every stored track still has its library and, where the server gave one, its album.
        EXPECT_EQ(
            store().reads().count(model::FetchRequest{Entity::Track, {QStringLiteral("track.library_id IS NULL"), {}}, {}, {}, 0}), 0);
    }

    qint64 tracksBefore = 0, albumsBefore = 0, playlistsBefore = 0;
    std::optional<QDateTime> lastCompleted;
    std::optional<QDateTime> refreshCutOff;
    QString deletedTrack, deletedPlaylist;
};

} // namespace

TEST_F(SyncFaults, AServerErrorOnATrackPageStopsTheRunAndIsShown)
{
    syncThenDeleteOnServer();
    fault({{QStringLiteral("path"), QStringLiteral("/Items$")},
           {QStringLiteral("query"), QStringLiteral("IncludeItemTypes=Audio.*StartIndex=200")},
           {QStringLiteral("status"), 500},
           {QStringLiteral("count"), 1}});
    QString error;
    EXPECT_EQ(fullSync(&error), SyncOutcome::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("500"))) << error.toStdString();
    expectNothingPruned();
    EXPECT_EQ(settings->value(model::keys::lastSyncCompletedAt), lastCompleted);
    // A failed run lets go of its memory as a complete one does: the log is folded into the store.
    EXPECT_EQ(QFileInfo{dir.filePath(QStringLiteral("store.sqlite-wal"))}.size(), 0);

    // The next complete run prunes what the server no longer lists.
    EXPECT_EQ(fullSync(), SyncOutcome::Succeeded);
    EXPECT_FALSE(store().reads().track(deletedTrack));
    EXPECT_FALSE(store().reads().playlist(deletedPlaylist));
}

TEST_F(SyncFaults, AFirstSyncThatFailsOnATrackPageKeepsItsTracksIndexed)
{
    // Into an empty store the tracks are written without their secondary indexes until the load ends.
    fault({{QStringLiteral("path"), QStringLiteral("/Items$")},
           {QStringLiteral("query"), QStringLiteral("IncludeItemTypes=Audio.*StartIndex=200")},
           {QStringLiteral("status"), 500},
           {QStringLiteral("count"), 1}});
    EXPECT_EQ(fullSync(), SyncOutcome::Failed);
    EXPECT_EQ(count(Entity::Track), 200) << "the pages before the failure stay";
    EXPECT_EQ(missingTrackIndexes(), 0);
    EXPECT_EQ(store().database().execAndGet("PRAGMA integrity_check").getString(), "ok");

    EXPECT_EQ(fullSync(), SyncOutcome::Succeeded);
    EXPECT_EQ(count(Entity::Track), serverCount("tracks"));
    EXPECT_EQ(missingTrackIndexes(), 0);
}

TEST_F(SyncFaults, AConnectionDroppedMidPageStopsTheRun)
{
    syncThenDeleteOnServer();
    fault({{QStringLiteral("path"), QStringLiteral("/Items$")},
           {QStringLiteral("query"), QStringLiteral("IncludeItemTypes=MusicAlbum.*StartIndex=0")},
           {QStringLiteral("dropAfterBytes"), 300},
           {QStringLiteral("count"), 1}});
    // The client reports the cut body as a transfer failure (logged only) or as a page that does not
    // decode; either way the run stops before anything is pruned.
    QString error;
    EXPECT_NE(fullSync(&error), SyncOutcome::Succeeded);
    expectNothingPruned();
}

TEST_F(SyncFaults, AMalformedPageFailsWithoutWritingIt)
{
    syncThenDeleteOnServer();
    fault({{QStringLiteral("path"), QStringLiteral("/Items$")},
           {QStringLiteral("query"), QStringLiteral("IncludeItemTypes=Audio.*Limit=200")},
           {QStringLiteral("malformed"), true},
           {QStringLiteral("malformedIndex"), 3},
           {QStringLiteral("count"), 1}});
    QString error;
    EXPECT_EQ(fullSync(&error), SyncOutcome::Failed);
    EXPECT_FALSE(error.isEmpty());
    expectNothingPruned();
}

TEST_F(SyncFaults, ATruncatedListingPrunesNothingAndSaysWhy)
{
    syncThenDeleteOnServer();
    // The tracks' listing ends with an empty page while the server's total says there are more.
    fault({{QStringLiteral("path"), QStringLiteral("/Items$")},
           {QStringLiteral("query"), QStringLiteral("IncludeItemTypes=Audio.*StartIndex=200")},
           {QStringLiteral("pageSizeCap"), 0},
           {QStringLiteral("count"), -1}});
    QString error;
    EXPECT_EQ(fullSync(&error), SyncOutcome::Failed);
    EXPECT_TRUE(error.contains(QLatin1String("only 200 of")) && error.contains(QLatin1String("not synced"))) << error.toStdString();
    expectNothingPruned();
}

TEST_F(SyncFaults, AFailingProfileStopsBeforeAnyLibraryWork)
{
    fault({{QStringLiteral("path"), QStringLiteral("^/Users/[0-9a-f]+$")}, {QStringLiteral("status"), 503}});
    QString error;
    EXPECT_EQ(fullSync(&error), SyncOutcome::Failed);
    EXPECT_EQ(count(Entity::Library), 0);
    EXPECT_TRUE(server->requests(QStringLiteral("/Artists")).empty());
    EXPECT_FALSE(settings->value(model::keys::lastSyncCompletedAt));
    EXPECT_FALSE(settings->value(model::keys::syncType));
}

TEST_F(SyncFaults, AnUnreachableServerIsLoggedOnly)
{
    server->stop();
    EXPECT_EQ(fullSync(), SyncOutcome::FailedQuietly);
    EXPECT_FALSE(settings->value(model::keys::lastSyncCompletedAt));
    EXPECT_FALSE(settings->value(model::keys::syncType));
}

TEST_F(SyncFaults, ItemsThatVanishMidListingKeepTheirEntityFromBeingPruned)
{
    syncThenDeleteOnServer();
    // The first track page is held back; meanwhile an album of that library goes, with its tracks, so the
    // next page shifts and the run sees fewer tracks than the server counted.
    fault({{QStringLiteral("path"), QStringLiteral("/Items$")},
           {QStringLiteral("query"), QStringLiteral("IncludeItemTypes=Audio.*Limit=200.*StartIndex=0(&|$)")},
           {QStringLiteral("hold"), QStringLiteral("firstTrackPage")},
           {QStringLiteral("count"), 1}});
    bool finished = false;
    auto run = [](SyncManager* manager, bool* done) -> QCoro::Task<> {
        co_await manager->sync();
        *done = true;
    }(&sync(), &finished);
    // The control call runs the event loop, so the sync goes on until its first track page waits.
    const QJsonObject held =
        server->control(QStringLiteral("/__control/gate/wait"), {{QStringLiteral("name"), QStringLiteral("firstTrackPage")}});
    ASSERT_TRUE(held.value(QStringLiteral("held")).toBool());
    EXPECT_FALSE(finished);
    const QString libraryId = QUrlQuery{held.value(QStringLiteral("query")).toString()}.queryItemValue(QStringLiteral("ParentId"));
    ASSERT_FALSE(libraryId.isEmpty());
    QString vanishing;
    for (const QString& albumId : serverIds(QStringLiteral("MusicAlbum")))
        if (const auto album = store().reads().album(albumId);
            album && album->libraryId == libraryId && !store().reads().sortedTracks(albumId).empty()) {
            vanishing = albumId;
            break;
        }
    ASSERT_FALSE(vanishing.isEmpty());
    server->control(QStringLiteral("/__control/items/delete"), {{QStringLiteral("id"), vanishing}});
    server->control(QStringLiteral("/__control/gate/open"), {{QStringLiteral("name"), QStringLiteral("firstTrackPage")}});
    QCoro::waitFor(run);

    EXPECT_TRUE(store().reads().track(deletedTrack)) << "tracks were pruned after a listing that came up short";
    EXPECT_FALSE(store().reads().playlist(deletedPlaylist)) << "complete listings still prune";
    EXPECT_EQ(settings->value(keys::lastFullSyncStartedAt), refreshCutOff)
        << "the refresh cut-off moved past items the short listing may have missed";

    // The next complete run moves it.
    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);
    ASSERT_TRUE(settings->value(keys::lastFullSyncStartedAt));
    EXPECT_GT(*settings->value(keys::lastFullSyncStartedAt), *refreshCutOff);
}
