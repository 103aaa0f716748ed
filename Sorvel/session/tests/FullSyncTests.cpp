#include "testing/session/SyncFixture.h"

#include "Sorvel/session/SessionKeys.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

using namespace sorvel;
using namespace sorvel::session;
using sorvel::model::Entity;

namespace {

class FullSync : public session::testing::SyncFixture {};

} // namespace

TEST_F(FullSync, MirrorsEveryLibraryAndRecordsTheRun)
{
    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);

    EXPECT_EQ(count(Entity::Library), 2) << "two music libraries; the playlists, collections and films views are no library";
    EXPECT_EQ(count(Entity::Album), serverCount("albums"));
    EXPECT_EQ(count(Entity::Track), serverCount("tracks"));
    EXPECT_EQ(count(Entity::Playlist), serverCount("playlists"));
    EXPECT_EQ(count(Entity::Collection), serverCount("collections"));
    EXPECT_GE(count(Entity::Artist), serverCount("artists"));
    EXPECT_GT(count(Entity::Genre), 0);
    EXPECT_EQ(store().reads().enabledLibraryIds().size(), 2) << "a library the sync finds starts enabled";

    EXPECT_EQ(settings->value(model::keys::username), QStringLiteral("demo"));
    ASSERT_TRUE(settings->value(model::keys::serverVersion));
    EXPECT_EQ(settings->value(model::keys::serverVersion)->description(), QStringLiteral("10.11.11"));
    EXPECT_EQ(settings->value(model::keys::serverName), QStringLiteral("Sorvel Test Server")) << "the name it gives itself";
    EXPECT_TRUE(settings->value(model::keys::enabledCollectionManagement));
    EXPECT_TRUE(settings->value(model::keys::lastSyncCompletedAt));
    EXPECT_TRUE(settings->value(keys::lastFullSyncStartedAt));
    EXPECT_LE(*settings->value(keys::lastFullSyncStartedAt), *settings->value(model::keys::lastSyncCompletedAt));
    EXPECT_FALSE(settings->value(model::keys::syncType)) << "no step is left published";

    // Each track keeps whether the server has lyrics for it, as its item said.
    const QStringList tracks = serverIds(QStringLiteral("Audio"));
    int withLyrics = 0;
    for (const QString& id : tracks.mid(0, 12)) {
        SCOPED_TRACE(id.toStdString());
        const bool says = serverItem(id).value(QStringLiteral("HasLyrics")).toBool();
        EXPECT_EQ(store().reads().track(id)->hasLyrics, says);
        withLyrics += says ? 1 : 0;
    }
    EXPECT_TRUE(withLyrics > 0 && withLyrics < std::min(12, int(tracks.size()))) << "tracks with and without lyrics";

    // The pages are written with their links unchecked: every link must still name its row.
    SQLite::Statement check{store().database(), "PRAGMA foreign_key_check"};
    EXPECT_FALSE(check.executeStep()) << "a link names no row, in table " << check.getColumn(0).getString();
    // The first load made the tracks' indexes once all its rows were in.
    EXPECT_EQ(missingTrackIndexes(), 0);
    // The log is folded into the store file when the sync ends.
    EXPECT_EQ(QFileInfo{dir.filePath(QStringLiteral("store.sqlite-wal"))}.size(), 0);
}

TEST_F(FullSync, AsksForTheStepsInTheirOrder)
{
    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);
    const QString user = QStringLiteral("/Users/") + userId;
    // The first request of each step, in the order the steps run.
    const QStringList steps{QStringLiteral("/System/Info/Public"), user, user + QStringLiteral("/Views"), QStringLiteral("/Artists"),
                            user + QStringLiteral("/Items")};
    QStringList firsts;
    for (const QString& path : requestPaths())
        if (steps.contains(path) && !firsts.contains(path))
            firsts << path;
    EXPECT_EQ(firsts, steps);

    // Artists are counted and listed per library, in pages of 200.
    const auto requests = server->requests(QStringLiteral("/Artists"));
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(queryValue(requests.front(), QStringLiteral("Limit")), QStringLiteral("1"));
    EXPECT_TRUE(queryValue(requests.front(), QStringLiteral("ParentId")).has_value());
    bool pagedBy200 = false;
    for (const auto& request : requests)
        pagedBy200 = pagedBy200 || queryValue(request, QStringLiteral("Limit")) == QStringLiteral("200");
    EXPECT_TRUE(pagedBy200);

    // Track pages go by StartIndex 0, 200, 400 (two may be under way at once, in either order).
    QStringList trackStarts;
    for (const auto& request : server->requests(user + QStringLiteral("/Items")))
        if (queryValue(request, QStringLiteral("IncludeItemTypes")) == QStringLiteral("Audio")
            && queryValue(request, QStringLiteral("Limit")) == QStringLiteral("200"))
            trackStarts << queryValue(request, QStringLiteral("StartIndex")).value_or(QString{});
    ASSERT_FALSE(trackStarts.isEmpty());
    EXPECT_EQ(trackStarts.front(), QStringLiteral("0"));
    EXPECT_TRUE(trackStarts.contains(QStringLiteral("200"))) << trackStarts.join(u',').toStdString();
    for (const QString& start : std::as_const(trackStarts))
        EXPECT_EQ(start.toInt() % 200, 0) << trackStarts.join(u',').toStdString();

    // Every playlist is fetched with its entries, then the collections with their albums.
    EXPECT_EQ(
        server->requests(QStringLiteral("/Playlists/") + serverIds(QStringLiteral("Playlist")).front() + QStringLiteral("/Items"))
            .size(),
        1u);
}

