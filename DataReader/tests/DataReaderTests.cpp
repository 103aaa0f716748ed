// The local file source, the private stream folder and the scrubbing of URLs for log lines.

#include "DataReader/DataReaderErrors.h"
#include "DataReader/LocalDataReader.h"
#include "DataReader/ScrubbedUrl.h"
#include "DataReader/StreamFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorvel::audio;

namespace {

QString writeTemp(QTemporaryDir& dir, const QByteArray& bytes)
{
    QString path = dir.filePath("data.bin");
    QFile f{path};
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QByteArray pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 7 + i / 256);
    return b;
}

TEST(LocalDataReader, ReadsWhatTheFileHoldsAndNothingBeyond)
{
    QTemporaryDir dir;
    const QByteArray bytes = pattern(10000);
    LocalDataReader reader{writeTemp(dir, bytes)};
    struct Case {
        std::uint64_t from;
        std::int64_t size;
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {0, 1 << 20, bytes},           // larger than the file: the whole file
        {9000, 4096, bytes.mid(9000)}, // runs past the end: up to the end
        {4096, 4096, bytes.mid(4096, 4096)},
        {10000, 10, std::nullopt}, // at the end
        {20000, 10, std::nullopt}, // beyond it
        {100, 0, QByteArray{}},    // nothing asked inside the file
        {10000, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(reader.read(c.from, c.size), c.expected);
    }
    EXPECT_EQ(reader.size(), 10000u);
}

TEST(LocalDataReader, ConcurrentReadsEachGetTheirOwnBytes)
{
    QTemporaryDir dir;
    const QByteArray bytes = pattern(1 << 20);
    LocalDataReader reader{writeTemp(dir, bytes)};
    auto readAt = [&](std::uint64_t base) {
        bool ok = true;
        for (int i = 0; i < 200; ++i) {
            const std::uint64_t from = (base + std::uint64_t(i) * 4099) % (1 << 19);
            ok = ok && reader.read(from, 4096) == bytes.mid(qsizetype(from), 4096);
        }
        return ok;
    };
    auto a = std::async(std::launch::async, readAt, 0);
    auto b = std::async(std::launch::async, readAt, 123457);
    EXPECT_TRUE(a.get());
    EXPECT_TRUE(b.get());
}

TEST(LocalDataReader, MissingFileOrFolderFailsCreation)
{
    QTemporaryDir dir;
    EXPECT_THROW(LocalDataReader{dir.filePath("missing.flac")}, IoError);
    EXPECT_THROW(LocalDataReader{dir.path()}, IoError);
}

TEST(StreamFolder, IsPrivateAndSweepsOnlyUnlockedLeftovers)
{
    QString run;
    {
        StreamFolder folder;
        run = folder.path();
        EXPECT_EQ(folder.path(), run); // one run folder per stream folder
        struct stat st {};
        const QString base = QFileInfo(run).path();
        ASSERT_EQ(::stat(QFile::encodeName(base).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        // A leftover whose lock nobody holds goes; one that another run holds stays.
        const QString leftover = base + "/run-leftover";
        const QString alive = base + "/run-alive";
        for (const QString& made : {leftover, alive}) {
            ASSERT_TRUE(QDir().mkpath(made));
            QFile lock{made + "/lock"};
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            QFile file{made + "/ABC.flac"};
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // flock() locks belong to the open file description, so a second descriptor of this process
        // holds the lock like another run would.
        const int held = ::open(QFile::encodeName(alive + "/lock").constData(), O_RDWR);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        // A second stream folder of this process is a run of its own: neither sweeps the other.
        StreamFolder other;
        const QString otherRun = other.path();
        EXPECT_NE(otherRun, run);
        folder.removeLeftovers();
        EXPECT_FALSE(QFileInfo::exists(leftover));
        EXPECT_TRUE(QFileInfo::exists(alive + "/ABC.flac"));
        EXPECT_TRUE(QFileInfo::exists(run));
        EXPECT_TRUE(QFileInfo::exists(otherRun));
        ::close(held);
        folder.removeLeftovers();
        EXPECT_FALSE(QFileInfo::exists(alive));
    }
    EXPECT_FALSE(QFileInfo::exists(run)) << "the run folder goes with its stream folder";
}

// A run folder out of sight for a while (a disk mounted over the cache folder, here a rename) makes its
// stream folder start another; the first keeps its lock, so when it is back another run's sweep leaves
// its files, which streams made before may still be using.
TEST(StreamFolder, ARunFolderOutOfSightForAWhileKeepsItsFiles)
{
    QString first, second;
    {
        StreamFolder folder;
        first = folder.path();
        const QString file = first + "/ABC.flac";
        {
            QFile f{file};
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const QString away = QFileInfo(first).path() + "/away";
        ASSERT_TRUE(QDir().rename(first, away));
        second = folder.path();
        EXPECT_NE(second, first);
        ASSERT_TRUE(QDir().rename(away, first));

        StreamFolder other;
        other.path(); // sweeps
        other.removeLeftovers();
        EXPECT_TRUE(QFileInfo::exists(file)) << "another run removed files in use";
        EXPECT_TRUE(QFileInfo::exists(second));
    }
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
}

TEST(ScrubbedUrl, HidesSecretsAndKeepsTheRest)
{
    const QUrl url{"http://user:pw@host:8096/Audio/abc/stream?static=true&api_key=SECRET&Token=T2&MediaSourceId=m"};
    const QString scrubbed = scrubbedUrl(url);
    EXPECT_FALSE(scrubbed.contains("SECRET"));
    EXPECT_FALSE(scrubbed.contains("T2"));
    EXPECT_FALSE(scrubbed.contains("pw"));
    EXPECT_TRUE(scrubbed.contains("static=true"));
    EXPECT_TRUE(scrubbed.contains("MediaSourceId=m"));
    EXPECT_TRUE(scrubbed.contains("/Audio/abc/stream"));
    EXPECT_FALSE(scrubUrlInText("Error transferring " + url.toString() + " - server replied", url).contains("SECRET"));
}

} // namespace
