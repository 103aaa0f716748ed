// The writes of the library sync (SyncWrites): pages of server items upserted by key, and pruning.

#include "Sorvel/model/Store.h"

#include "Sorvel/model/Schema.h"
#include "Sorvel/model/StoreSql.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace sorvel::model {

using namespace sql;
using namespace tables;

namespace {

/// The rows a track or album page leaves waiting for the name indexes before it moves them there: few
/// enough for a search to test one by one, many enough that the index is written seldom.
constexpr qint64 kNamesIndexedAt = 4096;

/// Before an upsert of the stored row `pk` to the name `folded`: when that renames it, the row waits
/// for its index with the name the index holds (unless it waits already).
const char* renamedSql(bool tracks)
{
    return tracks ? "INSERT INTO track_names_pending (pk, indexed_name, indexed) SELECT pk, name_folded, 1 FROM tracks "
                    "WHERE pk = ?1 AND name_folded IS NOT ?2 AND NOT EXISTS (SELECT 1 FROM track_names_pending WHERE pk = ?1)"
                  : "INSERT INTO album_names_pending (pk, indexed_name, indexed) SELECT pk, name_folded, 1 FROM albums "
                    "WHERE pk = ?1 AND name_folded IS NOT ?2 AND NOT EXISTS (SELECT 1 FROM album_names_pending WHERE pk = ?1)";
}

/// After a page: its new rows (JSON array of pks, which may name a row twice) wait for their index.
const char* addedSql(bool tracks)
{
    return tracks ? "INSERT OR IGNORE INTO track_names_pending (pk, indexed) SELECT value, 0 FROM json_each(?)"
                  : "INSERT OR IGNORE INTO album_names_pending (pk, indexed) SELECT value, 0 FROM json_each(?)";
}

/// The name as searches compare it (see foldedForMatch); none stays none.
OptText folded(const OptText& name) { return name ? OptText{foldedForMatch(*name)} : std::nullopt; }

QStringList pageIds(const auto& page)
{
    QStringList ids;
    for (const auto& item : page)
        ids << item.id;
    return ids;
}

QStringList pageGenres(const auto& page)
{
    QStringList names;
    for (const auto& item : page)
        names += item.genres;
    return names;
}

// The kinds of queued changes that the upserts below name in their SQL.
static_assert(int(RemoteEvent::Kind::MarkAlbumFavorite) == 1 && int(RemoteEvent::Kind::UnmarkAlbumFavorite) == 2);
static_assert(int(RemoteEvent::Kind::MarkTrackFavorite) == 3 && int(RemoteEvent::Kind::UnmarkTrackFavorite) == 4);
static_assert(int(RemoteEvent::Kind::TrackPlayed) == 5);

} // namespace

/// The pending rows of `table` join its index (one write of the index per statement) when at least
/// `atLeast` wait: the names the index holds for them go, their names now come in.
void sql::indexPendingNames(SQLite::Database& db, const char* table, qint64 atLeast)
{
    const std::string kind = table == std::string_view{"tracks"} ? "track" : "album";
    const std::string pending = kind + "_names_pending";
    const std::string index = kind + "_name_index";
    if (db.execAndGet("SELECT count(*) FROM " + pending).getInt64() < std::max<qint64>(atLeast, 1))
        return;
    db.exec("INSERT INTO " + index + " (" + index + ", rowid, name_folded) SELECT 'delete', pk, indexed_name FROM " + pending
            + " WHERE indexed; INSERT INTO " + index + " (rowid, name_folded) SELECT t.pk, t.name_folded FROM " + pending
            + " AS p CROSS JOIN " + table + " AS t ON t.pk = p.pk; DELETE FROM " + pending + ";");
}

qint64 SyncWrites::libraryPk(const QString& id)
{
    auto& s = statement("SELECT pk FROM libraries WHERE id = ?");
    bindValue(s, 1, id);
    if (!s.executeStep())
        throw StoreError("no library with id " + id.toStdString() + " is stored");
    return s.getColumn(0).getInt64();
}

// Pks by the names as given (several spellings of one genre map to its one row).
QHash<QString, qint64> SyncWrites::upsertGenreRows(const QStringList& names, const QDateTime& synced)
{
    QHash<QString, qint64> pks;
    for (const QString& name : names) {
        if (pks.contains(name))
            continue;
        const QString key = genreKey(name);
        if (m_store.m_batch) {
            // Stamped once per batch: every page names the same few genres.
            const auto known = m_store.m_batch->genres.constFind(key);
            if (known != m_store.m_batch->genres.cend()) {
                pks.insert(name, *known);
                continue;
            }
        }
        // The first spelling seen stays the name.
        auto& s = statement("INSERT INTO genres (key, name, last_synced) VALUES (?, ?, ?) "
                            "ON CONFLICT (key) DO UPDATE SET last_synced = excluded.last_synced, "
                            "name = CASE WHEN genres.name_is_key THEN excluded.name ELSE genres.name END, "
                            "name_is_key = 0 RETURNING pk");
        bindValue(s, 1, key);
        bindValue(s, 2, name.trimmed());
        bindValue(s, 3, synced);
        s.executeStep();
        const qint64 pk = s.getColumn(0).getInt64();
        pks.insert(name, pk);
        if (m_store.m_batch)
            m_store.m_batch->genres.insert(key, pk);
    }
    return pks;
}

namespace {

std::string jsonIds(const std::vector<qint64>& ids)
{
    std::string out{"["};
    char number[24];
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            out += ',';
        const auto end = std::to_chars(number, number + sizeof number, ids[i]).ptr;
        out.append(number, end);
    }
    out += ']';
    return out;
}

/// The genre rows an item names, in its order.
std::vector<qint64> genreRows(const QStringList& names, const QHash<QString, qint64>& genrePks)
{
    std::vector<qint64> rows;
    rows.reserve(std::size_t(names.size()));
    for (const QString& name : names) {
        const auto it = genrePks.constFind(name);
        if (it != genrePks.cend())
            rows.push_back(*it);
    }
    return rows;
}

/// The row `pk` joins the page's owners of links; a page that names an item twice stores it as last
/// named, so the links of its earlier copy go.
template <class... Links>
void addOwner(std::vector<qint64>& owners, qint64 pk, bool mayRepeat, Links&... links)
{
    if (mayRepeat && std::find(owners.begin(), owners.end(), pk) != owners.end()) {
        (std::erase_if(links, [pk](const auto& link) { return link[0] == pk; }), ...);
        return;
    }
    owners.push_back(pk);
}

void addLinks(std::vector<std::array<qint64, 3>>& links, qint64 owner, const std::vector<qint64>& targets, bool positioned)
{
    qint64 position = 0;
    for (const qint64 target : targets)
        links.push_back({owner, target, positioned ? position++ : 0});
}

/// A 64-bit FNV-1a hash of what an upsert writes to a row (values and links). It is only compared
/// with the hash stored by an earlier write of the same build's logic; kVersion changes it when the
/// written values change meaning.
class RowHash {
public:
    static constexpr std::uint64_t kVersion = 1;

