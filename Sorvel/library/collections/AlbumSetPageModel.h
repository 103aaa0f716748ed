#pragma once
// The collection page and the favourite-albums page: the album grid under Play and Shuffle. A
// collection's albums are listed by sort name, then id, each once; the favourite albums of the enabled
// libraries newest first. Main thread.

#include "Sorvel/library/collections/ScreenSources.h"
#include "Sorvel/model/Entities.h"
#include "Sorvel/model/LiveQueryModel.h"

#include <QAbstractItemModel>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace sorvel::library {

// Bases are named in full: Qt 6.4's type registrar looks a base up by the name as written, and with a
// namespace-relative one the QML type has no prototype (a subclass is then no AlbumSetPageModel to QML).
class AlbumSetPageModel : public sorvel::library::ScreenSources {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the collection and favourite-albums pages make theirs")
    Q_PROPERTY(QAbstractItemModel* albums READ albums NOTIFY albumsChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
public:
    /// What the page shows: its albums, "Nothing here", or (a collection only) "Collection not found".
    enum class State { Albums, Empty, NotFound };
    Q_ENUM(State)
    using ScreenSources::ScreenSources;
    ~AlbumSetPageModel() override;

    QAbstractItemModel* albums() const { return m_albums.get(); }
    virtual State state() const;
    /// The page's title; empty when the page sets none.
    virtual QString title() const { return {}; }

    Q_INVOKABLE virtual void play() = 0;
    Q_INVOKABLE virtual void shuffle() = 0;

signals:
    void albumsChanged();
    void stateChanged();

protected:
    /// Replaces the grid's albums by a live list of `request` (none: no list).
    void showAlbums(std::optional<model::FetchRequest> request);

private:
    std::unique_ptr<model::RecordListModel<model::Album>> m_albums;
};

class CollectionPageModel : public sorvel::library::AlbumSetPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString collectionId READ collectionId WRITE setCollectionId NOTIFY collectionIdChanged)
public:
    explicit CollectionPageModel(QObject* parent = nullptr);
    ~CollectionPageModel() override;

    QString collectionId() const { return m_collectionId; }
    void setCollectionId(const QString& id);
    State state() const override;
    QString title() const override;

    /// The collection's albums as the grid lists them, album after album in disc and track order.
    void play() override;
    /// The same albums in a random order of albums; each album's tracks stay together and in order.
    void shuffle() override;
    /// The albums as they are stored now, in the grid's order.
    std::vector<model::Album> currentAlbums() const;

signals:
    void collectionIdChanged();

protected:
    void rebuild() override;

private:
    QString m_collectionId;
    std::unique_ptr<model::RecordListModel<model::Collection>> m_collection;
};

class FavoriteAlbumsPageModel : public sorvel::library::AlbumSetPageModel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit FavoriteAlbumsPageModel(QObject* parent = nullptr);
    ~FavoriteAlbumsPageModel() override;

    QString title() const override;
    void play() override;
    void shuffle() override;

protected:
    void rebuild() override;
};

} // namespace sorvel::library
