#include "BlurhashImage/ArtworkLoader.h"
#include "BlurhashImage/BlurhashImageProvider.h"
#include "BlurhashImage/BlurhashPlaceholder.h"
#include "BlurhashImage/tests/ArtworkTestSupport.h"

#include <QBuffer>
#include <QSignalSpy>

#include <optional>

using namespace blurhashimage;
using namespace blurhashimage::testing;

namespace {

constexpr int kGuardMs = 20'000;   // only keeps a broken test from hanging

struct Result {
    std::optional<QImage> image;   // none: done did not run
};

// Starts a load and waits until it ended (delivered or failed).
QImage loadAndWait(ArtworkLoader& loader, const ArtworkSource& source, QSize size)
{
    Result result;
    QSignalSpy ended(&loader, &ArtworkLoader::loadEnded);
    loader.load(source, size, [&](QImage image) { result.image = std::move(image); });
    if (ended.isEmpty()) {
        EXPECT_TRUE(ended.wait(kGuardMs));
    }
    EXPECT_TRUE(result.image.has_value());
    return result.image.value_or(QImage());
}

ArtworkSource primary(const QString& id) { return {id, QStringLiteral("Primary"), std::nullopt}; }

} // namespace

TEST(ArtworkSource, RoundTripsThroughTheProviderId)
{
    struct Case { ArtworkSource source; const char* url; };
    const Case cases[] = {
        {{"0123abcd", "Primary", std::nullopt}, "image://artwork/0123abcd/Primary"},
        {{"0123abcd", "Backdrop", QStringLiteral("f00d")}, "image://artwork/0123abcd/Backdrop/f00d"},
        {{"a/b c", "Primary", QStringLiteral("t?#")}, "image://artwork/a%2Fb%20c/Primary/t%3F%23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url = c.source.toUrl();
        EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(), c.url);
        // The engine hands the provider what follows the host, as the URL prints it.
        const QString id = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        EXPECT_EQ(ArtworkSource::fromId(id), c.source);
    }
    for (const char* bad : {"", "abc", "abc/Thumb", "/Primary", "a/Primary/t/x"})
        EXPECT_FALSE(ArtworkSource::fromId(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(artworkSource(std::nullopt, QStringLiteral("t")).isEmpty());
    EXPECT_EQ(artworkSource(QStringLiteral("ab"), std::nullopt), QUrl(QStringLiteral("image://artwork/ab/Primary")));
}

TEST(BlurhashPlaceholder, GivesASourceOnlyForHashesThatDecode)
{
    struct Case { const char* hash; const char* source; };
    const Case cases[] = {
        {"LEHV6nWB2yk8pyo0adR*.7kCMdnj", "image://blurhash/LEHV6nWB2yk8pyo0adR%2A.7kCMdnj"},
        {"00M_A#", "image://blurhash/00M_A%23"},
        {"", ""},
        {"00M_A", ""},
        {"LEHV6nWB2yk8pyo0adR*.7kCMdn", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hash);
        BlurhashPlaceholder placeholder;
        QSignalSpy changed(&placeholder, &BlurhashPlaceholder::hashChanged);
        placeholder.setHash(QString::fromLatin1(c.hash));
        EXPECT_EQ(placeholder.source().toString(QUrl::FullyEncoded).toStdString(), c.source);
        EXPECT_EQ(placeholder.valid(), *c.source != 0);
        // The provider reads the hash back from the id as the engine passes it.
        if (placeholder.valid()) {
            const QString id = placeholder.source().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
            EXPECT_EQ(QUrl::fromPercentEncoding(id.toUtf8()), QString::fromLatin1(c.hash));
        }
    }
}

TEST(BlurhashCache, DecodesEachHashOnce)
{
    BlurhashCache cache;
    const auto first = cache.placeholder(QStringLiteral("LEHV6nWB2yk8pyo0adR*.7kCMdnj"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(8, 8));
    EXPECT_EQ(cache.placeholder(QStringLiteral("LEHV6nWB2yk8pyo0adR*.7kCMdnj"))->constBits()[0], first->constBits()[0]);
    EXPECT_FALSE(cache.placeholder(QStringLiteral("nope")));
    EXPECT_EQ(cache.size(), 1);
}

TEST(ArtworkDecode, ScalesDownToCoverTheRequestedSizeNeverUp)
{
    QImage wide(400, 200, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "PNG"));

    struct Case { QSize requested; QSize expected; };
    const Case cases[] = {
        {QSize(100, 100), QSize(200, 100)},   // covers the square: the short side fits
        {QSize(100, 0), QSize(100, 50)},      // a free side follows the aspect ratio
        {QSize(0, 0), QSize(400, 200)},       // nothing asked: as stored
        {QSize(800, 800), QSize(400, 200)},   // never larger than stored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.requested.width() << "x" << c.requested.height());
        EXPECT_EQ(ArtworkLoader::decodeScaled(png, c.requested).size(), c.expected);
    }
    EXPECT_TRUE(ArtworkLoader::decodeScaled(QByteArrayLiteral("not an image"), QSize(10, 10)).isNull());
}

using ArtworkLoaderTest = ArtworkTest;

TEST_F(ArtworkLoaderTest, LoadsFromTheServerOnceThenFromMemoryAndDisk)
{
    ArtworkLoader loader(*pipeline, addresses);
    const QString album = albumIds.front();

    const QImage first = loadAndWait(loader, primary(album), QSize(120, 120));
    ASSERT_FALSE(first.isNull());
    // The server's art is about square: it comes at the size shown, covering it.
    const auto covers = [](QSize size, int side) {
        return size.width() >= side && size.height() >= side && size.width() <= side + 1 && size.height() <= side + 1;
    };
    EXPECT_TRUE(covers(first.size(), 120)) << first.width() << "x" << first.height();
    EXPECT_EQ(imageRequests(album), 1);
    EXPECT_GT(loader.cachedBytes(), 0);

    // The same size again comes from memory before load() returns.
    std::optional<QImage> again;
    loader.load(primary(album), QSize(120, 120), [&](QImage image) { again = std::move(image); });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), first.size());

    // Another size is decoded from the disk cache: no second request.
    EXPECT_TRUE(covers(loadAndWait(loader, primary(album), QSize(48, 48)).size(), 48));
    EXPECT_EQ(imageRequests(album), 1);
    EXPECT_EQ(loader.pendingLoads(), 0);
}