    RowHash() { add(qint64(kVersion)); }
    RowHash& add(qint64 v) { return bytes(&v, sizeof v); }
    RowHash& add(bool v) { return add(qint64(v ? 1 : 0)); }
    RowHash& add(const QString& v)
    {
        add(qint64(v.size()));
        return bytes(v.utf16(), std::size_t(v.size()) * sizeof(char16_t));
    }
    RowHash& add(const OptText& v) { return v ? add(true).add(*v) : add(false); }
    RowHash& add(const QDateTime& v) { return add(v.isValid() ? v.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min()); }
    RowHash& add(const OptDate& v) { return v ? add(true).add(*v) : add(false); }
    RowHash& add(const std::optional<qint64>& v) { return v ? add(true).add(*v) : add(false); }
    RowHash& add(const std::optional<bool>& v) { return v ? add(true).add(*v) : add(false); }
    RowHash& add(const std::optional<float>& v)
    {
        if (!v)
            return add(false);
        const double d = *v;
        return add(true).bytes(&d, sizeof d);
    }
    RowHash& add(const QStringList& v)
    {
        add(qint64(v.size()));
        for (const QString& item : v)
            add(item);
        return *this;
    }
    RowHash& add(const std::vector<qint64>& v)
    {
        add(qint64(v.size()));
        return bytes(v.data(), v.size() * sizeof(qint64));
    }
    qint64 value() const { return static_cast<qint64>(m_hash); }

private:
    RowHash& bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            m_hash ^= p[i];
            m_hash *= 1099511628211ULL;
        }
        return *this;
    }
    std::uint64_t m_hash = 14695981039346656037ULL;
};

} // namespace

QHash<QString, SyncWrites::StoredRow> SyncWrites::existingRows(const char* sqlText, const QStringList& ids,
                                                               std::optional<qint64> library)
{
    return existingRows(sqlText, jsonList(ids), ids.size(), library);
}

QHash<QString, SyncWrites::StoredRow> SyncWrites::existingRows(const char* sqlText, const std::string& idsJson, qsizetype count,
                                                               std::optional<qint64> library)
{
    auto& s = statement(sqlText);
    s.bindNoCopy(1, idsJson);
    if (library)
        bindValue(s, 2, *library);
    QHash<QString, StoredRow> rows;
    rows.reserve(count);
    while (s.executeStep())
        rows.insert(QString::fromUtf8(s.getColumn(0).getText()), StoredRow{s.getColumn(1).getInt64(), optInteger(s.getColumn(2))});
    return rows;
}

qint64 SyncWrites::rowOf(QHash<QString, StoredRow>& existing, const QString& id, qint64 hash)
{
    // A row stored before this page keeps its id; a new one is the insert just made, remembered in
    // case the page names the same item again.
    const auto known = existing.find(id);
    if (known != existing.end()) {
        known->hash = hash;
        return known->pk;
    }
    const qint64 pk = db().getLastInsertRowid();
    existing.insert(id, StoredRow{pk, hash});
    return pk;
}

void SyncWrites::stampSynced(const char* sqlText, const std::vector<qint64>& pks, const QDateTime& synced)
{
    if (pks.empty())
        return;
    auto& s = statement(sqlText);
    bindValue(s, 1, synced);
    s.bind(2, jsonIds(pks));
    s.exec();
}

bool SyncWrites::isUnchanged(const QHash<QString, StoredRow>& existing, const QString& id, qint64 hash)
{
    const auto known = existing.constFind(id);
    return known != existing.cend() && known->hash == hash;
}

namespace {

/// "INSERT OR IGNORE INTO <table> (<columns>) VALUES (?, ?), (?, ?)…" with 2^`rowsLog2` rows. Links go in
/// as bound integers, up to 64 rows a statement: far cheaper a row than rows read out of bound JSON,
/// or than a statement a row.
constexpr int kLinkRowsLog2 = 6;
const char* insertLinksSql(std::size_t table, int rowsLog2) // table: a SyncWrites::LinkTable
{
    static const auto sql = [] {
        std::array<std::array<std::string, kLinkRowsLog2 + 1>, 4> made;
        const std::array<std::pair<const char*, int>, 4> heads{{
            {"INSERT OR IGNORE INTO artist_genres (artist_id, genre_id) VALUES ", 2},
            {"INSERT OR IGNORE INTO album_genres (album_id, genre_id) VALUES ", 2},
            {"INSERT OR IGNORE INTO track_genres (track_id, genre_id) VALUES ", 2},
            {"INSERT OR IGNORE INTO track_artists (track_id, artist_id, position) VALUES ", 3},
        }};
        for (std::size_t t = 0; t < heads.size(); ++t) {
            const auto [head, width] = heads[t];
            for (int k = 0; k <= kLinkRowsLog2; ++k) {
                std::string text{head};
                for (int r = 0; r < (1 << k); ++r)
                    text += r == 0 ? (width == 2 ? "(?, ?)" : "(?, ?, ?)") : (width == 2 ? ", (?, ?)" : ", (?, ?, ?)");
                made[t][static_cast<std::size_t>(k)] = std::move(text);
            }
        }
        return made;
    }();
    return sql[table][static_cast<std::size_t>(rowsLog2)].c_str();
}

} // namespace

void SyncWrites::replaceLinks(LinkTable table, const std::vector<qint64>& owners, const std::vector<std::array<qint64, 3>>& links,
                              bool ownersHaveLinks)
{
    static_assert(int(LinkTable::ArtistGenres) == 0 && int(LinkTable::AlbumGenres) == 1 && int(LinkTable::TrackGenres) == 2
                      && int(LinkTable::TrackArtists) == 3,
                  "insertLinksSql lists the tables in this order");
    const char* clearSql = nullptr;
    int width = 2;
    switch (table) {
    case LinkTable::ArtistGenres: clearSql = "DELETE FROM artist_genres WHERE artist_id IN (SELECT value FROM json_each(?))"; break;
    case LinkTable::AlbumGenres: clearSql = "DELETE FROM album_genres WHERE album_id IN (SELECT value FROM json_each(?))"; break;
    case LinkTable::TrackGenres: clearSql = "DELETE FROM track_genres WHERE track_id IN (SELECT value FROM json_each(?))"; break;
    case LinkTable::TrackArtists:
        clearSql = "DELETE FROM track_artists WHERE track_id IN (SELECT value FROM json_each(?))";
        width = 3;
        break;
    }
    if (ownersHaveLinks) {
        auto& clear = statement(clearSql);
        clear.bind(1, jsonIds(owners));
        clear.exec();
    }
    // The rows in statements of 64, then of the powers of two that make up the rest.
    std::size_t done = 0;
    for (int k = kLinkRowsLog2; k >= 0; --k) {
        const std::size_t rows = std::size_t{1} << k;
        while (links.size() - done >= rows) {
            auto& insert = statement(insertLinksSql(static_cast<std::size_t>(table), k));
            int parameter = 1;
            for (std::size_t r = done; r < done + rows; ++r)
                for (int c = 0; c < width; ++c)
                    insert.bind(parameter++, static_cast<int64_t>(links[r][static_cast<std::size_t>(c)]));
            insert.exec();
            done += rows;
        }
    }
}

void SyncWrites::upsertLibraries(const std::vector<LibraryUpsert>& libraries, const QDateTime& synced)
{
    write({kLibraries}, [&] {
        for (const LibraryUpsert& l : libraries) {
            auto& s = statement("INSERT INTO libraries (id, name, sort_name, last_synced) VALUES (?, ?, ?, ?) "
                                "ON CONFLICT (id) DO UPDATE SET name = excluded.name, sort_name = excluded.sort_name, "
                                "last_synced = excluded.last_synced");
            bindValue(s, 1, l.id);
            bindValue(s, 2, l.name);
            bindValue(s, 3, l.sortName);
            bindValue(s, 4, synced);
            s.exec();
        }
    });
}

