/*
 * Runs DownloadManager against a generated library on a test server and compares the records in
 * the store, the files in the downloads folder and the requests the server counted. A track passed
 * to download() gets a Pending record and either starts at once or waits in the queue; it ends as
 * Done with a file or as Error without one. Most tests wait until nothing is active or queued
 * before they look. Faults set on the server, matched by request path, delay or break the transfer
 * of a chosen track. Where a manager is destroyed in an inner scope, the store and the folder
 * carry over as they would between sessions.
 */
#include "Sorvel/playback/DownloadManager.h"
#include "Sorvel/playback/ImagePipeline.h"
#include "Sorvel/playback/SorvelLyricsLibrary.h"
#include "testing/playback/PlaybackFixture.h"
#include "testing/playback/ServerLibrary.h"
#include "Sorvel/model/Locations.h"
#include "Sorvel/model/Store.h"

#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <map>

using namespace sorvel;
using namespace sorvel::playback;
using namespace sorvel::playback::testing;
using model::TrackDownload;

namespace {

QString downloadsDir() { return *model::FileManager::downloadsDirectory(); }

// Hidden files are listed too, because an unfinished transfer is kept under a name that starts
// with a dot; without the flag, leftovers would go unnoticed.
QStringList filesInDownloads() { return QDir(downloadsDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

/// The bytes the server sends for `request`, fetched outside the manager.
QByteArray fetch(const QNetworkRequest& request)
{
    // This request reaches the same server as the manager's own, so it raises that path's request
    // count by one.
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply{network.get(request)};
    waitUntil([&] { return reply->isFinished(); });
    return reply->readAll();
}

} // namespace

class DownloadManagerTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        library = std::make_unique<ServerLibrary>(home(), QStringList{"--tracks", "8"});
        // A fatal failure in SetUp() makes the test framework skip the test body, so no test runs
        // on a library that did not come up.
        ASSERT_TRUE(library->ready());
        // Original files: the request path tells which file was asked for.
        library->settings().setValue(model::keys::downloadBitrate, model::PlaybackQuality::Maximum);
    }

    bool waitIdle(DownloadManager& manager)
    {
        // Both counts are needed, since a finished transfer makes room for a queued one. With
        // nothing requested yet this is true at once, so call it after download() or after the
        // manager has loaded.
        return waitUntil([&] { return manager.activeCount() == 0 && manager.queuedCount() == 0; });
    }

    std::unique_ptr<ServerLibrary> library;
    // Declared before the pipeline, which is constructed from it and must be destroyed first.
    SorvelImageLibrary imageLibrary;
    ImagePipeline images{imageLibrary};
};

TEST_F(DownloadManagerTest, DownloadsTracksAtMostThreeAtOnceAndStoresThemFinished)
{
    DownloadManager manager(library->client(), library->store(), library->settings(), &images, nullptr);
    const QStringList ids = library->trackIds().mid(0, 5);
    QSignalSpy changed(&manager, &DownloadManager::downloadsChanged);
    for (const QString& id : ids)
        manager.download(id);

    // Read before the test waits for anything, so the split is still the initial one: of five
    // tracks three are running and two are queued.
    EXPECT_EQ(manager.activeCount(), 3);
    EXPECT_EQ(manager.queuedCount(), 2);
    for (const QString& id : ids) {
        // The two waiting tracks have a record as well, so a download is on file before its
        // transfer begins.
        const auto row = library->store().downloadRecords().download(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status(), TrackDownload::Status::Pending);
    }

    ASSERT_TRUE(waitIdle(manager));
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        const auto row = library->store().downloadRecords().download(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status(), TrackDownload::Status::Done);
        ASSERT_TRUE(row->format);
        EXPECT_EQ(row->relativePath, QStringLiteral("/Sorvel/Downloads/") + id + QLatin1Char('.') + *row->format);
        const QString path = downloadsDir() + QLatin1Char('/') + id + QLatin1Char('.') + *row->format;
        const QByteArray served = fetch(library->client().downloadRequest(id).request);
        EXPECT_FALSE(served.isEmpty());
        EXPECT_EQ(readFile(path), served);
        // The recorded size has to equal the file's length, as playback compares the two before it
        // uses the file.
        EXPECT_EQ(row->bytesWritten, served.size());
        EXPECT_TRUE(library->store().downloadRecords().downloadedFile(id));
        EXPECT_EQ(library->requestCount(QStringLiteral("/Items/") + id + QStringLiteral("/File")), 2); // ours + the check
    }
    // Only the finished files: no temporary name is left behind.
    EXPECT_EQ(filesInDownloads().size(), ids.size());
    // Once by the load the manager starts with (queued at its construction, so first), then once by each
    // download stored.
    EXPECT_EQ(changed.count(), ids.size() + 1);
}

