#pragma once
// The Albums screen: every album of the enabled libraries in the order stored under "albumsSortOrder",
// and the sort menu's entries. The order is read again whenever the setting changes (from this screen
// or any other), and the enabled libraries whenever they change; each rebuilds the list's request.

#include "Sorvel/library/albums/AlbumListModel.h"
#include "Sorvel/model/ValueTypes.h"
#include "Sorvel/session/AppState.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorvel::library {

class AlbumsScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The live albums (AlbumListModel's roles); null without an app state.
    Q_PROPERTY(QAbstractItemModel* albums READ albums NOTIFY albumsChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    /// The order in force, as its raw value ("dateAdded", "albumArtist", "name", "releaseYear").
    Q_PROPERTY(QString sortOrder READ sortOrder NOTIFY sortOrderChanged)
    /// The sort menu: [{label, order, checked}] in menu order.
    Q_PROPERTY(QVariantList sortEntries READ sortEntries NOTIFY sortOrderChanged)
    /// The label of the order in force ("Recently added"): the sort button shows it.
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY sortOrderChanged)
public:
    explicit AlbumsScreenModel(QObject* parent = nullptr);
    ~AlbumsScreenModel() override;

    void setAppState(session::AppState* appState);

    QAbstractItemModel* albums() const;
    AlbumListModel* albumList() const { return m_albums.get(); }
    int count() const;
    QString sortOrder() const { return model::toRaw(m_order); }
    QVariantList sortEntries() const;
    QString sortLabel() const;

    /// A sort menu pick: stores `order` in the setting, unless it is the order in force (its entry
    /// carries the check mark and does nothing) or names no order.
    Q_INVOKABLE void choose(const QString& order);

signals:
    void appStateChanged();
    void albumsChanged();
    void countChanged();
    void sortOrderChanged();

private:
    void rebuild();

    QPointer<session::AppState> m_appState;
    model::AlbumsListOrder m_order = model::AlbumsListOrder::DateAdded;
    std::unique_ptr<AlbumListModel> m_albums;
    QMetaObject::Connection m_settingsConnection;
    QMetaObject::Connection m_librariesConnection;
};

} // namespace sorvel::library
