#pragma once
// What the sections of a Store (its reads, sync writes, local edits and download records) share: the
// store's one connection with its cached statements, and its writes, each one transaction or one
// savepoint of the open batch (see Store). A section is made by its Store, lives as long as it and is
// used on the store's thread only.

#include <QSet>
#include <QString>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

namespace sorvel::model {

class Store;

class StoreSection {
public:
    StoreSection(const StoreSection&) = delete;
    StoreSection& operator=(const StoreSection&) = delete;

protected:
    explicit StoreSection(Store& store) : m_store{store} {}
    ~StoreSection() = default;

    SQLite::Database& db();
    /// The store's cached statement for `sql`, reset and with no values bound.
    SQLite::Statement& statement(const char* sql);
    void resetStatements() noexcept;
    /// Runs `body` as one write of the store that announces `tables` (defined in StoreSql.h).
    template <class F>
    auto write(QSet<QString> tables, F&& body);

    Store& m_store;
};

} // namespace sorvel::model