TEST_F(FullSync, ASecondRequestJoinsTheRunningSync)
{
    auto first = sync().sync();
    auto second = sync().sync();
    auto refresh = sync().refresh();
    QCoro::waitFor(first);
    QCoro::waitFor(second);
    QCoro::waitFor(refresh);
    EXPECT_EQ(server->requests(QStringLiteral("/System/Info/Public")).size(), 1u);
    EXPECT_EQ(server->requests(QStringLiteral("/Users/") + userId + QStringLiteral("/Views")).size(), 1u);
}

TEST_F(FullSync, PublishesEachStepAndItsProgress)
{
    using Kind = model::SyncType::Kind;
    std::vector<std::optional<model::SyncType>> published;
    QObject::connect(&sync(), &SyncManager::syncTypeChanged, [&] { published.push_back(sync().syncType()); });
    ASSERT_EQ(fullSync(), SyncOutcome::Succeeded);
    QCoreApplication::processEvents();

    std::vector<Kind> kinds;
    for (const auto& value : published)
        if (value && (kinds.empty() || kinds.back() != value->kind))
            kinds.push_back(value->kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::ServerInfo, Kind::Profile, Kind::Libraries, Kind::RemoteEvents, Kind::Artists,
                                        Kind::Albums, Kind::Tracks, Kind::Playlists, Kind::Collections}));
    ASSERT_FALSE(published.empty());
    EXPECT_FALSE(published.back()) << "the run ends with no step";
    // Each library's artists, albums and tracks are counted on their own: the count restarts with each
    // library and the total is that library's, so the totals of the two libraries add up to the server's.
    for (const auto& [kind, what] :
         {std::pair{Kind::Artists, "artists"}, std::pair{Kind::Albums, "albums"}, std::pair{Kind::Tracks, "tracks"}}) {
        SCOPED_TRACE(what);
        std::vector<qint64> totals;
        for (const auto& value : published) {
            if (!value || value->kind != kind || !value->progress.determinate)
                continue;
            if (value->progress.current == 0)
                totals.push_back(value->progress.total);
            EXPECT_EQ(value->progress.total, totals.back()) << "the total changed within a library";
            EXPECT_LE(value->progress.current, value->progress.total);
        }
        ASSERT_FALSE(totals.empty());
        for (const qint64 total : totals)
            EXPECT_LE(total, serverCount(what)) << "a total counted more than one library";
        if (kind == Kind::Artists)
            continue; // equal totals of the two libraries publish as one value
        ASSERT_EQ(totals.size(), 2u) << "one count per library";
        EXPECT_EQ(totals[0] + totals[1], serverCount(what));
    }
}

TEST_F(FullSync, AStepLeftByARunThatDidNotFinishIsClearedWhenTheSessionStarts)
{
    session.reset();
    settings->setValue(model::keys::syncType,
                       std::optional{model::SyncType{model::SyncType::Kind::Tracks, model::ProgressState::counted(400, 1523)}});
    session = makeSession();
    EXPECT_FALSE(settings->value(model::keys::syncType));
}

// A server that gives at most 50 items a page, whatever the sync asks for: the sync follows its page
// size, mirrors every item and prunes what went, as with any other server.
class FullSyncCappedPages : public session::testing::SyncFixture {
protected:
    QStringList serverArguments() const override
    {
        return SyncFixture::serverArguments() + QStringList{QStringLiteral("--page-size-cap"), QStringLiteral("50")};
    }
};

TEST_F(FullSyncCappedPages, FollowsTheServersPageSize)
{
    QString error;
    ASSERT_EQ(fullSync(&error), SyncOutcome::Succeeded) << error.toStdString();
    EXPECT_EQ(count(Entity::Track), serverCount("tracks"));
    EXPECT_EQ(count(Entity::Album), serverCount("albums"));
    const QString deleted = serverIds(QStringLiteral("Audio")).back();
    server->control(QStringLiteral("/__control/items/delete"), {{QStringLiteral("ids"), QJsonArray{deleted}}});
    ASSERT_EQ(fullSync(&error), SyncOutcome::Succeeded) << error.toStdString();
    EXPECT_FALSE(store().reads().track(deleted)) << "a listing followed to its end prunes";
    EXPECT_EQ(count(Entity::Track), serverCount("tracks"));
}