TEST_F(DownloadManagerTest, DuplicateAndFinishedTracksAreNotFetchedAgain)
{
    DownloadManager manager(library->client(), library->store(), library->settings(), &images, nullptr);
    const QString id = library->trackIds().front();
    manager.download(id);
    // Asked again while the first transfer is under way: the total stays 1, and the request count
    // at the end confirms a single fetch.
    manager.download(id);
    EXPECT_EQ(manager.activeCount() + manager.queuedCount(), 1);
    ASSERT_TRUE(waitIdle(manager));
    manager.download(id); // finished with its file in place
    EXPECT_EQ(manager.activeCount() + manager.queuedCount(), 0);
    EXPECT_EQ(library->requestCount(QStringLiteral("/Items/") + id + QStringLiteral("/File")), 1);
}

// The fault is given without a path; the test adds the path of the track used for that row.
struct FailureCase {
    const char* name;
    QJsonObject fault;
};

TEST_F(DownloadManagerTest, FailedTransfersAreMarkedFailedAndLeaveNoFile)
{
    const FailureCase cases[] = {
        {"server error", {{"status", 500}, {"body", "broken"}}},
        {"not found", {{"status", 404}}},
        {"connection dropped mid-body", {{"dropAfterBytes", 1000}}},
    };
    // One manager serves all the rows, so they also show that a failed transfer does not keep the
    // next one from starting.
    DownloadManager manager(library->client(), library->store(), library->settings(), &images, nullptr);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = library->trackIds().at(n++);
        QJsonObject fault = c.fault;
        // Anchored at both ends, so the fault hits this track's file and no other request, such as
        // one for its artwork.
        fault["path"] = QStringLiteral("^/Items/") + id + QStringLiteral("/File$");
        library->server().control(QStringLiteral("/__control/fault"), fault);

        QSignalSpy finished(&manager, &DownloadManager::downloadFinished);
        manager.download(id);
        ASSERT_TRUE(waitIdle(manager));
        // Exactly one signal per row: the failure is final and told once. Its second argument,
        // checked next, says whether the file was stored.
        ASSERT_EQ(finished.count(), 1);
        EXPECT_FALSE(finished.at(0).at(1).toBool());
        const auto row = library->store().downloadRecords().download(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status(), TrackDownload::Status::Error);
        EXPECT_FALSE(library->store().downloadRecords().downloadedFile(id));
    }
    // Covers the dropped connection too: the 1000 bytes sent before the break must not stay
    // behind, not even under a hidden name.
    EXPECT_TRUE(filesInDownloads().isEmpty()) << filesInDownloads().join(", ").toStdString();
}

