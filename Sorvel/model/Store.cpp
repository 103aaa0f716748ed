#include "Sorvel/model/Store.h"
#include "Sorvel/model/Schema.h"

#include "Sorvel/model/StoreSql.h"
#include "Sorvel/model/WalCheckpointer.h"

#include <sqlite3.h>

#include <malloc.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>

namespace sorvel::model {

namespace sql {

void bindVariant(SQLite::Statement& s, int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        s.bind(i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: s.bind(i, v.toBool() ? 1 : 0); return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: s.bind(i, static_cast<int64_t>(v.toLongLong())); return;
    case QMetaType::Double:
    case QMetaType::Float: s.bind(i, v.toDouble()); return;
    case QMetaType::QDateTime: bindValue(s, i, v.toDateTime()); return;
    case QMetaType::QStringList: bindValue(s, i, v.toStringList()); return;
    default: bindValue(s, i, v.toString()); return;
    }
}

std::string jsonList(const QStringList& list)
{
    // Written by hand: this runs for every track of every sync page.
    std::string out{"["};
    bool first = true;
    for (const QString& item : list) {
        if (!first)
            out += ',';
        first = false;
        out += '"';
        for (const char c : item.toStdString()) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
            }
        }
        out += '"';
    }
    out += ']';
    return out;
}

std::optional<QStringList> list(const SQLite::Column& c)
{
    if (c.isNull())
        return std::nullopt;
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(c.getString()));
    QStringList out;
    for (const auto& value : doc.array())
        out << value.toString();
    return out;
}

void fail(const char* what, const std::exception& e)
{
    throw StoreError(std::string{"store "} + what + " failed: " + e.what(), e);
}

} // namespace sql

