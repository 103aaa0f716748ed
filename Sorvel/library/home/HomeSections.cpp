/*
 * Builds the Home sections over one reading of the active library ids, and keeps the state that
 * has to outlive them. The sections hold on to the scope they were built with, so a change of
 * libraries does not reach them; HomeScreen raises its generation instead, as the cue to build new
 * ones. HomeScreen also runs the session's refresh, one at a time, and shows whether it is under
 * way.
 */
#include "Sorvel/library/home/HomeSections.h"

#include "Sorvel/library/home/HomeQueries.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SyncManager.h"

#include <qcoro/qcorotask.h>

namespace sorvel::library::home {

HomeSections::HomeSections(model::PersistenceManager& persistence, session::AppState* appState, RandomAlbum::Generator generator,
                           QObject* parent)
    : QObject(parent)
    , m_appState(appState)
{
    build(persistence, std::move(generator));
}

HomeSections::~HomeSections() = default;

void HomeSections::build(model::PersistenceManager& persistence, RandomAlbum::Generator generator)
{
    // Read first, since the scoped sections below copy it into their requests. The sections are
    // children of this object and are deleted with it.
    m_libraryIds = model::SorvelQuery{persistence.store()}.libraryIds();
    session::AppState* app = m_appState.data();
    m_quickPlay = new QuickPlay(persistence, app, m_libraryIds, this);
    m_recentlyAdded = new AlbumTileModel(persistence, recentlyAddedAlbums(m_libraryIds), AlbumTileModel::Subtitle::Artist, this);
    m_continueListening = new ContinueListeningModel(persistence, app, this);
    m_randomAlbum = new RandomAlbum(persistence, app, m_libraryIds, std::move(generator), this);
    m_recentPlaylists = new PlaylistTileModel(persistence, home::recentPlaylists(), PlaylistTileModel::Subtitle::None, this);
    m_favoriteAlbums = new AlbumTileModel(persistence, home::favoriteAlbums(m_libraryIds), AlbumTileModel::Subtitle::Artist, this);
    emit built();
}

HomeScreen::HomeScreen(QObject* parent) : QObject(parent) {}

void HomeScreen::setAppState(session::AppState* app)
{
    if (app == m_appState)
        return;
    // Without this, a replaced app state would go on raising the generation.
    disconnect(m_librariesConnection);
    m_appState = app;
    if (app)
        m_librariesConnection = connect(&app->persistence(), &model::PersistenceManager::activeLibrariesChanged, this, [this] {
            ++m_generation;
            emit generationChanged();
        });
    emit appStateChanged();
}

void HomeScreen::refresh()
{
    if (m_refreshing || !m_appState || !m_appState->sessionState())
        return;
    session::SyncManager* sync = m_appState->sessionState()->syncManager();
    if (!sync)
        return;
    // Set before the coroutine starts: it runs at once up to its first suspension, and a second
    // call meanwhile has to stop at the check above.
    m_refreshing = true;
    emit refreshingChanged();
    // The refresh logs its own failures and never throws.
    [](QPointer<HomeScreen> self, QPointer<session::SyncManager> manager) -> QCoro::Task<> {
        // Both pointers are parameters because those are kept in the coroutine's frame, while
        // captures would go with the temporary lambda.
        if (manager)
            co_await manager->refresh();
        // The screen may have been destroyed during the wait.
        if (self) {
            self->m_refreshing = false;
            emit self->refreshingChanged();
        }
    }(this, sync);
}

} // namespace sorvel::library::home
