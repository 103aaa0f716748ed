#include "Sorvel/model/SearchIndex.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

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

// Scope of the enabled libraries, bound as one JSON array.
constexpr const char* kInScope = "library_id IN (SELECT pk FROM libraries WHERE id IN (SELECT value FROM json_each(?1)))";

class Writer {
public:
    explicit Writer(SQLite::Database& db)
        : m_item{db, "INSERT INTO search_items (uid, kind, item_id, title, description, keywords, album, artist, added_date, "
                     "ranking_hint, duration, play_count, track_number, related_uid, image_item_id, image_tag) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"}
        , m_text{db, "INSERT INTO search_index (rowid, title, artist, album, keywords) VALUES (?, ?, ?, ?, ?)"}
        , m_db{db}
    {
    }

    void add(const Item& item)
    {
        if (m_uids.contains(item.uid))   // an artist is stored once per library
            return;
        m_uids.insert(item.uid);
        const std::optional<QString> keywords = item.keywords.join(QLatin1Char(' '));
        m_item.reset();
        m_item.clearBindings();
        int i = 1;
        bindText(m_item, i++, item.uid);
        bindText(m_item, i++, item.kind);
        bindText(m_item, i++, item.itemId);
        bindText(m_item, i++, item.title);
        bindText(m_item, i++, item.description);
        bindText(m_item, i++, keywords);
        bindText(m_item, i++, item.album);
        bindText(m_item, i++, item.artist);
        bindNumber(m_item, i++, item.addedDate);
        bindNumber(m_item, i++, item.rankingHint);
        bindNumber(m_item, i++, item.duration);
        bindNumber(m_item, i++, item.playCount);
        bindNumber(m_item, i++, item.trackNumber);
        bindText(m_item, i++, item.relatedUid);
        bindText(m_item, i++, item.imageItemId);
        bindText(m_item, i++, item.imageTag);
        m_item.exec();
        m_text.reset();
        m_text.clearBindings();
        m_text.bind(1, static_cast<int64_t>(m_db.getLastInsertRowid()));
        bindText(m_text, 2, item.title);
        bindText(m_text, 3, item.artist);
        bindText(m_text, 4, item.album);
        bindText(m_text, 5, keywords);
        m_text.exec();
        ++m_count;
    }

