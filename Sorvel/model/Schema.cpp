#include "Sorvel/model/Schema.h"

#include "Sorvel/model/Store.h"
#include "Sorvel/model/StoreError.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace sorvel::model {
namespace {

// Dates are milliseconds since the epoch (UTC). Lists of text are JSON arrays. To-one links are the
// target's pk; a link whose target row is deleted becomes NULL unless the row only makes sense with it
// (join rows, playlist entries, queued remote events), which go with it.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE libraries (
    pk INTEGER PRIMARY KEY,
    id TEXT UNIQUE,
    name TEXT,
    sort_name TEXT,
    enabled INTEGER NOT NULL DEFAULT 1,
    last_synced INTEGER
);

CREATE TABLE artists (
    pk INTEGER PRIMARY KEY,
    id TEXT,
    library_id INTEGER REFERENCES libraries(pk) ON DELETE SET NULL,
    name TEXT,
    sort_name TEXT,
    section_sort_letter TEXT,
    primary_image_tag TEXT,
    primary_image_blurhash TEXT,
    backdrop_image_tag TEXT,
    backdrop_image_blurhash TEXT,
    last_synced INTEGER,
    marked_for_download_at INTEGER,
    UNIQUE (library_id, id)
);
CREATE INDEX artists_name ON artists(name);
CREATE INDEX artists_id ON artists(id);
CREATE INDEX artists_last_synced ON artists(last_synced);
CREATE INDEX artists_section ON artists(library_id, section_sort_letter, sort_name);

CREATE TABLE albums (
    pk INTEGER PRIMARY KEY,
    id TEXT UNIQUE,
    library_id INTEGER REFERENCES libraries(pk) ON DELETE SET NULL,
    artist_id INTEGER REFERENCES artists(pk) ON DELETE SET NULL,
    name TEXT,
    album_artist TEXT,
    sort_name TEXT,
    primary_image_tag TEXT,
    primary_image_blurhash TEXT,
    date_added INTEGER,
    premiere_date INTEGER,
    release_year INTEGER NOT NULL DEFAULT 0,
    is_favorite INTEGER NOT NULL DEFAULT 0,
    allow_grouping_by_movement INTEGER NOT NULL DEFAULT 0,
    last_synced INTEGER,
    marked_for_download_at INTEGER
);
CREATE INDEX albums_library ON albums(library_id);
CREATE INDEX albums_artist ON albums(artist_id);
CREATE INDEX albums_last_synced ON albums(last_synced);
CREATE INDEX albums_date_added ON albums(date_added);
CREATE INDEX albums_sort_name ON albums(sort_name);

CREATE TABLE tracks (
    pk INTEGER PRIMARY KEY,
    id TEXT UNIQUE,
    library_id INTEGER REFERENCES libraries(pk) ON DELETE SET NULL,
    album_id INTEGER REFERENCES albums(pk) ON DELETE SET NULL,
    -- The album's sort name, kept here so the default song order walks one index.
    album_sort_name TEXT,
    name TEXT,
    sort_name TEXT,
    section_sort_letter TEXT,
    track_artist TEXT,
    artist_names TEXT,
    tags TEXT,
    codec TEXT,
    container TEXT,
    bitrate INTEGER NOT NULL DEFAULT 0,
    duration_in_seconds INTEGER NOT NULL DEFAULT 0,
    disc_number INTEGER NOT NULL DEFAULT 0,
    index_number INTEGER NOT NULL DEFAULT 0,
    play_count INTEGER NOT NULL DEFAULT 0,
    is_favorite INTEGER NOT NULL DEFAULT 0,
    is_ignored INTEGER NOT NULL DEFAULT 0,
    normalization_gain REAL,
    primary_image_tag TEXT,
    primary_image_blurhash TEXT,
    date_added INTEGER,
    last_synced INTEGER,
    marked_for_download_at INTEGER
);
CREATE INDEX tracks_library ON tracks(library_id);
CREATE INDEX tracks_album ON tracks(album_id);
CREATE INDEX tracks_album_sort ON tracks(album_sort_name, index_number);
CREATE INDEX tracks_favorite ON tracks(is_favorite) WHERE is_favorite = 1;

