/*
 * Checks how SorvelImageLibrary turns image addresses into keys and how it stores, finds and
 * removes images under them. The file path depends on host, image type and item, while the tag is
 * kept beside the bytes and decides whether a stored image answers a request. The tests therefore
 * store through one address, ask through others that differ in tag, port, type or item, and look
 * at the files directly to confirm what was written.
 */
#include "Sorvel/playback/SorvelImageLibrary.h"
#include "testing/playback/PlaybackFixture.h"
#include "Sorvel/model/Locations.h"

#include <QDir>
#include <QFileInfo>

using sorvel::playback::SorvelImageLibrary;
using namespace sorvel::playback::testing;

namespace {

const QString kServer = QStringLiteral("http://music.example:8096");

// Builds the address that serves as the library's key. The tag is appended as it stands, without
// percent-encoding, so callers must pass only tags that need none.
QString imageKey(const QString& item, const QString& type, const std::optional<QString>& tag)
{
    QString text = kServer + QStringLiteral("/Items/") + item + QStringLiteral("/Images/") + type
                   + QStringLiteral("?fillHeight=828&fillWidth=829&quality=96");
    if (tag)
        text += QStringLiteral("&tag=") + *tag;
    return text;
}

// Port, size parameters and tag have no part in the path. Storing the same item and type under a
// new tag therefore replaces the file instead of adding a second one.
QString storedPath(const QString& item, const QString& type = QStringLiteral("Primary"))
{
    return *sorvel::model::FileManager::imagesDirectory() + QStringLiteral("/music.example/") + type + QLatin1Char('/') + item;
}

// For rows that do not parse, itemId, type and tag are placeholders, since the test moves on
// before reading them.
struct KeyCase {
    const char* text;
    bool parses;
    const char* itemId;
    const char* type;
    // Holds the decoded value: "x%20y" in the address is expected back as "x y".
    std::optional<const char*> tag;
};

const KeyCase kKeyCases[] = {
    {"http://music.example:8096/Items/abc123/Images/Primary?tag=t1&quality=96", true, "abc123", "Primary", "t1"},
    {"http://music.example/jellyfin/Items/abc123/Images/Backdrop", true, "abc123", "Backdrop", std::nullopt},
    {"http://music.example/Items/abc123/Images/BoxRear?quality=1&tag=x%20y", true, "abc123", "BoxRear", "x y"},
    {"http://music.example/Items/abc123/Images/primary?tag=t1", false, "", "", std::nullopt}, // letter case
    {"http://music.example/Items/abc123/Images/Poster?tag=t1", false, "", "", std::nullopt},  // no such type
    {"http://music.example/Users/abc123/Images/Primary?tag=t1", false, "", "", std::nullopt}, // a user's image
    {"http://music.example/Items/ab.c/Images/Primary", false, "", "", std::nullopt},          // not a word
    {"http://music.example/Items/%2E%2E/Images/Primary", false, "", "", std::nullopt},
    {"/Items/abc123/Images/Primary", false, "", "", std::nullopt}, // no host
    {"not an address at all", false, "", "", std::nullopt},
};

} // namespace

TEST(ImageKey, ParsesOnlyItemImageAddresses)
{
    for (const auto& c : kKeyCases) {
        SCOPED_TRACE(c.text);
        const auto key = SorvelImageLibrary::Key::fromString(QString::fromUtf8(c.text));
        // An assertion that ends the test, because the lines below dereference the key and rely on
        // this result.
        ASSERT_EQ(key.has_value(), c.parses);
        if (!key)
            continue;
        // The hostname carries neither port nor base path: the rows with ":8096" and with
        // "/jellyfin" both yield the bare host.
        EXPECT_EQ(key->hostname, QStringLiteral("music.example"));
        EXPECT_EQ(key->itemId, QString::fromUtf8(c.itemId));
        EXPECT_EQ(key->imageType, QString::fromUtf8(c.type));
        EXPECT_EQ(key->tag, c.tag ? std::optional<QString>(QString::fromUtf8(*c.tag)) : std::nullopt);
    }
}

class ImageLibraryTest : public PlaybackTest {
protected:
    // Constructed before SetUp() runs, so the library's constructor must not depend on anything
    // prepared there. Each test gets a fresh fixture and with it a fresh library.
    SorvelImageLibrary library;
};

