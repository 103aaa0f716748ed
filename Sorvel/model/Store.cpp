// The connection with its batches and the sign-out wipe, and what the store's sections share.

#include "Sorvel/model/Store.h"
#include "Sorvel/model/Schema.h"

#include "Sorvel/model/StoreSql.h"
#include "Sorvel/model/WalCheckpointer.h"

#include <sqlite3.h>

#include <malloc.h>

#include <QJsonArray>
#include <QJsonDocument>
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

void fail(const char* what, const std::exception& e) { throw StoreError(std::string{"store "} + what + " failed: " + e.what(), e); }

} // namespace sql

using namespace sql;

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
    sqlite3_create_function(db, "sorvel_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, foldFunction,
                            nullptr, nullptr);
    sqlite3_create_function(db, "sorvel_nfc", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, nfcFunction, nullptr,
                            nullptr);
}

Store::Store(const QString& path, std::function<void(const StoreChange&)> announce, std::shared_ptr<WriteTurns> turns)
    : m_turns(turns ? std::move(turns) : std::make_shared<WriteTurns>())
    , m_announce(std::move(announce))
{
    try {
        m_db = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        m_busy = std::make_unique<BusyHandler>(*m_turns);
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

void Store::setBusyTimeout(int ms) { m_busy->install(m_db->getHandle(), ms); }

void Store::beginBatch(bool checkLinks)
{
    if (m_batch)
        throw StoreError("a batch of writes is already open");
    const WriteTurns::Writer turn{*m_turns};
    try {
        // Only outside a transaction does the setting take effect.
        if (!checkLinks)
            m_db->exec("PRAGMA foreign_keys = OFF");
        m_db->exec("BEGIN IMMEDIATE");
    } catch (const SQLite::Exception& e) {
        restoreLinkChecks();
        fail("batch", e);
    }
    // Not emplace(): clang before 16 finds no default constructor for a nested struct with initialisers.
    m_batch = Batch{};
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

void Store::deleteAll()
{
    m_syncWrites.writeBegins();
    try {
        SQLite::Transaction transaction{*m_db, SQLite::TransactionBehavior::IMMEDIATE};
        // Children first, so no cascade or nulled link does work twice. Download records stay; their
        // track links become NULL and come back when the same tracks are stored again.
        m_db->exec("DELETE FROM remote_events;"
                   "DELETE FROM playback_history;"
                   "DELETE FROM alternate_servers;"
                   "DELETE FROM playlist_items;"
                   "DELETE FROM playlists;"
                   "DELETE FROM collection_albums;"
                   "DELETE FROM collections;"
                   "DELETE FROM track_artists;"
                   "DELETE FROM track_genres;"
                   "DELETE FROM album_genres;"
                   "DELETE FROM artist_genres;"
                   "DELETE FROM tracks;"
                   "DELETE FROM albums;"
                   "DELETE FROM artists;"
                   "DELETE FROM genres;"
                   "DELETE FROM libraries;"
                   "DELETE FROM search_items;"
                   "DELETE FROM search_index_state;"
                   "INSERT INTO search_index (search_index) VALUES ('delete-all');"
                   // Their tables are empty now: so are the name indexes, and nothing waits for them.
                   "INSERT INTO track_name_index (track_name_index) VALUES ('delete-all');"
                   "INSERT INTO album_name_index (album_name_index) VALUES ('delete-all');"
                   "DELETE FROM track_names_pending;"
                   "DELETE FROM album_names_pending;");
        resetStatements();
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        fail("delete of the account's data", e);
    }
    m_announce(StoreChange{{}, true});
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

SQLite::Database& StoreSection::db() { return *m_store.m_db; }

SQLite::Statement& StoreSection::statement(const char* sqlText) { return m_store.statement(sqlText); }

void StoreSection::resetStatements() noexcept { m_store.resetStatements(); }

} // namespace sorvel::model