CREATE TRIGGER albums_sort_name_to_tracks AFTER UPDATE OF sort_name ON albums
WHEN OLD.sort_name IS NOT NEW.sort_name
BEGIN
    UPDATE tracks SET album_sort_name = NEW.sort_name WHERE album_id = NEW.pk;
END;
CREATE TRIGGER albums_delete_from_tracks BEFORE DELETE ON albums
BEGIN
    UPDATE tracks SET album_sort_name = NULL WHERE album_id = OLD.pk;
END;

CREATE TABLE genres (
    pk INTEGER PRIMARY KEY,
    name TEXT UNIQUE,
    last_synced INTEGER
);
CREATE INDEX genres_last_synced ON genres(last_synced);

CREATE TABLE album_genres (
    album_id INTEGER NOT NULL REFERENCES albums(pk) ON DELETE CASCADE,
    genre_id INTEGER NOT NULL REFERENCES genres(pk) ON DELETE CASCADE,
    PRIMARY KEY (album_id, genre_id)
) WITHOUT ROWID;
CREATE INDEX album_genres_genre ON album_genres(genre_id);

CREATE TABLE artist_genres (
    artist_id INTEGER NOT NULL REFERENCES artists(pk) ON DELETE CASCADE,
    genre_id INTEGER NOT NULL REFERENCES genres(pk) ON DELETE CASCADE,
    PRIMARY KEY (artist_id, genre_id)
) WITHOUT ROWID;
CREATE INDEX artist_genres_genre ON artist_genres(genre_id);

CREATE TABLE track_genres (
    track_id INTEGER NOT NULL REFERENCES tracks(pk) ON DELETE CASCADE,
    genre_id INTEGER NOT NULL REFERENCES genres(pk) ON DELETE CASCADE,
    PRIMARY KEY (track_id, genre_id)
) WITHOUT ROWID;
CREATE INDEX track_genres_genre ON track_genres(genre_id);

CREATE TABLE track_artists (
    track_id INTEGER NOT NULL REFERENCES tracks(pk) ON DELETE CASCADE,
    artist_id INTEGER NOT NULL REFERENCES artists(pk) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    PRIMARY KEY (track_id, artist_id)
) WITHOUT ROWID;
CREATE INDEX track_artists_artist ON track_artists(artist_id);

CREATE TABLE playlists (
    pk INTEGER PRIMARY KEY,
    id TEXT UNIQUE,
    name TEXT,
    sort_name TEXT,
    primary_image_tag TEXT,
    primary_image_blurhash TEXT,
    date_added INTEGER,
    last_synced INTEGER,
    marked_for_download_at INTEGER
);
CREATE INDEX playlists_last_synced ON playlists(last_synced);

-- An entry is known by its playlist and its entry id together; the server may reuse an entry id
-- across playlists.
CREATE TABLE playlist_items (
    pk INTEGER PRIMARY KEY,
    playlist_id INTEGER REFERENCES playlists(pk) ON DELETE CASCADE,
    id TEXT,
    position INTEGER NOT NULL DEFAULT 0,
    track_id INTEGER REFERENCES tracks(pk) ON DELETE SET NULL,
    last_synced INTEGER
);
CREATE INDEX playlist_items_order ON playlist_items(playlist_id, position);
CREATE INDEX playlist_items_entry ON playlist_items(playlist_id, id);
CREATE INDEX playlist_items_track ON playlist_items(track_id);

CREATE TABLE collections (
    pk INTEGER PRIMARY KEY,
    id TEXT UNIQUE,
    name TEXT,
    sort_name TEXT,
    last_synced INTEGER
);
CREATE INDEX collections_last_synced ON collections(last_synced);

CREATE TABLE collection_albums (
    pk INTEGER PRIMARY KEY,
    collection_id INTEGER NOT NULL REFERENCES collections(pk) ON DELETE CASCADE,
    album_id INTEGER NOT NULL REFERENCES albums(pk) ON DELETE CASCADE,
    UNIQUE (collection_id, album_id)
);
CREATE INDEX collection_albums_album ON collection_albums(album_id);

