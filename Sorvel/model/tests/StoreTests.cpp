// Opening, migrating and wiping the store, and the app's own records: favourites with their queued
// events, plays, downloads, presets and alternate servers.

#include "StoreFixture.h"

#include "Sorvel/model/Schema.h"
#include "Sorvel/model/StoreError.h"
#include "server-client/ClientErrors.h"

#include <QFile>
#include <QCollator>
#include <QLocale>
#include <QScopeGuard>

#include <thread>

using namespace sorvel::model;
using namespace sorvel::model::testing;

namespace {

class Store_ : public StoreTest {
protected:
    /// A store left by a build of schema `version` holding the rows `sql` writes, with the fixture's
    /// own store closed: the path to open it at.
    QString storeOfSchema(int version, const std::string& sql)
    {
        persistence.reset();
        QString path = dir.filePath(QStringLiteral("schema-%1.sqlite").arg(version));
        SQLite::Database db{path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE};
        migrate(db, version);
        db.exec(sql);
        return path;
    }
};

TEST_F(Store_, OpensMigratedWithWalAndForeignKeys)
{
    auto& db = store().database();
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), currentSchemaVersion());
    EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "wal");
    EXPECT_EQ(db.execAndGet("PRAGMA foreign_keys").getInt(), 1);

    // Reopening an up-to-date store changes nothing and keeps the rows.
    seedSmallLibrary();
    persistence.reset();
    persistence = std::make_unique<PersistenceManager>(path());
    EXPECT_EQ(rows("tracks"), 2);
}

TEST_F(Store_, AStoreOfTheFirstSchemaKeepsItsRowsAndItsGenresTakeTheServersSpelling)
{
    // Genres as the first schema stored them: the key was the name.
    const QString old = storeOfSchema(1, "INSERT INTO libraries (id, name, last_synced) VALUES ('lib', 'Music', 0);"
                                         "INSERT INTO albums (id, name, library_id, last_synced) VALUES ('al', 'A', 1, 0);"
                                         "INSERT INTO genres (name, last_synced) VALUES ('hip-hop', 0), ('rock', 0);"
                                         "INSERT INTO album_genres (album_id, genre_id) VALUES (1, 1), (1, 2);");
    persistence = std::make_unique<PersistenceManager>(old);
    EXPECT_EQ(store().database().execAndGet("PRAGMA user_version").getInt(), currentSchemaVersion());
    EXPECT_EQ(store().reads().genreNames(Entity::Album, QStringLiteral("al")),
              (QStringList{QStringLiteral("hip-hop"), QStringLiteral("rock")}));
    ASSERT_TRUE(store().reads().genre(QStringLiteral("Rock")));

    // The next sync gives each genre it names its spelling, in the same row.
    auto album = albumItem(QStringLiteral("al"), QStringLiteral("A"));
    album.genres = {QStringLiteral("Hip-Hop"), QStringLiteral("ROCK")};
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {album}, at(1));
    album.genres = {QStringLiteral("hip-hop"), QStringLiteral("Rock")};
    store().syncWrites().upsertAlbums(QStringLiteral("lib"), {album}, at(2));
    EXPECT_EQ(rows("genres"), 2);
    EXPECT_EQ(store().reads().genreNames(Entity::Album, QStringLiteral("al")),
              (QStringList{QStringLiteral("Hip-Hop"), QStringLiteral("ROCK")}));
}

