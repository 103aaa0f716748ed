#pragma once
// Home's sections, made together with the scope read once: the quick play row, recently added albums,
// continue listening, the random album, recent playlists and favourite albums. The page makes a new
// one (a new Loader item) on each "SorvelActiveLibrariesChanged", which HomeScreen counts; its
// refresh runs the library refresh of the session.

#include "Sorvel/library/home/ContinueListeningModel.h"
#include "Sorvel/library/home/QuickPlay.h"
#include "Sorvel/library/home/RandomAlbum.h"
#include "Sorvel/library/home/TileModels.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace sorvel::session {
class AppState;
}

namespace sorvel::library::home {

class HomeSections : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by PageModels")
    Q_PROPERTY(bool ready READ ready NOTIFY built)
    Q_PROPERTY(sorvel::library::home::QuickPlay* quickPlay READ quickPlay NOTIFY built)
    Q_PROPERTY(sorvel::library::home::AlbumTileModel* recentlyAdded READ recentlyAdded NOTIFY built)
    Q_PROPERTY(sorvel::library::home::ContinueListeningModel* continueListening READ continueListening NOTIFY built)
    Q_PROPERTY(sorvel::library::home::RandomAlbum* randomAlbum READ randomAlbum NOTIFY built)
    Q_PROPERTY(sorvel::library::home::PlaylistTileModel* recentPlaylists READ recentPlaylists NOTIFY built)
    Q_PROPERTY(sorvel::library::home::AlbumTileModel* favoriteAlbums READ favoriteAlbums NOTIFY built)
public:
    /// The sections over `persistence`, built at once; `appState` (none in tests) plays from them.
    HomeSections(model::PersistenceManager& persistence, session::AppState* appState,
                 RandomAlbum::Generator generator = RandomAlbum::systemGenerator(), QObject* parent = nullptr);
    ~HomeSections() override;

    bool ready() const { return m_quickPlay != nullptr; }

    /// The scope the sections were made with.
    const QStringList& libraryIds() const { return m_libraryIds; }
    QuickPlay* quickPlay() const { return m_quickPlay; }
    AlbumTileModel* recentlyAdded() const { return m_recentlyAdded; }
    ContinueListeningModel* continueListening() const { return m_continueListening; }
    RandomAlbum* randomAlbum() const { return m_randomAlbum; }
    PlaylistTileModel* recentPlaylists() const { return m_recentPlaylists; }
    AlbumTileModel* favoriteAlbums() const { return m_favoriteAlbums; }

signals:
    void built();

private:
    void build(model::PersistenceManager& persistence, RandomAlbum::Generator generator);

    QPointer<session::AppState> m_appState;
    QStringList m_libraryIds;
    QuickPlay* m_quickPlay = nullptr;
    AlbumTileModel* m_recentlyAdded = nullptr;
    ContinueListeningModel* m_continueListening = nullptr;
    RandomAlbum* m_randomAlbum = nullptr;
    PlaylistTileModel* m_recentPlaylists = nullptr;
    AlbumTileModel* m_favoriteAlbums = nullptr;
};

/// What outlives the sections: the count of library changes (the page makes its sections anew on
/// each) and the refresh.
class HomeScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    explicit HomeScreen(QObject* parent = nullptr);

    void setAppState(session::AppState* appState);
    int generation() const { return m_generation; }
    bool refreshing() const { return m_refreshing; }

    /// The session's library refresh; nothing while signed out or while one runs from here.
    Q_INVOKABLE void refresh();

signals:
    void appStateChanged();
    void generationChanged();
    void refreshingChanged();

private:
    QPointer<session::AppState> m_appState;
    QMetaObject::Connection m_librariesConnection;
    int m_generation = 0;
    bool m_refreshing = false;
};

} // namespace sorvel::library::home