CREATE TABLE track_downloads (
    pk INTEGER PRIMARY KEY,
    track_id INTEGER UNIQUE REFERENCES tracks(pk) ON DELETE SET NULL,
    track_server_id TEXT,
    url TEXT,
    url_hash TEXT,
    format TEXT,
    relative_path TEXT,
    bytes_written INTEGER NOT NULL DEFAULT 0,
    bytes_expected INTEGER NOT NULL DEFAULT 0,
    status INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX track_downloads_url_hash ON track_downloads(url_hash);
CREATE INDEX track_downloads_orphans ON track_downloads(track_server_id) WHERE track_id IS NULL;

CREATE TABLE playback_history (
    pk INTEGER PRIMARY KEY,
    kind INTEGER NOT NULL DEFAULT 0,
    timestamp INTEGER,
    track_id INTEGER REFERENCES tracks(pk) ON DELETE SET NULL,
    album_id INTEGER REFERENCES albums(pk) ON DELETE SET NULL,
    artist_id INTEGER REFERENCES artists(pk) ON DELETE SET NULL,
    genre_id INTEGER REFERENCES genres(pk) ON DELETE SET NULL,
    playlist_id INTEGER REFERENCES playlists(pk) ON DELETE SET NULL
);
CREATE INDEX playback_history_time ON playback_history(timestamp);
CREATE INDEX playback_history_track ON playback_history(track_id);
CREATE INDEX playback_history_album ON playback_history(album_id);
CREATE INDEX playback_history_artist ON playback_history(artist_id);
CREATE INDEX playback_history_genre ON playback_history(genre_id);
CREATE INDEX playback_history_playlist ON playback_history(playlist_id);

-- A queued change goes with the row it refers to, so it is never sent under another account.
CREATE TABLE remote_events (
    pk INTEGER PRIMARY KEY,
    kind INTEGER NOT NULL,
    timestamp INTEGER,
    synced INTEGER,
    track_id INTEGER REFERENCES tracks(pk) ON DELETE CASCADE,
    album_id INTEGER REFERENCES albums(pk) ON DELETE CASCADE,
    playlist_item_id INTEGER REFERENCES playlist_items(pk) ON DELETE CASCADE,
    position INTEGER NOT NULL DEFAULT 0,
    -- A play whose start the server already counted from the live playback report.
    already_reported INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX remote_events_pending ON remote_events(timestamp) WHERE synced IS NULL;
CREATE INDEX remote_events_track ON remote_events(track_id);
CREATE INDEX remote_events_album ON remote_events(album_id);
CREATE INDEX remote_events_playlist_item ON remote_events(playlist_item_id);

CREATE TABLE equalizer_presets (
    pk INTEGER PRIMARY KEY,
    id TEXT NOT NULL UNIQUE,
    name TEXT,
    band0 REAL NOT NULL DEFAULT 0,
    band1 REAL NOT NULL DEFAULT 0,
    band2 REAL NOT NULL DEFAULT 0,
    band3 REAL NOT NULL DEFAULT 0,
    band4 REAL NOT NULL DEFAULT 0,
    band5 REAL NOT NULL DEFAULT 0
);

CREATE TABLE alternate_servers (
    pk INTEGER PRIMARY KEY,
    url TEXT
);
)sql";

// Genres are deduplicated by their key (the name trimmed and lower-cased) and keep the server's spelling
// of the first item that named them. Rows written before hold the key as their name: the next item that
// names such a genre gives it its spelling.
constexpr const char* kVersion2 = R"sql(
ALTER TABLE genres ADD COLUMN key TEXT;
ALTER TABLE genres ADD COLUMN name_is_key INTEGER NOT NULL DEFAULT 0;
UPDATE genres SET key = name, name_is_key = 1;
CREATE UNIQUE INDEX genres_key ON genres(key);
)sql";

// What the sync last wrote to a row, as a hash of its values and links: a row the server sends unchanged
// is only stamped. None after a local change of a value the sync owns, so the next sync writes it.
constexpr const char* kVersion3 = R"sql(
ALTER TABLE artists ADD COLUMN sync_hash INTEGER;
ALTER TABLE albums ADD COLUMN sync_hash INTEGER;
ALTER TABLE tracks ADD COLUMN sync_hash INTEGER;

