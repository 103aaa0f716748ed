#include "Sorvel/tracks/TrackTableModel.h"

namespace sorvel::tracks {

void TrackTableModel::setHoldUpdates(bool hold)
{
    if (hold == m_holdUpdates)
        return;
    m_holdUpdates = hold;
    emit holdUpdatesChanged();
    if (!hold)
        updatesReleased();
}

QHash<int, QByteArray> TrackTableModel::roleNames() const
{
    auto roles = QAbstractTableModel::roleNames();
    roles.insert(MarkerRole, "marker");
    roles.insert(SecondaryRole, "secondary");
    return roles;
}

} // namespace sorvel::tracks
