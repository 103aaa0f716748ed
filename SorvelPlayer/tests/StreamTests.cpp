// Streams from a loopback HTTP server through the player, and the stream cache that keeps finished streams.

#include "SorvelPlayer/SorvelPlayer.h"
#include "tests/PlayerFixture.h"
#include "tests/WavFile.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <thread>

using namespace sorvel::player;
using namespace sorvel::player::testing;

namespace {

class StreamDelegate : public RecordingDelegate {
public:
    QUrl base;
    StreamRequest sorvelPlayerItemRemoteUrl(const QString& id) override
    {
        return {QNetworkRequest(QUrl(base.toString() + "/" + id + ".flac")), Format::Flac};
    }
};

struct Server {
    httplib::Server http;
    int port = 0;
    std::thread thread;
    std::atomic<int> requests{0};   // answered so far
    explicit Server(const QString& folder)
    {
        http.set_mount_point("/", folder.toStdString());
        http.set_logger([this](const httplib::Request&, const httplib::Response&) { ++requests; });
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
    }
    ~Server()
    {
        http.stop();
        thread.join();
    }
};

bool makeFlac(const QString& path, double seconds)
{
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                       QStringLiteral("aevalsrc=0.3*sin(2*PI*440*t)|0.2*sin(2*PI*550*t):s=44100:d=%1").arg(seconds),
                       "-c:a", "pcm_s16le", "-f", "wav", path + ".wav"});
    p.waitForFinished(60000);
    p.start("ffmpeg", {"-v", "error", "-y", "-i", path + ".wav", "-c:a", "flac", path});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

QStringList cachedFiles(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

TEST(Streaming, StreamedItemPlaysIsCachedAndThenPlaysFromTheCache)
{
    QTemporaryDir served, dir;
    ASSERT_TRUE(makeFlac(served.filePath("track1.flac"), 2.0));
    Server server{served.path()};
    StreamDelegate delegate;
    delegate.base = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port));
    delegate.metadata["track1"] = {"T", "A", "L", 2.0, std::nullopt};
    const QString cache = dir.filePath("cache");
    SorvelPlayer::Options options;
    options.output = "wav:" + dir.filePath("out.wav");
    {
        SorvelPlayer player{delegate, cache, makeEqualizer(), true, options};
        player.play({item("track1")}, 0);
        ASSERT_TRUE(delegate.waitFor("queueDidChange"));
        player.waitForPendingCommands();
        player.waitForCacheTasks();
        EXPECT_EQ(cachedFiles(cache), QStringList{"127_0_0_1/track1.flac"});
    }
    const auto first = readWav(dir.filePath("out.wav"));
    EXPECT_EQ(first.frames(), 2u * 44100);

    // Served no more: the second run can only come from the cache.
    QFile::remove(served.filePath("track1.flac"));
    options.output = "wav:" + dir.filePath("again.wav");
    {
        SorvelPlayer player{delegate, cache, makeEqualizer(), true, options};
        player.play({item("track1")}, 0);
        ASSERT_TRUE(delegate.waitFor("queueDidChange", 2));
        player.waitForPendingCommands();
    }
    EXPECT_EQ(readWav(dir.filePath("again.wav")).frames(), 2u * 44100);
}

// At its end the queue goes back to its first item, loaded and paused: from the stream already read, never
// from a second download, with a stream cache or without one.
TEST(Streaming, AQueueThatEndsLoadsItsFirstItemWithoutASecondDownload)
{
    QTemporaryDir served, dir;
    ASSERT_TRUE(makeFlac(served.filePath("track1.flac"), 1.0));
    for (const bool withCache : {false, true}) {
        SCOPED_TRACE(withCache ? "with a cache" : "without a cache");
        Server server{served.path()};
        StreamDelegate delegate;
        delegate.base = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port));
        SorvelPlayer::Options options;
        options.output = "wav:" + dir.filePath("out.wav");
        const std::optional<QString> cache = withCache ? std::optional(dir.filePath("cache")) : std::nullopt;
        SorvelPlayer player{delegate, cache, makeEqualizer(), true, options};
        player.play({item("track1")}, 0);
        ASSERT_TRUE(delegate.waitFor("queueDidChange"));
        player.waitForPendingCommands();
        player.waitForCacheTasks();
        EXPECT_EQ(player.currentItem(), item("track1"));
        EXPECT_EQ(player.playbackStatus(), PlaybackStatus::Paused);
        EXPECT_EQ(server.requests.load(), 1);
        // And it plays again from its start.
        player.play();
        ASSERT_TRUE(delegate.waitFor("queueDidChange", 2));
        player.waitForPendingCommands();
        EXPECT_EQ(delegate.count("didPlayToEnd track1"), 2);
        EXPECT_EQ(server.requests.load(), 1);
    }
}

TEST(Streaming, FinishedStreamsAreCheckedBeforeTheyAreCached)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("download.flac");
    ASSERT_TRUE(makeFlac(file, 3.0));
    QFile truncated(dir.filePath("short.flac"));
    {
        QFile full(file);
        ASSERT_TRUE(full.open(QIODevice::ReadOnly) && truncated.open(QIODevice::WriteOnly));
        truncated.write(full.read(full.size() / 3));
        truncated.close();
    }
    struct Row { const char* name; QString file; std::optional<double> duration; bool cached; };
    const Row rows[] = {
        {"length as expected", file, 3.0, true},
        {"within one second", file, 3.9, true},
        {"too long for its metadata", file, 10.0, false},
        {"no metadata: not cached", file, std::nullopt, false},
        {"truncated download", truncated.fileName(), 3.0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir cacheDir;
        RecordingDelegate delegate;
        if (r.duration)
            delegate.metadata["abc"] = {"T", "A", "L", *r.duration, std::nullopt};
        SorvelPlayer::Options options;
        options.output = "null";
        SorvelPlayer player{delegate, cacheDir.path(), makeEqualizer(), true, options};
        player.didCompleteRemoteDownload("abc", QUrl::fromLocalFile(r.file), QUrl("http://server.example:8096/Audio/abc/stream"));
        player.waitForCacheTasks();
        // Nothing half-written or staged is ever left in the cache.
        EXPECT_EQ(cachedFiles(cacheDir.path()), r.cached ? QStringList{"server_example/abc.flac"} : QStringList{});
        EXPECT_TRUE(QFile::exists(r.file));   // the stream's own file is its source's to remove
    }
}

TEST(Streaming, DuplicateDownloadLeavesTheCachedFileAlone)
{
    QTemporaryDir dir, cacheDir;
    const QString file = dir.filePath("download.flac");
    ASSERT_TRUE(makeFlac(file, 1.0));
    RecordingDelegate delegate;
    delegate.metadata["abc"] = {"T", "A", "L", 1.0, std::nullopt};
    SorvelPlayer::Options options;
    options.output = "null";
    SorvelPlayer player{delegate, cacheDir.path(), makeEqualizer(), true, options};
    const QString cached = cacheDir.filePath("h/abc.flac");
    QDir().mkpath(cacheDir.filePath("h"));
    QFile existing(cached);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();
    player.didCompleteRemoteDownload("abc", QUrl::fromLocalFile(file), QUrl("http://h/x"));
    player.waitForCacheTasks();
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "keep");
    EXPECT_EQ(cachedFiles(cacheDir.path()), QStringList{"h/abc.flac"});
}