void SyncWrites::upsertGenres(const QStringList& names, const QDateTime& synced)
{
    write({kGenres}, [&] { upsertGenreRows(names, synced); });
}

void SyncWrites::upsertArtists(const QString& libraryId, const std::vector<ArtistUpsert>& page, const QDateTime& synced)
{
    write({kArtists, kGenres, kArtistGenres}, [&] {
        const qint64 library = libraryPk(libraryId);
        const auto genres = upsertGenreRows(pageGenres(page), synced);
        auto existing = existingRows("SELECT id, pk, sync_hash FROM artists WHERE id IN (SELECT value FROM json_each(?)) "
                                     "AND library_id = ?",
                                     pageIds(page), library);
        std::vector<qint64> owners;
        std::vector<qint64> unchanged;
        std::vector<std::array<qint64, 3>> links;
        for (const ArtistUpsert& a : page) {
            const auto linked = genreRows(a.genres, genres);
            const qint64 hash = RowHash{}
                                    .add(library)
                                    .add(a.name)
                                    .add(a.sortName)
                                    .add(a.sectionSortLetter)
                                    .add(a.primaryImageTag)
                                    .add(a.primaryImageBlurhash)
                                    .add(a.backdropImageTag)
                                    .add(a.backdropImageBlurhash)
                                    .add(linked)
                                    .value();
            if (isUnchanged(existing, a.id, hash)) {
                unchanged.push_back(existing.value(a.id).pk);
                continue;
            }
            // A new row is a plain insert (see upsertAlbums).
            static const std::string insert{
                "INSERT INTO artists (id, library_id, name, sort_name, primary_image_tag, primary_image_blurhash, "
                "backdrop_image_tag, backdrop_image_blurhash, last_synced, section_sort_letter, sync_hash, name_folded) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"};
            static const std::string upsert =
                insert
                + " ON CONFLICT (library_id, id) DO UPDATE SET name = excluded.name, sort_name = excluded.sort_name, "
                  "primary_image_tag = excluded.primary_image_tag, primary_image_blurhash = excluded.primary_image_blurhash, "
                  "backdrop_image_tag = excluded.backdrop_image_tag, "
                  "backdrop_image_blurhash = excluded.backdrop_image_blurhash, last_synced = excluded.last_synced, "
                  "section_sort_letter = excluded.section_sort_letter, sync_hash = excluded.sync_hash, "
                  "name_folded = excluded.name_folded";
            auto& s = statement(existing.contains(a.id) ? upsert.c_str() : insert.c_str());
            bindValue(s, 1, a.id);
            bindValue(s, 2, library);
            bindValue(s, 3, a.name);
            bindValue(s, 4, a.sortName);
            bindValue(s, 5, a.primaryImageTag);
            bindValue(s, 6, a.primaryImageBlurhash);
            bindValue(s, 7, a.backdropImageTag);
            bindValue(s, 8, a.backdropImageBlurhash);
            bindValue(s, 9, synced);
            bindValue(s, 10, a.sectionSortLetter);
            bindValue(s, 11, hash);
            bindValue(s, 12, folded(a.name));
            s.exec();
            const qint64 pk = rowOf(existing, a.id, hash);
            addOwner(owners, pk, true, links);
            addLinks(links, pk, linked, false);
        }
        if (!owners.empty())
            replaceLinks(LinkTable::ArtistGenres, owners, links);
        stampSynced("UPDATE artists SET last_synced = ? WHERE pk IN (SELECT value FROM json_each(?))", unchanged, synced);
    });
}

void SyncWrites::upsertAlbums(const QString& libraryId, const std::vector<AlbumUpsert>& page, const QDateTime& synced)
{
    write({kAlbums, kGenres, kAlbumGenres, kTracks}, [&] {
        const qint64 library = libraryPk(libraryId);
        const auto genres = upsertGenreRows(pageGenres(page), synced);

        // Artist candidates: rows of any library whose name is exactly one of the page's album artists.
        QStringList names;
        for (const AlbumUpsert& a : page)
            if (a.albumArtist)
                names << *a.albumArtist;
        names.removeDuplicates();
        std::vector<std::pair<qint64, QString>> candidates;
        {
            // An artist of the album's own library wins over a namesake elsewhere; then the oldest row.
            auto& s = statement("SELECT pk, name FROM artists WHERE name IN (SELECT value FROM json_each(?)) "
                                "ORDER BY library_id IS NOT ? , pk");
            bindValue(s, 1, names);
            bindValue(s, 2, library);
            while (s.executeStep())
                candidates.emplace_back(s.getColumn(0).getInt64(), foldedForMatch(QString::fromUtf8(s.getColumn(1).getText())));
        }

        auto existing =
            existingRows("SELECT id, pk, sync_hash FROM albums WHERE id IN (SELECT value FROM json_each(?))", pageIds(page));
        std::vector<qint64> owners;
        std::vector<qint64> added; // new rows, for the name index
        std::vector<qint64> unchanged;
        std::vector<std::array<qint64, 3>> links;
        for (const AlbumUpsert& a : page) {
            std::optional<qint64> artist;
            if (a.albumArtist) {
                const QString wanted = foldedForMatch(*a.albumArtist);
                for (const auto& [pk, folded] : candidates) {
                    if (folded == wanted) {
                        artist = pk;
                        break;
                    }
                }
            }
            const auto linked = genreRows(a.genres, genres);
            const qint64 hash = RowHash{}
                                    .add(library)
                                    .add(a.name)
                                    .add(a.albumArtist)
                                    .add(a.sortName)
                                    .add(a.dateAdded)
                                    .add(a.premiereDate)
                                    .add(a.primaryImageTag)
                                    .add(a.primaryImageBlurhash)
                                    .add(a.isFavorite)
                                    .add(a.releaseYear)
                                    .add(artist)
                                    .add(linked)
                                    .value();
            if (isUnchanged(existing, a.id, hash)) {
                unchanged.push_back(existing.value(a.id).pk);
                continue;
            }
            // A new row is a plain insert. The upsert's update can fire the album triggers, for which
            // SQLite copies every page the statement touches aside first.
            static const std::string insert{
                "INSERT INTO albums (id, name, album_artist, sort_name, date_added, premiere_date, primary_image_blurhash, "
                "primary_image_tag, is_favorite, library_id, release_year, last_synced, artist_id, sync_hash, name_folded) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"};
            static const std::string upsert =
                insert
                + " ON CONFLICT (id) DO UPDATE SET name = excluded.name, album_artist = excluded.album_artist, "
                  "sort_name = excluded.sort_name, date_added = excluded.date_added, "
                  "premiere_date = excluded.premiere_date, primary_image_blurhash = excluded.primary_image_blurhash, "
                  "primary_image_tag = excluded.primary_image_tag, "
                  // A favourite change still queued for the server is newer than what the server sent.
                  "is_favorite = CASE WHEN EXISTS (SELECT 1 FROM remote_events AS e WHERE e.album_id = albums.pk "
                  "AND e.synced IS NULL AND e.kind IN (1, 2)) THEN albums.is_favorite ELSE excluded.is_favorite END, "
                  "library_id = excluded.library_id, release_year = excluded.release_year, "
                  "last_synced = excluded.last_synced, artist_id = excluded.artist_id, name_folded = excluded.name_folded, "
                  // A row that kept a local value does not hold what the server sent: the next sync writes it.
                  "sync_hash = CASE WHEN EXISTS (SELECT 1 FROM remote_events AS e WHERE e.album_id = albums.pk "
                  "AND e.synced IS NULL AND e.kind IN (1, 2)) THEN NULL ELSE excluded.sync_hash END";
            const auto stored = existing.constFind(a.id);
            const bool isNew = stored == existing.cend();
            auto& s = statement(isNew ? insert.c_str() : upsert.c_str());
            bindValue(s, 1, a.id);
            bindValue(s, 2, a.name);
            bindValue(s, 3, a.albumArtist);
            bindValue(s, 4, a.sortName);
            bindValue(s, 5, a.dateAdded);
            bindValue(s, 6, a.premiereDate);
            bindValue(s, 7, a.primaryImageBlurhash);
            bindValue(s, 8, a.primaryImageTag);
            bindValue(s, 9, a.isFavorite);
            bindValue(s, 10, library);
            bindValue(s, 11, a.releaseYear);
            bindValue(s, 12, synced);
            if (artist)
                bindValue(s, 13, *artist);
            else
                s.bind(13);
            bindValue(s, 14, hash);
            bindValue(s, 15, folded(a.name));
            if (!isNew) {
                auto& renamed = statement(renamedSql(false));
                bindValue(renamed, 1, stored->pk);
                bindValue(renamed, 2, folded(a.name));
                renamed.exec();
            }
            s.exec();
            const qint64 pk = rowOf(existing, a.id, hash);
            addOwner(owners, pk, true, links);
            if (isNew)
                added.push_back(pk);
            addLinks(links, pk, linked, false);
        }
        if (!added.empty()) {
            auto& note = statement(addedSql(false));
            note.bind(1, jsonIds(added));
            note.exec();
        }
        if (!owners.empty())
            replaceLinks(LinkTable::AlbumGenres, owners, links);
        stampSynced("UPDATE albums SET last_synced = ? WHERE pk IN (SELECT value FROM json_each(?))", unchanged, synced);
        indexPendingNames(db(), "albums", kNamesIndexedAt);
    });
}

