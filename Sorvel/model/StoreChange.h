#pragma once
// What one committed write changed, as announced to live models.

#include <QMetaType>
#include <QSet>
#include <QString>

namespace sorvel::model {

struct StoreChange {
    QSet<QString> tables; // names of the tables the write changed
    bool reset = false;   // everything may have changed (sign-out): models start over

    bool touches(const QSet<QString>& read) const { return reset || tables.intersects(read); }
};

} // namespace sorvel::model

Q_DECLARE_METATYPE(sorvel::model::StoreChange)
