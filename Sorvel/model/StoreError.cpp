#include "Sorvel/model/StoreError.h"

#include <QCoreApplication>

namespace sorvel::model {

QString StoreError::userMessage() const
{
    return QCoreApplication::translate(
        "Errors", "Sorvel's library database could not be read or written. The log has the details.");
}

QString DecodingError::userMessage() const
{
    return QCoreApplication::translate("Errors", "A value Sorvel had stored could not be read.");
}

} // namespace sorvel::model