void SyncWrites::checkTrackKeys()
{
    // Bounded: a library of a million tracks holds more albums than a sync needs at hand.
    constexpr qsizetype kMostKeys = 20000;
    const qint64 version = db().execAndGet("PRAGMA data_version").getInt64();
    qsizetype artists = 0;
    for (const auto& ofLibrary : std::as_const(m_trackKeys.artists))
        artists += ofLibrary.size();
    if (version != m_trackKeys.dataVersion || m_trackKeys.albums.size() > kMostKeys || artists > kMostKeys) {
        m_trackKeys = {};
        m_trackKeys.dataVersion = version;
    }
}

namespace {

std::optional<std::string> utf8(const OptText& text) { return text ? std::optional<std::string>{text->toStdString()} : std::nullopt; }

/// Binds text that outlives the statement's step (the page's), without a copy; none binds NULL.
void bindUtf8(SQLite::Statement& s, int i, const std::optional<std::string>& text)
{
    if (text)
        s.bindNoCopy(i, *text);
    else
        s.bind(i);
}

constexpr int kTrackColumns = 30;
constexpr std::size_t kTracksPerInsert = 8;

/// The upsert of `rows` tracks (1 or kTracksPerInsert), each bound to kTrackColumns parameters in a row.
/// A row that keeps its stored container or codec (from ?31 and ?32) goes in alone.
const char* upsertTracksSql(std::size_t rows)
{
    static const auto made = [] {
        const auto make = [](std::size_t count) {
            std::string sql = "INSERT INTO tracks (id, name, sort_name, index_number, disc_number, duration_in_seconds, album_id, "
                              "album_sort_name, is_favorite, date_added, last_synced, library_id, tags, artist_names, track_artist, "
                              "play_count, normalization_gain, primary_image_blurhash, primary_image_tag, bitrate, "
                              "section_sort_letter, container, codec, sync_hash, name_folded, album_artist_sort_name, "
                              "album_release_year, album_premiere_date, album_date_added, has_lyrics) VALUES ";
            for (std::size_t r = 0; r < count; ++r) {
                sql += r == 0 ? "(" : ", (";
                for (int c = 1; c <= kTrackColumns; ++c)
                    sql += (c == 1 ? "?" : ", ?") + std::to_string(int(r) * kTrackColumns + c);
                sql += ")";
            }
            sql += " ON CONFLICT (id) DO UPDATE SET name = excluded.name, name_folded = excluded.name_folded, "
                   "sort_name = excluded.sort_name, index_number = excluded.index_number, disc_number = excluded.disc_number, "
                   "duration_in_seconds = excluded.duration_in_seconds, album_id = excluded.album_id, "
                   "album_sort_name = excluded.album_sort_name, album_artist_sort_name = excluded.album_artist_sort_name, "
                   "album_release_year = excluded.album_release_year, album_premiere_date = excluded.album_premiere_date, "
                   "album_date_added = excluded.album_date_added, "
                   // Changes still queued for the server are newer than what the server sent: a favourite
                   // change keeps the local flag, and plays not yet counted by the server are added.
                   "is_favorite = CASE WHEN EXISTS (SELECT 1 FROM remote_events AS e WHERE e.track_id = tracks.pk "
                   "AND e.synced IS NULL AND e.kind IN (3, 4)) THEN tracks.is_favorite ELSE excluded.is_favorite END, "
                   "date_added = excluded.date_added, last_synced = excluded.last_synced, library_id = excluded.library_id, "
                   "tags = excluded.tags, artist_names = excluded.artist_names, track_artist = excluded.track_artist, "
                   "play_count = excluded.play_count + (SELECT count(*) FROM remote_events AS e WHERE e.track_id = tracks.pk "
                   "AND e.synced IS NULL AND e.kind = 5 AND NOT e.already_reported), "
                   "normalization_gain = excluded.normalization_gain, has_lyrics = excluded.has_lyrics, "
                   "primary_image_blurhash = excluded.primary_image_blurhash, primary_image_tag = excluded.primary_image_tag, "
                   "bitrate = excluded.bitrate, section_sort_letter = excluded.section_sort_letter, ";
            sql += count == 1 ? "container = CASE WHEN ?31 THEN excluded.container ELSE tracks.container END, "
                                "codec = CASE WHEN ?32 THEN excluded.codec ELSE tracks.codec END, "
                              : "container = excluded.container, codec = excluded.codec, ";
            // A row that kept a local value does not hold what the server sent: the next sync writes it.
            sql += "sync_hash = CASE WHEN EXISTS (SELECT 1 FROM remote_events AS e WHERE e.track_id = tracks.pk "
                   "AND e.synced IS NULL AND e.kind IN (3, 4, 5)) THEN NULL ELSE excluded.sync_hash END";
            return sql;
        };
        return std::array<std::string, 2>{make(1), make(kTracksPerInsert)};
    }();
    return made[rows == 1 ? 0 : 1].c_str();
}

} // namespace

