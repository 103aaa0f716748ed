// Streams from the test server over loopback: whole streams, a dropped connection resumed by a range
// request, a server that then refuses ranges, 404, 401 and 5xx answers, the finished-download report and
// the temporary file's life.

#include "AudioReader/AudioReaderErrors.h"
#include "AudioReader/AudioSource.h"
#include "AudioReader/tests/AudioTestFiles.h"
#include "DataReader/DataReaderErrors.h"
#include "DataReader/NetworkReader.h"
#include "DataReader/RemoteDataReader.h"
#include "DataReader/StreamServices.h"
#include "testing/TestServerProcess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QUrlQuery>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <sys/resource.h>
#include <future>
#include <thread>
#include <mutex>

using namespace sorvel::audio;
using sorvel::audio::Format;
using sorvel::audio::StreamServices;
using sorvel::audio::testing::decodeAll;
using sorvel::audio::testing::Decoded;
using sorvel::testing::TestServerProcess;

namespace {

class RecordingDelegate : public AudioSourceDelegate {
public:
    void didCompleteRemoteDownload(const QString& itemId, const QUrl& fileURL, const QUrl& remoteURL) override
    {
        std::lock_guard lock{m_mutex};
        m_itemId = itemId;
        m_file = fileURL;
        m_remote = remoteURL;
        m_bytes = [&] {
            QFile f{fileURL.toLocalFile()};
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray{};
        }();
        ++m_calls;
        m_called.notify_all();
    }
    /// The decode can end before the last bytes are in (nothing after the audio is needed): the
    /// download's end is reported when it comes.
    void waitForCall()
    {
        std::unique_lock lock{m_mutex};
        m_called.wait(lock, [&] { return m_calls > 0; });
    }
    std::condition_variable m_called;
    std::mutex m_mutex;
    QString m_itemId;
    QUrl m_file, m_remote;
    QByteArray m_bytes;
    int m_calls = 0;
};

class Streams : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new TestServerProcess{};
        if (!s_server->started())
            return;
        s_token = s_server->control("/__control/token", {}).value("AccessToken").toString();
        for (const auto& media : s_server->control("/__control/state", {}).value("media").toArray())
            s_paths[media.toObject().value("key").toString()] = media.toObject().value("path").toString();
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_server && s_server->started());
        s_server->control("/__control/clear-faults", {});
    }

    // The network thread and stream folder the streams of one test share, as the app's player's do.
    const std::shared_ptr<StreamServices> streams = std::make_shared<StreamServices>();

    // A new track with the media `key`; its stream address, with or without a token.
    static QString addTrack(const QString& key)
    {
        return s_server->control("/__control/items/add", {{"type", "Audio"}, {"media", key}}).value("Id").toString();
    }
    static QNetworkRequest streamRequest(const QString& id, bool withToken = true)
    {
        QUrl url = s_server->url();
        url.setPath(QStringLiteral("/Audio/%1/stream").arg(id));
        QUrlQuery query;
        query.addQueryItem("static", "true");
        if (withToken)
            query.addQueryItem("api_key", s_token);
        url.setQuery(query);
        return QNetworkRequest{url};
    }
    static void fault(const QString& id, QJsonObject rule)
    {
        rule.insert("path", QStringLiteral("^/Audio/%1/stream$").arg(id));
        s_server->control("/__control/fault", rule);
    }
    static std::vector<QJsonObject> streamRequests(const QString& id)
    {
        return s_server->requests(QStringLiteral("/Audio/%1/stream").arg(id));
    }
    static Decoded decodeLocal(const QString& key, Format format)
    {
        AudioSource source{QStringLiteral("local"), QUrl::fromLocalFile(s_paths.value(key)), AudioFormat::forFormat(format)};
        return decodeAll(source);
    }
    static QByteArray fileOf(const QString& key)
    {
        QFile f{s_paths.value(key)};
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray{};
    }

    static TestServerProcess* s_server;
    static QString s_token;
    static QHash<QString, QString> s_paths;
};
// A full disk, simulated with a file-size limit (with SIGXFSZ ignored, a write past it fails with EFBIG)
// while this lives.
struct FileSizeLimit {
    explicit FileSizeLimit(qint64 bytes)
    {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        struct rlimit limited = saved;
        limited.rlim_cur = rlim_t(bytes);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit()
    {
        lift();
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    void lift() { ::setrlimit(RLIMIT_FSIZE, &saved); }

    struct rlimit saved {};
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
};

TestServerProcess* Streams::s_server = nullptr;
QString Streams::s_token;
QHash<QString, QString> Streams::s_paths;

TEST_F(Streams, EveryFormatStreamsToTheSamplesOfItsFile)
{
    const std::pair<const char*, Format> cases[] = {
        {"flac-6s", Format::Flac},        {"m4a-aac-end-6s", Format::Aac}, {"m4a-alac-end-6s", Format::Alac},
        {"m4a-aac-fast-6s", Format::Aac}, {"mp3-6s", Format::Mp3},
    };
    for (const auto& [key, format] : cases) {
        SCOPED_TRACE(key);
        const QString id = addTrack(key);
        RecordingDelegate delegate;
        QString tempPath;
        {
            AudioSource source{id, streams, streamRequest(id), AudioFormat::forFormat(format),
                               QString::fromLatin1(key).section('-', 0, 0)};
            source.setDelegate(&delegate);
            tempPath = source.remoteDataReader()->filePath();
            const Decoded streamed = decodeAll(source);
            const Decoded local = decodeLocal(key, format);
            ASSERT_FALSE(local.interleaved.empty());
            EXPECT_EQ(streamed.interleaved.size(), local.interleaved.size());
            EXPECT_TRUE(streamed.interleaved == local.interleaved);
            delegate.waitForCall();
            std::lock_guard lock{delegate.m_mutex};
            EXPECT_EQ(delegate.m_calls, 1);
            EXPECT_EQ(delegate.m_itemId, id);
            EXPECT_EQ(delegate.m_file, QUrl::fromLocalFile(tempPath));
            EXPECT_EQ(delegate.m_remote, streamRequest(id).url());
            EXPECT_TRUE(delegate.m_bytes == fileOf(key));
            EXPECT_TRUE(QFileInfo::exists(tempPath));
        }
        EXPECT_FALSE(QFileInfo::exists(tempPath)) << "the temporary file outlived its source";
    }
}

// However the bytes arrive, the item decodes to the file's samples: an MP3's end padding is trimmed after
// a resumed transfer too.
TEST_F(Streams, DroppedConnectionResumesWithARangeRequest)
{
    for (const auto& [key, format] : {std::pair{"flac-6s", Format::Flac}, std::pair{"mp3-6s", Format::Mp3}}) {
        SCOPED_TRACE(key);
        const QString id = addTrack(key);
        fault(id, {{"dropAfterBytes", 30000}, {"count", 1}});
        AudioSource source{id, streams, streamRequest(id), AudioFormat::forFormat(format),
                           QString::fromLatin1(key).section('-', 0, 0)};
        const Decoded local = decodeLocal(key, format);
        ASSERT_FALSE(local.interleaved.empty());
        const Decoded streamed = decodeAll(source);
        EXPECT_EQ(streamed.interleaved.size(), local.interleaved.size());
        EXPECT_TRUE(streamed.interleaved == local.interleaved);
        EXPECT_EQ(source.remoteDataReader()->retryCount(), 1);
        // One restart, from the first missing byte. (When Qt's connection sees the server's close before it
        // has read the answer, Qt sends the same request once more by itself, on a new connection, and ends
        // the reply without an error, short: the reader's own requests are still one whole and one range.)
        // That repeat and the restart travel on connections of their own, so the server may take either
        // first: only the first request's place is known.
        const auto requests = streamRequests(id);
        ASSERT_GE(requests.size(), 2u);
        EXPECT_LE(requests.size(), 3u);
        QStringList ranges;
        for (const auto& r : requests)
            ranges << r.value("headers").toObject().value("Range").toString();
        EXPECT_EQ(ranges.first(), "");
        EXPECT_EQ(ranges.filter("bytes=").join(','), "bytes=30000-");
        EXPECT_EQ(ranges.count(QString{}), ranges.size() - 1)
            << "every other request asks for the whole: " << ranges.join(',').toStdString();
        QFile file{source.remoteDataReader()->filePath()};
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == fileOf(key));
    }
}

TEST_F(Streams, ServerThatRefusesRangesFailsTheStream)
{
    const QString id = addTrack("flac-6s");
    // The first answer pauses half-way to its drop; the rule that refuses ranges comes in meanwhile, so it
    // only meets the restart.
    fault(id, {{"dropAfterBytes", 100000}, {"stallAfterBytes", 50000}, {"stallMs", 2000}, {"count", 1}});
    AudioSource source{id, streams, streamRequest(id), AudioFormat::forFormat(Format::Flac), "flac"};
    while (source.remoteDataReader()->totalBytesWritten() < 50000)
        std::this_thread::yield();
    fault(id, {{"noRanges", true}, {"count", -1}});
    try {
        decodeAll(source);
        FAIL() << "no error";
    } catch (const RemoteDataReaderError& e) {
        EXPECT_EQ(e.kind(), RemoteDataReaderError::Kind::RangeNotSupported);
        EXPECT_STREQ(e.what(), "Playback interrupted.");
    }
    // Only the first answer's bytes are on disk: a 200 to a range request is never appended.
    EXPECT_EQ(source.remoteDataReader()->totalBytesWritten(), 100000);
    EXPECT_THROW(source.nextBuffer(), RemoteDataReaderError);
}

// A server that forgot the session between the first answer and the restart: the stream ends as refused
// for the sign-in, not as an interrupted one.
TEST_F(Streams, ARestartRefusedForTheSignInSaysSo)
{
    const QString id = addTrack("flac-6s");
    // The first answer waits at a gate; the refusing rule comes in meanwhile, so it only meets the restart.
    fault(id, {{"dropAfterBytes", 30000}, {"hold", "first"}, {"count", 1}});
    AudioSource source{id, streams, streamRequest(id), AudioFormat::forFormat(Format::Flac), "flac"};
    ASSERT_TRUE(s_server->control("/__control/gate/wait", {{"name", "first"}}).value("held").toBool());
    fault(id, {{"status", 401}, {"count", -1}});
    s_server->control("/__control/gate/open", {{"name", "first"}});
    try {
        decodeAll(source);
        FAIL() << "no error";
    } catch (const RemoteDataReaderError& e) {
        EXPECT_EQ(e.kind(), RemoteDataReaderError::Kind::BadStatus);
        EXPECT_EQ(e.status(), 401);
        EXPECT_NE(e.userMessage().indexOf(QStringLiteral("sign in again")), -1) << e.userMessage().toStdString();
    }
}

TEST_F(Streams, ErrorAnswersAreNeverTakenForAudio)
{
    struct Case {
        const char* name;
        int status; // 0: ask without a token
    };
    for (const Case c : {Case{"404", 404}, Case{"401 without a token", 0}, Case{"403", 403}}) {
        SCOPED_TRACE(c.name);
        const QString id = addTrack("mp3-2s");
        if (c.status)
            fault(id, {{"status", c.status}, {"body", "<html>an error page that must not be decoded</html>"}, {"count", -1}});
        AudioSource source{id, streams, streamRequest(id, c.status != 0), AudioFormat::forFormat(Format::Mp3), "mp3"};
        try {
            source.nextBuffer();
            FAIL() << "no error";
        } catch (const NetworkReaderError& e) {
            EXPECT_EQ(c.status, 404);
            EXPECT_EQ(e.path(), QStringLiteral("/Audio/%1/stream").arg(id));
        } catch (const RemoteDataReaderError& e) {
            EXPECT_EQ(e.kind(), RemoteDataReaderError::Kind::BadStatus);
            EXPECT_EQ(e.status(), c.status ? c.status : 401);
        }
        EXPECT_EQ(source.remoteDataReader()->totalBytesWritten(), 0);
        EXPECT_EQ(streamRequests(id).size(), 1u); // not retried
    }
}

TEST_F(Streams, ServerErrorsAreRetriedWithinThreeRestarts)
{
    {
        const QString id = addTrack("flac-2s");
        fault(id, {{"status", 500}, {"count", 2}});
        AudioSource source{id, streams, streamRequest(id), AudioFormat::forFormat(Format::Flac), "flac"};
        EXPECT_TRUE(decodeAll(source).interleaved == decodeLocal("flac-2s", Format::Flac).interleaved);
        EXPECT_EQ(source.remoteDataReader()->retryCount(), 2);
    }
    {
        const QString id = addTrack("flac-2s");
        fault(id, {{"status", 503}, {"count", -1}});
        AudioSource source{id, streams, streamRequest(id), AudioFormat::forFormat(Format::Flac), "flac"};
        try {
            source.nextBuffer();
            FAIL() << "no error";
        } catch (const RemoteDataReaderError& e) {
            EXPECT_EQ(e.kind(), RemoteDataReaderError::Kind::MaxRetryAttemptsExceeded);
        }
        EXPECT_EQ(streamRequests(id).size(), 4u);
        EXPECT_EQ(source.remoteDataReader()->totalBytesWritten(), 0);
    }
}

TEST_F(Streams, InterruptReleasesAReadOfAStalledStreamAndDestructionRemovesTheFile)
{
    const QString id = addTrack("flac-15s");
    fault(id, {{"stallAfterBytes", 400000}, {"stallMs", 5000}});
    auto reader = std::make_unique<RemoteDataReader>(streams, streamRequest(id), "flac");
    const QString path = reader->filePath();
    // More than the whole file: it can only be served once the stalled download has ended. The
    // interruption holds until resumeReads(), so it releases the read whether or not it waits yet.
    auto blocked = std::async(std::launch::async, [&] { return reader->read(0, 100 << 20); });
    reader->interruptReads();
    EXPECT_THROW(blocked.get(), CancelledError);
    reader->resumeReads();
    const auto head = reader->read(0, 1000);
    ASSERT_TRUE(head);
    EXPECT_TRUE(*head == fileOf("flac-15s").left(1000));
    EXPECT_FALSE(reader->isComplete());
    reader.reset(); // cancels the stalled download
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A full disk never ends the stream: space is asked for once, and where none is freed the rest is kept in memory.
TEST_F(Streams, FullDiskNeverEndsTheStream)
{
    const Decoded expected = decodeLocal("flac-15s", Format::Flac);
    const qint64 fileSize = fileOf("flac-15s").size();
    struct Row {
        const char* name;
        bool reclaimFrees;
        qint64 onDisk;
        bool reported;
    };
    const Row rows[] = {
        {"nothing to reclaim: the rest is held in memory", false, 200000, false},
        {"space reclaimed: the file is whole", true, fileSize, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString id = addTrack("flac-15s");
        FileSizeLimit limit{200000};
        std::atomic<int> asked{0};
        const int token = streams->folder.addReclaimer([&](std::int64_t) -> std::int64_t {
            ++asked;
            if (!r.reclaimFrees)
                return 0;
            limit.lift(); // as if old files had gone
            return 1 << 20;
        });
        {
            RecordingDelegate delegate;
            AudioSource source{id, streams, streamRequest(id), AudioFormat::forFormat(Format::Flac), "flac"};
            source.setDelegate(&delegate);
            const Decoded decoded = decodeAll(source);
            ASSERT_FALSE(expected.interleaved.empty());
            EXPECT_TRUE(decoded.interleaved == expected.interleaved);
            auto* reader = source.remoteDataReader();
            EXPECT_EQ(reader->totalBytesWritten(), fileSize);
            EXPECT_EQ(QFileInfo(reader->filePath()).size(), r.onDisk);
            EXPECT_EQ(reader->isHeldInMemory(), !r.reclaimFrees);
            EXPECT_EQ(asked.load(), 1);
            // Past the end: served once the download's end has been announced (after its report).
            const auto whole = reader->read(0, fileSize + 1);
            ASSERT_TRUE(whole);
            EXPECT_TRUE(*whole == fileOf("flac-15s"));
            std::lock_guard lock{delegate.m_mutex};
            EXPECT_EQ(delegate.m_calls, r.reported ? 1 : 0);
            if (r.reported) {
                EXPECT_TRUE(delegate.m_bytes == fileOf("flac-15s"));
            }
        }
        streams->folder.removeReclaimer(token);
    }
}

// A disk that refuses the stream's file past its first bytes: the rest is read through a window in
// memory, paused while full and resumed by range requests, and read again from the server where a read
// goes behind it or far beyond it. The bytes held stay within the window (plus one delivery of the
// network) however long the stream, also one whose replies carry no length, or neither a length nor
// ranges (asked again from its start), and every read gets the file's bytes.
TEST_F(Streams, AStreamTheDiskRefusesHoldsABoundedWindowInMemory)
{
    const QByteArray file = fileOf("flac-15s");
    const qint64 diskEnd = 200000;
    const qint64 window = 128 << 10;
    ASSERT_GT(file.size() - diskEnd, 6 * window);
    streams->memoryWindow = window;
    struct Read {
        qint64 from, size;
    };
    struct Row {
        const char* name;
        std::vector<Read> reads; // after these, the whole file from byte 0 in 16 KiB pieces
        bool decode;             // decoded by the audio source instead of read piece by piece
        const char* sentAs;      // the fault every reply is sent under: "chunked" (without Content-Length),
                                 // "live" (nor ranges either, as a live transcode), or none
    };
    const std::vector<Read> jumps{
        {diskEnd + 5 * window, 1000}, {diskEnd + 1000, 20000}, {file.size() - 100, 1000}, {diskEnd - 10, 30}};
    const Row rows[] = {
        {"read in order to the end", {}, false, nullptr},
        {"decoded to the samples of the file", {}, true, nullptr},
        {"a jump far beyond the window, then back behind it", jumps, false, nullptr},
        {"sent without a length, decoded", {}, true, "chunked"},
        {"sent without a length, a jump far beyond the window, then back behind it", jumps, false, "chunked"},
        {"sent as a live transcode, read in order to the end", {}, false, "live"},
        {"sent as a live transcode, decoded", {}, true, "live"},
        {"sent as a live transcode, a jump far beyond the window, then back behind it", jumps, false, "live"},
    };
    const Decoded expected = decodeLocal("flac-15s", Format::Flac);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString id = addTrack("flac-15s");
        if (r.sentAs)
            fault(id, {{r.sentAs, true}, {"count", -1}});
        const FileSizeLimit limit{diskEnd};
        {
            AudioSource source{id, streams, streamRequest(id), AudioFormat::forFormat(Format::Flac), "flac"};
            auto* reader = source.remoteDataReader();
            // The first transfer fills the window before any read, so that it pauses however fast the
            // reads would have kept up with it.
            while (reader->peakBytesInMemory() < window)
                std::this_thread::yield();
            if (r.decode) {
                EXPECT_TRUE(decodeAll(source).interleaved == expected.interleaved);
            } else {
                for (const auto& read : r.reads) {
                    SCOPED_TRACE(read.from);
                    const auto bytes = reader->read(std::uint64_t(read.from), read.size);
                    ASSERT_TRUE(bytes);
                    EXPECT_TRUE(*bytes == file.mid(read.from, read.size));
                }
                QByteArray whole;
                while (const auto piece = reader->read(std::uint64_t(whole.size()), 16 << 10))
                    whole += *piece;
                EXPECT_EQ(whole.size(), file.size());
                EXPECT_TRUE(whole == file);
            }
            EXPECT_TRUE(reader->isHeldInMemory());
            EXPECT_EQ(QFileInfo(reader->filePath()).size(), diskEnd);
            EXPECT_GT(reader->peakBytesInMemory(), 0);
            EXPECT_LE(reader->peakBytesInMemory(), window + NetworkReader::kMaxDelivery);
            const auto requests = streamRequests(id);
            EXPECT_GT(requests.size(), 1u) << "the rest came by further requests";
            if (QLatin1String(r.sentAs) == QLatin1String("live")) {
                for (const auto& request : requests)
                    EXPECT_EQ(request.value("headers").toObject().value("Range").toString(), "") << "asked again from the start";
            }
        }
    }
}

TEST_F(Streams, MissingFolderForTheTemporaryFileFailsConstruction)
{
    EXPECT_THROW(RemoteDataReader(streams, streamRequest(addTrack("mp3-2s")), "mp3", "/nonexistent/folder"), IoError);
}

} // namespace