TEST_F(Store_, AStoreOfTheThirdSchemaGetsFoldedNamesAndTheTitleOrder)
{
    const QString old = storeOfSchema(
        3, "INSERT INTO libraries (id, name, last_synced) VALUES ('lib', 'Music', 0);"
           "INSERT INTO artists (id, name, library_id) VALUES ('ar', 'Beyoncé', 1);"
           "INSERT INTO albums (id, name, library_id) VALUES ('al', 'ＡＢＢＡ Gold', 1);"
           "INSERT INTO tracks (id, name, library_id) VALUES ('t10', 'Track 10', 1), ('t2', 'track 2', 1), ('tn', NULL, 1);"
           "INSERT INTO playlists (id, name) VALUES ('pl', 'Crème');"
           "INSERT INTO collections (id, name) VALUES ('co', 'Straße');");
    persistence = std::make_unique<PersistenceManager>(old);
    auto& db = store().database();
    EXPECT_EQ(db.execAndGet("SELECT name_folded FROM artists").getString(), "beyonce");
    EXPECT_EQ(db.execAndGet("SELECT name_folded FROM albums").getString(), "abba gold");
    EXPECT_TRUE(db.execAndGet("SELECT name_folded FROM tracks WHERE id = 'tn'").isNull());
    EXPECT_EQ(db.execAndGet("SELECT name_folded FROM playlists").getString(), "creme");
    EXPECT_EQ(db.execAndGet("SELECT name_folded FROM collections").getString(), "straße");
    // Numbers by value, case ignored; the index was built for this locale.
    EXPECT_EQ(db.execAndGet("SELECT group_concat(id) FROM (SELECT id FROM tracks WHERE name IS NOT NULL "
                            "ORDER BY name COLLATE sorvel_locale)")
                  .getString(),
              "t2,t10");
    EXPECT_FALSE(db.execAndGet("SELECT name FROM collation_locale").getString().empty());

    // Names written from now on are folded as they are written.
    auto artist = ArtistUpsert{QStringLiteral("ar2"), QStringLiteral("Sigur Rós")};
    store().syncWrites().upsertArtists(QStringLiteral("lib"), {artist}, at(1));
    EXPECT_EQ(db.execAndGet("SELECT name_folded FROM artists WHERE id = 'ar2'").getString(), "sigur ros");

    // Another locale: the order's index is rebuilt for it when the store opens.
    const QLocale before;
    QLocale::setDefault(QLocale{QLocale::German, QLocale::Germany});
    persistence.reset();
    persistence = std::make_unique<PersistenceManager>(old);
    EXPECT_EQ(store().database().execAndGet("SELECT name FROM collation_locale").getString(), "de_DE");
    EXPECT_EQ(store().database().execAndGet("PRAGMA integrity_check").getString(), "ok");
    QLocale::setDefault(before);
}

TEST_F(Store_, AStoreOfTheSixthSchemaGetsItsAlbumsSortValuesOnItsTracks)
{
    const QString old =
        storeOfSchema(6, "INSERT INTO libraries (id, name, last_synced) VALUES ('lib', 'Music', 0);"
                         "INSERT INTO artists (id, name, sort_name, library_id) VALUES ('ar', 'Nova', 'nova', 1);"
                         "INSERT INTO albums (id, name, library_id, artist_id, release_year, premiere_date, date_added) "
                         "VALUES ('al', 'A', 1, 1, 1999, 5, 7), ('lone', 'B', 1, NULL, 2001, NULL, 8);"
                         "INSERT INTO tracks (id, name, library_id, album_id) VALUES ('t1', 'One', 1, 1), ('t2', 'Two', 1, 2), "
                         "('t3', 'Three', 1, NULL);");
    persistence = std::make_unique<PersistenceManager>(old);
    auto& db = store().database();
    EXPECT_EQ(staleAlbumCopies(), 0);
    EXPECT_EQ(db.execAndGet("SELECT album_artist_sort_name || album_release_year || album_premiere_date || album_date_added "
                            "FROM tracks WHERE id = 't1'")
                  .getString(),
              "nova199957");
    EXPECT_EQ(db.execAndGet("SELECT album_release_year FROM tracks WHERE id = 't2'").getInt64(), 2001);
    EXPECT_TRUE(db.execAndGet("SELECT album_release_year FROM tracks WHERE id = 't3'").isNull());
}