EncodedTrackPage encodeTrackPage(std::vector<TrackUpsert> page)
{
    using T = EncodedTrackPage;
    EncodedTrackPage encoded;
    encoded.rows.reserve(page.size());
    encoded.ids.reserve(qsizetype(page.size()));
    encoded.genres = pageGenres(page);
    for (TrackUpsert& t : page) {
        T::Row row;
        auto& x = row.texts;
        x[T::Id] = t.id.toStdString();
        x[T::Name] = utf8(t.name);
        x[T::SortName] = utf8(t.sortName);
        x[T::Tags] = jsonList(t.tags);
        x[T::ArtistNames] = jsonList(t.artistNames);
        x[T::TrackArtist] = t.trackArtist.toStdString();
        x[T::Blurhash] = utf8(t.primaryImageBlurhash);
        x[T::ImageTag] = utf8(t.primaryImageTag);
        x[T::SectionLetter] = utf8(t.sectionSortLetter);
        x[T::Container] = t.writeContainer ? utf8(t.container) : std::nullopt;
        x[T::Codec] = t.writeCodec ? utf8(t.codec) : std::nullopt;
        x[T::NameFolded] = utf8(folded(t.name));
        // -2 sets this form of the hash apart from the one that began with the library's row.
        row.valuesHash = RowHash{}
                             .add(qint64(-2))
                             .add(t.name)
                             .add(t.sortName)
                             .add(t.sectionSortLetter)
                             .add(t.indexNumber)
                             .add(t.discNumber)
                             .add(t.durationInSeconds)
                             .add(t.isFavorite)
                             .add(t.dateAdded)
                             .add(t.tags)
                             .add(t.artistNames)
                             .add(t.trackArtist)
                             .add(t.playCount)
                             .add(t.normalizationGain)
                             .add(t.hasLyrics)
                             .add(t.primaryImageBlurhash)
                             .add(t.primaryImageTag)
                             .add(t.bitrate)
                             .add(t.writeContainer)
                             .add(t.container)
                             .add(t.writeCodec)
                             .add(t.codec)
                             .value();
        encoded.ids << t.id;
        row.track = std::move(t);
        encoded.rows.push_back(std::move(row));
    }
    encoded.idsJson = jsonList(encoded.ids);
    encoded.repeatsIds = QSet<QString>{encoded.ids.cbegin(), encoded.ids.cend()}.size() != encoded.ids.size();
    return encoded;
}

TrackUpsertResult SyncWrites::upsertTracks(const QString& libraryId, const std::vector<TrackUpsert>& page, const QDateTime& synced)
{
    return upsertTracks(libraryId, encodeTrackPage(page), synced);
}

