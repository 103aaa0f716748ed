/*
 * Turns the database's own failures into errors a person can act on: the SQLite result code is
 * reduced to one of three reasons when the error is built, and userMessage() later picks the
 * translated text for that reason.
 */
#include "Sorvel/model/StoreError.h"

#include <QCoreApplication>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace sorvel::model {
namespace {

StoreError::Reason reasonOf(const std::exception& cause)
{
    // An error that is already a StoreError hands on its reason when wrapped again, so a full disk
    // stays DiskFull through several layers.
    if (const auto* sql = dynamic_cast<const StoreError*>(&cause))
        return sql->reason();
    const auto* sql = dynamic_cast<const SQLite::Exception*>(&cause);
    if (!sql)
        return StoreError::Reason::Other;
    // A busy or locked database lands in Other, with the general message.
    switch (sql->getErrorCode()) {
    case SQLITE_FULL: return StoreError::Reason::DiskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return StoreError::Reason::Damaged;
    default: return StoreError::Reason::Other;
    }
}

} // namespace

StoreError::StoreError(const std::string& what, const std::exception& cause) : std::runtime_error{what}, m_reason{reasonOf(cause)} {}

QString StoreError::userMessage() const
{
    switch (m_reason) {
    case Reason::DiskFull:
        return QCoreApplication::translate(
            "Errors", "The disk that holds Sorvel's library database is full. Free some space on it and try again.");
    case Reason::Damaged: return QCoreApplication::translate("Errors", "Sorvel's library database is damaged and cannot be read.");
    case Reason::Other: break;
    }
    return QCoreApplication::translate("Errors", "Sorvel's library database could not be read or written. The log has the details.");
}

QString DecodingError::userMessage() const
{
    return QCoreApplication::translate("Errors", "A value Sorvel had stored could not be read.");
}

} // namespace sorvel::model