TEST_F(ArtworkLoaderTest, AnImageThatCannotBeHadGivesNone)
{
    ArtworkLoader loader(*pipeline, addresses);
    server->control(QStringLiteral("/__control/fault"),
                    {{"path", QStringLiteral("/Items/%1/Images").arg(albumIds[1])}, {"status", 500}, {"count", -1}});
    struct Case { const char* what; ArtworkSource source; bool signedIn; };
    const Case cases[] = {
        {"unknown item", primary(QStringLiteral("00000000000000000000000000000001")), true},
        {"server error", primary(albumIds[1]), true},
        {"signed out", primary(albumIds[2]), false},
    };
    const auto client = addresses->client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        addresses->client = c.signedIn ? client : nullptr;
        EXPECT_TRUE(loadAndWait(loader, c.source, QSize(64, 64)).isNull());
    }
    EXPECT_EQ(loader.cachedBytes(), 0);
    EXPECT_EQ(imageRequests(albumIds[2]), 0);   // nothing is asked without a session
}

TEST_F(ArtworkLoaderTest, ACancelledLoadAbortsItsRequestAndNeverCallsBack)
{
    ArtworkLoader loader(*pipeline, addresses);
    // The server would hold the reply far longer than the test waits: only an abort ends the task in time.
    server->control(QStringLiteral("/__control/fault"),
                    {{"path", QStringLiteral("/Images/")}, {"delayMs", 120'000}, {"count", -1}});
    bool called = false;
    QSignalSpy idle(&loader, &ArtworkLoader::tasksIdle);
    const quint64 ticket = loader.load(primary(albumIds.front()), QSize(64, 64), [&](QImage) { called = true; });
    EXPECT_EQ(loader.pendingLoads(), 1);
    EXPECT_EQ(loader.runningTasks(), 1);
    loader.cancel(ticket);
    EXPECT_EQ(loader.pendingLoads(), 0);
    ASSERT_TRUE(idle.count() > 0 || idle.wait(kGuardMs));   // an abort may end the task at once
    EXPECT_EQ(loader.runningTasks(), 0);
    EXPECT_FALSE(called);
    EXPECT_FALSE(library.containsImageData(addresses->imageUrl(primary(albumIds.front()))->toString(QUrl::FullyEncoded)));
    loader.cancel(ticket);   // twice, or after the end: nothing
}

TEST_F(ArtworkLoaderTest, TheMemoryCacheStaysWithinItsBound)
{
    // Room for two 100 x 100 images of four bytes a pixel, not three.
    const qint64 bound = 2 * 100 * 100 * 4 + 1000;
    ArtworkLoader loader(*pipeline, addresses, bound);
    for (int i = 0; i < 4; ++i) {
        ASSERT_FALSE(loadAndWait(loader, primary(albumIds[i]), QSize(100, 100)).isNull());
        EXPECT_LE(loader.cachedBytes(), bound);
    }
    EXPECT_GT(loader.cachedBytes(), 0);
    // The oldest left memory; it comes back from disk, not from the server.
    std::optional<QImage> fromMemory;
    loader.load(primary(albumIds[0]), QSize(100, 100), [&](QImage image) { fromMemory = std::move(image); });
    EXPECT_FALSE(fromMemory);   // not delivered synchronously: it was evicted
    QSignalSpy ended(&loader, &ArtworkLoader::loadEnded);
    ASSERT_TRUE(ended.wait(kGuardMs));
    ASSERT_TRUE(fromMemory);
    EXPECT_EQ(imageRequests(albumIds[0]), 1);
}

TEST_F(ArtworkLoaderTest, APipelineGoneBeforeTheLoaderEndsItsLoadsWithoutAnImage)
{
    // The window's engine lets its loader go later than the app state's pipeline: loads still on their
    // way must end quietly instead of reaching the pipeline.
    ArtworkLoader loader(*pipeline, addresses);
    QSignalSpy ended(&loader, &ArtworkLoader::loadEnded);
    std::optional<QImage> delivered;
    loader.load(primary(albumIds.front()), QSize(64, 64), [&](QImage image) { delivered = std::move(image); });
    pipeline.reset();
    ASSERT_TRUE(ended.count() > 0 || ended.wait(kGuardMs));
    ASSERT_TRUE(delivered);
    EXPECT_TRUE(delivered->isNull());
    EXPECT_EQ(imageRequests(albumIds.front()), 0);
    // A load started after the pipeline went ends at once.
    EXPECT_TRUE(loadAndWait(loader, primary(albumIds[1]), QSize(64, 64)).isNull());
}
