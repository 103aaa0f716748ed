#include "Sorvel/model/SearchIndex.h"

#include "Sorvel/model/Store.h"
#include "Sorvel/model/WriteTurns.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <array>
#include <deque>
#include <stdexcept>

namespace sorvel::model::search_index {
namespace {

std::string jsonArray(const QStringList& values)
{
    return QJsonDocument{QJsonArray::fromStringList(values)}.toJson(QJsonDocument::Compact).toStdString();
}

std::optional<QString> text(const SQLite::Column& column)
{
    if (column.isNull())
        return std::nullopt;
    return QString::fromUtf8(column.getText());
}

std::optional<qint64> number(const SQLite::Column& column)
{
    if (column.isNull())
        return std::nullopt;
    return column.getInt64();
}

void bindText(SQLite::Statement& s, int index, const std::optional<QString>& value)
{
    if (value)
        s.bind(index, value->toStdString());
    else
        s.bind(index);
}

void bindNumber(SQLite::Statement& s, int index, const std::optional<qint64>& value)
{
    if (value)
        s.bind(index, static_cast<int64_t>(*value));
    else
        s.bind(index);
}

// Scope of the enabled libraries, bound as one JSON array, after "+<table>.library_id" (the "+" keeps
// the planner off the library index: a rebuild's reads walk the rows in key order).
constexpr const char* kInScope = " IN (SELECT pk FROM libraries WHERE id IN (SELECT value FROM json_each(?1)))";

// The columns of an item after its uid, in the order they are bound and read.
#define SORVEL_ITEM_COLUMNS                                                                                                           \
    "kind, item_id, title, description, keywords, album, artist, added_date, ranking_hint, "                                          \
    "duration, play_count, track_number, related_uid, image_item_id, image_tag"
constexpr int kItemColumns = 15;

/// Binds the columns of `item` after its uid from `first` on.
void bindItem(SQLite::Statement& s, int first, const Item& item)
{
    int i = first;
    bindText(s, i++, item.kind);
    bindText(s, i++, item.itemId);
    bindText(s, i++, item.title);
    bindText(s, i++, item.description);
    bindText(s, i++, item.keywords.join(QLatin1Char(' ')));
    bindText(s, i++, item.album);
    bindText(s, i++, item.artist);
    bindNumber(s, i++, item.addedDate);
    bindNumber(s, i++, item.rankingHint);
    bindNumber(s, i++, item.duration);
    bindNumber(s, i++, item.playCount);
    bindNumber(s, i++, item.trackNumber);
    bindText(s, i++, item.relatedUid);
    bindText(s, i++, item.imageItemId);
    bindText(s, i++, item.imageTag);
}

/// The item whose uid is in column `first`, its other columns after it.
Item readItem(SQLite::Statement& s, int first)
{
    int i = first;
    Item item;
    item.uid = QString::fromUtf8(s.getColumn(i++).getText());
    item.kind = QString::fromUtf8(s.getColumn(i++).getText());
    item.itemId = QString::fromUtf8(s.getColumn(i++).getText());
    item.title = text(s.getColumn(i++)).value_or(QString{});
    item.description = text(s.getColumn(i++));
    item.keywords = text(s.getColumn(i++)).value_or(QString{}).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    item.album = text(s.getColumn(i++));
    item.artist = text(s.getColumn(i++));
    item.addedDate = number(s.getColumn(i++));
    item.rankingHint = number(s.getColumn(i++));
    item.duration = number(s.getColumn(i++));
    item.playCount = number(s.getColumn(i++));
    item.trackNumber = number(s.getColumn(i++));
    item.relatedUid = text(s.getColumn(i++));
    item.imageItemId = text(s.getColumn(i++));
    item.imageTag = text(s.getColumn(i++));
    return item;
}

// The texts the full-text index holds of an item: title, artist, album, keywords.
using Texts = std::array<std::optional<QString>, 4>;

Texts textsOf(const Item& item) { return {item.title, item.artist, item.album, item.keywords.join(QLatin1Char(' '))}; }

/// Writes items into the index in place. The full-text index keeps no texts of its own (its content is
/// search_items): an entry is taken out with exactly the texts it was made from, before the row changes.
class Writer {
public:
    explicit Writer(SQLite::Database& db)
        : m_find{db, "SELECT pk, title, artist, album, keywords, uid, " SORVEL_ITEM_COLUMNS " FROM search_items WHERE uid = ?"}
        , m_insert{db, "INSERT INTO search_items (uid, " SORVEL_ITEM_COLUMNS ") "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"}
        , m_update{db, "UPDATE search_items SET (" SORVEL_ITEM_COLUMNS ") = "
                       "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) WHERE pk = ?"}
        , m_unseen{db, "SELECT pk, title, artist, album, keywords, "
                       "EXISTS (SELECT 1 FROM temp.search_seen AS seen WHERE seen.uid = search_items.uid) "
                       "FROM search_items WHERE pk > ? ORDER BY pk LIMIT ?"}
        , m_delete{db, "DELETE FROM search_items WHERE pk = ?"}
        , m_see{db, "INSERT INTO temp.search_seen (uid) VALUES (?) ON CONFLICT DO NOTHING"}
        , m_index{db, "INSERT INTO search_index (rowid, title, artist, album, keywords) VALUES (?, ?, ?, ?, ?)"}
        , m_unindex{db, "INSERT INTO search_index (search_index, rowid, title, artist, album, keywords) "
                        "VALUES ('delete', ?, ?, ?, ?, ?)"}
        , m_db{db}
    {
    }

    void put(const Item& item)
    {
        if (!see(item.uid)) // an artist is stored once per library
            return;
        const Texts texts = textsOf(item);
        m_find.reset();
        m_find.bind(1, item.uid.toStdString());
        if (!m_find.executeStep()) {
            m_find.reset();
            m_insert.reset();
            m_insert.clearBindings();
            bindText(m_insert, 1, item.uid);
            bindItem(m_insert, 2, item);
            m_insert.exec();
            index(m_db.getLastInsertRowid(), texts);
            ++m_written;
            return;
        }
        const qint64 pk = m_find.getColumn(0).getInt64();
        const Texts old = readTexts(m_find);
        const bool same = readItem(m_find, 5) == item;
        m_find.reset();
        if (same && old == texts)
            return;
        if (old != texts)
            unindex(pk, old);
        m_update.reset();
        m_update.clearBindings();
        bindItem(m_update, 1, item);
        m_update.bind(kItemColumns + 1, static_cast<int64_t>(pk));
        m_update.exec();
        if (old != texts)
            index(pk, texts);
        ++m_written;
    }

    /// Takes out the items put by no one among the (at most `limit`) after `after` in key order; gives
    /// how many it looked at and moves `after` past them.
    int removeUnseen(qint64& after, int limit)
    {
        std::vector<std::pair<qint64, Texts>> gone;
        int rows = 0;
        m_unseen.reset();
        m_unseen.bind(1, static_cast<int64_t>(after));
        m_unseen.bind(2, limit);
        while (m_unseen.executeStep()) {
            ++rows;
            after = m_unseen.getColumn(0).getInt64();
            if (m_unseen.getColumn(5).getInt() == 0)
                gone.emplace_back(after, readTexts(m_unseen));
        }
        m_unseen.reset();
        for (const auto& [pk, texts] : gone) {
            unindex(pk, texts);
            m_delete.reset();
            m_delete.bind(1, static_cast<int64_t>(pk));
            m_delete.exec();
        }
        m_removed += qint64(gone.size());
        return rows;
    }

    qint64 count() const { return m_count; }
    qint64 written() const { return m_written; }
    qint64 removed() const { return m_removed; }

private:
    /// The texts in columns 1 to 4 of a row of search_items.
    static Texts readTexts(SQLite::Statement& s)
    {
        return {text(s.getColumn(1)), text(s.getColumn(2)), text(s.getColumn(3)), text(s.getColumn(4))};
    }

    static void bindTexts(SQLite::Statement& s, qint64 pk, const Texts& texts)
    {
        s.reset();
        s.clearBindings();
        s.bind(1, static_cast<int64_t>(pk));
        for (int i = 0; i < int(texts.size()); ++i)
            bindText(s, i + 2, texts[std::size_t(i)]);
        s.exec();
    }

    /// Notes that the run put `uid`; false when it did already.
    bool see(const QString& uid)
    {
        m_see.reset();
        m_see.bind(1, uid.toStdString());
        if (m_see.exec() == 0)
            return false;
        ++m_count;
        return true;
    }

    void index(qint64 pk, const Texts& texts) { bindTexts(m_index, pk, texts); }
    void unindex(qint64 pk, const Texts& texts) { bindTexts(m_unindex, pk, texts); }

    SQLite::Statement m_find;
    SQLite::Statement m_insert;
    SQLite::Statement m_update;
    SQLite::Statement m_unseen;
    SQLite::Statement m_delete;
    SQLite::Statement m_see;
    SQLite::Statement m_index;
    SQLite::Statement m_unindex;
    SQLite::Database& m_db;
    qint64 m_count = 0; // items put
    qint64 m_written = 0;
    qint64 m_removed = 0;
};

/// The id when it can stand in an identifier; otherwise none, and it is noted as skipped.
std::optional<QString> checkedId(const std::optional<QString>& id, RebuildResult& result)
{
    if (!id)
        return std::nullopt;
    if (!isIndexableId(*id)) {
        result.skippedIds << *id;
        return std::nullopt;
    }
    return id;
}

// An item of `kind` for the server id `id`; its uid is "<kind>:<key>", the key being the id unless given.
Item itemOf(const QString& kind, const QString& id, const QString& key = {})
{
    Item item;
    item.uid = kind + QLatin1Char(':') + (key.isEmpty() ? id : key);
    item.kind = kind;
    item.itemId = id;
    return item;
}

// The item shows the primary image of `imageItemId` when that image has a tag.
void showImage(Item& item, const std::optional<QString>& imageItemId, const std::optional<QString>& tag)
{
    if (!tag)
        return;
    item.imageItemId = imageItemId;
    item.imageTag = tag;
}

// The rows of each kind in the index, read in key order: a statement giving the row's values and its
// key last, over rows in scope (?1) after a key (?2), at most ?3; and what makes an item of a row.
struct Source {
    std::string select;
    void (*put)(SQLite::Statement& s, Writer& writer, RebuildResult& result);
};

void putAlbum(SQLite::Statement& s, Writer& writer, RebuildResult& result)
{
    const auto id = checkedId(text(s.getColumn(0)), result);
    if (!id)
        return;
    Item item = itemOf(QStringLiteral("album"), *id);
    item.title = *text(s.getColumn(1));
    item.description = QStringLiteral("Album");
    item.keywords = {QStringLiteral("album"), QStringLiteral("music")};
    item.album = item.title;
    item.artist = text(s.getColumn(2));
    if (const auto artistId = text(s.getColumn(3)); artistId && isIndexableId(*artistId))
        item.relatedUid = QStringLiteral("artist:") + *artistId;
    item.addedDate = number(s.getColumn(4));
    item.rankingHint = s.getColumn(5).getInt() ? 10 : 1;
    showImage(item, id, text(s.getColumn(6)));
    writer.put(item);
}

void putArtist(SQLite::Statement& s, Writer& writer, RebuildResult& result)
{
    const auto id = checkedId(text(s.getColumn(0)), result);
    if (!id)
        return;
    Item item = itemOf(QStringLiteral("artist"), *id);
    item.title = *text(s.getColumn(1));
    item.description = QStringLiteral("Artist");
    item.keywords = {QStringLiteral("artist"), QStringLiteral("music")};
    item.artist = item.title;
    showImage(item, id, text(s.getColumn(2)));
    writer.put(item);
}

void putTrack(SQLite::Statement& s, Writer& writer, RebuildResult& result)
{
    const auto id = checkedId(text(s.getColumn(0)), result);
    if (!id)
        return;
    const auto rawAlbumId = text(s.getColumn(2));
    const auto albumId = checkedId(rawAlbumId, result);
    if (rawAlbumId && !albumId)
        return; // its identifier could not be decoded again
    Item item = itemOf(QStringLiteral("track"), *id, *id + QLatin1Char(':') + albumId.value_or(QString{}));
    item.title = text(s.getColumn(1)).value_or(QStringLiteral("Untitled"));
    item.keywords = {QStringLiteral("song"), QStringLiteral("track"), QStringLiteral("music")};
    item.album = text(s.getColumn(3)).value_or(QStringLiteral("Untitled album"));
    const auto artists = text(s.getColumn(4));
    item.artist = artists && !artists->isEmpty() ? *artists : QStringLiteral("Unknown artist");
    item.addedDate = number(s.getColumn(5));
    item.rankingHint = s.getColumn(6).getInt() ? 10 : 1;
    item.duration = s.getColumn(7).getInt64();
    item.playCount = s.getColumn(8).getInt64();
    if (const qint64 index = s.getColumn(9).getInt64(); index > 0)
        item.trackNumber = index;
    if (albumId) {
        item.relatedUid = QStringLiteral("album:") + *albumId;
        showImage(item, albumId, text(s.getColumn(10)));
    }
    writer.put(item);
}

void putPlaylist(SQLite::Statement& s, Writer& writer, RebuildResult& result)
{
    const auto id = checkedId(text(s.getColumn(0)), result);
    if (!id)
        return;
    Item item = itemOf(QStringLiteral("playlist"), *id);
    item.title = text(s.getColumn(1)).value_or(QStringLiteral("Untitled playlist"));
    item.description = QStringLiteral("Playlist");
    item.keywords = {QStringLiteral("playlist"), QStringLiteral("music")};
    item.addedDate = number(s.getColumn(2));
    showImage(item, id, text(s.getColumn(3)));
    writer.put(item);
}

const std::vector<Source>& sources()
{
    static const std::vector<Source> all{
        {std::string{"SELECT album.id, album.name, artist.name, artist.id, album.date_added, album.is_favorite, "
                     "album.primary_image_tag, album.pk "
                     "FROM albums AS album LEFT JOIN artists AS artist ON artist.pk = album.artist_id "
                     "WHERE album.name IS NOT NULL AND album.pk > ?2 AND +album.library_id"}
             + kInScope + " ORDER BY album.pk LIMIT ?3",
         putAlbum},
        {std::string{"SELECT artist.id, artist.name, artist.primary_image_tag, artist.pk FROM artists AS artist "
                     "WHERE artist.name IS NOT NULL AND artist.pk > ?2 "
                     "AND EXISTS (SELECT 1 FROM albums WHERE albums.artist_id = artist.pk) AND +artist.library_id"}
             + kInScope + " ORDER BY artist.pk LIMIT ?3",
         putArtist},
        // The artist line as Track::artistsText() gives it: the names the server sent, else the linked rows'.
        {std::string{"SELECT track.id, track.name, album.id, album.name, "
                     "CASE WHEN track.artist_names IS NOT NULL "
                     "THEN (SELECT group_concat(value, ', ') FROM json_each(track.artist_names)) "
                     "ELSE (SELECT group_concat(named.name, ', ') FROM (SELECT ar.name AS name FROM track_artists AS ta "
                     "JOIN artists AS ar ON ar.pk = ta.artist_id WHERE ta.track_id = track.pk AND ar.name IS NOT NULL "
                     "ORDER BY ta.position) AS named) END, "
                     "track.date_added, track.is_favorite, track.duration_in_seconds, track.play_count, "
                     "track.index_number, album.primary_image_tag, track.pk "
                     "FROM tracks AS track LEFT JOIN albums AS album ON album.pk = track.album_id "
                     "WHERE track.pk > ?2 AND +track.library_id"}
             + kInScope + " ORDER BY track.pk LIMIT ?3",
         putTrack},
        {"SELECT id, name, date_added, primary_image_tag, pk FROM playlists WHERE pk > ?2 "
         "ORDER BY pk LIMIT ?3",
         putPlaylist},
    };
    return all;
}

/// Each term as an FTS5 string (quotes doubled) with a prefix star: the text is never query syntax.
QString matchExpression(const QStringList& terms)
{
    QStringList parts;
    for (const QString& term : terms) {
        const QString trimmed = term.trimmed();
        if (trimmed.isEmpty())
            continue;
        QString quoted = trimmed;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        parts << QLatin1Char('"') + quoted + QStringLiteral("\"*");
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

bool isIndexableId(const QString& id)
{
    if (id.isEmpty() || id.size() > 64)
        return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

namespace {

// Counts and sums of what the index is made of: the sync's row hashes (a row the server changed gets a
// new one), the local favourites and plays, the playlists' names and tags, and the enabled libraries.
// Sums are taken modulo a prime so that they stay integers.
std::string fingerprint(SQLite::Database& db, const std::string& scope)
{
    SQLite::Statement s{db, R"sql(
SELECT (SELECT count(*) || ',' || total(coalesce(sync_hash % 1000000007, -7)) FROM artists)
    || '|' || (SELECT count(*) || ',' || total(coalesce(sync_hash % 1000000007, -7)) || ',' || total(is_favorite)
               FROM albums)
    || '|' || (SELECT count(*) || ',' || total(coalesce(sync_hash % 1000000007, -7)) || ',' || total(is_favorite)
               || ',' || total(play_count) FROM tracks)
    || '|' || (SELECT count(*) || ',' || coalesce(group_concat(entry, ';'), '')
               FROM (SELECT id || '=' || coalesce(name, '') || '=' || coalesce(primary_image_tag, '') AS entry
                     FROM playlists ORDER BY id))
    || '|' || ?)sql"};
    s.bind(1, scope);
    return s.executeStep() ? s.getColumn(0).getString() : std::string{};
}

/// One rebuild: transactions of at most `rowsPerTransaction` rows each, through the sources in turn,
/// then through the index for the items none of them gave. The first transaction replaces the
/// fingerprint by a mark of this run, the last one the mark by the fingerprint: a run whose mark is
/// gone (the index was emptied at sign-out, or another run began) stops, as what it would finish
/// would no longer be true.
/// The uids a run has put, in a temporary table on disk: a million of them would take hundreds of MB
/// as a set in memory, and the table's pages stay within the temporary store's cache. Made before the
/// run's statements, dropped after them.
class SeenTable {
public:
    explicit SeenTable(SQLite::Database& db) : m_db{db}
    {
        m_tempStore = db.execAndGet("PRAGMA temp_store").getInt();
        db.exec("PRAGMA temp_store = FILE"); // drops the temporary tables there were: none of ours
        db.exec("CREATE TEMP TABLE IF NOT EXISTS search_seen (uid TEXT PRIMARY KEY) WITHOUT ROWID");
        db.exec("DELETE FROM temp.search_seen");
    }
    ~SeenTable()
    {
        try {
            m_db.exec("DROP TABLE IF EXISTS temp.search_seen");
            m_db.exec("PRAGMA temp_store = " + std::to_string(m_tempStore));
        } catch (...) {
        }
    }
    SeenTable(const SeenTable&) = delete;
    SeenTable& operator=(const SeenTable&) = delete;

private:
    SQLite::Database& m_db;
    int m_tempStore = 0;
};

class Rebuild {
public:
    Rebuild(SQLite::Database& db, std::string scope, std::string print, const RebuildOptions& options)
        : m_db{db}
        , m_scope{std::move(scope)}
        , m_print{std::move(print)}
        , m_mark{"rebuilding " + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}
        , m_options{options}
        , m_seen{db}
        , m_writer{db}
    {
        for (const Source& source : sources())
            m_reads.emplace_back(db, source.select);
    }

    RebuildResult run()
    {
        const int limit = std::max(1, m_options.rowsPerTransaction);
        bool done = false;
        WriteTurns alone; // no other writer takes turns with this rebuild
        WriteTurns& turns = m_options.turns ? *m_options.turns : alone;
        while (!done) {
            // The app's writers that are about to begin go first: each of them waits for one of these
            // transactions at most, however long the rebuild runs.
            turns.rebuildBegins();
            {
                SQLite::Transaction transaction{m_db, SQLite::TransactionBehavior::IMMEDIATE};
                turns.rebuildHolds();
                const auto ended = qScopeGuard([&] { turns.rebuildEnded(); });
                if (m_options.duringTransaction)
                    m_options.duringTransaction(m_result.transactions);
                claim();
                int budget = limit;
                while (budget > 0 && m_phase <= int(m_reads.size())) {
                    const int rows = m_phase < int(m_reads.size()) ? read(budget) : m_writer.removeUnseen(m_after, budget);
                    if (rows < budget) { // this phase is through
                        ++m_phase;
                        m_after = 0;
                    }
                    budget -= rows;
                }
                done = m_phase > int(m_reads.size());
                if (done)
                    finish();
                transaction.commit();
            }
            ++m_result.transactions;
            if (!done && m_options.betweenTransactions)
                m_options.betweenTransactions();
        }
        m_result.items = m_writer.count();
        m_result.written = m_writer.written();
        m_result.removed = m_writer.removed();
        return m_result;
    }

private:
    int read(int limit)
    {
        SQLite::Statement& s = m_reads[std::size_t(m_phase)];
        s.reset();
        s.bind(1, m_scope);
        s.bind(2, static_cast<int64_t>(m_after));
        s.bind(3, limit);
        const int keyColumn = s.getColumnCount() - 1;
        int rows = 0;
        while (s.executeStep()) {
            ++rows;
            m_after = s.getColumn(keyColumn).getInt64();
            sources()[std::size_t(m_phase)].put(s, m_writer, m_result);
        }
        s.reset();
        return rows;
    }

    void claim()
    {
        if (m_result.transactions == 0) {
            m_db.exec("DELETE FROM search_index_state");
            SQLite::Statement mark{m_db, "INSERT INTO search_index_state (fingerprint) VALUES (?)"};
            mark.bind(1, m_mark);
            mark.exec();
            return;
        }
        SQLite::Statement mark{m_db, "SELECT count(*) FROM search_index_state WHERE fingerprint = ?"};
        mark.bind(1, m_mark);
        if (!mark.executeStep() || mark.getColumn(0).getInt64() != 1)
            throw std::runtime_error("the search index was emptied or rebuilt by another run meanwhile");
    }

    void finish()
    {
        SQLite::Statement state{m_db, "UPDATE search_index_state SET fingerprint = ? WHERE fingerprint = ?"};
        state.bind(1, m_print);
        state.bind(2, m_mark);
        state.exec();
    }

    SQLite::Database& m_db;
    const std::string m_scope;
    const std::string m_print;
    const std::string m_mark;
    const RebuildOptions& m_options;
    SeenTable m_seen; // before the statements that use it
    Writer m_writer;
    std::deque<SQLite::Statement> m_reads;
    RebuildResult m_result;
    int m_phase = 0;    // a source, or past them all the pass over the index
    qint64 m_after = 0; // the key of the last row the phase read
};

} // namespace

RebuildResult rebuild(SQLite::Database& db, const QStringList& enabledLibraryIds, const RebuildOptions& options)
{
    std::string scope = jsonArray(enabledLibraryIds);
    std::string print = fingerprint(db, scope);
    return Rebuild{db, std::move(scope), std::move(print), options}.run();
}

std::optional<RebuildResult> rebuildIfChanged(SQLite::Database& db, const QStringList& enabledLibraryIds,
                                              const RebuildOptions& options)
{
    std::string scope = jsonArray(enabledLibraryIds);
    std::string print;
    {
        // Both read from one state of the store.
        SQLite::Transaction read{db, SQLite::TransactionBehavior::DEFERRED};
        print = fingerprint(db, scope);
        SQLite::Statement stored{db, "SELECT fingerprint FROM search_index_state"};
        if (stored.executeStep() && stored.getColumn(0).getString() == print)
            return std::nullopt;
    }
    return Rebuild{db, std::move(scope), std::move(print), options}.run();
}

QStringList query(SQLite::Database& db, const QStringList& terms, int limit)
{
    const QString joined = terms.join(QLatin1Char(' ')).trimmed();
    if (joined.size() < 2 || joined.size() > kMaxQueryLength || limit <= 0)
        return {};
    const QString expression = matchExpression(terms);
    if (expression.isEmpty())
        return {};
    SQLite::Statement s{db, "SELECT item.uid FROM search_index JOIN search_items AS item ON item.pk = search_index.rowid "
                            "WHERE search_index MATCH ? ORDER BY COALESCE(item.ranking_hint, 1) DESC, search_index.rank "
                            "LIMIT ?"};
    s.bind(1, expression.toStdString());
    s.bind(2, limit);
    QStringList uids;
    while (s.executeStep())
        uids << QString::fromUtf8(s.getColumn(0).getText());
    return uids;
}

std::vector<Item> items(SQLite::Database& db, const QStringList& uids)
{
    SQLite::Statement s{db, "SELECT uid, " SORVEL_ITEM_COLUMNS " FROM search_items WHERE uid IN (SELECT value FROM json_each(?))"};
    s.bind(1, jsonArray(uids));
    QHash<QString, Item> found;
    while (s.executeStep()) {
        Item item = readItem(s, 0);
        found.insert(item.uid, item);
    }
    std::vector<Item> ordered;
    for (const QString& uid : uids)
        if (const auto it = found.constFind(uid); it != found.constEnd())
            ordered.push_back(*it);
    return ordered;
}

std::optional<RebuildResult> rebuildIfChanged(Store& store, const QStringList& enabledLibraryIds, const RebuildOptions& options)
{
    RebuildOptions withTurns = options;
    if (!withTurns.turns)
        withTurns.turns = &store.writeTurns();
    return rebuildIfChanged(store.database(), enabledLibraryIds, withTurns);
}

qint64 itemCount(Store& store)
{
    SQLite::Statement count{store.database(), "SELECT count(*) FROM search_items"};
    return count.executeStep() ? count.getColumn(0).getInt64() : 0;
}

Reader::Reader(QString path) : m_path(std::move(path)) {}

Reader::~Reader() = default;

bool Reader::open()
{
    if (!m_db) {
        if (!QFileInfo::exists(m_path))
            return false;
        try {
            m_db = std::make_unique<SQLite::Database>(m_path.toStdString(), SQLite::OPEN_READONLY);
            m_db->setBusyTimeout(2000);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "sorvel-search-provider: the store cannot be read: %s\n", e.what());
            return false;
        }
    }
    return true;
}

QStringList Reader::query(const QStringList& terms, int limit) { return search_index::query(*m_db, terms, limit); }

std::vector<Item> Reader::items(const QStringList& uids) { return search_index::items(*m_db, uids); }

} // namespace sorvel::model::search_index