-- A row whose link target goes lost that link: it no longer holds what its hash says, even when the
-- target comes back under the same pk.
CREATE TRIGGER artists_delete_unhash BEFORE DELETE ON artists
BEGIN
    UPDATE tracks SET sync_hash = NULL WHERE pk IN (SELECT track_id FROM track_artists WHERE artist_id = OLD.pk);
    UPDATE albums SET sync_hash = NULL WHERE artist_id = OLD.pk;
END;
CREATE TRIGGER albums_delete_unhash BEFORE DELETE ON albums
BEGIN
    UPDATE tracks SET sync_hash = NULL WHERE album_id = OLD.pk;
END;
CREATE TRIGGER genres_delete_unhash BEFORE DELETE ON genres
BEGIN
    UPDATE tracks SET sync_hash = NULL WHERE pk IN (SELECT track_id FROM track_genres WHERE genre_id = OLD.pk);
    UPDATE albums SET sync_hash = NULL WHERE pk IN (SELECT album_id FROM album_genres WHERE genre_id = OLD.pk);
    UPDATE artists SET sync_hash = NULL WHERE pk IN (SELECT artist_id FROM artist_genres WHERE genre_id = OLD.pk);
END;
)sql";

// Names folded for matching (compatibility decomposition, marks removed, case folded), written with
// every name so a search compares them with instr(). The song orders get the indexes they walk; the
// title order compares with the locale's collation, whose index is rebuilt when the locale changes.
constexpr const char* kVersion4 = R"sql(
ALTER TABLE artists ADD COLUMN name_folded TEXT;
ALTER TABLE albums ADD COLUMN name_folded TEXT;
ALTER TABLE tracks ADD COLUMN name_folded TEXT;
ALTER TABLE playlists ADD COLUMN name_folded TEXT;
ALTER TABLE collections ADD COLUMN name_folded TEXT;
UPDATE artists SET name_folded = sorvel_fold(name);
UPDATE albums SET name_folded = sorvel_fold(name);
UPDATE tracks SET name_folded = sorvel_fold(name);
UPDATE playlists SET name_folded = sorvel_fold(name);
UPDATE collections SET name_folded = sorvel_fold(name);

CREATE TABLE collation_locale (name TEXT NOT NULL);
INSERT INTO collation_locale (name) VALUES ('');
CREATE INDEX tracks_name_locale ON tracks(name COLLATE sorvel_locale, pk);
CREATE INDEX tracks_sort_name ON tracks(sort_name, pk);
CREATE INDEX tracks_play_count ON tracks(play_count DESC, album_sort_name DESC, index_number);
CREATE INDEX albums_release ON albums(release_year DESC, premiere_date DESC, sort_name);
CREATE INDEX albums_artist_release ON albums(artist_id, release_year, premiere_date);
CREATE INDEX artists_sort_name ON artists(sort_name);
)sql";

// The desktop search index: one row per album, artist, track and playlist with what the search shows,
// and a full-text index over its texts (letter case and accents ignored). Rebuilt from the store's
// rows in short transactions, each item in place; it holds no server address.
constexpr const char* kVersion5 = R"sql(
CREATE TABLE search_items (
    pk INTEGER PRIMARY KEY,
    uid TEXT NOT NULL UNIQUE,
    kind TEXT NOT NULL,
    item_id TEXT NOT NULL,
    title TEXT,
    description TEXT,
    keywords TEXT,
    album TEXT,
    artist TEXT,
    added_date INTEGER,
    ranking_hint INTEGER,
    duration INTEGER,
    play_count INTEGER,
    track_number INTEGER,
    related_uid TEXT,
    image_item_id TEXT,
    image_tag TEXT
);
CREATE VIRTUAL TABLE search_index USING fts5(
    title, artist, album, keywords,
    content = 'search_items', content_rowid = 'pk',
    tokenize = 'unicode61 remove_diacritics 2'
);
)sql";

// What the search index was last built from (a fingerprint of the indexed rows and the enabled
// libraries), written with the index: an unchanged store is not indexed again.
constexpr const char* kVersion6 = R"sql(
CREATE TABLE search_index_state (fingerprint TEXT NOT NULL);
)sql";