TEST_F(DownloadManagerTest, PendingDownloadsResumeWhenTheNextManagerLoads)
{
    const QStringList ids = library->trackIds();
    const QString resumed = ids.at(0), fresh = ids.at(1), finished = ids.at(2);
    // A previous session: one transfer cut short with half of its file on disk, one never begun, one done.
    {
        DownloadManager manager(library->client(), library->store(), library->settings(), &images, nullptr);
        manager.download(finished);
        ASSERT_TRUE(waitIdle(manager));
    }
    const auto track = library->store().reads().track(resumed);
    ASSERT_TRUE(track);
    // Chosen with the same function and quality for the record and the partial file, so both
    // belong to the address the next manager resumes.
    const DownloadSource source = chooseDownloadSource(library->client(), *track, model::PlaybackQuality::Maximum);
    const QByteArray whole = fetch(source.request);
    // Makes sure that half of the file is a real part of it, with bytes both on disk and still to
    // come.
    ASSERT_GT(whole.size(), 100);
    // The name of a partial file holds the track id and the first 16 characters of the address
    // hash. It must match the manager's own naming, or the half on disk is not found and the
    // transfer starts from zero.
    const QString hash = TrackDownload::urlHashFor(source.url).left(16);
    writeFile(downloadsDir() + QStringLiteral("/.") + resumed + QLatin1Char('-') + hash + QStringLiteral(".part"),
              whole.left(whole.size() / 2));
    // Writing the record directly leaves it Pending without any transfer, just as an interrupted
    // session would.
    ASSERT_TRUE(library->store().downloadRecords().startDownload(resumed, source.url, player::toRaw(source.format)));
    const auto freshTrack = library->store().reads().track(fresh);
    const auto freshSource = chooseDownloadSource(library->client(), *freshTrack, model::PlaybackQuality::Maximum);
    ASSERT_TRUE(library->store().downloadRecords().startDownload(fresh, freshSource.url, player::toRaw(freshSource.format)));

    DownloadManager manager(library->client(), library->store(), library->settings(), &images, nullptr);
    QSignalSpy loaded(&manager, &DownloadManager::loaded);
    // The pending records are taken up by the load, which runs after construction. Before it both
    // counts are still 0, and waitIdle() would return too early.
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    ASSERT_TRUE(waitIdle(manager));

    for (const QString& id : {resumed, fresh, finished}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(library->store().downloadRecords().downloadedFile(id));
    }
    const auto row = library->store().downloadRecords().download(resumed);
    EXPECT_EQ(readFile(downloadsDir() + QLatin1Char('/') + resumed + QLatin1Char('.') + *row->format), whole);
    const auto requests = library->server().requests(QStringLiteral("/Items/") + resumed + QStringLiteral("/File"));
    ASSERT_FALSE(requests.empty());
    // The range starts at the first byte not yet on disk: for a file of 5000 bytes the partial one
    // holds 2500, bytes 0 to 2499, and the request asks for "bytes=2500-". The last request is
    // examined because the first was the test's own fetch.
    EXPECT_EQ(requests.back().value("headers").toObject().value("Range").toString(),
              QStringLiteral("bytes=") + QString::number(whole.size() / 2) + QLatin1Char('-'));
    // The finished one was not fetched again.
    EXPECT_EQ(library->requestCount(QStringLiteral("/Items/") + finished + QStringLiteral("/File")), 1);
    // Three finished files and nothing else, so the partial file is gone as well.
    EXPECT_EQ(filesInDownloads().size(), 3);
}

TEST_F(DownloadManagerTest, RemovingCancelsDeletesTheFileAndForgetsTheRecord)
{
    DownloadManager manager(library->client(), library->store(), library->settings(), &images, nullptr);
    const QString done = library->trackIds().at(0), running = library->trackIds().at(1);
    // The mark is set so that the check at the end can show that remove() clears it along with the
    // record.
    library->store().localEdits().setMarkedForDownload(model::Entity::Track, done, QDateTime::currentDateTimeUtc());
    manager.download(done);
    ASSERT_TRUE(waitIdle(manager));
    ASSERT_TRUE(library->store().downloadRecords().downloadedFile(done));

    // A slow transfer, removed while it runs.
    library->server().control(QStringLiteral("/__control/fault"),
                              {{"path", QStringLiteral("^/Items/") + running + QStringLiteral("/File$")}, {"delayMs", 3000}});
    // The delay of 3000 ms keeps this transfer unfinished while the checks and the removal below
    // run.
    manager.download(running);
    EXPECT_TRUE(manager.isDownloading(running));
    // Created after the first download was stored, so it counts the two removals alone.
    QSignalSpy changed(&manager, &DownloadManager::downloadsChanged);
    manager.remove(running);
    EXPECT_FALSE(manager.isDownloading(running));
    manager.remove(done);
    EXPECT_EQ(changed.count(), 2) << "each removal is told";

    for (const QString& id : {done, running}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(library->store().downloadRecords().download(id));
        EXPECT_FALSE(library->store().reads().track(id)->markedForDownloadAt);
    }
    EXPECT_TRUE(filesInDownloads().isEmpty());
}

