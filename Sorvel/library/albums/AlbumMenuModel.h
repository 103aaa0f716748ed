#pragma once
// The menu of one album (the grid cell's cover and the album page's "More…" menu): favourite, download,
// play next, play later, instant mix and add to a collection. The menu reads its state when it is about
// to open (prepare()): the album's flags, whether anything plays (play next and later need a current
// track), whether collection management is allowed, and the collections by sort name.

#include "Sorvel/model/Entities.h"
#include "Sorvel/session/AppState.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace sorvel::library {

class AlbumMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString albumId READ albumId WRITE setAlbumId NOTIFY changed)
    Q_PROPERTY(bool hasAlbum READ hasAlbum NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    Q_PROPERTY(bool markedForDownload READ markedForDownload NOTIFY changed)
    /// "Play next" and "Play later": enabled only while a track is current in a signed-in session.
    Q_PROPERTY(bool canQueue READ canQueue NOTIFY changed)
    /// Whether "Add to collection…" is a submenu of collections, or the item that says it is not allowed.
    Q_PROPERTY(bool collectionManagement READ collectionManagement NOTIFY changed)
    /// [{id, name}] by sort name; a collection without a name reads "Untitled collection".
    Q_PROPERTY(QVariantList collections READ collections NOTIFY changed)
public:
    explicit AlbumMenuModel(QObject* parent = nullptr);

    void setAppState(session::AppState* appState);
    QString albumId() const { return m_albumId; }
    void setAlbumId(const QString& albumId);

    bool hasAlbum() const { return m_album.has_value(); }
    bool favorite() const { return m_album && m_album->isFavorite; }
    bool markedForDownload() const { return m_album && m_album->markedForDownloadAt.has_value(); }
    bool canQueue() const { return m_canQueue; }
    bool collectionManagement() const { return m_collectionManagement; }
    QVariantList collections() const { return m_collections; }

    /// Reads the album, the playing state, the setting and the collections now.
    Q_INVOKABLE void prepare();

    Q_INVOKABLE void toggleFavorite();
    /// Marks the album for download, or removes its download when it is marked (as the store has it now).
    Q_INVOKABLE void toggleDownload();
    Q_INVOKABLE void playNext();
    Q_INVOKABLE void playLater();
    /// A shuffled mix of tracks from albums of this album's genres.
    Q_INVOKABLE void instantMix();
    /// Adds the album to the collection on the server, then syncs the collections back; the app state
    /// checks the setting again and raises "Not allowed" instead when management is off.
    Q_INVOKABLE void addToCollection(const QString& collectionId);
    /// The plain "Add to collection…" item: raises the "Not allowed" alert; nothing is sent.
    Q_INVOKABLE void refuseCollectionManagement();

signals:
    void changed();

private:
    /// The album as the store has it now.
    std::optional<model::Album> readAlbum() const;

    QPointer<session::AppState> m_appState;
    QString m_albumId;
    std::optional<model::Album> m_album;
    bool m_canQueue = false;
    bool m_collectionManagement = false;
    QVariantList m_collections;
};

} // namespace sorvel::library
