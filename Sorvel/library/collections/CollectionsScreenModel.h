#pragma once
// The collections screen: the favourite-albums entry with its count (every favourite album of the
// store, disabled libraries included), then the collections by sort name with their albums' mosaic and
// length, those without albums only while "showEmptyCollections" is on. Main thread.

#include "Sorvel/library/collections/CountedRecordModel.h"
#include "Sorvel/library/collections/ScreenSources.h"
#include "Sorvel/model/Entities.h"

#include <QAbstractItemModel>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorvel::library {

class CollectionsScreenModel : public ScreenSources {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY showEmptyChanged)
    Q_PROPERTY(QString toggleText READ toggleText NOTIFY showEmptyChanged)
    Q_PROPERTY(QAbstractItemModel* collections READ collections NOTIFY collectionsChanged)
    Q_PROPERTY(int favoriteAlbumCount READ favoriteAlbumCount NOTIFY countsChanged)
    Q_PROPERTY(QString favoriteSubtitle READ favoriteSubtitle NOTIFY countsChanged)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY countsChanged)
public:
    enum Role { CollectionIdRole = Qt::UserRole + 1, NameRole, SubtitleRole, AlbumCountRole, CoversRole, DurationRole };

    explicit CollectionsScreenModel(QObject* parent = nullptr);
    ~CollectionsScreenModel() override;

    bool showEmpty() const;
    QString toggleText() const;
    QAbstractItemModel* collections() const { return m_collections.get(); }
    int favoriteAlbumCount() const;
    QString favoriteSubtitle() const;
    /// No favourite album and no listed collection: the screen shows its empty state.
    bool isEmpty() const;

    /// Inverts "showEmptyCollections".
    Q_INVOKABLE void toggleShowEmpty();

signals:
    void showEmptyChanged();
    void collectionsChanged();
    void countsChanged();

protected:
    void rebuild() override;
    void followSettings(model::Settings& settings) override;

private:
    void showEmptySettingChanged();
    std::unique_ptr<CountedRecordModel<model::Collection>> m_collections;
    std::unique_ptr<model::LiveQueryModel> m_favorites;
};

} // namespace sorvel::library