TEST_F(Store_, FoldedNamesAndTheTitleOrderHoldForEveryKindOfText)
{
    const struct {
        QString name;
        QString folded;
    } folds[] = {
        {QStringLiteral("Plain ASCII 42 [Live]"), QStringLiteral("plain ascii 42 [live]")},
        {QStringLiteral("Beyoncé"), QStringLiteral("beyonce")},
        {QStringLiteral("ＡＢＢＡ"), QStringLiteral("abba")},
        {QStringLiteral("ΣΊΣΥΦΟΣ"), QStringLiteral("σισυφοσ")},
        {QString{}, QString{}},
    };
    for (const auto& f : folds)
        EXPECT_EQ(foldedForMatch(f.name), f.folded) << f.name.toStdString();

    // The title order compares as the locale's collator does, bytes breaking its ties, also for texts
    // longer than the buffers it decodes into and for bytes that are no UTF-8.
    const QString longName = QStringLiteral("Ä").repeated(2000) + QStringLiteral("b");
    const QString longer = QStringLiteral("Ä").repeated(2000) + QStringLiteral("c");
    // Code units order this one after both, the collator before them: its key decides beyond its first kilobyte.
    const QString lowerFirst = QStringLiteral("ä").repeated(2000) + QStringLiteral("a");
    const QStringList names{QStringLiteral("track 2"),
                            QStringLiteral("Track 10"),
                            QStringLiteral("Éclair"),
                            QStringLiteral("eclair"),
                            QStringLiteral("Zoë"),
                            QStringLiteral("日本"),
                            longName,
                            longer,
                            lowerFirst,
                            QStringLiteral("a"),
                            QStringLiteral("A"),
                            QString{},
                            QStringLiteral("(Live)"),
                            QStringLiteral("a-b"),
                            QStringLiteral("𝄞 Suite"),
                            QStringLiteral("𐐀"),
                            QStringLiteral("𐐨"),
                            QStringLiteral("Ａ"),
                            QStringLiteral("𝐀"),
                            QStringLiteral("t02"),
                            QStringLiteral("t2")};
    QCollator collator{collationLocale()};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    auto& db = store().database();
    // The title index's sort keys order as the collation does, as plain bytes.
    SQLite::Statement compare{db, "SELECT CASE WHEN ?1 = ?2 COLLATE sorvel_locale THEN 0 "
                                  "WHEN ?1 < ?2 COLLATE sorvel_locale THEN -1 ELSE 1 END, "
                                  "CASE WHEN sorvel_sort_key(?1) = sorvel_sort_key(?2) THEN 0 "
                                  "WHEN sorvel_sort_key(?1) < sorvel_sort_key(?2) THEN -1 ELSE 1 END"};
    for (const QString& a : names) {
        for (const QString& b : names) {
            int wanted = collator.compare(a, b);
            if (wanted == 0)
                wanted = a.compare(b, Qt::CaseSensitive);
            compare.reset();
            compare.bind(1, a.toStdString());
            compare.bind(2, b.toStdString());
            ASSERT_TRUE(compare.executeStep());
            EXPECT_EQ(compare.getColumn(0).getInt(), sign(wanted)) << a.left(20).toStdString() << " / " << b.left(20).toStdString();
            EXPECT_EQ(compare.getColumn(1).getInt(), sign(wanted))
                << "keys of " << a.left(20).toStdString() << " / " << b.left(20).toStdString();
        }
    }
    EXPECT_EQ(db.execAndGet("SELECT CAST(X'FF61' AS TEXT) < 'b' COLLATE sorvel_locale").getInt(),
              collator.compare(QString::fromUtf8("\xff"
                                                 "a"),
                               QStringLiteral("b"))
                      < 0
                  ? 1
                  : 0);
}

TEST_F(Store_, TheTitleSortKeysOrderEveryKindOfPairAsTheCollation)
{
    // Each pair as SQL values, with the order both must give: "12" when the first comes first. Equal
    // texts keep the order of the rows.
    struct Case {
        const char* what;
        const char* first;
        const char* second;
        const char* order;
    };
    const Case cases[] = {
        {"keys longer than their buffer, differing beyond it", "replace(hex(zeroblob(2000)), '00', 'Ä') || 'b'",
         "replace(hex(zeroblob(2000)), '00', 'ä') || 'a'", "21"},
        {"numbers by value", "'t2'", "'t10'", "12"},
        {"numbers by value, case ignored", "'Track 10'", "'track 2'", "21"},
        {"leading zeros: equal to the collator, code units decide", "'t2'", "'t02'", "21"},
        {"case: equal to the collator, code units decide", "'a'", "'A'", "21"},
        {"an accent after its letter", "'é'", "'e'", "21"},
        {"an accent before the next letter", "'é'", "'f'", "12"},
        {"an accent over case", "'Éclair'", "'eclair'", "21"},
        {"punctuation counts", "'(Live)'", "'Live'", "12"},
        {"a hyphen before letters", "'ab'", "'a-b'", "21"},
        {"the empty text first", "'a'", "''", "21"},
        {"the empty text before a space", "''", "' '", "12"},
        {"bytes that are no UTF-8 read as replacement characters", "CAST(X'FF61' AS TEXT)", "'b'", "21"},
        {"texts that read alike are equal", "CAST(X'FF61' AS TEXT)", "CAST(X'FE61' AS TEXT)", "12"},
        {"a symbol beyond the BMP before letters", "'a'", "'𝄞'", "21"},
        {"case beyond the BMP", "'𐐨'", "'𐐀'", "21"},
        {"width ignored, code units decide", "'Ａ'", "'𝐀'", "21"},
        {"no title first", "'a'", "NULL", "21"},
        {"no title before the empty one", "NULL", "''", "12"},
    };
    auto& db = store().database();
    const auto order = [&](const Case& c, const char* by) {
        return db
            .execAndGet(std::string{"SELECT group_concat(i, '') FROM (SELECT column1 AS i, column2 AS x FROM (VALUES (1, "} + c.first
                        + "), (2, " + c.second + ")) ORDER BY " + by + ", i)")
            .getString();
    };
    // On a thread of its own, whose buffers start small: the first long key outgrows them.
    std::thread{[&] {
        for (const Case& c : cases) {
            EXPECT_EQ(order(c, "x COLLATE sorvel_locale"), c.order) << c.what;
            EXPECT_EQ(order(c, "sorvel_sort_key(x)"), c.order) << c.what;
        }
    }}.join();
    EXPECT_TRUE(db.execAndGet("SELECT sorvel_sort_key(NULL)").isNull());
}

