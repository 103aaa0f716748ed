#include "BlurhashImage/ArtworkLoader.h"
#include "BlurhashImage/BlurhashImageProvider.h"
#include "BlurhashImage/BlurhashPlaceholder.h"
#include "BlurhashImage/ImageShape.h"
#include "BlurhashImage/SoftShadow.h"
#include "BlurhashImage/tests/ArtworkTestSupport.h"

#include <QBuffer>
#include <QSignalSpy>

#include <optional>

using namespace blurhashimage;
using namespace blurhashimage::testing;

namespace {

constexpr int kGuardMs = 20'000; // only keeps a broken test from hanging

struct Result {
    std::optional<QImage> image; // none: done did not run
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
    struct Case {
        ArtworkSource source;
        const char* url;
    };
    const Case cases[] = {
        {{"0123abcd", "Primary", std::nullopt}, "image://artwork/0123abcd/Primary"},
        {{"0123abcd", "Backdrop", QStringLiteral("f00d")}, "image://artwork/0123abcd/Backdrop/f00d"},
        {{"a/b c", "Primary", QStringLiteral("t?#")}, "image://artwork/a%2Fb%20c/Primary/t%3F%23"},
        {{"0123abcd", "Primary", QStringLiteral("t?"), {8, false}}, "image://artwork/0123abcd/Primary/t%3F?corner=8"},
        {{"0123abcd", "Primary", std::nullopt, {16, true}}, "image://artwork/0123abcd/Primary?corner=16&fit=1"},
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
    // Views ask for the shape on artwork sources only.
    const QUrl plain = artworkSource(QStringLiteral("ab"), std::nullopt);
    EXPECT_EQ(BlurhashPlaceholder::shapedArtwork(plain, 6, true), QUrl(QStringLiteral("image://artwork/ab/Primary?corner=6&fit=1")));
    EXPECT_EQ(BlurhashPlaceholder::shapedArtwork(plain, 0, true), plain);
    for (const char* other : {"file:///tmp/a.png", "image://blurhash/00M_A%23", "qrc:/x.png"})
        EXPECT_EQ(BlurhashPlaceholder::shapedArtwork(QUrl(QString::fromLatin1(other)), 6, false), QUrl(QString::fromLatin1(other)));
}

TEST(BlurhashPlaceholder, GivesASourceOnlyForHashesThatDecode)
{
    struct Case {
        const char* hash;
        const char* source;
    };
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

TEST(ImageShape, CropsToTheViewAndRoundsTheCornersItShows)
{
    QImage wide(400, 200, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    const auto opaque = [](const QImage& image, int x, int y) { return image.pixelColor(x, y).alpha() == 255; };
    const auto clear = [](const QImage& image, int x, int y) { return image.pixelColor(x, y).alpha() == 0; };

    struct Case {
        QSize requested;
        ImageShape shape;
        QSize expected;
        int corner; // the image's radius, in its own pixels
    };
    const Case cases[] = {
        {QSize(100, 100), {10, false}, QSize(200, 200), 20},   // fill: cropped square, twice the view's pixels
        {QSize(200, 50), {10, false}, QSize(400, 100), 20},    // fill of a wider view: cropped in height
        {QSize(100, 100), {10, true}, QSize(400, 200), 40},    // fit: whole, shown at a quarter
        {QSize(100, 100), {500, false}, QSize(200, 200), 100}, // no more than half the side: a circle
        {QSize(0, 0), {10, false}, QSize(400, 200), 10},       // no size asked: as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.requested.width() << "x" << c.requested.height() << " r" << c.shape.cornerRadius
                                          << (c.shape.fit ? " fit" : " fill"));
        const QImage out = shaped(wide, c.requested, c.shape);
        ASSERT_EQ(out.size(), c.expected);
        const int w = out.width() - 1, h = out.height() - 1;
        for (const QPoint corner : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)})
            EXPECT_TRUE(clear(out, corner.x(), corner.y())) << corner.x() << "," << corner.y();
        // Just inside the rounding on the diagonal it is clear, just past it on the edge it is opaque.
        const int inset = int(c.corner * 0.15);
        EXPECT_TRUE(clear(out, inset, inset));
        if (2 * c.corner < std::min(out.width(), out.height()))
            EXPECT_TRUE(opaque(out, c.corner + 1, 0));
        else // a circle: only the middle of each side reaches the edge
            EXPECT_TRUE(opaque(out, out.width() / 2, 1));
        EXPECT_TRUE(opaque(out, out.width() / 2, out.height() / 2));
        EXPECT_EQ(out.pixelColor(out.width() / 2, out.height() / 2), QColor(Qt::darkCyan));
    }
    EXPECT_EQ(shaped(wide, QSize(100, 100), {}).size(), wide.size()); // square: untouched
    EXPECT_TRUE(shaped(QImage(), QSize(100, 100), {10, false}).isNull());