TrackUpsertResult SyncWrites::upsertTracks(const QString& libraryId, const EncodedTrackPage& encoded, const QDateTime& synced)
{
    using T = EncodedTrackPage;
    m_keepTrackKeys = true;
    const auto restore = qScopeGuard([this] { m_keepTrackKeys = false; });
    return write({kTracks, kGenres, kTrackGenres, kTrackArtists, QStringLiteral("track_downloads")}, [&] {
        TrackUpsertResult result;
        const qint64 library = libraryPk(libraryId);
        const auto genres = upsertGenreRows(encoded.genres, synced);

        // Artist rows named exactly, of any library; the first row of a name wins (one of this library
        // before others).
        checkTrackKeys();
        auto& artists = m_trackKeys.artists[library];
        QStringList names;
        for (const T::Row& row : encoded.rows)
            for (const QString& name : row.track.artistNames)
                if (!artists.contains(name))
                    names << name;
        names.removeDuplicates(); // a page holds few artists, named by many tracks
        if (!names.isEmpty()) {
            auto& s = statement("SELECT pk, name FROM artists WHERE name IN (SELECT value FROM json_each(?)) "
                                "ORDER BY library_id IS NOT ? , pk");
            bindValue(s, 1, names);
            bindValue(s, 2, library);
            while (s.executeStep()) {
                const QString name = QString::fromUtf8(s.getColumn(1).getText());
                if (!artists.contains(name))
                    artists.insert(name, s.getColumn(0).getInt64());
            }
            for (const QString& name : std::as_const(names))
                if (!artists.contains(name))
                    artists.insert(name, std::nullopt);
        }

        // The page's albums not looked up before, in one query, with the album values the song orders
        // sort by, which its tracks carry (the store's triggers keep them in step when the album changes).
        QStringList albumIds;
        for (const T::Row& row : encoded.rows)
            if (row.track.albumId && (albumIds.isEmpty() || albumIds.constLast() != *row.track.albumId)
                && !m_trackKeys.albums.contains(*row.track.albumId))
                albumIds << *row.track.albumId;
        albumIds.removeDuplicates(); // an album's tracks come together
        if (!albumIds.isEmpty()) {
            auto& s = statement("SELECT album.id, album.pk, album.sort_name, artist.sort_name, album.release_year, "
                                "album.premiere_date, album.date_added FROM albums AS album "
                                "LEFT JOIN artists AS artist ON artist.pk = album.artist_id "
                                "WHERE album.id IN (SELECT value FROM json_each(?))");
            bindValue(s, 1, albumIds);
            const auto utf8Text = [](const SQLite::Column& c) {
                return c.isNull() ? std::nullopt : std::optional<std::string>{c.getString()};
            };
            while (s.executeStep())
                m_trackKeys.albums.insert(QString::fromUtf8(s.getColumn(0).getText()),
                                          AlbumKeys{s.getColumn(1).getInt64(), text(s.getColumn(2)), utf8Text(s.getColumn(2)),
                                                    utf8Text(s.getColumn(3)), optInteger(s.getColumn(4)), optInteger(s.getColumn(5)),
                                                    optInteger(s.getColumn(6))});
            for (const QString& id : std::as_const(albumIds))
                if (!m_trackKeys.albums.contains(id))
                    m_trackKeys.albums.insert(id, std::nullopt);
        }
        // A load into an empty store finds a stored row only where the server sent an item twice,
        // which the insert tells (below); other writes compare with what is stored.
        const bool loading = m_namesWaitForLoad;
        auto existing = loading ? QHash<QString, StoredRow>{}
                                : existingRows("SELECT id, pk, sync_hash FROM tracks WHERE id IN (SELECT value FROM json_each(?))",
                                               encoded.idsJson, encoded.ids.size());
        const qint64 syncedMs = synced.toMSecsSinceEpoch();
        std::vector<qint64> owners;
        std::vector<qint64> added; // new rows, for the name index
        std::vector<qint64> unchanged;
        std::vector<std::array<qint64, 3>> genreLinks;
        std::vector<std::array<qint64, 3>> artistLinks;
        static const AlbumKeys kNoAlbum;
        const QString* lastAlbumId = nullptr;
        const AlbumKeys* lastAlbum = nullptr;
        // The rows to write, with what they link to.
        struct Write {
            const T::Row* row;
            const AlbumKeys* album; // kNoAlbum: none, or none stored
            qint64 hash;
            std::vector<qint64> genres;
            std::vector<qint64> artists;
            std::optional<qint64> albumPk() const { return album == &kNoAlbum ? std::nullopt : std::optional{album->pk}; }
        };
        std::vector<Write> writes;
        writes.reserve(encoded.rows.size());
        for (const T::Row& row : encoded.rows) {
            const TrackUpsert& t = row.track;
            Write w{&row, &kNoAlbum, 0, genreRows(t.genres, genres), {}};
            if (t.albumId) {
                // An album's tracks come together: its keys are looked up once for them.
                if (!lastAlbumId || *lastAlbumId != *t.albumId) {
                    const auto it = m_trackKeys.albums.constFind(*t.albumId);
                    lastAlbum = it != m_trackKeys.albums.cend() && *it ? &**it : nullptr;
                    lastAlbumId = &*t.albumId;
                }
                if (lastAlbum)
                    w.album = lastAlbum;
                else
                    result.missingAlbums.emplace_back(t.id, *t.albumId);
            }
            for (const QString& name : t.artistNames) {
                const auto it = artists.constFind(name);
                // A name without a row is skipped; a row named twice keeps its first place.
                if (it != artists.cend() && *it && std::find(w.artists.begin(), w.artists.end(), **it) == w.artists.end())
                    w.artists.push_back(**it);
            }
            w.hash = RowHash{}
                         .add(row.valuesHash)
                         .add(library)
                         .add(w.albumPk())
                         .add(w.album->sortName)
                         .add(w.genres)
                         .add(w.artists)
                         .value();
            if (!loading && isUnchanged(existing, t.id, w.hash)) {
                unchanged.push_back(existing.value(t.id).pk);
                continue;
            }
            writes.push_back(std::move(w));
        }

        // The 30 columns of a row from parameter `first` on, in the order the statements name them.
        const auto bindRow = [&](SQLite::Statement& s, int first, const Write& w) {
            const TrackUpsert& t = w.row->track;
            const auto& x = w.row->texts;
            const auto bindOptional = [&](int i, const std::optional<qint64>& v) {
                if (v)
                    bindValue(s, first + i, *v);
                else
                    s.bind(first + i);
            };
            bindUtf8(s, first, x[T::Id]);
            bindUtf8(s, first + 1, x[T::Name]);
            bindUtf8(s, first + 2, x[T::SortName]);
            bindValue(s, first + 3, t.indexNumber);
            bindValue(s, first + 4, t.discNumber);
            bindValue(s, first + 5, t.durationInSeconds);
            bindOptional(6, w.albumPk());
            bindUtf8(s, first + 7, w.album->sortNameUtf8);
            bindValue(s, first + 8, t.isFavorite);
            bindValue(s, first + 9, t.dateAdded);
            bindValue(s, first + 10, syncedMs);
            bindValue(s, first + 11, library);
            bindUtf8(s, first + 12, x[T::Tags]);
            bindUtf8(s, first + 13, x[T::ArtistNames]);
            bindUtf8(s, first + 14, x[T::TrackArtist]);
            bindValue(s, first + 15, t.playCount);
            bindValue(s, first + 16, t.normalizationGain);
            bindUtf8(s, first + 17, x[T::Blurhash]);
            bindUtf8(s, first + 18, x[T::ImageTag]);
            bindValue(s, first + 19, t.bitrate);
            bindUtf8(s, first + 20, x[T::SectionLetter]);
            bindUtf8(s, first + 21, x[T::Container]);
            bindUtf8(s, first + 22, x[T::Codec]);
            bindValue(s, first + 23, w.hash);
            bindUtf8(s, first + 24, x[T::NameFolded]);
            bindUtf8(s, first + 25, w.album->artistSortNameUtf8);
            bindOptional(26, w.album->releaseYear);
            bindOptional(27, w.album->premiereDate);
            bindOptional(28, w.album->dateAdded);
            if (t.hasLyrics)
                bindValue(s, first + 29, *t.hasLyrics);
            else
                s.bind(first + 29);
        };
        const auto linkRow = [&](const Write& w, qint64 pk, bool isNew) {
            addOwner(owners, pk, encoded.repeatsIds, genreLinks, artistLinks);
            if (isNew)
                added.push_back(pk);
            addLinks(genreLinks, pk, w.genres, false);
            addLinks(artistLinks, pk, w.artists, true);
        };
        const auto storedPk = [&](const Write& w) {
            auto& find = statement("SELECT pk FROM tracks WHERE id = ?");
            bindUtf8(find, 1, w.row->texts[T::Id]);
            find.executeStep();
            const qint64 pk = find.getColumn(0).getInt64();
            find.reset();
            return pk;
        };
        // One statement for `rows` of the writes from `first` on (one row, or kTracksPerInsert).
        const auto bindWrites = [&](std::size_t first, std::size_t rows) -> SQLite::Statement& {
            auto& s = statement(upsertTracksSql(rows));
            for (std::size_t r = 0; r < rows; ++r)
                bindRow(s, int(r) * kTrackColumns + 1, writes[first + r]);
            if (rows == 1) {
                bindValue(s, kTrackColumns + 1, writes[first].row->track.writeContainer);
                bindValue(s, kTrackColumns + 2, writes[first].row->track.writeCodec);
            }
            return s;
        };
        const auto writes8 = [](const Write& w) { return w.row->track.writeContainer && w.row->track.writeCodec; };

        // A load writes its rows eight to a statement where it can. Inserted rows take the next row ids
        // in their order, which the statement's last one shows; where one of them was stored already
        // (an item sent twice), the rows' ids are looked up. Their names wait for the index either
        // way: a row noted already is not noted twice.
        qint64 lastPk = loading ? db().execAndGet("SELECT coalesce(max(pk), 0) FROM tracks").getInt64() : 0;
        // The rows a load makes have no links yet (it began with none stored); one sent twice does.
        bool ownersHaveLinks = !loading;
        for (std::size_t i = 0; i < writes.size();) {
            if (loading) {
                const std::size_t rows =
                    !encoded.repeatsIds && writes.size() - i >= kTracksPerInsert
                            && std::all_of(writes.begin() + qsizetype(i), writes.begin() + qsizetype(i + kTracksPerInsert), writes8)
                        ? kTracksPerInsert
                        : 1;
                auto& s = bindWrites(i, rows);
                const qint64 before = db().getLastInsertRowid();
                s.exec();
                const qint64 last = db().getLastInsertRowid();
                const bool allNew = last != before && last == lastPk + qint64(rows);
                ownersHaveLinks = ownersHaveLinks || !allNew;
                for (std::size_t r = 0; r < rows; ++r)
                    linkRow(writes[i + r], allNew ? lastPk + qint64(r) + 1 : storedPk(writes[i + r]), true);
                lastPk = allNew ? last : db().execAndGet("SELECT coalesce(max(pk), 0) FROM tracks").getInt64();
                i += rows;
                continue;
            }
            const Write& w = writes[i];
            auto& s = bindWrites(i++, 1);
            const QString& id = w.row->track.id;
            const auto stored = existing.constFind(id);
            const bool isNew = stored == existing.cend();
            if (!isNew) {
                auto& renamed = statement(renamedSql(true));
                bindValue(renamed, 1, stored->pk);
                bindUtf8(renamed, 2, w.row->texts[T::NameFolded]);
                renamed.exec();
            }
            s.exec();
            linkRow(w, rowOf(existing, id, w.hash), isNew);
        }
        if (!added.empty()) {
            auto& note = statement(addedSql(true));
            note.bind(1, jsonIds(added));
            note.exec();
        }
        if (!owners.empty()) {
            replaceLinks(LinkTable::TrackGenres, owners, genreLinks, ownersHaveLinks);
            replaceLinks(LinkTable::TrackArtists, owners, artistLinks, ownersHaveLinks);
        }
        stampSynced("UPDATE tracks SET last_synced = ? WHERE pk IN (SELECT value FROM json_each(?))", unchanged, synced);

        // A download kept across sign-out finds its track again when the same track is stored anew.
        auto& orphans = statement("SELECT EXISTS (SELECT 1 FROM track_downloads WHERE track_id IS NULL)");
        const bool anyOrphans = orphans.executeStep() && orphans.getColumn(0).getInt() != 0;
        orphans.reset();
        if (anyOrphans) {
            auto& relink = statement("UPDATE OR IGNORE track_downloads SET track_id = "
                                     "(SELECT pk FROM tracks WHERE tracks.id = track_downloads.track_server_id) "
                                     "WHERE track_id IS NULL AND track_server_id IN (SELECT value FROM json_each(?))");
            relink.bindNoCopy(1, encoded.idsJson);
            relink.exec();
        }
        // A load into an empty store indexes its names once, at its end.
        if (!loading)
            indexPendingNames(db(), "tracks", kNamesIndexedAt);
        return result;
    });
}