TEST_F(Store_, AStoreOfTheEighthSchemaGetsTheTitleIndexOfSortKeysForEachLocale)
{
    const QString old =
        storeOfSchema(8, "INSERT INTO libraries (id, name, last_synced) VALUES ('lib', 'Music', 0);"
                         "INSERT INTO tracks (id, name, library_id) VALUES ('t10', 'Track 10', 1), ('t2', 'track 2', 1), "
                         "('z', 'Zebra', 1), ('ae', 'Äpple', 1), ('lo', 'a', 1), ('up', 'A', 1), ('tn', NULL, 1);");
    const QLocale before;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    // The order read off the index alone, and the collation's.
    const auto titles = [&](const char* from, const char* by) {
        return store()
            .database()
            .execAndGet(std::string{"SELECT group_concat(id) FROM (SELECT id FROM "} + from + " ORDER BY " + by + ", pk)")
            .getString();
    };
    struct Case {
        QLocale locale;
        const char* order;
    };
    const Case cases[] = {
        {QLocale{QLocale::English, QLocale::UnitedStates}, "tn,up,lo,ae,t2,t10,z"},
        {QLocale{QLocale::Swedish, QLocale::Sweden}, "tn,up,lo,t2,t10,z,ae"}, // Ä is a letter after Z
        {QLocale{QLocale::German, QLocale::Germany}, "tn,up,lo,ae,t2,t10,z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        persistence.reset();
        persistence = std::make_unique<PersistenceManager>(old);
        auto& db = store().database();
        EXPECT_NE(db.execAndGet("SELECT sql FROM sqlite_master WHERE name = 'tracks_name_locale'")
                      .getString()
                      .find("sorvel_sort_key(name), pk"),
                  std::string::npos);
        EXPECT_EQ(db.execAndGet("SELECT name FROM collation_locale").getString(), c.locale.name().toStdString());
        EXPECT_EQ(titles("tracks INDEXED BY tracks_name_locale", "sorvel_sort_key(name)"), c.order);
        EXPECT_EQ(titles("tracks", "name COLLATE sorvel_locale"), c.order);
        // Every row's key is the one this locale makes.
        EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    }
}

TEST_F(Store_, AStoreOfTheSeventhSchemaGetsItsNamesIndexed)
{
    const QString old =
        storeOfSchema(7, "INSERT INTO libraries (id, name, last_synced) VALUES ('lib', 'Music', 0);"
                         "INSERT INTO albums (id, name, name_folded, library_id) VALUES ('al', 'Blue Skies', 'blue skies', 1);"
                         "INSERT INTO tracks (id, name, name_folded, library_id) VALUES ('t1', 'Blue Moon', 'blue moon', 1), "
                         "('t2', 'Red', 'red', 1), ('tn', NULL, NULL, 1);");
    persistence = std::make_unique<PersistenceManager>(old);
    auto& db = store().database();
    const auto matches = [&](const char* index, const char* phrase) {
        SQLite::Statement s{db, std::string{"SELECT group_concat(rowid) FROM "} + index + " WHERE " + index + " MATCH ?"};
        s.bind(1, phrase);
        return s.executeStep() && !s.getColumn(0).isNull() ? s.getColumn(0).getString() : std::string{};
    };
    // Indexed at once, nothing waiting; the indexes agree with their tables.
    EXPECT_EQ(matches("track_name_index", "\"blue\""), "1");
    EXPECT_EQ(matches("album_name_index", "\"ue sk\""), "1");
    EXPECT_EQ(db.execAndGet("SELECT count(*) FROM track_names_pending").getInt(), 0);
    db.exec("INSERT INTO track_name_index (track_name_index, rank) VALUES ('integrity-check', 1)");
    db.exec("INSERT INTO album_name_index (album_name_index, rank) VALUES ('integrity-check', 1)");
}

TEST_F(Store_, AStoreOfTheTenthSchemaOpensWithTracksThatDoNotSayWhetherTheyHaveLyrics)
{
    const QString old = storeOfSchema(10, "INSERT INTO libraries (id, name, last_synced) VALUES ('lib', 'Music', 0);"
                                          "INSERT INTO tracks (id, name, library_id, sync_hash) VALUES ('t1', 'One', 1, 42);"
                                          "INSERT INTO track_downloads (track_id, track_server_id, status) VALUES (1, 't1', 1);");
    persistence = std::make_unique<PersistenceManager>(old);
    auto& db = store().database();
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), currentSchemaVersion());
    EXPECT_TRUE(db.execAndGet("SELECT has_lyrics FROM tracks WHERE id = 't1'").isNull());
    const auto track = store().reads().track(QStringLiteral("t1"));
    ASSERT_TRUE(track);
    EXPECT_EQ(track->name, QStringLiteral("One"));
    EXPECT_EQ(track->hasLyrics, std::nullopt);
    const auto download = store().downloadRecords().download(QStringLiteral("t1"));
    ASSERT_TRUE(download);
    EXPECT_EQ(download->trackHasLyrics, std::nullopt);

    // The next sync that says whether the track has lyrics stores it.
    TrackUpsert item = trackItem(QStringLiteral("t1"), QStringLiteral("none"));
    item.albumId.reset();
    item.hasLyrics = false;
    store().syncWrites().upsertTracks(QStringLiteral("lib"), {item}, at(1));
    EXPECT_EQ(store().reads().track(QStringLiteral("t1"))->hasLyrics, false);
    EXPECT_EQ(store().downloadRecords().download(QStringLiteral("t1"))->trackHasLyrics, false);
}