// The album values the song orders sort by, copied onto its tracks, so each order walks one index of
// the tracks alone: a join cannot be walked in an order of the joined table's columns, and sorting
// 100,000 joined rows to show the first of them is what a new order costs otherwise. The values are
// NULL for a track without an album (the artist's also for an album without an artist), as the join
// gave them. The track upsert writes them with the album link; triggers follow changes of the album
// and its artist. No trigger on tracks: it would make every track upsert keep a statement journal,
// which more than doubles the cost of a sync's writes.
constexpr const char* kVersion7 = R"sql(
ALTER TABLE tracks ADD COLUMN album_artist_sort_name TEXT;
ALTER TABLE tracks ADD COLUMN album_release_year INTEGER;
ALTER TABLE tracks ADD COLUMN album_premiere_date INTEGER;
ALTER TABLE tracks ADD COLUMN album_date_added INTEGER;
UPDATE tracks SET (album_artist_sort_name, album_release_year, album_premiere_date, album_date_added) =
    (SELECT artist.sort_name, album.release_year, album.premiere_date, album.date_added FROM albums AS album
     LEFT JOIN artists AS artist ON artist.pk = album.artist_id WHERE album.pk = tracks.album_id)
WHERE album_id IS NOT NULL;

CREATE TRIGGER albums_keys_to_tracks AFTER UPDATE OF artist_id, release_year, premiere_date, date_added ON albums
WHEN OLD.artist_id IS NOT NEW.artist_id OR OLD.release_year IS NOT NEW.release_year
     OR OLD.premiere_date IS NOT NEW.premiere_date OR OLD.date_added IS NOT NEW.date_added
BEGIN
    UPDATE tracks SET album_artist_sort_name = (SELECT sort_name FROM artists WHERE pk = NEW.artist_id),
        album_release_year = NEW.release_year, album_premiere_date = NEW.premiere_date,
        album_date_added = NEW.date_added
    WHERE album_id = NEW.pk;
END;
CREATE TRIGGER albums_delete_keys_from_tracks BEFORE DELETE ON albums
BEGIN
    UPDATE tracks SET album_artist_sort_name = NULL, album_release_year = NULL, album_premiere_date = NULL,
        album_date_added = NULL
    WHERE album_id = OLD.pk;
END;
CREATE TRIGGER artists_sort_name_to_tracks AFTER UPDATE OF sort_name ON artists
WHEN OLD.sort_name IS NOT NEW.sort_name
BEGIN
    UPDATE tracks SET album_artist_sort_name = NEW.sort_name
    WHERE album_id IN (SELECT pk FROM albums WHERE artist_id = NEW.pk);
END;
CREATE TRIGGER artists_delete_keys_from_tracks BEFORE DELETE ON artists
BEGIN
    UPDATE tracks SET album_artist_sort_name = NULL
    WHERE album_id IN (SELECT pk FROM albums WHERE artist_id = OLD.pk);
END;

CREATE INDEX tracks_album_artist_order ON tracks(album_artist_sort_name, album_release_year, album_premiere_date,
    index_number);
CREATE INDEX tracks_release_order ON tracks(album_release_year DESC, album_premiere_date DESC, album_sort_name,
    index_number);
CREATE INDEX tracks_date_added_order ON tracks(album_date_added DESC, album_sort_name DESC, index_number);
)sql";

// Trigram indexes over the folded names of tracks and albums: a name search of three or more
// characters reads the rows whose names hold the term from them instead of testing every name.
// Case-sensitive, as the names are folded already, so a match is exactly an instr() hit. They hold
// no text of their own. Written row by row (from triggers, or next to each upsert) an index costs
// more than the rest of a sync page, so the rows whose names the index does not hold wait in a
// pending table, with the name the index still holds for them if any, and join the index in bulk
// (Store::indexNames). The track and album pages note their new and renamed rows (the only writes
// of those names); a trigger notes deleted rows. A search takes a pending row's name from its table,
// never from the index. (No OR IGNORE in the triggers: the conflict clause of the statement that
// fires them would override it.)
constexpr const char* kVersion8 = R"sql(
CREATE TABLE track_names_pending (
    pk INTEGER PRIMARY KEY,
    indexed_name TEXT,
    indexed INTEGER NOT NULL
);
CREATE VIRTUAL TABLE track_name_index USING fts5(
    name_folded, content = 'tracks', content_rowid = 'pk',
    tokenize = 'trigram case_sensitive 1', columnsize = 0
);
INSERT INTO track_name_index (track_name_index) VALUES ('rebuild');
CREATE TRIGGER tracks_name_index_delete AFTER DELETE ON tracks
BEGIN
    INSERT INTO track_names_pending (pk, indexed_name, indexed) SELECT OLD.pk, OLD.name_folded, 1
        WHERE NOT EXISTS (SELECT 1 FROM track_names_pending WHERE pk = OLD.pk);