TEST_F(DownloadManagerTest, EnqueueWarmsArtworkAndLyrics)
{
    SorvelLyricsLibrary lyricsLibrary(library->client());
    DownloadManager manager(library->client(), library->store(), library->settings(), &images, &lyricsLibrary);
    const QStringList ids = library->trackIds().mid(0, 4);
    for (const QString& id : ids)
        manager.download(id);
    ASSERT_TRUE(waitIdle(manager));
    // waitIdle() covers the audio files only; artwork and lyrics have queues of their own that may
    // still be busy.
    ASSERT_TRUE(waitUntil([&] { return images.pendingPrefetches() == 0 && lyricsLibrary.pendingCount() == 0; }));

    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        const auto track = library->store().reads().track(id);
        const auto url = library->client().imageUrl(track->imageItemId(), track->imageTag());
        if (track->imageTag()) {
            EXPECT_TRUE(url && images.cachedImage(*url));
        }
        // Read before the test asks for the lyrics itself on the next line, as that request would
        // be counted too.
        const int asked = library->requestCount(QStringLiteral("/Audio/") + id + QStringLiteral("/Lyrics"));
        const bool served = waitOrNothing(library->client().lyrics(id)).has_value();
        // Only a track whose item says it has lyrics is asked for them; those are on disk now.
        EXPECT_EQ(track->hasLyrics, served);
        EXPECT_EQ(asked, served ? 1 : 0);
        EXPECT_EQ(lyricsLibrary.cachedLyrics(id).has_value(), served);
    }
}

TEST_F(DownloadManagerTest, AStartAsksForTheLyricsOnlyOfDownloadsThatMayHaveThem)
{
    const QStringList ids = library->trackIds();
    {
        // No lyrics library is passed, so these downloads finish without any lyrics request, and
        // the counts further down belong to the second manager.
        DownloadManager manager(library->client(), library->store(), library->settings(), &images, nullptr);
        for (const QString& id : ids)
            manager.download(id);
        ASSERT_TRUE(waitIdle(manager));
    }
    // What the server's items said, and one track without lyrics as a store of an older build holds it,
    // not saying.
    std::optional<QString> unsaid;
    // Three states per track: true and false are what the server said, none is a track whose
    // record does not say.
    std::map<QString, std::optional<bool>> said;
    for (const QString& id : ids)
        said[id] = library->store().reads().track(id)->hasLyrics;
    for (const QString& id : ids)
        if (said[id] == false && !unsaid)
            unsaid = id;
    ASSERT_TRUE(unsaid) << "the generated library should have tracks without lyrics";
    ASSERT_TRUE(std::any_of(ids.begin(), ids.end(), [&](const QString& id) { return said[id] == true; }));
    SQLite::Statement forget{library->store().database(), "UPDATE tracks SET has_lyrics = NULL WHERE id = ?"};
    forget.bind(1, unsaid->toStdString());
    // One changed row proves that the id matched; otherwise the case of the unsaid track would not
    // be tested.
    ASSERT_EQ(forget.exec(), 1);
    said[*unsaid] = std::nullopt;

    SorvelLyricsLibrary lyricsLibrary(library->client());
    // Connected before the manager exists, so the signal cannot be missed. The wait below needs it
    // besides pendingCount(), because enqueue() only posts the id and the count may still be 0
    // before it arrives.
    QSignalSpy drained(&lyricsLibrary, &SorvelLyricsLibrary::drained);
    DownloadManager manager(library->client(), library->store(), library->settings(), &images, &lyricsLibrary);
    QSignalSpy loaded(&manager, &DownloadManager::loaded);
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    // The load queued every track it asks for before it said it was loaded.
    ASSERT_TRUE(waitUntil([&] { return !drained.isEmpty() && lyricsLibrary.pendingCount() == 0; }));
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        const int asked = library->requestCount(QStringLiteral("/Audio/") + id + QStringLiteral("/Lyrics"));
        // A track that does not say counts as one that may have lyrics: true and none give one
        // request, false gives none.
        EXPECT_EQ(asked, said[id].value_or(true) ? 1 : 0);
        EXPECT_EQ(lyricsLibrary.cachedLyrics(id).has_value(), said[id] == true);
    }
    EXPECT_EQ(lyricsLibrary.cachedLyrics(*unsaid), std::nullopt); // asked, and the server has none
}