TEST_F(Store_, RefusesAStoreNewerThanTheApp)
{
    store().database().exec("PRAGMA user_version = 999");
    persistence.reset();
    try {
        PersistenceManager newer{path()};
        FAIL() << "a newer store was opened";
    } catch (const StoreError& e) {
        EXPECT_NE(std::string{e.what()}.find("newer"), std::string::npos) << e.what();
    }
}

TEST_F(Store_, AFileThatIsNoStoreFailsWithAReason)
{
    const QString junk = dir.filePath(QStringLiteral("junk.sqlite"));
    QFile file{junk};
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    try {
        PersistenceManager damaged{junk};
        ADD_FAILURE() << "a file of junk opened as a store";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.reason(), StoreError::Reason::Damaged) << e.what();
        EXPECT_EQ(e.userMessage(), QStringLiteral("Sorvel's library database is damaged and cannot be read."));
    }
    EXPECT_THROW(PersistenceManager{dir.path()}, StoreError); // a folder
}

// A write that finds no room says the disk is full: the database's page limit stands in for a full disk,
// as SQLite answers both with the same result.
TEST_F(Store_, AWriteOnAFullDiskSaysTheDiskIsFull)
{
    seedSmallLibrary();
    auto& db = store().database();
    db.exec("PRAGMA max_page_count = " + std::to_string(db.execAndGet("PRAGMA page_count").getInt64()));
    std::vector<TrackUpsert> page;
    for (int i = 0; i < 2000; ++i)
        page.push_back(trackItem(QStringLiteral("full%1").arg(i), QStringLiteral("al"), 1, i));
    try {
        store().syncWrites().upsertTracks(QStringLiteral("lib"), page, at(2));
        ADD_FAILURE() << "2,000 tracks fitted in no free pages";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.reason(), StoreError::Reason::DiskFull) << e.what();
        EXPECT_NE(e.userMessage().indexOf(QStringLiteral("disk")), -1) << e.userMessage().toStdString();
        EXPECT_NE(e.userMessage().indexOf(QStringLiteral("full")), -1) << e.userMessage().toStdString();
    }
    EXPECT_EQ(rows("tracks"), 2); // the failed write left nothing behind
}

TEST_F(Store_, ServerIdsAreUnique)
{
    seedSmallLibrary();
    auto& db = store().database();
    EXPECT_THROW(db.exec("INSERT INTO tracks (id) VALUES ('t1')"), SQLite::Exception);
    EXPECT_THROW(db.exec("INSERT INTO albums (id) VALUES ('al')"), SQLite::Exception);
    EXPECT_THROW(db.exec("INSERT INTO genres (name) VALUES ('rock'), ('rock')"), SQLite::Exception);
}