END;

CREATE TABLE album_names_pending (
    pk INTEGER PRIMARY KEY,
    indexed_name TEXT,
    indexed INTEGER NOT NULL
);
CREATE VIRTUAL TABLE album_name_index USING fts5(
    name_folded, content = 'albums', content_rowid = 'pk',
    tokenize = 'trigram case_sensitive 1', columnsize = 0
);
INSERT INTO album_name_index (album_name_index) VALUES ('rebuild');
CREATE TRIGGER albums_name_index_delete AFTER DELETE ON albums
BEGIN
    INSERT INTO album_names_pending (pk, indexed_name, indexed) SELECT OLD.pk, OLD.name_folded, 1
        WHERE NOT EXISTS (SELECT 1 FROM album_names_pending WHERE pk = OLD.pk);
END;
)sql";

// The title order's index holds a sort key per row instead of comparing the titles with the locale's
// collator: a key is made once per row, while a collated index compares (and decodes) both texts of
// every comparison of its sort. The key orders as the collation does; a change of locale rebuilds it.
// (The index may be missing here: a load that stopped before its end dropped it.)
constexpr const char* kVersion9 = R"sql(
DROP INDEX IF EXISTS tracks_name_locale;
CREATE INDEX tracks_name_locale ON tracks(sorvel_sort_key(name), pk);
)sql";

// Songs are ordered by title through the locale's keys (tracks_name_locale). Sort names order only
// favourites, few enough to sort as they are read: an index of them for every track cost each load
// and each write more than it saved.
constexpr const char* kVersion10 = R"sql(
DROP INDEX IF EXISTS tracks_sort_name;
)sql";

// Whether the server has lyrics for a track, as its item says: the lyrics cache asks only for tracks
// that have some or whose item did not say (NULL, as every row a store of older builds holds).
constexpr const char* kVersion11 = R"sql(
ALTER TABLE tracks ADD COLUMN has_lyrics INTEGER;
)sql";

constexpr std::array kMigrations{kVersion1, kVersion2, kVersion3, kVersion4,  kVersion5, kVersion6,
                                 kVersion7, kVersion8, kVersion9, kVersion10, kVersion11};

void foldFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const QByteArray folded = foldedForMatch(QString::fromUtf8(text, sqlite3_value_bytes(values[0]))).toUtf8();
    sqlite3_result_text(context, folded.constData(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

/// One collator per connection: a connection is used by one thread at a time, a QCollator is not shared.
QCollator* makeCollator()
{
    auto* collator = new QCollator{collationLocale()};
    collator->setNumericMode(true);
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

/// The UTF-8 text as UTF-16 in `buffer` (invalid bytes become replacement characters, as QString's).
QStringView utf16(QVarLengthArray<QChar, 256>& buffer, const void* text, int bytes)
{
    buffer.resize(bytes); // UTF-16 never takes more units than UTF-8 takes bytes
    QStringDecoder decoder{QStringDecoder::Utf8};
    const QChar* end = decoder.appendToBuffer(buffer.data(), QByteArrayView{static_cast<const char*>(text), bytes});
    return QStringView{buffer.data(), end - buffer.data()};
}

int localeCompare(void* collator, int leftBytes, const void* left, int rightBytes, const void* right)
{
    // Every insert into a title index compares a dozen times or more: the texts are decoded into
    // buffers of this thread, not into new strings.
    thread_local QVarLengthArray<QChar, 256> leftBuffer;
    thread_local QVarLengthArray<QChar, 256> rightBuffer;
    const QStringView a = utf16(leftBuffer, left, leftBytes);
    const QStringView b = utf16(rightBuffer, right, rightBytes);
    const int order = static_cast<QCollator*>(collator)->compare(a, b);
    if (order != 0)
        return order;
    // Equal to the collator ("a" and "A"): the bytes decide, so the order is total and stable.
    return a.compare(b, Qt::CaseSensitive);
}

void deleteCollator(void* collator) { delete static_cast<QCollator*>(collator); }

/// The ICU collator QCollator makes for the collation locale with numeric mode on and case ignored:
/// the same locale name, normalization on, secondary strength, numbers by value, punctuation not
/// ignored. Null when ICU has no collator at all to give.
UCollator* openSortKeyCollator()
{
    const QByteArray name = collationLocale().bcp47Name().replace(QLatin1Char('-'), QLatin1Char('_')).toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status))
        return nullptr;
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        return nullptr;
    }
    return collator;
}