    // The suffix the views add, as the provider reads it back.
    for (const ImageShape shape : {ImageShape{}, ImageShape{8, false}, ImageShape{3, true}}) {
        const auto [id, back] = splitShape(QStringLiteral("abc/Primary") + shapeSuffix(shape));
        EXPECT_EQ(id, QStringLiteral("abc/Primary"));
        EXPECT_EQ(back, shape);
    }
}

TEST(SoftShadow, FadesFromUnderTheShapeToNothingAtTheItemsEdge)
{
    const QColor color(20, 40, 60, 128);
    const qreal blur = 12;
    for (const qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage shadow = SoftShadow::render(QSizeF(124, 84), 16, blur, color, scale);
        ASSERT_EQ(shadow.size(), QSize(int(124 * scale), int(84 * scale)));
        const auto alphaAt = [&](qreal x, qreal y) { return shadow.pixelColor(int(x * scale), int(y * scale)).alpha(); };
        // Under the middle of the shape: the full colour.
        EXPECT_NEAR(alphaAt(62, 42), color.alpha(), 2);
        EXPECT_EQ(shadow.pixelColor(int(62 * scale), int(42 * scale)).red(), color.red());
        // At the item's edge and corners: nothing, so the shadow never shows a hard border.
        for (const QPointF p : {QPointF(0, 42), QPointF(123.5, 42), QPointF(62, 0), QPointF(0, 0), QPointF(123.5, 83.5)})
            EXPECT_LE(alphaAt(p.x(), p.y()), 2) << p.x() << "," << p.y();
        // Across the margin it falls off smoothly, and the rounded corner holds less than the straight edge.
        int previous = 256;
        for (qreal x = 18; x >= 1; x -= 1) {
            EXPECT_LE(alphaAt(x, 42), previous) << x;
            previous = alphaAt(x, 42);
        }
        EXPECT_GT(alphaAt(blur, 42), color.alpha() / 4);
        EXPECT_LT(alphaAt(blur, blur), alphaAt(blur, 42));
    }
    EXPECT_TRUE(SoftShadow::render(QSizeF(20, 20), 4, 12, Qt::black, 1).isNull()); // no room for a shape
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

    struct Case {
        QSize requested;
        QSize expected;
    };
    const Case cases[] = {
        {QSize(100, 100), QSize(200, 100)}, // covers the square: the short side fits
        {QSize(100, 0), QSize(100, 50)},    // a free side follows the aspect ratio
        {QSize(0, 0), QSize(400, 200)},     // nothing asked: as stored
        {QSize(800, 800), QSize(400, 200)}, // never larger than stored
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
    struct Case {
        const char* what;
        ArtworkSource source;
        bool signedIn;
    };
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
    EXPECT_EQ(imageRequests(albumIds[2]), 0); // nothing is asked without a session
}

TEST_F(ArtworkLoaderTest, ACancelledLoadAbortsItsRequestAndNeverCallsBack)
{
    ArtworkLoader loader(*pipeline, addresses);
    // The server would hold the reply far longer than the test waits: only an abort ends the task in time.
    server->control(QStringLiteral("/__control/fault"), {{"path", QStringLiteral("/Images/")}, {"delayMs", 120'000}, {"count", -1}});
    bool called = false;
    QSignalSpy idle(&loader, &ArtworkLoader::tasksIdle);
    const quint64 ticket = loader.load(primary(albumIds.front()), QSize(64, 64), [&](QImage) { called = true; });
    EXPECT_EQ(loader.pendingLoads(), 1);
    EXPECT_EQ(loader.runningTasks(), 1);
    loader.cancel(ticket);
    EXPECT_EQ(loader.pendingLoads(), 0);
    ASSERT_TRUE(idle.count() > 0 || idle.wait(kGuardMs)); // an abort may end the task at once
    EXPECT_EQ(loader.runningTasks(), 0);
    EXPECT_FALSE(called);
    EXPECT_FALSE(library.containsImageData(addresses->imageUrl(primary(albumIds.front()))->toString(QUrl::FullyEncoded)));
    loader.cancel(ticket); // twice, or after the end: nothing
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
    // A load from memory runs no task; one that reads the disk does (its end says so, however quick the
    // disk and the decoder were). The newest is still in memory; the oldest left it and comes back from
    // disk, not from the server.
    struct Case {
        int album;
        bool inMemory;
    };
    for (const Case c : {Case{3, true}, Case{0, false}}) {
        SCOPED_TRACE(c.album);
        QSignalSpy ended(&loader, &ArtworkLoader::loadEnded);
        QSignalSpy tasksEnded(&loader, &ArtworkLoader::tasksIdle);
        std::optional<QImage> again;
        loader.load(primary(albumIds[c.album]), QSize(100, 100), [&](QImage image) { again = std::move(image); });
        ASSERT_TRUE(!ended.isEmpty() || ended.wait(kGuardMs));
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->isNull());
        EXPECT_EQ(tasksEnded.count(), c.inMemory ? 0 : 1);
        EXPECT_EQ(imageRequests(albumIds[c.album]), 1);
    }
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