namespace {

using namespace sql;

// One SELECT per entity; the column order is what the readers below expect.
struct EntitySql {
    const char* select;
    const char* from;
    QSet<QString> tables;
};

const EntitySql& entitySql(Entity entity)
{
    static const EntitySql library{
        "library.pk, library.id, library.name, library.sort_name, library.enabled, library.last_synced",
        "libraries AS library", {QStringLiteral("libraries")}};
    static const EntitySql artist{
        "artist.pk, artist.id, artist.name, artist.sort_name, artist.section_sort_letter, artist.primary_image_tag, "
        "artist.primary_image_blurhash, artist.backdrop_image_tag, artist.backdrop_image_blurhash, artist.last_synced, "
        "artist.marked_for_download_at, library.id",
        "artists AS artist LEFT JOIN libraries AS library ON library.pk = artist.library_id",
        {QStringLiteral("artists"), QStringLiteral("libraries")}};
    static const EntitySql album{
        "album.pk, album.id, album.name, album.album_artist, album.sort_name, album.primary_image_tag, "
        "album.primary_image_blurhash, album.date_added, album.premiere_date, album.release_year, album.is_favorite, "
        "album.allow_grouping_by_movement, album.last_synced, album.marked_for_download_at, library.id, artist.pk, "
        "artist.id, artist.name",
        "albums AS album LEFT JOIN libraries AS library ON library.pk = album.library_id "
        "LEFT JOIN artists AS artist ON artist.pk = album.artist_id",
        {QStringLiteral("albums"), QStringLiteral("libraries"), QStringLiteral("artists")}};
    static const EntitySql track{
        "track.pk, track.id, track.name, track.sort_name, track.section_sort_letter, track.track_artist, "
        "track.artist_names, track.tags, track.codec, track.container, track.bitrate, track.duration_in_seconds, "
        "track.disc_number, track.index_number, track.play_count, track.is_favorite, track.is_ignored, "
        "track.normalization_gain, track.primary_image_tag, track.primary_image_blurhash, track.date_added, "
        "track.last_synced, track.marked_for_download_at, library.id, album.pk, album.id, album.name, album.sort_name, "
        "album.primary_image_tag, album.primary_image_blurhash, "
        "(SELECT json_group_array(named.name) FROM (SELECT ar.name AS name FROM track_artists AS ta "
        "JOIN artists AS ar ON ar.pk = ta.artist_id WHERE ta.track_id = track.pk AND ar.name IS NOT NULL "
        "ORDER BY ta.position) AS named)",
        "tracks AS track LEFT JOIN albums AS album ON album.pk = track.album_id "
        "LEFT JOIN libraries AS library ON library.pk = track.library_id",
        {QStringLiteral("tracks"), QStringLiteral("albums"), QStringLiteral("libraries"),
         QStringLiteral("track_artists"), QStringLiteral("artists")}};
    static const EntitySql genre{"genre.pk, genre.name, genre.last_synced", "genres AS genre",
                                 {QStringLiteral("genres"), QStringLiteral("album_genres"), QStringLiteral("albums")}};
    static const EntitySql playlist{
        "playlist.pk, playlist.id, playlist.name, playlist.sort_name, playlist.primary_image_tag, "
        "playlist.primary_image_blurhash, playlist.date_added, playlist.last_synced, playlist.marked_for_download_at",
        "playlists AS playlist", {QStringLiteral("playlists"), QStringLiteral("playlist_items")}};
    static const EntitySql item{
        "item.pk, item.id, item.position, item.last_synced, item.playlist_id, playlist.id, item.track_id, track.id",
        "playlist_items AS item LEFT JOIN playlists AS playlist ON playlist.pk = item.playlist_id "
        "LEFT JOIN tracks AS track ON track.pk = item.track_id",
        {QStringLiteral("playlist_items"), QStringLiteral("playlists"), QStringLiteral("tracks")}};
    static const EntitySql collection{
        "collection.pk, collection.id, collection.name, collection.sort_name, collection.last_synced",
        "collections AS collection", {QStringLiteral("collections"), QStringLiteral("collection_albums")}};
    static const EntitySql collectionAlbum{
        "member.pk, member.collection_id, member.album_id", "collection_albums AS member",
        {QStringLiteral("collection_albums")}};
    static const EntitySql download{
        "download.pk, download.url, download.url_hash, download.format, download.relative_path, "
        "download.bytes_written, download.bytes_expected, download.status, download.track_id, "
        "COALESCE(track.id, download.track_server_id), "
        // the track's artwork, each value from the album where it has one (as Track::imageItemId/imageTag)
        "CASE WHEN track.pk IS NULL THEN NULL ELSE COALESCE(album.id, track.id) END, "
        "CASE WHEN track.pk IS NULL THEN NULL ELSE COALESCE(album.primary_image_tag, track.primary_image_tag) END",
        "track_downloads AS download LEFT JOIN tracks AS track ON track.pk = download.track_id "
        "LEFT JOIN albums AS album ON album.pk = track.album_id",
        {QStringLiteral("track_downloads"), QStringLiteral("tracks"), QStringLiteral("albums")}};
    static const EntitySql history{
        "history.pk, history.kind, history.timestamp, history.track_id, "
        "COALESCE(history.album_id, history.artist_id, history.genre_id, history.playlist_id)",
        "playback_history AS history", {QStringLiteral("playback_history")}};
    static const EntitySql event{
        "event.pk, event.kind, event.timestamp, event.synced, event.track_id, track.id, event.album_id, album.id, "
        "event.playlist_item_id, item.id, playlist.id, event.position, event.already_reported",
        "remote_events AS event LEFT JOIN tracks AS track ON track.pk = event.track_id "
        "LEFT JOIN albums AS album ON album.pk = event.album_id "
        "LEFT JOIN playlist_items AS item ON item.pk = event.playlist_item_id "
        "LEFT JOIN playlists AS playlist ON playlist.pk = item.playlist_id",
        {QStringLiteral("remote_events"), QStringLiteral("tracks"), QStringLiteral("albums"),
         QStringLiteral("playlist_items"), QStringLiteral("playlists")}};
    static const EntitySql preset{
        "preset.pk, preset.id, preset.name, preset.band0, preset.band1, preset.band2, preset.band3, preset.band4, "
        "preset.band5",
        "equalizer_presets AS preset", {QStringLiteral("equalizer_presets")}};
    static const EntitySql server{"server.pk, server.url", "alternate_servers AS server",
                                  {QStringLiteral("alternate_servers")}};
    switch (entity) {
    case Entity::Library: return library;
    case Entity::Artist: return artist;
    case Entity::Album: return album;
    case Entity::Track: return track;
    case Entity::Genre: return genre;
    case Entity::Playlist: return playlist;
    case Entity::PlaylistItem: return item;
    case Entity::Collection: return collection;
    case Entity::CollectionAlbum: return collectionAlbum;
    case Entity::TrackDownload: return download;
    case Entity::PlaybackHistory: return history;
    case Entity::RemoteEvent: return event;
    case Entity::EqualizerPreset: return preset;
    case Entity::AlternateServer: return server;
    }
    return library;
}

template <class T> struct Reader;

template <> struct Reader<Library> {
    static constexpr Entity entity = Entity::Library;
    static Library read(SQLite::Statement& s)
    {
        return Library{s.getColumn(0).getInt64(), text(s.getColumn(1)), text(s.getColumn(2)), text(s.getColumn(3)),
                       integer(s.getColumn(4)) != 0, date(s.getColumn(5))};
    }
};

template <> struct Reader<Artist> {
    static constexpr Entity entity = Entity::Artist;
    static Artist read(SQLite::Statement& s)
    {
        Artist a;
        a.rowId = s.getColumn(0).getInt64();
        a.id = text(s.getColumn(1));
        a.name = text(s.getColumn(2));
        a.sortName = text(s.getColumn(3));
        a.sectionSortLetter = text(s.getColumn(4));
        a.primaryImageTag = text(s.getColumn(5));
        a.primaryImageBlurhash = text(s.getColumn(6));
        a.backdropImageTag = text(s.getColumn(7));
        a.backdropImageBlurhash = text(s.getColumn(8));
        a.lastSynced = date(s.getColumn(9));
        a.markedForDownloadAt = date(s.getColumn(10));
        a.libraryId = text(s.getColumn(11));
        return a;
    }
};

template <> struct Reader<Album> {
    static constexpr Entity entity = Entity::Album;
    static Album read(SQLite::Statement& s)
    {
        Album a;
        a.rowId = s.getColumn(0).getInt64();
        a.id = text(s.getColumn(1));
        a.name = text(s.getColumn(2));
        a.albumArtist = text(s.getColumn(3));
        a.sortName = text(s.getColumn(4));
        a.primaryImageTag = text(s.getColumn(5));
        a.primaryImageBlurhash = text(s.getColumn(6));
        a.dateAdded = date(s.getColumn(7));
        a.premiereDate = date(s.getColumn(8));
        a.releaseYear_ = integer(s.getColumn(9));
        a.isFavorite = integer(s.getColumn(10)) != 0;
        a.allowGroupingByMovement = integer(s.getColumn(11)) != 0;
        a.lastSynced = date(s.getColumn(12));
        a.markedForDownloadAt = date(s.getColumn(13));
        a.libraryId = text(s.getColumn(14));
        a.artistRowId = optInteger(s.getColumn(15));
        a.artistId = text(s.getColumn(16));
        a.artistRowName = text(s.getColumn(17));
        return a;
    }
};

template <> struct Reader<Track> {
    static constexpr Entity entity = Entity::Track;
    static Track read(SQLite::Statement& s)
    {
        Track t;
        t.rowId = s.getColumn(0).getInt64();
        t.id = text(s.getColumn(1));
        t.name = text(s.getColumn(2));
        t.sortName = text(s.getColumn(3));
        t.sectionSortLetter = text(s.getColumn(4));
        t.trackArtist = text(s.getColumn(5));
        t.artistNames = list(s.getColumn(6));
        t.tags = list(s.getColumn(7));
        t.codec = text(s.getColumn(8));
        t.container = text(s.getColumn(9));
        t.bitrate = integer(s.getColumn(10));
        t.durationInSeconds = integer(s.getColumn(11));
        t.discNumber = integer(s.getColumn(12));
        t.indexNumber = integer(s.getColumn(13));
        t.playCount = integer(s.getColumn(14));
        t.isFavorite = integer(s.getColumn(15)) != 0;
        t.isIgnored = integer(s.getColumn(16)) != 0;
        if (!s.getColumn(17).isNull())
            t.normalizationGain_ = s.getColumn(17).getDouble();
        t.primaryImageTag = text(s.getColumn(18));
        t.primaryImageBlurhash = text(s.getColumn(19));
        t.dateAdded = date(s.getColumn(20));
        t.lastSynced = date(s.getColumn(21));
        t.markedForDownloadAt = date(s.getColumn(22));
        t.libraryId = text(s.getColumn(23));
        if (!s.getColumn(24).isNull()) {
            t.album = AlbumRef{s.getColumn(24).getInt64(), text(s.getColumn(25)), text(s.getColumn(26)),
                               text(s.getColumn(27)), text(s.getColumn(28)), text(s.getColumn(29))};
        }
        t.artistRowNames = list(s.getColumn(30)).value_or(QStringList{});
        return t;
    }
};

template <> struct Reader<Genre> {
    static constexpr Entity entity = Entity::Genre;
    static Genre read(SQLite::Statement& s)
    {
        return Genre{s.getColumn(0).getInt64(), text(s.getColumn(1)), date(s.getColumn(2))};
    }
};

template <> struct Reader<Playlist> {
    static constexpr Entity entity = Entity::Playlist;
    static Playlist read(SQLite::Statement& s)
    {
        return Playlist{s.getColumn(0).getInt64(), text(s.getColumn(1)), text(s.getColumn(2)), text(s.getColumn(3)),
                        text(s.getColumn(4)), text(s.getColumn(5)), date(s.getColumn(6)), date(s.getColumn(7)),
                        date(s.getColumn(8))};
    }
};

template <> struct Reader<PlaylistItem> {
    static constexpr Entity entity = Entity::PlaylistItem;
    static PlaylistItem read(SQLite::Statement& s)
    {
        return PlaylistItem{s.getColumn(0).getInt64(), text(s.getColumn(1)), integer(s.getColumn(2)),
                            date(s.getColumn(3)), optInteger(s.getColumn(4)), text(s.getColumn(5)),
                            optInteger(s.getColumn(6)), text(s.getColumn(7))};
    }
};

template <> struct Reader<Collection> {
    static constexpr Entity entity = Entity::Collection;
    static Collection read(SQLite::Statement& s)
    {
        return Collection{s.getColumn(0).getInt64(), text(s.getColumn(1)), text(s.getColumn(2)),
                          text(s.getColumn(3)), date(s.getColumn(4))};
    }
};

template <> struct Reader<TrackDownload> {
    static constexpr Entity entity = Entity::TrackDownload;
    static TrackDownload read(SQLite::Statement& s)
    {
        TrackDownload d;
        d.rowId = s.getColumn(0).getInt64();
        d.url = text(s.getColumn(1));
        d.urlHash = text(s.getColumn(2));
        d.format = text(s.getColumn(3));
        d.relativePath = text(s.getColumn(4));
        d.bytesWritten = integer(s.getColumn(5));
        d.bytesExpected = integer(s.getColumn(6));
        d.status_ = integer(s.getColumn(7));
        d.trackRowId = optInteger(s.getColumn(8));
        d.trackId = text(s.getColumn(9));
        d.trackImageItemId = text(s.getColumn(10));
        d.trackImageTag = text(s.getColumn(11));
        return d;
    }
};

template <> struct Reader<PlaybackHistory> {
    static constexpr Entity entity = Entity::PlaybackHistory;
    static PlaybackHistory read(SQLite::Statement& s)
    {
        return PlaybackHistory{s.getColumn(0).getInt64(), static_cast<PlaybackHistory::Kind>(integer(s.getColumn(1))),
                               date(s.getColumn(2)), optInteger(s.getColumn(3)), optInteger(s.getColumn(4))};
    }
};

template <> struct Reader<RemoteEvent> {
    static constexpr Entity entity = Entity::RemoteEvent;
    static RemoteEvent read(SQLite::Statement& s)
    {
        RemoteEvent e;
        e.rowId = s.getColumn(0).getInt64();
        e.kind = static_cast<RemoteEvent::Kind>(integer(s.getColumn(1)));
        e.timestamp = date(s.getColumn(2));
        e.synced = date(s.getColumn(3));
        e.trackRowId = optInteger(s.getColumn(4));
        e.trackId = text(s.getColumn(5));
        e.albumRowId = optInteger(s.getColumn(6));
        e.albumId = text(s.getColumn(7));
        e.playlistItemRowId = optInteger(s.getColumn(8));
        e.playlistItemId = text(s.getColumn(9));
        e.playlistId = text(s.getColumn(10));
        e.position = integer(s.getColumn(11));
        e.alreadyReported = integer(s.getColumn(12)) != 0;
        return e;
    }
};

template <> struct Reader<EqualizerPreset> {
    static constexpr Entity entity = Entity::EqualizerPreset;
    static EqualizerPreset read(SQLite::Statement& s)
    {
        EqualizerPreset p;
        p.rowId = s.getColumn(0).getInt64();
        p.id = QUuid::fromString(QString::fromStdString(s.getColumn(1).getString()));
        p.name = text(s.getColumn(2));
        float* bands[] = {&p.band0, &p.band1, &p.band2, &p.band3, &p.band4, &p.band5};
        for (int i = 0; i < 6; ++i)
            *bands[i] = static_cast<float>(s.getColumn(3 + i).getDouble());
        return p;
    }
};

template <> struct Reader<AlternateServer> {
    static constexpr Entity entity = Entity::AlternateServer;
    static AlternateServer read(SQLite::Statement& s)
    {
        return AlternateServer{s.getColumn(0).getInt64(), text(s.getColumn(1))};
    }
};

// A count needs the joined rows only when its condition looks at them; without the joins it can count
// through the smallest index.
std::string countFrom(const EntitySql& e, const QString& condition)
{
    const std::string from{e.from};
    const auto firstJoin = from.find(" LEFT JOIN ");
    if (firstJoin == std::string::npos)
        return from;
    std::size_t at = firstJoin;
    while (at != std::string::npos) {
        const auto as = from.find(" AS ", at);
        const auto on = from.find(" ON ", as);
        const std::string alias = from.substr(as + 4, on - as - 4);
        if (condition.contains(QString::fromStdString(alias + ".")))
            return from;
        at = from.find(" LEFT JOIN ", on);
    }
    return from.substr(0, firstJoin);
}

std::string selectSql(const FetchRequest& request, bool countOnly)
{
    const EntitySql& e = entitySql(request.entity);
    std::string sqlText = countOnly ? "SELECT COUNT(*) FROM " + countFrom(e, request.predicate.sql)
                                    : std::string{"SELECT "} + e.select + " FROM " + e.from;
    if (!request.predicate.isEmpty())
        sqlText += " WHERE " + request.predicate.sql.toStdString();
    if (countOnly)
        return sqlText;
    if (!request.sortBy.isEmpty())
        sqlText += " ORDER BY " + request.sortBy.toStdString();
    if (request.limit || request.offset > 0) {
        sqlText += " LIMIT ? OFFSET ?";
    }
    return sqlText;
}

/// The request's query with only `columns` selected.
std::string selectColumnsSql(const FetchRequest& request, const std::string& columns)
{
    std::string sqlText = selectSql(request, false);
    sqlText.replace(0, std::string{"SELECT "}.size() + std::string{entitySql(request.entity).select}.size(), "SELECT " + columns);
    return sqlText;
}

void bindRequest(SQLite::Statement& s, const FetchRequest& request, bool countOnly)
{
    int index = 1;
    for (const QVariant& argument : request.predicate.arguments)
        bindVariant(s, index++, argument);
    if (!countOnly && (request.limit || request.offset > 0)) {
        s.bind(index++, static_cast<int64_t>(request.limit.value_or(-1)));
        s.bind(index++, static_cast<int64_t>(request.offset));
    }
}

} // namespace

