// What tracks, albums and download records derive from their stored values.

#include "StoreFixture.h"

#include "Sorvel/model/Locations.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace sorvel::model;
using namespace sorvel::model::testing;
using sorvel::player::Format;

namespace {

// A track with a row id and a server id and nothing else, so a test sees only the fields it sets
// itself and the fallbacks.
Track storedTrack()
{
    Track t;
    t.rowId = 1;
    t.id = QStringLiteral("t1");
    return t;
}

TEST(TrackValues, ATrackThatIsNotStoredReadsAsDefaults)
{
    // Values are filled in on purpose: with neither a row id nor a server id, the name's colon may
    // not give a work title, nor may the gain or codec show through.
    Track t;
    t.name = QStringLiteral("Ignored: really");
    t.codec = QStringLiteral("mp3");
    t.normalizationGain_ = 2.0;
    t.durationInSeconds = 30;
    EXPECT_EQ(t.displayName(), QStringLiteral("Untitled"));
    EXPECT_EQ(t.artistsText(), QStringLiteral("Unknown artist"));
    EXPECT_EQ(t.albumName(), QStringLiteral("Untitled album"));
    EXPECT_EQ(t.duration(), std::chrono::seconds{0});
    EXPECT_FALSE(t.workTitle());
    EXPECT_FALSE(t.normalizationGain());
    EXPECT_FALSE(t.playerFormat());
    EXPECT_FALSE(t.hasImageTag());
    EXPECT_FALSE(t.isFavoriteInContext());
}

TEST(TrackValues, ArtistLine)
{
    Track t = storedTrack();
    t.artistRowNames = {QStringLiteral("Solo")};
    EXPECT_EQ(t.artistsText(), QStringLiteral("Solo")); // no names list: the linked artists
    // Linked artists that are an empty list give an empty line, not the "Unknown artist" of an
    // unstored track.
    t.artistRowNames = {};
    EXPECT_EQ(t.artistsText(), QString{});
    t.artistNames = QStringList{};
    EXPECT_EQ(t.artistsText(), QString{});
    t.artistNames = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    EXPECT_EQ(t.artistsText(), QStringLiteral("A, B"));
}

TEST(TrackValues, WorkTitles)
{
    struct Case {
        std::optional<const char*> name;
        std::optional<const char*> work;
    };
    // The expected title is the first non-empty piece between the colons, then trimmed. ":Intro"
    // skips the empty piece and gives "Intro", while "Intro" has no colon and gives none. "  :x"
    // begins with a piece of spaces, so a title exists but trims to nothing. Tabs and spaces are
    // trimmed, line breaks stay.
    const Case cases[] = {
        {"Symphony No. 5: I. Allegro", "Symphony No. 5"},
        {"A:B:C", "A"},
        {":Intro", "Intro"},
        {"Intro", std::nullopt},
        {"Act I: Overture", "Act I"},
        {":::", std::nullopt},
        {"  :x", ""},
        {"\tWork \t: Part", "Work"},
        {"Line\n: x", "Line\n"},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("(none)"));
        Track t = storedTrack();
        if (c.name)
            t.name = QString::fromUtf8(*c.name);
        const auto expected = c.work ? std::optional{QString::fromUtf8(*c.work)} : std::nullopt;
        EXPECT_EQ(t.workTitle(), expected);
        // For "  :x" this must be true although the title is empty: having a title means a value
        // is present, not that it has text.
        EXPECT_EQ(t.hasWorkTitle(), expected.has_value());
    }
}

TEST(TrackValues, FormatAndPlaceholderNames)
{
    Track t = storedTrack();
    // Capitals show that a track's codec is matched without regard to case.
    t.codec = QStringLiteral("FLAC");
    EXPECT_EQ(t.playerFormat(), Format::Flac);
    t.codec = QStringLiteral("opus");
    EXPECT_FALSE(t.playerFormat());
    EXPECT_EQ(t.displayName(), QStringLiteral("Untitled"));
    EXPECT_EQ(t.albumName(), QStringLiteral("Untitled album"));
}

TEST(TrackValues, ArtworkFallsBackFromAlbumToTrackValueByValue)
{
    Track t = storedTrack();
    t.primaryImageTag = QStringLiteral("track-tag");
    t.primaryImageBlurhash = QStringLiteral("track-hash");
    EXPECT_EQ(t.imageItemId(), QStringLiteral("t1"));
    EXPECT_EQ(t.imageTag(), QStringLiteral("track-tag"));
    // This album has an id and a blurhash but no tag, so the artwork takes the album's id and hash
    // and the track's tag: each value falls back alone.
    t.album = AlbumRef{5, QStringLiteral("al"), QStringLiteral("Album"), {}, std::nullopt, QStringLiteral("album-hash")};
    EXPECT_EQ(t.imageItemId(), QStringLiteral("al"));
    EXPECT_EQ(t.imageTag(), QStringLiteral("track-tag"));
    EXPECT_EQ(t.imageBlurhash(), QStringLiteral("album-hash"));
    EXPECT_TRUE(t.hasImageTag());
    EXPECT_EQ(t.albumName(), QStringLiteral("Album"));
}

