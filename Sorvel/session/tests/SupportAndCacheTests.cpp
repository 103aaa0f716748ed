/*
 * Checks two helpers of the session: the support mail and the clearing of the cache folder. The
 * mail tests fill in facts by hand and compare the body character for character; that body is then
 * the reference for what must come back out of the mailto URL. The cache tests work on real files
 * below a temporary folder that goes away with each test. Both cache results and mail URLs are
 * optionals with opposite meanings: an empty one means success for the clearing, but no mail for
 * the URL.
 */
#include "Sorvel/session/SupportAndCache.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace sorvel::session;

namespace {

// A failed assertion here returns from this helper only, so the calling test goes on. The file is
// closed, and its byte written out, when `file` goes out of scope.
void touch(const QString& path)
{
    QFile file{path};
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

TEST(SupportMail, BodyCarriesTheFactsInOrder)
{
    const SupportMailFacts facts{QStringLiteral("0.1.0 (1)"), QStringLiteral("x86_64"), QStringLiteral("de_DE"), std::nullopt};
    EXPECT_EQ(supportMailBody(facts), QStringLiteral("\n\n------\nApp: dev.vanto.Sorvel 0.1.0 (1)\nModel: x86_64"
                                                     "\nLocale: de_DE\nJellyfin: N/A"));
    auto withServer = facts;
    withServer.serverVersion = QStringLiteral("10.9.11");
    EXPECT_TRUE(supportMailBody(withServer).endsWith(QStringLiteral("\nJellyfin: 10.9.11")));
}

TEST(SupportMail, SubjectAndBodyArePercentEncodedAndReadBack)
{
    const SupportMailFacts facts{QStringLiteral("0.1.0 (1)"), QStringLiteral("x86_64"), QStringLiteral("en_US"),
                                 QStringLiteral("10.9.11")};
    const auto url = supportMailUrl(QStringLiteral("help@example.org"), facts);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url->path(), QStringLiteral("help@example.org"));
    const QString encoded = QString::fromLatin1(url->toEncoded());
    // The body holds spaces and line breaks, so these two checks only pass if the URL itself
    // carries them percent-encoded.
    EXPECT_FALSE(encoded.contains(u' '));
    EXPECT_FALSE(encoded.contains(u'\n'));
    const QUrlQuery query{*url};
    // Full decoding is needed for the comparison: the default form may leave sequences such as an
    // encoded line break as they are.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Sorvel support"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), supportMailBody(facts));
    // No address, or none a mail could reach: no mail, so the menu leaves the entry out.
    for (const char* none : {"", "  ", "support", "support@sorvel.invalid", "Help@Example.INVALID"})
        EXPECT_FALSE(supportMailUrl(QString::fromLatin1(none), facts)) << none;
}

TEST(SupportMail, TheMachineNameHasNoTrailingZeroBytes)
{
    const auto facts = currentSupportMailFacts(std::nullopt);
    EXPECT_FALSE(facts.machine.isEmpty());
    // A QString counts zero characters in its length, so a name made of nothing else would pass
    // the check above.
    EXPECT_FALSE(facts.machine.contains(QChar{0}));
}

TEST(CacheClearing, EmptiesTheFolderAndKeepsIt)
{
    QTemporaryDir root;
    const QString cache = root.filePath(QStringLiteral("SorvelCache"));
    ASSERT_TRUE(QDir{}.mkpath(cache + QStringLiteral("/nested")));
    touch(cache + QStringLiteral("/a.flac"));
    touch(cache + QStringLiteral("/.hidden"));
    touch(cache + QStringLiteral("/nested/b.mp3"));
    // A link to a folder outside the cache goes; what it points at stays.
    const QString outside = root.filePath(QStringLiteral("keep"));
    ASSERT_TRUE(QDir{}.mkpath(outside));
    touch(outside + QStringLiteral("/precious"));
    ASSERT_TRUE(QFile::link(outside, cache + QStringLiteral("/link")));

    EXPECT_EQ(clearCacheFolder(cache), std::nullopt);
    EXPECT_TRUE(QFileInfo{cache}.isDir());
    // Without the Hidden flag a leftover `.hidden` would go unnoticed and the folder would pass as
    // empty.
    EXPECT_TRUE(QDir{cache}.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/precious")));
}

TEST(CacheClearing, AMissingFolderCountsAsClearedAndIsCreated)
{
    QTemporaryDir root;
    // The parent folder is missing too, so the whole path has to be created.
    const QString cache = root.filePath(QStringLiteral("deeper/SorvelCache"));
    EXPECT_EQ(clearCacheFolder(cache), std::nullopt);
    EXPECT_TRUE(QFileInfo{cache}.isDir());
}

TEST(CacheClearing, RefusesAnyOtherFolder)
{
    QTemporaryDir root;
    touch(root.filePath(QStringLiteral("mine")));
    // The folder exists and holds a file, so the refusal has to come before anything is deleted;
    // the last check shows that the file survived.
    EXPECT_TRUE(clearCacheFolder(root.path()).has_value());
    EXPECT_TRUE(clearCacheFolder(QString{}).has_value());
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("mine"))));
}