TEST_F(Store_, DeleteAllRemovesTheAccountAndKeepsDownloadsAndPresets)
{
    seedSmallLibrary();
    store().syncWrites().upsertTracks(
        QStringLiteral("lib"),
        [] {
            auto t = trackItem(QStringLiteral("t3"), QStringLiteral("al"));
            t.genres = {QStringLiteral("Rock")};
            return std::vector{t};
        }(),
        at(1));
    store().syncWrites().replacePlaylist({QStringLiteral("pl"), QStringLiteral("List")},
                                         {{QStringLiteral("e1"), QStringLiteral("t1")}}, at(1));
    store().syncWrites().replaceCollection({QStringLiteral("co"), QStringLiteral("Box")}, {QStringLiteral("al")}, at(1));
    ASSERT_TRUE(store().localEdits().setFavorite(Entity::Track, QStringLiteral("t1"), true, at(2)));
    const std::pair<PlaybackHistory::Kind, OptText> plays[] = {{PlaybackHistory::Kind::None, std::nullopt},
                                                               {PlaybackHistory::Kind::Album, QStringLiteral("al")},
                                                               {PlaybackHistory::Kind::Artist, QStringLiteral("ar")},
                                                               {PlaybackHistory::Kind::Genre, QStringLiteral("rock")},
                                                               {PlaybackHistory::Kind::Playlist, QStringLiteral("pl")},
                                                               {PlaybackHistory::Kind::Favorite, std::nullopt},
                                                               {PlaybackHistory::Kind::Download, std::nullopt}};
    for (const auto& [kind, source] : plays)
        ASSERT_TRUE(store().localEdits().recordPlay(QStringLiteral("t2"), kind, source, at(3)));
    const auto download = store().downloadRecords().startDownload(
        QStringLiteral("t1"), QUrl{QStringLiteral("http://s/Items/t1/Download")}, QStringLiteral("flac"));
    ASSERT_TRUE(download);
    store().downloadRecords().finishDownload(download->rowId, QStringLiteral("/Sorvel/Downloads/t1.flac"), 10);
    EqualizerPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = QStringLiteral("Warm");
    preset.band0 = 3;
    store().localEdits().saveEqualizerPreset(preset);
    store().localEdits().addAlternateServer(QUrl{QStringLiteral("https://other.example")});

    store().deleteAll();

    for (const char* table : {"libraries", "artists", "albums", "tracks", "genres", "playlists", "playlist_items", "collections",
                              "collection_albums", "playback_history", "remote_events", "alternate_servers", "track_artists",
                              "track_genres", "album_genres", "artist_genres"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(rows(table), 0);
    }
    ASSERT_EQ(store().downloadRecords().downloads().size(), 1u);
    EXPECT_EQ(store().downloadRecords().downloads()[0].trackId, QStringLiteral("t1"));
    EXPECT_FALSE(store().downloadRecords().downloads()[0].trackRowId);
    ASSERT_EQ(store().reads().equalizerPresets().size(), 1u);
    EXPECT_EQ(store().reads().equalizerPresets()[0].band0, 3.0f);

    // Signing in to the same server again finds the download of the same track.
    seedSmallLibrary();
    const auto again = store().downloadRecords().download(QStringLiteral("t1"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->rowId, download->rowId);
    EXPECT_EQ(again->status(), TrackDownload::Status::Done);
}

TEST_F(Store_, DeleteAllOnAnEmptyStoreSucceeds) { EXPECT_NO_THROW(store().deleteAll()); }

TEST_F(Store_, FavouriteQueuesItsEventAndEventsComeOldestFirst)
{
    seedSmallLibrary();
    ASSERT_TRUE(store().localEdits().setFavorite(Entity::Track, QStringLiteral("t2"), true, at(5)));
    ASSERT_TRUE(store().localEdits().setFavorite(Entity::Album, QStringLiteral("al"), true, at(3)));
    ASSERT_TRUE(store().localEdits().setFavorite(Entity::Track, QStringLiteral("t2"), false, at(7)));
    EXPECT_FALSE(store().localEdits().setFavorite(Entity::Track, QStringLiteral("nope"), true, at(1)));
    EXPECT_FALSE(store().reads().track(QStringLiteral("t2"))->isFavorite);
    EXPECT_TRUE(store().reads().album(QStringLiteral("al"))->isFavorite);

    auto pending = store().localEdits().pendingRemoteEvents();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].kind, RemoteEvent::Kind::MarkAlbumFavorite);
    EXPECT_EQ(pending[0].albumId, QStringLiteral("al"));
    EXPECT_EQ(pending[1].kind, RemoteEvent::Kind::MarkTrackFavorite);
    EXPECT_EQ(pending[2].kind, RemoteEvent::Kind::UnmarkTrackFavorite);
    EXPECT_EQ(pending[2].trackId, QStringLiteral("t2"));

    store().localEdits().markRemoteEventSynced(pending[0].rowId, at(8));
    EXPECT_EQ(store().localEdits().pendingRemoteEvents().size(), 2u);
    EXPECT_EQ(store().syncWrites().pruneRemoteEvents(), 1);
    EXPECT_EQ(rows("remote_events"), 2);
    EXPECT_TRUE(store().localEdits().deleteRemoteEvent(pending[1].rowId));
    EXPECT_FALSE(store().localEdits().deleteRemoteEvent(pending[1].rowId));
}

