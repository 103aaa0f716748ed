#pragma once
// What every table of tracks shares with its view: a row is activated (double click, Return), a row
// names the track its menu works on, and a header click asks the host for another order. The view
// knows nothing of what a row means; subclasses do. Main thread.

#include "Sorvel/tracks/RowDiff.h"

#include <QAbstractTableModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvel::tracks {

class TrackTableModel : public QAbstractTableModel, protected RowDiffTarget {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a base of the song tables")
    /// Rows that would otherwise change under an open menu wait until it closes.
    Q_PROPERTY(bool holdUpdates READ holdUpdates WRITE setHoldUpdates NOTIFY holdUpdatesChanged)
    /// From QML: the app state gives the store, plays activated rows and tells the playing track; the
    /// row menu works through it too.
    Q_PROPERTY(QObject* appState READ appStateObject WRITE setAppStateObject NOTIFY appStateChanged)
public:
    enum Role { MarkerRole = Qt::UserRole + 1, SecondaryRole };
    Q_ENUM(Role)

    using QAbstractTableModel::QAbstractTableModel;

    /// The row was activated. Out-of-range rows do nothing.
    Q_INVOKABLE virtual void activate(int row) = 0;
    /// The server id of the track in `row`; empty when the row has none (it then gets no menu).
    Q_INVOKABLE virtual QString trackIdForRow(int row) const = 0;
    /// A header was clicked; only sortable columns ask for a new order.
    Q_INVOKABLE virtual void headerClicked(int column) = 0;
    /// Fixed widths of the columns the person may resize; 0 for the columns that share the rest.
    Q_INVOKABLE virtual int fixedColumnWidth(int column) const = 0;

    virtual QObject* appStateObject() const = 0;
    virtual void setAppStateObject(QObject* appState) = 0;

    bool holdUpdates() const { return m_holdUpdates; }
    void setHoldUpdates(bool hold);

    QHash<int, QByteArray> roleNames() const override;

signals:
    void holdUpdatesChanged();
    void appStateChanged();

protected:
    /// Updates were released: apply what waited.
    virtual void updatesReleased() {}

    // A new read is applied through applyRowsById(); a changed row redraws all its cells.
    void diffBeginReset() override { beginResetModel(); }
    void diffEndReset() override { endResetModel(); }
    void diffBeginRemove(int first, int last) override { beginRemoveRows({}, first, last); }
    void diffEndRemove() override { endRemoveRows(); }
    void diffBeginInsert(int first, int last) override { beginInsertRows({}, first, last); }
    void diffEndInsert() override { endInsertRows(); }
    void diffChanged(int first, int last) override { emit dataChanged(index(first, 0), index(last, columnCount() - 1)); }

private:
    bool m_holdUpdates = false;
};

} // namespace sorvel::tracks