TEST_F(DownloadManagerTest, EndingTheSessionLeavesUnfinishedDownloadsPending)
{
    const QString slow = library->trackIds().at(0);
    library->server().control(QStringLiteral("/__control/fault"),
                              {{"path", QStringLiteral("^/Items/") + slow + QStringLiteral("/File$")}, {"delayMs", 3000}});
    {
        DownloadManager manager(library->client(), library->store(), library->settings(), &images, nullptr);
        for (const QString& id : library->trackIds().mid(0, 5))
            manager.download(id);
        // Three transfers have begun and two wait when the scope ends, so the manager is destroyed
        // with both kinds unfinished.
        EXPECT_EQ(manager.queuedCount(), 2);
    }
    for (const QString& id : library->trackIds().mid(0, 5)) {
        SCOPED_TRACE(id.toStdString());
        const auto row = library->store().downloadRecords().download(id);
        ASSERT_TRUE(row);
        // Stopping with the session is not a failure: an Error here would keep the tracks from
        // being resumed by the next manager.
        EXPECT_EQ(row->status(), TrackDownload::Status::Pending);
    }
    // Nothing that looks finished was left behind.
    for (const QString& name : filesInDownloads())
        EXPECT_TRUE(name.startsWith(QLatin1Char('.')) && name.endsWith(QStringLiteral(".part"))) << name.toStdString();
}

TEST_F(DownloadManagerTest, ADownloadRemovedAsItFinishesIsGoneForGood)
{
    DownloadManager manager(library->client(), library->store(), library->settings(), &images, nullptr,
                            [&] { return library->persistence().openConnection(); });
    const QStringList ids = library->trackIds().mid(0, 2);
    // A view that drops each download the moment it is told of it, from inside the finishing transfer.
    QStringList told;
    // Sender and receiver live on one thread, so this runs directly inside the emit, and remove()
    // is called while the manager is still finishing that very transfer.
    QObject::connect(&manager, &DownloadManager::downloadFinished, &manager, [&](const QString& id, bool stored) {
        told << id;
        EXPECT_TRUE(stored);
        manager.remove(id);
    });
    for (const QString& id : ids)
        manager.download(id);
    ASSERT_TRUE(waitIdle(manager));
    // Waits for the signals as well, since idle counts alone do not show that each track was
    // announced and removed.
    ASSERT_TRUE(waitUntil([&] { return told.size() == ids.size(); })) << told.join(u',').toStdString();
    for (const QString& id : ids) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(library->store().downloadRecords().download(id));
        EXPECT_FALSE(manager.isDownloading(id));
    }
    // Neither record nor file may come back once the interrupted finishing step continues after
    // remove() has returned.
    EXPECT_TRUE(filesInDownloads().isEmpty());
}