TEST_F(Store_, AnEventGoesWithTheRowItRefersTo)
{
    seedSmallLibrary();
    store().localEdits().setFavorite(Entity::Track, QStringLiteral("t1"), true, at(2));
    store().localEdits().setFavorite(Entity::Album, QStringLiteral("al"), true, at(2));
    store().syncWrites().replacePlaylist({QStringLiteral("pl")}, {{QStringLiteral("e1"), QStringLiteral("t2")}}, at(2));
    ASSERT_TRUE(store().localEdits().addMovePlaylistItemEvent(QStringLiteral("pl"), QStringLiteral("e1"), 0, at(2)));
    const auto move = store().localEdits().pendingRemoteEvents().back();
    EXPECT_EQ(move.kind, RemoteEvent::Kind::MovePlaylistItem);
    EXPECT_EQ(move.playlistId, QStringLiteral("pl"));
    EXPECT_EQ(move.playlistItemId, QStringLiteral("e1"));
    ASSERT_EQ(store().localEdits().pendingRemoteEvents().size(), 3u);

    // Rows older than the cut-off (everything here) are pruned; their queued events go with them.
    store().syncWrites().pruneExpiredRecords(at(10));
    EXPECT_EQ(rows("remote_events"), 0);
}

TEST_F(Store_, APlayRaisesTheCountAndWritesHistoryAndAPlayedEvent)
{
    seedSmallLibrary();
    ASSERT_TRUE(
        store().localEdits().recordPlay(QStringLiteral("t1"), PlaybackHistory::Kind::Album, QStringLiteral("al"), at(4), true));
    ASSERT_TRUE(store().localEdits().recordPlay(QStringLiteral("t1"), PlaybackHistory::Kind::None, std::nullopt, at(6)));
    EXPECT_FALSE(store().localEdits().recordPlay(QStringLiteral("nope"), PlaybackHistory::Kind::None, std::nullopt, at(6)));
    EXPECT_EQ(store().reads().track(QStringLiteral("t1"))->playCount, 2);

    const auto history = store().reads().history();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].kind, PlaybackHistory::Kind::None); // newest first
    EXPECT_EQ(history[1].kind, PlaybackHistory::Kind::Album);
    EXPECT_EQ(history[1].sourceRowId, store().reads().album(QStringLiteral("al"))->rowId);
    EXPECT_EQ(PlaybackHistory::entityName(history[1].kind), QStringLiteral("PlaybackHistoryAlbum"));

    const auto events = store().localEdits().pendingRemoteEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, RemoteEvent::Kind::TrackPlayed);
    EXPECT_TRUE(events[0].alreadyReported);
    EXPECT_FALSE(events[1].alreadyReported);
    EXPECT_EQ(events[0].timestamp, at(4));
}

TEST_F(Store_, ADownloadIsOneRecordPerTrackMatchedByItsAddressHash)
{
    seedSmallLibrary();
    const QUrl first{QStringLiteral("http://s/Items/t1/Download?api=1")};
    const auto started = store().downloadRecords().startDownload(QStringLiteral("t1"), first, QStringLiteral("mp3"));
    ASSERT_TRUE(started);
    EXPECT_EQ(started->status(), TrackDownload::Status::Pending);
    EXPECT_EQ(store().downloadRecords().downloadByUrlHash(TrackDownload::urlHashFor(first))->rowId, started->rowId);
    store().downloadRecords().failDownload(started->rowId);
    EXPECT_EQ(store().downloadRecords().download(QStringLiteral("t1"))->status(), TrackDownload::Status::Error);

    // Restarting reuses the record.
    const QUrl second{QStringLiteral("http://s/Audio/t1/universal?bitrate=128000")};
    const auto restarted = store().downloadRecords().startDownload(QStringLiteral("t1"), second, QStringLiteral("mp3"));
    EXPECT_EQ(restarted->rowId, started->rowId);
    EXPECT_EQ(restarted->status(), TrackDownload::Status::Pending);
    EXPECT_EQ(restarted->urlHash, TrackDownload::urlHashFor(second));
    EXPECT_EQ(store().downloadRecords().downloads().size(), 1u);
    EXPECT_FALSE(store().downloadRecords().startDownload(QStringLiteral("nope"), second, QStringLiteral("mp3")));

    // Pruned tracks leave their download records in place without a track.
    store().syncWrites().pruneRecords(Entity::Track, at(100));
    ASSERT_EQ(store().downloadRecords().downloads().size(), 1u);
    EXPECT_FALSE(store().downloadRecords().downloads()[0].trackRowId);
}