qint64 SyncWrites::countSyncedSince(Entity entity, const QString& libraryId, const QDateTime& since)
{
    const char* sqlText = nullptr;
    switch (entity) {
    case Entity::Artist:
        sqlText = "SELECT count(*) FROM artists WHERE library_id = (SELECT pk FROM libraries WHERE id = ?) "
                  "AND last_synced >= ?";
        break;
    case Entity::Album:
        sqlText = "SELECT count(*) FROM albums WHERE library_id = (SELECT pk FROM libraries WHERE id = ?) "
                  "AND last_synced >= ?";
        break;
    case Entity::Track:
        sqlText = "SELECT count(*) FROM tracks WHERE library_id = (SELECT pk FROM libraries WHERE id = ?) "
                  "AND last_synced >= ?";
        break;
    default: throw StoreError("only artists, albums and tracks are counted by library");
    }
    try {
        auto& s = statement(sqlText);
        bindValue(s, 1, libraryId);
        bindValue(s, 2, since);
        s.executeStep();
        const qint64 n = s.getColumn(0).getInt64();
        s.tryReset();
        return n;
    } catch (const SQLite::Exception& e) {
        fail("count", e);
    }
}

std::optional<SyncWrites::StoredPlaylist> SyncWrites::unchangedPlaylist(const PlaylistUpsert& p,
                                                                        const std::vector<PlaylistEntryUpsert>& entries)
{
    try {
        // One read of the playlist and its entries (no write lock, nothing written); a batch is one already.
        std::optional<SQLite::Transaction> read;
        if (!m_store.inBatch())
            read.emplace(db(), SQLite::TransactionBehavior::DEFERRED);
        const auto result = [&]() -> std::optional<StoredPlaylist> {
            auto& row = statement("SELECT pk, name, sort_name, primary_image_blurhash, primary_image_tag, date_added, "
                                  "name_folded FROM playlists WHERE id = ?");
            bindValue(row, 1, p.id);
            if (!row.executeStep())
                return std::nullopt;
            const qint64 playlist = row.getColumn(0).getInt64();
            const auto dateAdded = [](const OptDate& d) -> std::optional<qint64> {
                if (d && d->isValid())
                    return d->toMSecsSinceEpoch();
                return std::nullopt;
            };
            if (text(row.getColumn(1)) != p.name || text(row.getColumn(2)) != p.sortName
                || text(row.getColumn(3)) != p.primaryImageBlurhash || text(row.getColumn(4)) != p.primaryImageTag
                || optInteger(row.getColumn(5)) != dateAdded(p.dateAdded) || text(row.getColumn(6)) != folded(p.name))
                return std::nullopt;

            // A move still queued for the server is dropped by the rewrite, as the server's order holds.
            auto& queued = statement("SELECT EXISTS (SELECT 1 FROM remote_events AS e JOIN playlist_items AS item "
                                     "ON item.pk = e.playlist_item_id WHERE item.playlist_id = ? AND e.synced IS NULL)");
            bindValue(queued, 1, playlist);
            queued.executeStep();
            if (queued.getColumn(0).getInt() != 0)
                return std::nullopt;

            // The stored entries must be the server's, in its order, numbered from 0, each with its track.
            auto& items = statement("SELECT item.id, item.position, track.id FROM playlist_items AS item "
                                    "LEFT JOIN tracks AS track ON track.pk = item.track_id "
                                    "WHERE item.playlist_id = ? ORDER BY item.position, item.pk");
            bindValue(items, 1, playlist);
            std::size_t index = 0;
            while (items.executeStep()) {
                if (index >= entries.size())
                    return std::nullopt;
                const PlaylistEntryUpsert& e = entries[index];
                const SQLite::Column id = items.getColumn(0);
                const SQLite::Column track = items.getColumn(2);
                if (id.isNull() || track.isNull() || items.getColumn(1).getInt64() != qint64(index)
                    || !QAnyStringView::equal(QUtf8StringView{id.getText()}, e.entryId)
                    || !QAnyStringView::equal(QUtf8StringView{track.getText()}, e.trackId))
                    return std::nullopt;
                ++index;
            }
            if (index != entries.size())
                return std::nullopt;
            return StoredPlaylist{playlist, qint64(index)};
        }();
        resetStatements();
        if (read)
            read->commit();
        return result;
    } catch (const SQLite::Exception& e) {
        resetStatements();
        fail("read", e);
    }
}

void SyncWrites::stampPlaylists(const std::vector<qint64>& pks, const QDateTime& synced)
{
    // Only the stamp changes, which no view shows: nothing is announced.
    write({}, [&] { stampSynced("UPDATE playlists SET last_synced = ? WHERE pk IN (SELECT value FROM json_each(?))", pks, synced); });
}

qint64 SyncWrites::replacePlaylist(const PlaylistUpsert& p, const std::vector<PlaylistEntryUpsert>& entries, const QDateTime& synced)
{
    if (const auto kept = unchangedPlaylist(p, entries)) {
        stampPlaylists({kept->pk}, synced);
        return kept->entries;
    }
    return write({kPlaylists, kPlaylistItems, kRemoteEvents}, [&] {
        auto& s = statement(
            "INSERT INTO playlists (id, name, sort_name, primary_image_blurhash, primary_image_tag, last_synced, date_added, "
            "name_folded) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
            "ON CONFLICT (id) DO UPDATE SET name = excluded.name, name_folded = excluded.name_folded, sort_name = excluded.sort_name, "
            "primary_image_blurhash = excluded.primary_image_blurhash, primary_image_tag = excluded.primary_image_tag, "
            "last_synced = excluded.last_synced, date_added = excluded.date_added RETURNING pk");
        bindValue(s, 1, p.id);
        bindValue(s, 2, p.name);
        bindValue(s, 3, p.sortName);
        bindValue(s, 4, p.primaryImageBlurhash);
        bindValue(s, 5, p.primaryImageTag);
        bindValue(s, 6, synced);
        bindValue(s, 7, p.dateAdded);
        bindValue(s, 8, folded(p.name));
        s.executeStep();
        const qint64 playlist = s.getColumn(0).getInt64();

        // Entries are made anew on every sync; the replaced ones go (with any move queued for them).
        auto& clear = statement("DELETE FROM playlist_items WHERE playlist_id = ?");
        bindValue(clear, 1, playlist);
        clear.exec();

        qint64 position = 0;
        for (const PlaylistEntryUpsert& e : entries) {
            auto& insert = statement("INSERT INTO playlist_items (playlist_id, id, position, track_id) "
                                     "SELECT ?, ?, ?, pk FROM tracks WHERE id = ?");
            bindValue(insert, 1, playlist);
            bindValue(insert, 2, e.entryId);
            bindValue(insert, 3, position);
            bindValue(insert, 4, e.trackId);
            if (insert.exec() > 0)
                ++position; // entries whose track is not stored take no position
        }
        return position;
    });
}

void SyncWrites::replaceCollection(const CollectionUpsert& c, const QStringList& albumIds, const QDateTime& synced)
{
    write({kCollections, kCollectionAlbums}, [&] { writeCollection(c, albumIds, synced); });
}