QSet<QString> FetchRequest::tables() const
{
    QSet<QString> read = entitySql(entity).tables;
    // Conditions may look into the link tables (scoping, genres, collections).
    const QString text = predicate.sql + QLatin1Char(' ') + sortBy;
    static const char* const kLinkTables[] = {"album_genres", "artist_genres", "track_genres", "track_artists",
                                              "collection_albums", "playlist_items", "libraries", "albums",
                                              "artists", "tracks", "genres", "track_downloads", "remote_events",
                                              "playback_history", "playlists", "collections"};
    for (const char* table : kLinkTables)
        if (text.contains(QLatin1String(table)))
            read.insert(QString::fromLatin1(table));
    return read;
}

Predicate allOf(const std::vector<Predicate>& parts)
{
    Predicate joined;
    for (const Predicate& part : parts) {
        if (part.isEmpty())
            continue;
        if (!joined.sql.isEmpty())
            joined.sql += QStringLiteral(" AND ");
        joined.sql += QLatin1Char('(') + part.sql + QLatin1Char(')');
        joined.arguments += part.arguments;
    }
    return joined;
}

QString genreKey(const QString& name) { return name.trimmed().toLower(); }

QString foldedForMatch(const QString& text)
{
    // ASCII decomposes to itself, has no marks and folds to lower case: most names take this way.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        QString out = text;
        for (QChar& c : out)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
        return out;
    }
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (!c.isMark())
            out.append(c);
    return out.toCaseFolded();
}

