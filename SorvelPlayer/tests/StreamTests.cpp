// Streams from a loopback HTTP server through the player, and the stream cache that keeps finished streams.

#include "SorvelPlayer/SorvelPlayer.h"
#include "SorvelPlayer/tests/PlayerFixture.h"
#include "testing/audio/WavFile.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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
    std::atomic<int> requests{0}; // answered so far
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

// Streams of `server`, with these items' lengths.
void streamFrom(StreamDelegate& delegate, const Server& server, const std::map<QString, double>& lengths)
{
    delegate.base = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.port));
    for (const auto& [id, seconds] : lengths)
        delegate.metadata[id] = {"T", "A", "L", seconds, std::nullopt};
}

bool makeFlac(const QString& path, double seconds)
{
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                       QStringLiteral("aevalsrc=0.3*sin(2*PI*440*t)|0.2*sin(2*PI*550*t):s=44100:d=%1").arg(seconds), "-c:a",
                       "pcm_s16le", "-f", "wav", path + ".wav"});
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

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray{};
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Sets a file's modification time (the cache's "last used") to `seconds` after the epoch.
void setUsedAt(const QString& path, time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

bool hasError(const RecordingDelegate& delegate)
{
    const auto events = delegate.events();
    return std::any_of(events.begin(), events.end(), [](const QString& e) { return e.startsWith("error "); });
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
    options.output = "wav-fast:" + dir.filePath("out.wav");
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
    options.output = "wav-fast:" + dir.filePath("again.wav");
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
        options.output = "wav-fast:" + dir.filePath("out.wav");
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
    struct Row {
        const char* name;
        QString file;
        std::optional<double> duration;
        bool cached;
    };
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
        EXPECT_TRUE(QFile::exists(r.file)); // the stream's own file is its source's to remove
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

// The cache keeps under its limit by dropping the copy used least recently; a copy played from the cache
// counts as used.
TEST(Streaming, TheCacheStaysUnderItsLimitDroppingTheLeastRecentlyUsedCopy)
{
    QTemporaryDir served, dir;
    for (const QString name : {"a", "b", "c"})
        ASSERT_TRUE(makeFlac(served.filePath(name + ".flac"), 1.0));
    const qint64 size = QFileInfo(served.filePath("a.flac")).size(); // one signal: three files of one size
    Server server{served.path()};
    StreamDelegate delegate;
    streamFrom(delegate, server, {{"a", 1.0}, {"b", 1.0}, {"c", 1.0}});
    const QString cache = dir.filePath("cache");
    SorvelPlayer::Options options;
    options.output = "null";
    options.cacheSizeLimit = size * 5 / 2;
    // A player of its own for each play, so that every item is looked up again.
    const auto playToEnd = [&](const QString& id, int times) {
        SorvelPlayer player{delegate, cache, makeEqualizer(), true, options};
        player.play({item(id)}, 0);
        ASSERT_TRUE(delegate.waitFor("didPlayToEnd " + id, times));
        player.waitForPendingCommands();
        player.waitForCacheTasks();
        EXPECT_LE(player.cacheSize(), options.cacheSizeLimit);
    };
    playToEnd("a", 1);
    playToEnd("b", 1);
    EXPECT_EQ(cachedFiles(cache), (QStringList{"127_0_0_1/a.flac", "127_0_0_1/b.flac"}));
    playToEnd("a", 2); // from the cache
    EXPECT_EQ(server.requests.load(), 2);
    playToEnd("c", 1);
    EXPECT_EQ(cachedFiles(cache), (QStringList{"127_0_0_1/a.flac", "127_0_0_1/c.flac"}));
    EXPECT_FALSE(hasError(delegate));
}

// At start the staging copies a run left behind go, and the cache is brought under its limit.
TEST(Streaming, StartSweepsLeftStagingCopiesAndTrimsTheCache)
{
    QTemporaryDir cache;
    writeFile(cache.filePath("h/.5F0A-staging.flac"), QByteArray(100, 'x'));
    writeFile(cache.filePath("h/old.flac"), QByteArray(100, 'o'));
    writeFile(cache.filePath("other/new.flac"), QByteArray(100, 'n'));
    setUsedAt(cache.filePath("h/old.flac"), 1000000000);
    setUsedAt(cache.filePath("other/new.flac"), 1000000100);
    RecordingDelegate delegate;
    SorvelPlayer::Options options;
    options.output = "null";
    options.cacheSizeLimit = 150;
    SorvelPlayer player{delegate, cache.path(), makeEqualizer(), true, options};
    player.waitForCacheTasks();
    EXPECT_EQ(cachedFiles(cache.path()), QStringList{"other/new.flac"});
}

// A cached copy that is damaged is dropped and the item streams, from where the copy failed; the finished
// stream then takes the copy's place. No error reaches the delegate.
TEST(Streaming, ADamagedCachedCopyIsDroppedAndTheItemStreams)
{
    QTemporaryDir served;
    ASSERT_TRUE(makeFlac(served.filePath("track1.flac"), 2.0));
    const QByteArray good = contents(served.filePath("track1.flac"));
    struct Row {
        const char* name;
        QByteArray copy;
    };
    const Row rows[] = {
        {"zeroed", QByteArray(good.size(), '\0')},
        {"cut to a third", good.left(good.size() / 3)},
        {"empty", QByteArray{}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QTemporaryDir dir;
        Server server{served.path()};
        StreamDelegate delegate;
        streamFrom(delegate, server, {{"track1", 2.0}});
        const QString cache = dir.filePath("cache");
        writeFile(cache + "/127_0_0_1/track1.flac", r.copy);
        SorvelPlayer::Options options;
        options.output = "wav-fast:" + dir.filePath("out.wav");
        {
            SorvelPlayer player{delegate, cache, makeEqualizer(), true, options};
            player.play({item("track1")}, 0);
            ASSERT_TRUE(delegate.waitFor("didPlayToEnd track1"));
            player.waitForPendingCommands();
            player.waitForCacheTasks();
            EXPECT_EQ(server.requests.load(), 1);
            EXPECT_FALSE(hasError(delegate));
            EXPECT_TRUE(contents(cache + "/127_0_0_1/track1.flac") == good) << "the finished stream is cached again";
        }
        // The whole item is heard (the stream resumes at a frame boundary near where the copy ended).
        EXPECT_NEAR(double(readWav(dir.filePath("out.wav")).frames()), 2.0 * 44100, 0.05 * 44100);
    }
}

// A downloaded file that cannot be decoded is reported to the delegate and the item streams instead.
TEST(Streaming, ADamagedDownloadIsReportedAndTheItemStreams)
{
    QTemporaryDir served, dir;
    ASSERT_TRUE(makeFlac(served.filePath("track1.flac"), 1.0));
    Server server{served.path()};
    StreamDelegate delegate;
    streamFrom(delegate, server, {{"track1", 1.0}});
    const QString download = dir.filePath("track1.flac");
    writeFile(download, QByteArray(int(QFileInfo(served.filePath("track1.flac")).size()), '\0'));
    delegate.files["track1"] = {QUrl::fromLocalFile(download), Format::Flac};
    SorvelPlayer::Options options;
    options.output = "null";
    SorvelPlayer player{delegate, std::nullopt, makeEqualizer(), true, options};
    player.play({item("track1")}, 0);
    ASSERT_TRUE(delegate.waitFor("didPlayToEnd track1"));
    player.waitForPendingCommands();
    EXPECT_TRUE(delegate.has("damaged track1"));
    EXPECT_EQ(server.requests.load(), 1);
    EXPECT_FALSE(hasError(delegate));
}

// A disk with no room for the stream's file (a file-size limit, with SIGXFSZ ignored, makes every write
// past it fail): the stream plays to its end from memory, after the cache gave up what it holds, and
// nothing half-written is cached.
TEST(Streaming, AFullDiskStillPlays)
{
    QTemporaryDir served, dir;
    ASSERT_TRUE(makeFlac(served.filePath("track1.flac"), 2.0));
    Server server{served.path()};
    StreamDelegate delegate;
    streamFrom(delegate, server, {{"track1", 2.0}});
    const QString cache = dir.filePath("cache");
    writeFile(cache + "/127_0_0_1/other.flac", QByteArray(1000, 'x'));
    SorvelPlayer::Options options;
    options.output = "null";
    SorvelPlayer player{delegate, cache, makeEqualizer(), true, options};
    player.waitForCacheTasks();

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = rlim_t(QFileInfo(served.filePath("track1.flac")).size() / 3);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    player.play({item("track1")}, 0);
    const bool ended = delegate.waitFor("didPlayToEnd track1");
    player.waitForPendingCommands();
    player.waitForCacheTasks();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(ended);
    EXPECT_FALSE(hasError(delegate));
    EXPECT_EQ(cachedFiles(cache), QStringList{});
}

// A disk that is really full (a small tmpfs, so only where the tests may mount one): the cache gives up its
// copies used least recently, the stream file is written whole after all, and it is cached.
TEST(Streaming, AFullDiskMakesRoomFromTheCache)
{
    QTemporaryDir served;
    ASSERT_TRUE(makeFlac(served.filePath("track1.flac"), 6.0));
    const qint64 size = QFileInfo(served.filePath("track1.flac")).size();
    // The stream files of this process go to its cache folder: the small disk is mounted there. Every test
    // process (of every build on this machine) shares the tests' cache folder, whose stream folders the disk
    // would hide and fill: this test's process takes a cache folder of its own for the while.
    struct OwnCacheFolder {
        QString savedName = QCoreApplication::applicationName();
        OwnCacheFolder() { QCoreApplication::setApplicationName(savedName + "-small-disk-" + QString::number(::getpid())); }
        ~OwnCacheFolder()
        {
            QDir().rmdir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
            QCoreApplication::setApplicationName(savedName);
        }
    } ownCacheFolder;
    const QString disk = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    ASSERT_TRUE(QDir().mkpath(disk));
    const QByteArray options = "size=" + QByteArray::number(size * 2) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, options.constData()) != 0)
        GTEST_SKIP() << "no small disk can be mounted here: " << std::strerror(errno);
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(QFile::encodeName(path).constData(), MNT_DETACH); }
    } unmount{disk};

    const QString cache = disk + "/cache";
    const QString old = cache + "/127_0_0_1/old.flac";
    const QString older = cache + "/127_0_0_1/older.flac";
    writeFile(old, QByteArray(int(size * 3 / 4), 'o'));
    writeFile(older, QByteArray(int(size * 3 / 4), 'p'));
    setUsedAt(old, 1000000100);
    setUsedAt(older, 1000000000);

    Server server{served.path()};
    StreamDelegate delegate;
    streamFrom(delegate, server, {{"track1", 6.0}});
    SorvelPlayer::Options playerOptions;
    playerOptions.output = "null";
    {
        SorvelPlayer player{delegate, cache, makeEqualizer(), true, playerOptions};
        player.play({item("track1")}, 0);
        ASSERT_TRUE(delegate.waitFor("didPlayToEnd track1"));
        player.waitForPendingCommands();
        player.waitForCacheTasks();
    }
    EXPECT_FALSE(hasError(delegate));
    EXPECT_FALSE(QFile::exists(older)) << "the copy used least recently goes first";
    EXPECT_TRUE(contents(cache + "/127_0_0_1/track1.flac") == contents(served.filePath("track1.flac")));
}