void closeSortKeyCollator(void* collator) { ucol_close(static_cast<UCollator*>(collator)); }

/// sorvel_sort_key(text): a blob whose bytes order as the text does under sorvel_locale. The collator's
/// sort key (no zero byte in it but its last) and then the text's UTF-16 code units, big-endian: texts
/// the collator finds equal are ordered by their code units, as the collation breaks its ties.
void sortKeyFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto* collator = static_cast<UCollator*>(sqlite3_user_data(context));
    if (!collator) {
        sqlite3_result_error(context, "no collator for the locale's title order", -1);
        return;
    }
    // Made for every row an index or an order reads: into buffers of this thread, not new ones.
    thread_local QVarLengthArray<QChar, 256> text;
    thread_local std::vector<uint8_t> key(1024);
    const unsigned char* utf8 = sqlite3_value_text(values[0]); // before its size, which it may change
    const QStringView units = utf16(text, utf8, sqlite3_value_bytes(values[0]));
    const auto* source = reinterpret_cast<const UChar*>(units.data());
    const auto length = static_cast<int32_t>(units.size());
    int32_t keyBytes = ucol_getSortKey(collator, source, length, key.data(), static_cast<int32_t>(key.size()));
    if (keyBytes > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(keyBytes));
        keyBytes = ucol_getSortKey(collator, source, length, key.data(), static_cast<int32_t>(key.size()));
    }
    if (keyBytes <= 0) {
        sqlite3_result_error(context, "the locale's collator made no sort key", -1);
        return;
    }
    const std::size_t size = static_cast<std::size_t>(keyBytes) + 2 * static_cast<std::size_t>(length);
    if (key.size() < size)
        key.resize(size);
    uint8_t* out = key.data() + keyBytes;
    for (const QChar unit : units) {
        *out++ = static_cast<uint8_t>(unit.unicode() >> 8);
        *out++ = static_cast<uint8_t>(unit.unicode() & 0xff);
    }
    sqlite3_result_blob64(context, key.data(), size, SQLITE_TRANSIENT);
}

QString collationLocaleName() { return collationLocale().name(); }

int userVersion(SQLite::Database& db) { return db.execAndGet("PRAGMA user_version").getInt(); }

} // namespace

QLocale collationLocale()
{
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale{QLocale::English, QLocale::UnitedStates} : locale;
}

int currentSchemaVersion() { return static_cast<int>(kMigrations.size()); }