TEST_F(ImageLibraryTest, TaggedImageIsServedOnlyForItsOwnTag)
{
    library.storeImageData("old art", imageKey("a1", "Primary", QStringLiteral("t1")));

    EXPECT_EQ(library.imageData(imageKey("a1", "Primary", QStringLiteral("t1"))), QByteArray("old art"));
    // Reading without a tag accepts whatever is stored. containsImageData is stricter: it needs
    // the tags to be equal, so the same untagged key counts as not contained further down.
    EXPECT_EQ(library.imageData(imageKey("a1", "Primary", std::nullopt)), QByteArray("old art"));
    // Artwork changed on the server: the stored bytes are not handed out for the new tag.
    EXPECT_EQ(library.imageData(imageKey("a1", "Primary", QStringLiteral("t2"))), std::nullopt);
    EXPECT_TRUE(library.containsImageData(imageKey("a1", "Primary", QStringLiteral("t1"))));
    EXPECT_FALSE(library.containsImageData(imageKey("a1", "Primary", QStringLiteral("t2"))));
    EXPECT_FALSE(library.containsImageData(imageKey("a1", "Primary", std::nullopt)));

    // Goes to the same path as the t1 image, so afterwards the bytes and the stored tag must both
    // belong to t2, and t1 must find nothing.
    library.storeImageData("new art", imageKey("a1", "Primary", QStringLiteral("t2")));
    EXPECT_EQ(readFile(storedPath("a1")), QByteArray("new art"));
    EXPECT_EQ(SorvelImageLibrary::storedTag(storedPath("a1")), QStringLiteral("t2"));
    EXPECT_EQ(library.imageData(imageKey("a1", "Primary", QStringLiteral("t2"))), QByteArray("new art"));
    EXPECT_EQ(library.imageData(imageKey("a1", "Primary", QStringLiteral("t1"))), std::nullopt);
}

TEST_F(ImageLibraryTest, UntaggedImageIsContainedOnlyForUntaggedKeys)
{
    library.storeImageData("tagged", imageKey("a1", "Primary", QStringLiteral("t1")));
    // Storing without a tag must not leave the old file's tag behind on the new bytes.
    library.storeImageData("plain", imageKey("a1", "Primary", std::nullopt));

    // If t1 survived here, a later request for t1 would be answered with the untagged bytes.
    EXPECT_EQ(SorvelImageLibrary::storedTag(storedPath("a1")), std::nullopt);
    EXPECT_TRUE(library.containsImageData(imageKey("a1", "Primary", std::nullopt)));
    EXPECT_FALSE(library.containsImageData(imageKey("a1", "Primary", QStringLiteral("t1"))));
    EXPECT_EQ(library.imageData(imageKey("a1", "Primary", std::nullopt)), QByteArray("plain"));
}

TEST_F(ImageLibraryTest, ImagesAreKeptPerItemAndType)
{
    library.storeImageData("front", imageKey("a1", "Primary", QStringLiteral("t")));
    library.storeImageData("back", imageKey("a1", "Backdrop", QStringLiteral("t")));
    library.storeImageData("other", imageKey("b2", "Primary", QStringLiteral("t")));

    EXPECT_EQ(readFile(storedPath("a1", "Primary")), QByteArray("front"));
    EXPECT_EQ(readFile(storedPath("a1", "Backdrop")), QByteArray("back"));
    EXPECT_EQ(readFile(storedPath("b2", "Primary")), QByteArray("other"));
    // Two ports of one host share the folder.
    EXPECT_EQ(library.imageData(QStringLiteral("http://music.example:9000/Items/a1/Images/Primary?tag=t")), QByteArray("front"));
    // Nothing but the image itself lies in the folder (no temporary files left behind).
    EXPECT_EQ(QDir(QFileInfo(storedPath("a1")).path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(ImageLibraryTest, RemovalNeedsTheStoredTag)
{
    library.storeImageData("art", imageKey("a1", "Primary", QStringLiteral("t1")));

    // A removal for t2 must not delete the image stored for t1, so a late request for one version
    // cannot drop another.
    library.removeImageData(imageKey("a1", "Primary", QStringLiteral("t2")));
    EXPECT_TRUE(QFileInfo::exists(storedPath("a1")));
    // removeAll() leaves the stored file in place; only the removal with the matching tag below
    // deletes it.
    library.removeAll();
    EXPECT_TRUE(QFileInfo::exists(storedPath("a1")));

    library.removeImageData(imageKey("a1", "Primary", QStringLiteral("t1")));
    EXPECT_FALSE(QFileInfo::exists(storedPath("a1")));
}

TEST_F(ImageLibraryTest, AddressesThatNameNoItemImageAreNeverStored)
{
    const QString user = kServer + QStringLiteral("/Users/u1/Images/Primary?tag=t");
    library.storeImageData("face", user);
    EXPECT_EQ(library.imageData(user), std::nullopt);
    EXPECT_FALSE(library.containsImageData(user));
    // Not even the images directory may appear, which shows the address was turned down before any
    // path was prepared.
    EXPECT_FALSE(QDir(*sorvel::model::FileManager::imagesDirectory()).exists());
}

TEST_F(ImageLibraryTest, ReadingAnyParsedKeyCreatesItsFolder)
{
    // A miss still has a side effect: the lookup creates the host and type folder, though no file.
    // An address that does not parse creates nothing, as the test above shows.
    EXPECT_EQ(library.imageData(imageKey("a1", "Thumb", std::nullopt)), std::nullopt);
    EXPECT_TRUE(QDir(QFileInfo(storedPath("a1", "Thumb")).path()).exists());
}
