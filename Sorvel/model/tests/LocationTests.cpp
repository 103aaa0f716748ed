// Folders, file sizes and extended attributes on a real file system.

#include "Sorvel/model/Locations.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <system_error>

using namespace sorvel::model;

namespace {

// Checks folder paths, file sizes and extended attributes against the real file system. The folder
// test only compares paths with each other, while the others create their files in a temporary
// directory that is removed afterwards. The attribute test walks one attribute through write,
// read, emptying and removal, so its steps depend on their order.
TEST(Folders, SitUnderTheAppFolders)
{
    const QString app = *FileManager::applicationDirectory();
    EXPECT_TRUE(app.endsWith(QLatin1String("/Sorvel")));
    EXPECT_EQ(*FileManager::downloadsDirectory(), app + QStringLiteral("/Downloads"));
    EXPECT_EQ(*FileManager::imagesDirectory(), app + QStringLiteral("/Images"));
    EXPECT_EQ(*FileManager::lyricsDirectory(), app + QStringLiteral("/Lyrics"));
    EXPECT_TRUE(FileManager::cacheDirectory()->endsWith(QLatin1String("/Sorvel/SorvelCache")));
    EXPECT_EQ(*FileManager::applicationDirectory(), *FileManager::userDataDirectory() + QStringLiteral("/Sorvel"));
}

TEST(Folders, FileSizeOfEmptyAndMissingFiles)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty"));
    QFile f{empty};
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(FileManager::fileSize(empty), 0);
    // An empty file has size 0, while a missing one throws, so the two cannot be confused.
    EXPECT_THROW(FileManager::fileSize(dir.filePath(QStringLiteral("missing"))), std::system_error);
}

TEST(ExtendedAttributes, ReadWhatWasWrittenAndFailWithErrno)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image"));
    QFile f{path};
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString name = QString::fromLatin1(kImageTagAttribute);
    try {
        setExtendedAttribute(path, name, QByteArrayLiteral("tag-1"));
    } catch (const XAttrError& e) {
        // Only a file system without attribute support skips the test; any other error is thrown
        // on and fails it.
        if (e.errorNumber() == ENOTSUP)
            GTEST_SKIP() << "this file system keeps no extended attributes";
        throw;
    }
    EXPECT_EQ(extendedAttribute(path, name), QByteArrayLiteral("tag-1"));
    EXPECT_EQ(imageTagAttribute(path), QByteArrayLiteral("tag-1"));
    // An empty value is still a stored attribute: reading it succeeds, unlike reading a removed
    // one.
    setExtendedAttribute(path, name, QByteArray{});
    EXPECT_EQ(extendedAttribute(path, name), QByteArray{});
    removeExtendedAttribute(path, name);
    try {
        extendedAttribute(path, name);
        ADD_FAILURE();
    } catch (const XAttrError& e) {
        EXPECT_EQ(e.kind(), XAttrError::Kind::GetError);
        // ENODATA is the Linux error for an attribute that does not exist.
        EXPECT_EQ(e.errorNumber(), ENODATA);
    }
    EXPECT_THROW(extendedAttribute(dir.filePath(QStringLiteral("missing")), name), XAttrError);
    // This reader gives an empty result for a missing attribute or file, where extendedAttribute()
    // throws.
    EXPECT_FALSE(imageTagAttribute(path));
    EXPECT_FALSE(imageTagAttribute(dir.filePath(QStringLiteral("missing"))));
}

} // namespace