TEST_F(Store_, FoundFilesBecomeFinishedDownloadsOnce)
{
    seedSmallLibrary();
    store().downloadRecords().startDownload(QStringLiteral("t2"), QUrl{QStringLiteral("http://s/x")}, QStringLiteral("mp3"));
    const std::vector<FoundDownload> files{
        {QStringLiteral("t1"), QStringLiteral("flac"), QStringLiteral("/Sorvel/Downloads/t1.flac"), 7},
        {QStringLiteral("t2"), QStringLiteral("mp3"), QStringLiteral("/Sorvel/Downloads/t2.mp3"), 9},
        {QStringLiteral("xyz"), QStringLiteral("mp3"), QStringLiteral("/Sorvel/Downloads/xyz.mp3"), 1}};
    EXPECT_EQ(store().downloadRecords().addFoundDownloads(files, at(9)), 1);
    EXPECT_EQ(store().downloadRecords().addFoundDownloads(files, at(9)), 0);
    const auto found = store().downloadRecords().download(QStringLiteral("t1"));
    EXPECT_EQ(found->status(), TrackDownload::Status::Done);
    EXPECT_EQ(found->relativePath, QStringLiteral("/Sorvel/Downloads/t1.flac"));
    EXPECT_EQ(found->bytesWritten, 7);
    EXPECT_EQ(store().reads().track(QStringLiteral("t1"))->markedForDownloadAt, at(9));
    EXPECT_EQ(store().downloadRecords().download(QStringLiteral("t2"))->status(), TrackDownload::Status::Pending); // untouched

    EXPECT_EQ(store().syncWrites().markTracksWithDownloads(at(20)), 2);
}

TEST_F(Store_, PresetsAndAlternateServers)
{
    EqualizerPreset preset;
    preset.id = QUuid::createUuid();
    preset.name = QStringLiteral("Bass");
    preset.band0 = 6.5f;
    preset.band5 = -2;
    store().localEdits().saveEqualizerPreset(preset);
    preset.name = QStringLiteral("Bass+");
    store().localEdits().saveEqualizerPreset(preset);
    ASSERT_EQ(store().reads().equalizerPresets().size(), 1u);
    EXPECT_EQ(store().reads().equalizerPresets()[0].id, preset.id);
    EXPECT_EQ(store().reads().equalizerPresets()[0].name, QStringLiteral("Bass+"));
    EXPECT_EQ(store().reads().equalizerPresets()[0].band5, -2.0f);
    store().localEdits().deleteEqualizerPreset(preset.id);
    EXPECT_TRUE(store().reads().equalizerPresets().empty());

    store().localEdits().addAlternateServer(QUrl{QStringLiteral("https://a.example/")});
    store().localEdits().addAlternateServer(QUrl{QStringLiteral("https://a.example")});
    const auto servers = store().reads().alternateServers();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_NE(servers[0].url, servers[1].url); // a trailing slash makes another address
    store().localEdits().removeAlternateServer(servers[0].rowId);
    EXPECT_EQ(store().reads().alternateServers().size(), 1u);

    // An address with a user name or password is refused and leaves no trace in the file.
    for (const char* address : {"https://demo:Pw-Secret@b.example", "https://demo@b.example", "http://:Pw-Secret@b.example/jf"}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(store().localEdits().addAlternateServer(QUrl{QString::fromLatin1(address)}),
                     sorvel::client::UserInfoInAddressError);
    }
    EXPECT_EQ(store().reads().alternateServers().size(), 1u);
    persistence.reset();
    for (const QString& file : {path(), path() + QStringLiteral("-wal")}) {
        QFile f{file};
        if (f.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(f.readAll().contains("Pw-Secret")) << file.toStdString();
        }
    }
}

TEST_F(Store_, AFailedWipeCanStartOverWithAnEmptyStore)
{
    seedSmallLibrary();
    persistence->recreate();
    EXPECT_EQ(rows("tracks"), 0);
    EXPECT_EQ(store().database().execAndGet("PRAGMA user_version").getInt(), currentSchemaVersion());
}

} // namespace
