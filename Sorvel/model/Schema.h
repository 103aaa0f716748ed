#pragma once
// The store's schema as an ordered list of forward migrations, tracked by PRAGMA user_version.

#include <span>

class QLocale;
namespace SQLite {
class Database;
}

namespace sorvel::model {

/// The schema version this build writes.
int currentSchemaVersion();

/// Brings `db` up to currentSchemaVersion(), each step in its own transaction that also sets
/// user_version. Throws StoreError for a store newer than this build or a failed step.
void migrate(SQLite::Database& db);
/// Registers what the schema's statements use on a connection: sorvel_fold(text) (the folded form
/// searches compare), the collation sorvel_locale (the user's locale, numbers by value, case ignored,
/// ties broken by UTF-16 code units) and sorvel_sort_key(text) (a blob whose bytes order as the text
/// does under sorvel_locale; the title order's index holds it). Each connection takes the locale of
/// when it registers them. Every connection needs them before it reads or writes the tables.
void registerFunctions(SQLite::Database& db);
/// The locale titles are ordered for: the user's, or English where that is the C locale (whose
/// collator orders no numbers by value).
QLocale collationLocale();
/// Rebuilds the indexes ordered by sorvel_locale or by sorvel_sort_key when the locale differs from
/// the one they were built for. Throws StoreError.
void reindexForLocale(SQLite::Database& db);
/// The secondary indexes of the tracks and their links, each by name with the statement that makes it
/// (IF NOT EXISTS). A load into an empty store drops them and makes them once at its end: an index made
/// from all rows at once is a sort, a fraction of the cost of inserting every row into each of them.
struct SecondaryIndex {
    const char* name;
    const char* create;
};
std::span<const SecondaryIndex> trackLoadIndexes();
/// Makes those of trackLoadIndexes() that are missing (a load that stopped before its end). Throws
/// StoreError.
void restoreTrackLoadIndexes(SQLite::Database& db);
/// The same, up to `version` only (at most currentSchemaVersion()): for tests of a store left by an
/// older build.
void migrate(SQLite::Database& db, int version);

} // namespace sorvel::model
