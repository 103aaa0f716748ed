#pragma once
// Private helpers of the Store implementation: binding values and reading columns.

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/StoreError.h"
#include "Sorvel/model/StoreTables.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDateTime>
#include <QTimeZone>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <string>
#include <vector>

namespace sorvel::model::sql {

inline void bindValue(SQLite::Statement& s, int i, const QString& v) { s.bind(i, v.toStdString()); }
inline void bindValue(SQLite::Statement& s, int i, const OptText& v)
{
    if (v)
        s.bind(i, v->toStdString());
    else
        s.bind(i);
}
inline void bindValue(SQLite::Statement& s, int i, qint64 v) { s.bind(i, static_cast<int64_t>(v)); }
inline void bindValue(SQLite::Statement& s, int i, bool v) { s.bind(i, v ? 1 : 0); }
inline void bindValue(SQLite::Statement& s, int i, const QDateTime& v)
{
    if (v.isValid())
        s.bind(i, static_cast<int64_t>(v.toMSecsSinceEpoch()));
    else
        s.bind(i);
}
inline void bindValue(SQLite::Statement& s, int i, const OptDate& v)
{
    if (v && v->isValid())
        s.bind(i, static_cast<int64_t>(v->toMSecsSinceEpoch()));
    else
        s.bind(i);
}
/// A JSON array of strings (the stored form of lists of text).
std::string jsonList(const QStringList& list);
inline void bindValue(SQLite::Statement& s, int i, const QStringList& v) { s.bind(i, jsonList(v)); }
inline void bindValue(SQLite::Statement& s, int i, const std::optional<float>& v)
{
    if (v)
        s.bind(i, static_cast<double>(*v));
    else
        s.bind(i);
}
void bindVariant(SQLite::Statement& s, int i, const QVariant& v);

inline OptText text(const SQLite::Column& c)
{
    if (c.isNull())
        return std::nullopt;
    return QString::fromStdString(c.getString());
}
inline OptDate date(const SQLite::Column& c)
{
    if (c.isNull())
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(c.getInt64(), Qt::UTC);
}
inline qint64 integer(const SQLite::Column& c) { return c.isNull() ? 0 : c.getInt64(); }
inline std::optional<qint64> optInteger(const SQLite::Column& c)
{
    if (c.isNull())
        return std::nullopt;
    return c.getInt64();
}
inline std::optional<bool> optBoolean(const SQLite::Column& c)
{
    if (c.isNull())
        return std::nullopt;
    return c.getInt64() != 0;
}
std::optional<QStringList> list(const SQLite::Column& c);

/// The first row, if any.
template <class T>
std::optional<T> first(std::vector<T> rows)
{
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

/// A request of `entity`'s rows by a fixed condition with bound values.
inline FetchRequest where(Entity entity, const char* condition, QVariantList arguments, const char* sortBy = "")
{
    return FetchRequest::where(entity, Predicate{QString::fromLatin1(condition), std::move(arguments)}, QString::fromLatin1(sortBy));
}

/// The first column of the first row of `s` with `key` bound as ?1: a row id, or none.
inline std::optional<qint64> lookup(SQLite::Statement& s, const QString& key)
{
    bindValue(s, 1, key);
    if (!s.executeStep())
        return std::nullopt;
    return s.getColumn(0).getInt64();
}

/// The pending rows of `table` ("tracks" or "albums") join its name index when at least `atLeast` wait.
void indexPendingNames(SQLite::Database& db, const char* table, qint64 atLeast);

/// The page cache of a connection, and of one while the indexes of a load are made.
constexpr int kCacheKiB = 8192;
constexpr int kIndexCacheKiB = 32768;

/// Rethrows a SQLite failure as a StoreError naming what was being done.
[[noreturn]] void fail(const char* what, const std::exception& e);

} // namespace sorvel::model::sql

#include "Sorvel/model/Store.h"

#include <SQLiteCpp/Transaction.h>

#include <type_traits>

namespace sorvel::model {

// Runs `body` in one immediate transaction; after the commit, announces `tables`. Inside a batch, `body`
// runs in a savepoint of the batch's transaction instead, and `tables` are announced at its commit.
template <class F>
auto Store::write(QSet<QString> tables, F&& body)
{
    using Result = decltype(body());
    m_syncWrites.writeBegins();
    if (m_batch) {
        try {
            m_db->exec("SAVEPOINT write");
        } catch (const SQLite::Exception& e) {
            sql::fail("write", e);
        }
        auto undo = [this] {
            resetStatements();
            try {
                m_db->exec("ROLLBACK TO write");
                m_db->exec("RELEASE write");
            } catch (...) {
            }
            m_batch->genres.clear(); // may name rows the savepoint made
        };
        try {
            if constexpr (std::is_void_v<Result>) {
                body();
                resetStatements();
                m_db->exec("RELEASE write");
                m_batch->tables.unite(tables);
                return;
            } else {
                Result result = body();
                resetStatements();
                m_db->exec("RELEASE write");
                m_batch->tables.unite(tables);
                return result;
            }
        } catch (const SQLite::Exception& e) {
            undo();
            sql::fail("write", e);
        } catch (...) {
            undo();
            throw;
        }
    }
    try {
        const WriteTurns::Writer turn{*m_turns}; // the search index's rebuild lets it go first
        SQLite::Transaction transaction{*m_db, SQLite::TransactionBehavior::IMMEDIATE};
        if constexpr (std::is_void_v<Result>) {
            body();
            resetStatements(); // a statement left mid-step would block the commit
            transaction.commit();
            m_announce(StoreChange{std::move(tables), false});
        } else {
            Result result = body();
            resetStatements();
            transaction.commit();
            m_announce(StoreChange{std::move(tables), false});
            return result;
        }
    } catch (const SQLite::Exception& e) {
        sql::fail("write", e);
    }
}

template <class F>
auto StoreSection::write(QSet<QString> tables, F&& body)
{
    return m_store.write(std::move(tables), std::forward<F>(body));
}

} // namespace sorvel::model