    qint64 count() const { return m_count; }

private:
    SQLite::Statement m_item;
    SQLite::Statement m_text;
    SQLite::Database& m_db;
    QSet<QString> m_uids;
    qint64 m_count = 0;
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

void indexAlbums(SQLite::Database& db, const std::string& scope, Writer& writer, RebuildResult& result)
{
    SQLite::Statement s{db, std::string{"SELECT album.id, album.name, artist.name, artist.id, album.date_added, "
                                        "album.is_favorite, album.primary_image_tag "
                                        "FROM albums AS album LEFT JOIN artists AS artist ON artist.pk = album.artist_id "
                                        "WHERE album.name IS NOT NULL AND album."} + kInScope};
    s.bind(1, scope);
    while (s.executeStep()) {
        const auto id = checkedId(text(s.getColumn(0)), result);
        if (!id)
            continue;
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
        writer.add(item);
    }
}

void indexArtists(SQLite::Database& db, const std::string& scope, Writer& writer, RebuildResult& result)
{
    SQLite::Statement s{db, std::string{"SELECT artist.id, artist.name, artist.primary_image_tag FROM artists AS artist "
                                        "WHERE artist.name IS NOT NULL "
                                        "AND EXISTS (SELECT 1 FROM albums WHERE albums.artist_id = artist.pk) AND artist."}
                                + kInScope};
    s.bind(1, scope);
    while (s.executeStep()) {
        const auto id = checkedId(text(s.getColumn(0)), result);
        if (!id)
            continue;
        Item item = itemOf(QStringLiteral("artist"), *id);
        item.title = *text(s.getColumn(1));
        item.description = QStringLiteral("Artist");
        item.keywords = {QStringLiteral("artist"), QStringLiteral("music")};
        item.artist = item.title;
        showImage(item, id, text(s.getColumn(2)));
        writer.add(item);
    }
}

void indexTracks(SQLite::Database& db, const std::string& scope, Writer& writer, RebuildResult& result)
{
    // The artist line as Track::artistsText() gives it: the names the server sent, else the linked rows'.
    SQLite::Statement s{
        db, std::string{"SELECT track.id, track.name, album.id, album.name, "
                        "CASE WHEN track.artist_names IS NOT NULL "
                        "THEN (SELECT group_concat(value, ', ') FROM json_each(track.artist_names)) "
                        "ELSE (SELECT group_concat(named.name, ', ') FROM (SELECT ar.name AS name FROM track_artists AS ta "
                        "JOIN artists AS ar ON ar.pk = ta.artist_id WHERE ta.track_id = track.pk AND ar.name IS NOT NULL "
                        "ORDER BY ta.position) AS named) END, "
                        "track.date_added, track.is_favorite, track.duration_in_seconds, track.play_count, "
                        "track.index_number, album.primary_image_tag "
                        "FROM tracks AS track LEFT JOIN albums AS album ON album.pk = track.album_id WHERE track."}
                + kInScope};
    s.bind(1, scope);
    while (s.executeStep()) {
        const auto id = checkedId(text(s.getColumn(0)), result);
        if (!id)
            continue;
        const auto rawAlbumId = text(s.getColumn(2));
        const auto albumId = checkedId(rawAlbumId, result);
        if (rawAlbumId && !albumId)
            continue;   // its identifier could not be decoded again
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
        writer.add(item);
    }
}

void indexPlaylists(SQLite::Database& db, Writer& writer, RebuildResult& result)
{
    SQLite::Statement s{db, "SELECT id, name, date_added, primary_image_tag FROM playlists"};
    while (s.executeStep()) {
        const auto id = checkedId(text(s.getColumn(0)), result);
        if (!id)
            continue;
        Item item = itemOf(QStringLiteral("playlist"), *id);
        item.title = text(s.getColumn(1)).value_or(QStringLiteral("Untitled playlist"));
        item.description = QStringLiteral("Playlist");
        item.keywords = {QStringLiteral("playlist"), QStringLiteral("music")};
        item.addedDate = number(s.getColumn(2));
        showImage(item, id, text(s.getColumn(3)));
        writer.add(item);
    }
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

RebuildResult rebuildIn(SQLite::Database& db, const std::string& scope, const std::string& print)
{
    RebuildResult result;
    db.exec("DELETE FROM search_items; INSERT INTO search_index (search_index) VALUES ('delete-all');");
    Writer writer{db};
    indexAlbums(db, scope, writer, result);
    indexArtists(db, scope, writer, result);
    indexTracks(db, scope, writer, result);
    indexPlaylists(db, writer, result);
    db.exec("DELETE FROM search_index_state");
    SQLite::Statement state{db, "INSERT INTO search_index_state (fingerprint) VALUES (?)"};
    state.bind(1, print);
    state.exec();
    result.items = writer.count();
    return result;
}

} // namespace

RebuildResult rebuild(SQLite::Database& db, const QStringList& enabledLibraryIds)
{
    const std::string scope = jsonArray(enabledLibraryIds);
    SQLite::Transaction transaction{db, SQLite::TransactionBehavior::IMMEDIATE};
    auto result = rebuildIn(db, scope, fingerprint(db, scope));
    transaction.commit();
    return result;
}

std::optional<RebuildResult> rebuildIfChanged(SQLite::Database& db, const QStringList& enabledLibraryIds)
{
    const std::string scope = jsonArray(enabledLibraryIds);
    SQLite::Transaction transaction{db, SQLite::TransactionBehavior::IMMEDIATE};
    const std::string print = fingerprint(db, scope);
    SQLite::Statement stored{db, "SELECT fingerprint FROM search_index_state"};
    if (stored.executeStep() && stored.getColumn(0).getString() == print)
        return std::nullopt;   // the transaction rolls back: nothing was written
    auto result = rebuildIn(db, scope, print);
    transaction.commit();
    return result;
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
    SQLite::Statement s{db, "SELECT uid, kind, item_id, title, description, keywords, album, artist, added_date, ranking_hint, "
                            "duration, play_count, track_number, related_uid, image_item_id, image_tag FROM search_items "
                            "WHERE uid IN (SELECT value FROM json_each(?))"};
    s.bind(1, jsonArray(uids));
    QHash<QString, Item> found;
    while (s.executeStep()) {
        Item item;
        item.uid = QString::fromUtf8(s.getColumn(0).getText());
        item.kind = QString::fromUtf8(s.getColumn(1).getText());
        item.itemId = QString::fromUtf8(s.getColumn(2).getText());
        item.title = text(s.getColumn(3)).value_or(QString{});
        item.description = text(s.getColumn(4));
        item.keywords = text(s.getColumn(5)).value_or(QString{}).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        item.album = text(s.getColumn(6));
        item.artist = text(s.getColumn(7));
        item.addedDate = number(s.getColumn(8));
        item.rankingHint = number(s.getColumn(9));
        item.duration = number(s.getColumn(10));
        item.playCount = number(s.getColumn(11));
        item.trackNumber = number(s.getColumn(12));
        item.relatedUid = text(s.getColumn(13));
        item.imageItemId = text(s.getColumn(14));
        item.imageTag = text(s.getColumn(15));
        found.insert(item.uid, item);
    }
    std::vector<Item> ordered;
    for (const QString& uid : uids)
        if (const auto it = found.constFind(uid); it != found.constEnd())
            ordered.push_back(*it);
    return ordered;
}

} // namespace sorvel::model::search_index