TEST(AlbumValues, ArtistNameAndYear)
{
    Album a;
    EXPECT_EQ(a.artistName(), QStringLiteral("Untitled artist"));
    a.albumArtist = QStringLiteral("Band");
    EXPECT_EQ(a.artistName(), QStringLiteral("Band"));
    // From here a linked artist exists, and it shuts out the album's own "Band" even before it has
    // a name.
    a.artistRowId = 3;
    EXPECT_EQ(a.artistName(), QStringLiteral("Untitled artist")); // a linked artist without a name
    a.artistRowName = QStringLiteral("Linked");
    EXPECT_EQ(a.artistName(), QStringLiteral("Linked"));
    EXPECT_FALSE(a.releaseYear());
    a.releaseYear_ = 1999;
    EXPECT_EQ(a.releaseYear(), 1999);
}

TEST(DownloadValues, StatusFormatAndHash)
{
    EXPECT_EQ(TrackDownload::statusFromRaw(1), TrackDownload::Status::Done);
    EXPECT_FALSE(TrackDownload::statusFromRaw(3));
    EXPECT_FALSE(TrackDownload::statusFromRaw(-1));
    TrackDownload d;
    for (const char* format : {"mp3", "flac", "aac", "alac"}) {
        d.format = QString::fromLatin1(format);
        EXPECT_TRUE(d.playerFormat()) << format; // this player decodes MPEG-4 files from disk too
    }
    // Unlike a track's codec, the format of a download must match in lower case.
    d.format = QStringLiteral("MP3");
    EXPECT_FALSE(d.playerFormat());

    const QUrl a{QStringLiteral("http://s/Items/1/Download?x=1")};
    const QUrl b{QStringLiteral("http://s/Items/1/Download?x=2")};
    EXPECT_EQ(TrackDownload::urlHashFor(a), TrackDownload::urlHashFor(a));
    EXPECT_NE(TrackDownload::urlHashFor(a), TrackDownload::urlHashFor(b));
    EXPECT_EQ(TrackDownload::urlHashFor(a).size(), 64);
    // A fixed result for a short input pins how the hash is computed and written; comparing hashes
    // with each other would not notice a change of either.
    EXPECT_EQ(TrackDownload::urlHashFor(QUrl{QStringLiteral("abc")}),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(DownloadValues, PathExistsOnlyForAFileInsideTheDataFolder)
{
    const QString base = *FileManager::userDataDirectory();
    ASSERT_TRUE(QDir{}.mkpath(*FileManager::downloadsDirectory()));
    const QString file = *FileManager::downloadsDirectory() + QStringLiteral("/present.flac");
    QFile f{file};
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();

    TrackDownload d;
    EXPECT_FALSE(d.path());
    // A stored path begins with a slash yet is taken from the data folder, not from the root of
    // the file system.
    d.relativePath = QStringLiteral("/Sorvel/Downloads/present.flac");
    EXPECT_EQ(d.path(), QDir::cleanPath(file));
    d.relativePath = QStringLiteral("/Sorvel/Downloads/missing.flac");
    EXPECT_FALSE(d.path());
    d.relativePath = QStringLiteral("/../../etc/passwd");
    EXPECT_FALSE(d.path());
    QFile::remove(file);
    (void)base;
}

// Adds nothing to StoreTest but a suite name of its own, which TEST_F needs as a class.
class DownloadedFile : public StoreTest {};

TEST_F(DownloadedFile, NeedsAFinishedRecordAnExistingFileAndAKnownFormat)
{
    seedSmallLibrary();
    ASSERT_TRUE(QDir{}.mkpath(*FileManager::downloadsDirectory()));
    QFile f{*FileManager::downloadsDirectory() + QStringLiteral("/t1.flac")};
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Four bytes, the same number that finishDownload() gets below.
    f.write("fLaC");
    f.close();
    const auto d =
        store().downloadRecords().startDownload(QStringLiteral("t1"), QUrl{QStringLiteral("http://s/t1")}, QStringLiteral("flac"));
    // The file is already on disk here, which is not enough: the record has to be finished before
    // it is given out.
    EXPECT_FALSE(store().downloadRecords().downloadedFile(QStringLiteral("t1"))); // pending
    store().downloadRecords().finishDownload(d->rowId, QStringLiteral("/Sorvel/Downloads/t1.flac"), 4);
    const auto file = store().downloadRecords().downloadedFile(QStringLiteral("t1"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->second, Format::Flac);
    EXPECT_FALSE(store().downloadRecords().downloadedFile(QStringLiteral("t2")));
    f.remove();
    // The record is still finished; the deleted file alone makes the answer none.
    EXPECT_FALSE(store().downloadRecords().downloadedFile(QStringLiteral("t1")));
}

} // namespace