void registerFunctions(SQLite::Database& db)
{
    sqlite3* handle = db.getHandle();
    sqlite3_create_function_v2(handle, "sorvel_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, foldFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_collation_v2(handle, "sorvel_locale", SQLITE_UTF8, makeCollator(), localeCompare, deleteCollator);
    // One collator per connection, as for the collation; closed with the connection.
    sqlite3_create_function_v2(handle, "sorvel_sort_key", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               openSortKeyCollator(), sortKeyFunction, nullptr, nullptr, closeSortKeyCollator);
}

void reindexForLocale(SQLite::Database& db)
{
    if (userVersion(db) < 4)
        return;
    const std::string wanted = collationLocaleName().toStdString();
    try {
        if (db.execAndGet("SELECT name FROM collation_locale").getString() == wanted)
            return;
        SQLite::Transaction transaction{db, SQLite::TransactionBehavior::IMMEDIATE};
        db.exec("REINDEX sorvel_locale");
        // The title order's sort keys were made for the old locale (a load that stopped before its
        // end may have left no index to rebuild).
        if (db.execAndGet("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'tracks_name_locale'").getInt() > 0)
            db.exec("REINDEX tracks_name_locale");
        SQLite::Statement update{db, "UPDATE collation_locale SET name = ?"};
        update.bind(1, wanted);
        update.exec();
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw StoreError(std::string{"rebuilding the title order for the locale failed: "} + e.what(), e);
    }
}

std::span<const SecondaryIndex> trackLoadIndexes()
{
    // As the migrations left them; SchemaTest compares the two.
    static constexpr SecondaryIndex kIndexes[] = {
        {"tracks_album_sort", "CREATE INDEX IF NOT EXISTS tracks_album_sort ON tracks(album_sort_name, index_number)"},
        {"tracks_name_locale", "CREATE INDEX IF NOT EXISTS tracks_name_locale ON tracks(sorvel_sort_key(name), pk)"},
        {"tracks_play_count",
         "CREATE INDEX IF NOT EXISTS tracks_play_count ON tracks(play_count DESC, album_sort_name DESC, index_number)"},
        {"tracks_album_artist_order",
         "CREATE INDEX IF NOT EXISTS tracks_album_artist_order ON tracks(album_artist_sort_name, album_release_year, "
         "album_premiere_date, index_number)"},
        {"tracks_release_order",
         "CREATE INDEX IF NOT EXISTS tracks_release_order ON tracks(album_release_year DESC, album_premiere_date DESC, "
         "album_sort_name, index_number)"},
        {"tracks_date_added_order",
         "CREATE INDEX IF NOT EXISTS tracks_date_added_order ON tracks(album_date_added DESC, album_sort_name DESC, "
         "index_number)"},
        {"track_genres_genre", "CREATE INDEX IF NOT EXISTS track_genres_genre ON track_genres(genre_id)"},
        {"track_artists_artist", "CREATE INDEX IF NOT EXISTS track_artists_artist ON track_artists(artist_id)"},
    };
    return kIndexes;
}

void restoreTrackLoadIndexes(SQLite::Database& db)
{
    if (userVersion(db) < currentSchemaVersion())
        return;
    try {
        SQLite::Statement present{db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                      "(SELECT value FROM json_each(?))"};
        std::string names = "[";
        for (const SecondaryIndex& index : trackLoadIndexes())
            names += std::string{names.size() > 1 ? "," : ""} + '"' + index.name + '"';
        present.bind(1, names + "]");
        present.executeStep();
        if (present.getColumn(0).getInt64() == qint64(trackLoadIndexes().size()))
            return;
        present.reset();
        SQLite::Transaction transaction{db, SQLite::TransactionBehavior::IMMEDIATE};
        for (const SecondaryIndex& index : trackLoadIndexes())
            db.exec(index.create);
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        throw StoreError(std::string{"making the indexes of the tracks again failed: "} + e.what(), e);
    }
}

void migrate(SQLite::Database& db) { migrate(db, currentSchemaVersion()); }

void migrate(SQLite::Database& db, int target)
{
    registerFunctions(db);
    const int found = userVersion(db);
    if (found > currentSchemaVersion())
        throw StoreError("the store was written by a newer version of Sorvel (schema " + std::to_string(found) + ", this build knows "
                         + std::to_string(currentSchemaVersion()) + ")");
    target = std::min(target, currentSchemaVersion());
    for (int version = found; version < target; ++version) {
        try {
            SQLite::Transaction transaction{db, SQLite::TransactionBehavior::IMMEDIATE};
            // Another process may have migrated between our read and the lock.
            if (userVersion(db) != version)
                return migrate(db, target);
            db.exec(kMigrations[static_cast<std::size_t>(version)]);
            db.exec("PRAGMA user_version = " + std::to_string(version + 1)); // a constant, not input
            transaction.commit();
        } catch (const SQLite::Exception& e) {
            throw StoreError(std::string{"migrating the store to schema "} + std::to_string(version + 1) + " failed: " + e.what(), e);
        }
    }
}

} // namespace sorvel::model