void SyncWrites::replaceCollections(const std::vector<std::pair<CollectionUpsert, QStringList>>& collections, const QDateTime& synced)
{
    write({kCollections, kCollectionAlbums}, [&] {
        for (const auto& [c, albumIds] : collections)
            writeCollection(c, albumIds, synced);
    });
}

void SyncWrites::writeCollection(const CollectionUpsert& c, const QStringList& albumIds, const QDateTime& synced)
{
    {
        auto& s = statement(
            "INSERT INTO collections (id, name, sort_name, last_synced, name_folded) VALUES (?, ?, ?, ?, ?) "
            "ON CONFLICT (id) DO UPDATE SET name = excluded.name, name_folded = excluded.name_folded, sort_name = excluded.sort_name, "
            "last_synced = excluded.last_synced RETURNING pk");
        bindValue(s, 1, c.id);
        bindValue(s, 2, c.name);
        bindValue(s, 3, c.sortName);
        bindValue(s, 4, synced);
        bindValue(s, 5, folded(c.name));
        s.executeStep();
        const qint64 collection = s.getColumn(0).getInt64();

        auto& clear = statement("DELETE FROM collection_albums WHERE collection_id = ?");
        bindValue(clear, 1, collection);
        clear.exec();
        auto& insert = statement("INSERT OR IGNORE INTO collection_albums (collection_id, album_id) "
                                 "SELECT ?, pk FROM albums WHERE id IN (SELECT value FROM json_each(?))");
        bindValue(insert, 1, collection);
        bindValue(insert, 2, albumIds);
        insert.exec();
    }
}

namespace {

const char* pruneSql(Entity entity)
{
    switch (entity) {
    case Entity::Artist: return "DELETE FROM artists WHERE last_synced < ?";
    case Entity::Genre: return "DELETE FROM genres WHERE last_synced < ?";
    case Entity::Album: return "DELETE FROM albums WHERE last_synced < ?";
    case Entity::Track: return "DELETE FROM tracks WHERE last_synced < ?";
    case Entity::Playlist: return "DELETE FROM playlists WHERE last_synced < ?";
    case Entity::Collection: return "DELETE FROM collections WHERE last_synced < ?";
    case Entity::Library: return "DELETE FROM libraries WHERE last_synced < ?";
    default: return nullptr;
    }
}

// Every table a prune can change, through cascades and nulled links too.
QSet<QString> allLibraryTables()
{
    return {kLibraries,
            kArtists,
            kAlbums,
            kTracks,
            kGenres,
            kArtistGenres,
            kAlbumGenres,
            kTrackGenres,
            kTrackArtists,
            kPlaylists,
            kPlaylistItems,
            kCollections,
            kCollectionAlbums,
            kRemoteEvents,
            QStringLiteral("track_downloads"),
            QStringLiteral("playback_history")};
}

} // namespace

qint64 SyncWrites::pruneRecords(Entity entity, const QDateTime& cutoff)
{
    const char* sqlText = pruneSql(entity);
    if (!sqlText)
        throw StoreError("rows of " + entityName(entity).toStdString() + " are not pruned by date");
    return write(allLibraryTables(), [&] {
        auto& s = statement(sqlText);
        bindValue(s, 1, cutoff);
        return static_cast<qint64>(s.exec());
    });
}

qint64 SyncWrites::pruneRemoteEvents()
{
    return write({kRemoteEvents},
                 [&] { return static_cast<qint64>(statement("DELETE FROM remote_events WHERE synced IS NOT NULL").exec()); });
}

void SyncWrites::pruneExpiredRecords(const QDateTime& cutoff)
{
    pruneExpiredRecords(
        cutoff, {Entity::Artist, Entity::Genre, Entity::Album, Entity::Track, Entity::Playlist, Entity::Collection, Entity::Library});
}

void SyncWrites::indexNames()
{
    write({}, [&] {
        indexPendingNames(db(), "tracks", 0);
        indexPendingNames(db(), "albums", 0);
    });
}

void SyncWrites::pruneExpiredRecords(const QDateTime& cutoff, const std::set<Entity>& entities)
{
    write(allLibraryTables(), [&] {
        statement("DELETE FROM remote_events WHERE synced IS NOT NULL").exec();
        for (Entity entity :
             {Entity::Artist, Entity::Genre, Entity::Album, Entity::Track, Entity::Playlist, Entity::Collection, Entity::Library}) {
            if (!entities.contains(entity))
                continue;
            auto& s = statement(pruneSql(entity));
            bindValue(s, 1, cutoff);
            s.exec();
        }
        // The end of a sync: what its pages left waiting joins the name indexes.
        indexPendingNames(db(), "tracks", 0);
        indexPendingNames(db(), "albums", 0);
    });
}

qint64 SyncWrites::markTracksWithDownloads(const QDateTime& at)
{
    return write({kTracks}, [&] {
        auto& s = statement("UPDATE tracks SET marked_for_download_at = ? "
                            "WHERE pk IN (SELECT track_id FROM track_downloads WHERE track_id IS NOT NULL)");
        bindValue(s, 1, at);
        return static_cast<qint64>(s.exec());
    });
}

// ---- Loads of tracks into an empty store

bool SyncWrites::deferTrackIndexesIfEmpty()
{
    if (m_store.inBatch())
        throw StoreError("the indexes of the tracks are dropped only outside a batch");
    try {
        SQLite::Transaction transaction{db(), SQLite::TransactionBehavior::IMMEDIATE};
        if (db().execAndGet("SELECT EXISTS (SELECT 1 FROM tracks)").getInt() != 0)
            return false;
        // Links without their track (left by a delete with link checks off) would otherwise be taken
        // over by the new row that gets the old row's id: the load's rows start with none.
        db().exec("DELETE FROM track_genres; DELETE FROM track_artists");
        for (const SecondaryIndex& index : trackLoadIndexes())
            db().exec(std::string{"DROP INDEX IF EXISTS "} + index.name); // names of our own schema
        transaction.commit();
        m_namesWaitForLoad = true;
        return true;
    } catch (const SQLite::Exception& e) {
        fail("dropping the indexes of the tracks", e);
    }
}

void SyncWrites::buildTrackIndexes()
{
    if (m_store.inBatch())
        throw StoreError("the indexes of the tracks are made only outside a batch");
    resetStatements();
    try {
        // Each index sorts every row. Where it may use temporary files, the sorter keeps its records in
        // one block of up to the cache's size; in memory-only mode it allocates each record on its own.
        // For the while, the cache holds the new indexes of 100,000 tracks: a cache that fills spills
        // their pages to the log, and each page it spills is first copied to the statement journal. A
        // much larger library sorts and spills through temporary files, not memory that grows with it.
        db().exec("PRAGMA temp_store = FILE");
        db().exec("PRAGMA cache_size = -" + std::to_string(kIndexCacheKiB));
        const auto memory = qScopeGuard([this] {
            try {
                db().exec("PRAGMA temp_store = MEMORY");
                db().exec("PRAGMA cache_size = -" + std::to_string(kCacheKiB));
            } catch (...) {
            }
        });
        SQLite::Transaction transaction{db(), SQLite::TransactionBehavior::IMMEDIATE};
        m_namesWaitForLoad = false;
        for (const SecondaryIndex& index : trackLoadIndexes())
            db().exec(index.create);
        // The load's names join the name index at once: one write of it, not one every few pages.
        indexPendingNames(db(), "tracks", 0);
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        fail("making the indexes of the tracks", e);
    }
}

} // namespace sorvel::model
