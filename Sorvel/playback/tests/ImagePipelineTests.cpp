#include "Sorvel/playback/ImagePipeline.h"
#include "testing/playback/PlaybackFixture.h"
#include "testing/playback/ServerLibrary.h"
#include "Sorvel/model/Store.h"
#include "server-client/Transfer.h"

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QUrlQuery>

using namespace sorvel;
using namespace sorvel::playback;
using namespace sorvel::playback::testing;

using ImagePipelineTest = PlaybackTest;

TEST_F(ImagePipelineTest, LoadsArtworkOnceAndServesItFromDisk)
{
    ServerLibrary server(home(), {"--tracks", "6"});
    ASSERT_TRUE(server.ready());
    SorvelImageLibrary library;
    ImagePipeline pipeline(library);

    QList<QUrl> urls;
    for (const QString& id : server.trackIds()) {
        const auto track = server.store().reads().track(id);
        if (auto url = server.client().imageUrl(track->imageItemId(), track->imageTag()); url && track->imageTag())
            urls.append(*url);
    }
    ASSERT_FALSE(urls.isEmpty());
    QList<QUrl> twice = urls + urls; // tracks of one album share an address

    pipeline.startPrefetching(twice);
    ASSERT_TRUE(waitUntil([&] { return pipeline.pendingPrefetches() == 0 && server.requestCount(urls.front().path()) > 0; }));
    ASSERT_TRUE(waitUntil([&] { return pipeline.pendingPrefetches() == 0; }));
    for (const QUrl& url : urls) {
        SCOPED_TRACE(url.toString().toStdString());
        const auto cached = pipeline.cachedImage(url);
        ASSERT_TRUE(cached);
        EXPECT_FALSE(cached->isEmpty());
        EXPECT_EQ(server.requestCount(url.path()), 1);
    }

    // A load of a stored image does not reach the server; one with a new tag does.
    const auto again = QCoro::waitFor(pipeline.image(urls.front()));
    EXPECT_TRUE(again);
    EXPECT_EQ(server.requestCount(urls.front().path()), 1);
    QUrl changed = urls.front();
    QUrlQuery query(changed);
    query.removeAllQueryItems(QStringLiteral("tag"));
    query.addQueryItem(QStringLiteral("tag"), QStringLiteral("newtag"));
    changed.setQuery(query);
    EXPECT_FALSE(pipeline.cachedImage(changed));
    QCoro::waitFor(pipeline.image(changed));
    EXPECT_EQ(server.requestCount(urls.front().path()), 2);
}

TEST_F(ImagePipelineTest, OnlyBytesThatDecodeAreCached)
{
    ServerLibrary server(home(), {"--tracks", "1"});
    ASSERT_TRUE(server.ready());
    SorvelImageLibrary library;
    ImagePipeline pipeline(library);
    const auto track = server.store().reads().track(server.trackIds().front());
    const auto url = server.client().imageUrl(track->imageItemId(), track->imageTag());
    ASSERT_TRUE(url && track->imageTag());

    server.server().control(
        QStringLiteral("/__control/fault"),
        {{"path", QStringLiteral("^") + url->path() + QStringLiteral("$")}, {"status", 200}, {"body", "not an image"}});
    EXPECT_FALSE(QCoro::waitFor(pipeline.image(*url)));
    EXPECT_FALSE(pipeline.cachedImage(*url));
    EXPECT_FALSE(library.containsImageData(ImagePipeline::key(*url)));

    // The next load asks the server again and keeps what it sends now.
    server.server().control(QStringLiteral("/__control/clear-faults"), {});
    const auto loaded = QCoro::waitFor(pipeline.image(*url));
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(QImage::fromData(*loaded).isNull());
    EXPECT_EQ(pipeline.cachedImage(*url), loaded);
    EXPECT_EQ(server.requestCount(url->path()), 2);
}

// A cancelled request ends its load with none, and its reply goes only once control is back in the event
// loop: Qt still uses an aborted reply after its finished() signal, inside which the load resumes.
TEST_F(ImagePipelineTest, ACancelledRequestEndsWithNoneAndItsReplyOutlivesTheAbort)
{
    ServerLibrary server(home(), {"--tracks", "1"});
    ASSERT_TRUE(server.ready());
    const auto track = server.store().reads().track(server.trackIds().front());
    const auto url = server.client().imageUrl(track->imageItemId(), track->imageTag());
    ASSERT_TRUE(url);
    server.server().control(QStringLiteral("/__control/fault"),
                            {{"path", QStringLiteral("/Images/")}, {"delayMs", 120'000}, {"count", -1}});
    SorvelImageLibrary library;
    ImagePipeline pipeline(library);

    auto token = std::make_unique<QObject>();
    auto load = pipeline.image(*url, token.get());
    const auto* network = pipeline.findChild<QNetworkAccessManager*>();
    ASSERT_TRUE(network);
    const auto replies = network->findChildren<QNetworkReply*>();
    ASSERT_EQ(replies.size(), 1);
    QPointer<QNetworkReply> reply = replies.front();
    QSignalSpy destroyed{reply.data(), &QObject::destroyed};
    token.reset(); // aborts the request
    EXPECT_TRUE(load.isReady());
    EXPECT_TRUE(reply) << "the reply was deleted inside its own abort";
    EXPECT_FALSE(QCoro::waitFor(std::move(load)));
    ASSERT_TRUE(!destroyed.isEmpty() || destroyed.wait(10'000));
}

// An image whose reply claims more than an image may hold is refused and nothing is stored.
TEST_F(ImagePipelineTest, AnImageOverItsLimitIsRefused)
{
    ServerLibrary server(home(), {"--tracks", "1"});
    ASSERT_TRUE(server.ready());
    const auto track = server.store().reads().track(server.trackIds().front());
    const auto url = server.client().imageUrl(track->imageItemId(), track->imageTag());
    ASSERT_TRUE(url);
    server.server().control(
        QStringLiteral("/__control/fault"),
        {{"path", QStringLiteral("/Images/")}, {"declaredLength", double(client::maxBodyBytes(client::BodyKind::Image) + 1)}});
    SorvelImageLibrary library;
    ImagePipeline pipeline(library);
    EXPECT_FALSE(QCoro::waitFor(pipeline.image(*url)));
    EXPECT_FALSE(pipeline.cachedImage(*url));
    // The next load, with no fault, is served and stored.
    EXPECT_TRUE(QCoro::waitFor(pipeline.image(*url)));
    EXPECT_TRUE(pipeline.cachedImage(*url));
}