// ---- Connection

namespace {

constexpr int kCacheKiB = 8192;         // of pages, per connection
constexpr int kIndexCacheKiB = 32768;   // while the indexes of a load are made

void foldFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const QByteArray folded = foldedForMatch(QString::fromUtf8(text, sqlite3_value_bytes(values[0]))).toUtf8();
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// sorvel_nfc(text): the text in canonical composition, so that BINARY order is the order of its code
// points whatever form the server sent; NULL stays NULL.
void nfcFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const QByteArray composed =
        QString::fromUtf8(text, sqlite3_value_bytes(values[0])).normalized(QString::NormalizationForm_C).toUtf8();
    sqlite3_result_text(context, composed.constData(), int(composed.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerFoldFunction(sqlite3* db)
{
    // sorvel_fold(text): the text as foldedForMatch gives it, for searches that ignore case and accents.
    sqlite3_create_function(db, "sorvel_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                            foldFunction, nullptr, nullptr);
    sqlite3_create_function(db, "sorvel_nfc", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                            nfcFunction, nullptr, nullptr);
}

Store::Store(const QString& path, std::function<void(const StoreChange&)> announce)
    : m_announce(std::move(announce))
{
    try {
        m_db = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        m_busy = std::make_unique<BusyHandler>();
        m_busy->install(m_db->getHandle(), kBusyTimeoutMs);
        registerFunctions(*m_db);
        m_db->exec("PRAGMA foreign_keys = ON");
        m_db->exec("PRAGMA journal_mode = WAL");
        // WAL with NORMAL sync: a commit is durable against crashes of the app, and costs no fsync.
        m_db->exec("PRAGMA synchronous = NORMAL");
        // 8 MiB of pages per connection: the app keeps several connections open for the whole run.
        m_db->exec("PRAGMA cache_size = -" + std::to_string(kCacheKiB));
        m_db->exec("PRAGMA temp_store = MEMORY");
        // The log is folded in from 40 MiB on, beside the writer.
        m_checkpointer = std::make_unique<WalCheckpointer>(path.toStdString(), 40 * 1024 * 1024);
        m_checkpointer->install(m_db->getHandle(), m_db->execAndGet("PRAGMA page_size").getInt());
        m_db->exec("PRAGMA journal_size_limit = 67108864");
        registerFoldFunction(m_db->getHandle());
    } catch (const SQLite::Exception& e) {
        throw StoreError("cannot open the store at " + path.toStdString() + ": " + e.what(), e);
    }
    if (!m_announce)
        m_announce = [](const StoreChange&) {};
}

Store::~Store()
{
    if (m_batch)
        rollbackBatch();
}

void Store::setBusyTimeout(int ms)
{
    m_busy->install(m_db->getHandle(), ms);
}

void Store::beginBatch(bool checkLinks)
{
    if (m_batch)
        throw StoreError("a batch of writes is already open");
    const WriteTurns::Writer turn;
    try {
        // Only outside a transaction does the setting take effect.
        if (!checkLinks)
            m_db->exec("PRAGMA foreign_keys = OFF");
        m_db->exec("BEGIN IMMEDIATE");
    } catch (const SQLite::Exception& e) {
        restoreLinkChecks();
        fail("batch", e);
    }
    m_batch.emplace();
    m_batch->linksUnchecked = !checkLinks;
}

void Store::restoreLinkChecks() noexcept
{
    try {
        m_db->exec("PRAGMA foreign_keys = ON");
    } catch (...) {
    }
}

void Store::commitBatch()
{
    if (!m_batch)
        return;
    try {
        resetStatements();
        m_db->exec("COMMIT");
    } catch (const SQLite::Exception& e) {
        rollbackBatch();
        fail("batch commit", e);
    }
    QSet<QString> tables = std::move(m_batch->tables);
    const bool restore = m_batch->linksUnchecked;
    m_batch.reset();
    if (restore)
        restoreLinkChecks();
    if (!tables.isEmpty())
        m_announce(StoreChange{std::move(tables), false});
}

void Store::rollbackBatch() noexcept
{
    if (!m_batch)
        return;
    resetStatements();
    try {
        m_db->exec("ROLLBACK");
    } catch (...) {
    }
    const bool restore = m_batch->linksUnchecked;
    m_batch.reset();
    if (restore)
        restoreLinkChecks();
}

bool Store::deferTrackIndexesIfEmpty()
{
    if (m_batch)
        throw StoreError("the indexes of the tracks are dropped only outside a batch");
    try {
        SQLite::Transaction transaction{*m_db, SQLite::TransactionBehavior::IMMEDIATE};
        if (m_db->execAndGet("SELECT EXISTS (SELECT 1 FROM tracks)").getInt() != 0)
            return false;
        // Links without their track (left by a delete with link checks off) would otherwise be taken
        // over by the new row that gets the old row's id: the load's rows start with none.
        m_db->exec("DELETE FROM track_genres; DELETE FROM track_artists");
        for (const SecondaryIndex& index : trackLoadIndexes())
            m_db->exec(std::string{"DROP INDEX IF EXISTS "} + index.name);   // names of our own schema
        transaction.commit();
        m_namesWaitForLoad = true;
        return true;
    } catch (const SQLite::Exception& e) {
        fail("dropping the indexes of the tracks", e);
    }
}

void Store::buildTrackIndexes()
{
    if (m_batch)
        throw StoreError("the indexes of the tracks are made only outside a batch");
    resetStatements();
    try {
        // Each index sorts every row. Where it may use temporary files, the sorter keeps its records in
        // one block of up to the cache's size; in memory-only mode it allocates each record on its own.
        // For the while, the cache holds the new indexes of 100,000 tracks: a cache that fills spills
        // their pages to the log, and each page it spills is first copied to the statement journal. A
        // much larger library sorts and spills through temporary files, not memory that grows with it.
        m_db->exec("PRAGMA temp_store = FILE");
        m_db->exec("PRAGMA cache_size = -" + std::to_string(kIndexCacheKiB));
        const auto memory = qScopeGuard([this] {
            try {
                m_db->exec("PRAGMA temp_store = MEMORY");
                m_db->exec("PRAGMA cache_size = -" + std::to_string(kCacheKiB));
            } catch (...) {
            }
        });
        SQLite::Transaction transaction{*m_db, SQLite::TransactionBehavior::IMMEDIATE};
        m_namesWaitForLoad = false;
        for (const SecondaryIndex& index : trackLoadIndexes())
            m_db->exec(index.create);
        // The load's names join the name index at once: one write of it, not one every few pages.
        indexPendingNames(*m_db, "tracks", 0);
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        fail("making the indexes of the tracks", e);
    }
}

void Store::releaseMemory() noexcept
{
    try {
        // A fold still running beside this connection would hold the last one off.
        m_checkpointer->waitUntilIdle();
        // Readers of other connections hold the log back; the fold does not wait long for them.
        m_busy->install(m_db->getHandle(), 200);
        m_db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (...) {
    }
    m_busy->install(m_db->getHandle(), kBusyTimeoutMs);
    sqlite3_db_release_memory(m_db->getHandle());
    malloc_trim(0);
}

SQLite::Statement& Store::statement(const char* sqlText)
{
    auto it = m_statements.find(sqlText);
    if (it == m_statements.end())
        it = m_statements.emplace(sqlText, std::make_unique<SQLite::Statement>(*m_db, sqlText)).first;
    it->second->tryReset();
    it->second->clearBindings();
    return *it->second;
}

void Store::resetStatements() noexcept
{
    for (auto& [sqlText, cached] : m_statements)
        cached->tryReset();
}

template <class T> std::vector<T> Store::fetch(const FetchRequest& request)
{
    Q_ASSERT(request.entity == Reader<T>::entity);
    try {
        SQLite::Statement s{*m_db, selectSql(request, false)};
        bindRequest(s, request, false);
        std::vector<T> rows;
        while (s.executeStep())
            rows.push_back(Reader<T>::read(s));
        return rows;
    } catch (const SQLite::Exception& e) {
        fail("fetch", e);
    }
}

template std::vector<Library> Store::fetch<Library>(const FetchRequest&);
template std::vector<Artist> Store::fetch<Artist>(const FetchRequest&);
template std::vector<Album> Store::fetch<Album>(const FetchRequest&);
template std::vector<Track> Store::fetch<Track>(const FetchRequest&);
template std::vector<Genre> Store::fetch<Genre>(const FetchRequest&);
template std::vector<Playlist> Store::fetch<Playlist>(const FetchRequest&);
template std::vector<PlaylistItem> Store::fetch<PlaylistItem>(const FetchRequest&);
template std::vector<Collection> Store::fetch<Collection>(const FetchRequest&);
template std::vector<TrackDownload> Store::fetch<TrackDownload>(const FetchRequest&);
template std::vector<PlaybackHistory> Store::fetch<PlaybackHistory>(const FetchRequest&);
template std::vector<RemoteEvent> Store::fetch<RemoteEvent>(const FetchRequest&);
template std::vector<EqualizerPreset> Store::fetch<EqualizerPreset>(const FetchRequest&);
template std::vector<AlternateServer> Store::fetch<AlternateServer>(const FetchRequest&);

std::vector<qint64> Store::rowIds(const FetchRequest& request)
{
    try {
        // The entity's primary key is the first column it selects.
        const std::string select = entitySql(request.entity).select;
        SQLite::Statement s{*m_db, selectColumnsSql(request, select.substr(0, select.find(',')))};
        bindRequest(s, request, false);
        std::vector<qint64> ids;
        while (s.executeStep())
            ids.push_back(s.getColumn(0).getInt64());
        return ids;
    } catch (const SQLite::Exception& e) {
        fail("rowIds", e);
    }
}

std::vector<TrackQueueEntry> Store::queueEntries(const FetchRequest& request)
{
    Q_ASSERT(request.entity == Entity::Track);
    try {
        SQLite::Statement s{*m_db, selectColumnsSql(request, "track.id, track.normalization_gain, track.is_ignored")};
        bindRequest(s, request, false);
        std::vector<TrackQueueEntry> entries;
        while (s.executeStep()) {
            // As the player item of the stored track.
            TrackQueueEntry entry;
            entry.item.id = text(s.getColumn(0)).value_or(QString{});
            if (!s.getColumn(1).isNull())
                entry.item.normalizationGain = float(s.getColumn(1).getDouble());
            entry.isIgnored = s.getColumn(2).getInt64() != 0;
            entries.push_back(std::move(entry));
        }
        return entries;
    } catch (const SQLite::Exception& e) {
        fail("queueEntries", e);
    }
}

qint64 Store::count(const FetchRequest& request)
{
    try {
        SQLite::Statement s{*m_db, selectSql(request, true)};
        bindRequest(s, request, true);
        s.executeStep();
        return s.getColumn(0).getInt64();
    } catch (const SQLite::Exception& e) {
        fail("count", e);
    }
}

qint64 Store::countFetched(const FetchRequest& request)
{
    if (!request.limit)
        return std::max<qint64>(0, count(request) - request.offset);
    try {
        // The order does not change how many rows there are, so the scan ends at the limit.
        const EntitySql& e = entitySql(request.entity);
        std::string sqlText = "SELECT COUNT(*) FROM (SELECT 1 FROM " + countFrom(e, request.predicate.sql);
        if (!request.predicate.isEmpty())
            sqlText += " WHERE " + request.predicate.sql.toStdString();
        sqlText += " LIMIT ? OFFSET ?)";
        SQLite::Statement s{*m_db, sqlText};
        int index = 1;
        for (const QVariant& argument : request.predicate.arguments)
            bindVariant(s, index++, argument);
        s.bind(index++, static_cast<int64_t>(std::max<qint64>(0, *request.limit)));
        s.bind(index++, static_cast<int64_t>(request.offset));
        s.executeStep();
        return s.getColumn(0).getInt64();
    } catch (const SQLite::Exception& e) {
        fail("count", e);
    }
}

// ---- Reads

namespace {

template <class T> std::optional<T> first(std::vector<T> rows)
{
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

FetchRequest where(Entity entity, const char* condition, QVariantList arguments, const char* sortBy = "")
{
    FetchRequest r = FetchRequest::of(entity);
    r.predicate = Predicate{QString::fromLatin1(condition), std::move(arguments)};
    r.sortBy = QString::fromLatin1(sortBy);
    return r;
}

} // namespace

std::vector<Library> Store::libraries()
{
    auto r = FetchRequest::of(Entity::Library);
    r.sortBy = QStringLiteral("library.sort_name, library.pk");
    return fetch<Library>(r);
}

std::optional<Library> Store::library(const QString& id)
{
    return first(fetch<Library>(where(Entity::Library, "library.id = ?", {id})));
}

QStringList Store::enabledLibraryIds()
{
    QStringList ids;
    for (const Library& l : fetch<Library>(where(Entity::Library, "library.enabled = 1 AND library.id IS NOT NULL", {},
                                                 "library.pk"))) {
        ids << *l.id;
    }
    return ids;
}

std::optional<Artist> Store::artist(const QString& id, const std::optional<QString>& libraryId)
{
    if (libraryId)
        return first(fetch<Artist>(where(Entity::Artist, "artist.id = ? AND library.id = ?", {id, *libraryId})));
    return first(fetch<Artist>(where(Entity::Artist, "artist.id = ?", {id}, "artist.pk")));
}

std::optional<Album> Store::album(const QString& id)
{
    return first(fetch<Album>(where(Entity::Album, "album.id = ?", {id})));
}

std::optional<Track> Store::track(const QString& id)
{
    return first(fetch<Track>(where(Entity::Track, "track.id = ?", {id})));
}

std::vector<Track> Store::tracks(const QStringList& ids)
{
    return fetch<Track>(where(Entity::Track, "track.id IN (SELECT value FROM json_each(?))", {ids}));
}

std::vector<Album> Store::albums(const QStringList& ids)
{
    return fetch<Album>(where(Entity::Album, "album.id IN (SELECT value FROM json_each(?))", {ids}));
}

std::vector<Track> Store::sortedTracks(const QString& albumId)
{
    auto rows = fetch<Track>(where(Entity::Track, "album.id = ?", {albumId}, "track.pk"));
    std::stable_sort(rows.begin(), rows.end(), [](const Track& a, const Track& b) { return a.indexNumber < b.indexNumber; });
    std::stable_sort(rows.begin(), rows.end(), [](const Track& a, const Track& b) { return a.discNumber < b.discNumber; });
    return rows;
}

std::optional<Genre> Store::genre(const QString& name)
{
    return first(fetch<Genre>(where(Entity::Genre, "genre.key = ?", {genreKey(name)})));
}

QStringList Store::genreNames(Entity entity, const QString& id)
{
    const char* sqlText = nullptr;
    switch (entity) {
    case Entity::Artist:
        sqlText = "SELECT g.name FROM artist_genres AS l JOIN genres AS g ON g.pk = l.genre_id "
                  "JOIN artists AS o ON o.pk = l.artist_id WHERE o.id = ? ORDER BY g.name";
        break;
    case Entity::Album:
        sqlText = "SELECT g.name FROM album_genres AS l JOIN genres AS g ON g.pk = l.genre_id "
                  "JOIN albums AS o ON o.pk = l.album_id WHERE o.id = ? ORDER BY g.name";
        break;
    case Entity::Track:
        sqlText = "SELECT g.name FROM track_genres AS l JOIN genres AS g ON g.pk = l.genre_id "
                  "JOIN tracks AS o ON o.pk = l.track_id WHERE o.id = ? ORDER BY g.name";
        break;
    default: return {};
    }
    try {
        auto& s = statement(sqlText);
        bindValue(s, 1, id);
        QStringList names;
        while (s.executeStep())
            names << QString::fromStdString(s.getColumn(0).getString());
        return names;
    } catch (const SQLite::Exception& e) {
        fail("genre lookup", e);
    }
}

std::optional<Playlist> Store::playlist(const QString& id)
{
    return first(fetch<Playlist>(where(Entity::Playlist, "playlist.id = ?", {id})));
}

std::vector<PlaylistItem> Store::playlistItems(const QString& playlistId)
{
    return fetch<PlaylistItem>(where(Entity::PlaylistItem, "playlist.id = ?", {playlistId}, "item.position, item.pk"));
}

std::optional<Collection> Store::collection(const QString& id)
{
    return first(fetch<Collection>(where(Entity::Collection, "collection.id = ?", {id})));
}

std::vector<Album> Store::collectionAlbums(const QString& collectionId)
{
    return fetch<Album>(where(Entity::Album,
                              "album.pk IN (SELECT m.album_id FROM collection_albums AS m JOIN collections AS c "
                              "ON c.pk = m.collection_id WHERE c.id = ?)",
                              {collectionId}, "album.sort_name, album.pk"));
}

std::vector<PlaybackHistory> Store::history(std::optional<qint64> limit)
{
    auto r = FetchRequest::of(Entity::PlaybackHistory);
    r.sortBy = QStringLiteral("history.timestamp DESC, history.pk DESC");
    r.limit = limit;
    return fetch<PlaybackHistory>(r);
}

std::vector<TrackDownload> Store::downloads()
{
    auto r = FetchRequest::of(Entity::TrackDownload);
    r.sortBy = QStringLiteral("download.pk");
    return fetch<TrackDownload>(r);
}

std::optional<TrackDownload> Store::download(const QString& trackId)
{
    return first(fetch<TrackDownload>(where(Entity::TrackDownload, "track.id = ?", {trackId})));
}

std::optional<TrackDownload> Store::downloadByUrlHash(const QString& urlHash)
{
    return first(fetch<TrackDownload>(where(Entity::TrackDownload, "download.url_hash = ?", {urlHash}, "download.pk")));
}

std::optional<std::pair<QString, player::Format>> Store::downloadedFile(const QString& trackId)
{
    const auto record = download(trackId);
    if (!record || record->status() != TrackDownload::Status::Done)
        return std::nullopt;
    const auto path = record->path();
    const auto format = record->playerFormat();
    if (!path || !format)
        return std::nullopt;
    return std::pair{*path, *format};
}

std::vector<RemoteEvent> Store::pendingRemoteEvents()
{
    return fetch<RemoteEvent>(where(Entity::RemoteEvent, "event.synced IS NULL", {}, "event.timestamp, event.pk"));
}

std::vector<EqualizerPreset> Store::equalizerPresets()
{
    auto r = FetchRequest::of(Entity::EqualizerPreset);
    r.sortBy = QStringLiteral("preset.name, preset.pk");
    return fetch<EqualizerPreset>(r);
}

std::vector<AlternateServer> Store::alternateServers()
{
    auto r = FetchRequest::of(Entity::AlternateServer);
    r.sortBy = QStringLiteral("server.pk");
    return fetch<AlternateServer>(r);
}

} // namespace sorvel::model
