/*
 * Works out which shuffle buttons can be used and passes presses on to the app state. Favourites
 * are watched through a live model of one row, while downloads are a stored yes or no, counted
 * anew on the download manager's signal. That manager belongs to the session, so the connection is
 * renewed whenever the session changes.
 */
#include "Sorvel/library/home/QuickPlay.h"

#include "Sorvel/library/home/HomeQueries.h"
#include "Sorvel/playback/DownloadManager.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionState.h"
#include "SorvelLog/Log.h"

namespace sorvel::library::home {

QuickPlay::QuickPlay(model::PersistenceManager& persistence, session::AppState* appState, const QStringList& libraryIds,
                     QObject* parent)
    : QObject(parent)
    , m_persistence(persistence)
    , m_appState(appState)
    , m_libraryIds(libraryIds)
{
    model::FetchRequest favorites = favoriteTracks(libraryIds);
    // With one row at most, the count moves only between 0 and 1, so countChanged fires just when
    // the button's state changes. No roles are given because the row is never displayed.
    favorites.limit = 1;
    m_favorites = std::make_unique<model::RecordListModel<model::Track>>(persistence, std::move(favorites), QHash<int, QByteArray>{},
                                                                         [](const model::Track&, int) { return QVariant{}; });
    connect(m_favorites.get(), &model::LiveQueryModel::countChanged, this, &QuickPlay::canShuffleFavoritesChanged);
    if (appState)
        connect(appState, &session::AppState::sessionStateChanged, this, &QuickPlay::followDownloads);
    // This only connects; the first count is taken separately below.
    followDownloads();
    countDownloads();
}

void QuickPlay::followDownloads()
{
    // The old session's manager is let go first, so that repeated session changes leave one
    // connection at most, and none while there is no session.
    disconnect(m_downloadsConnection);
    if (session::SessionState* session = m_appState ? m_appState->sessionState() : nullptr)
        m_downloadsConnection =
            connect(&session->downloadManager(), &playback::DownloadManager::downloadsChanged, this, &QuickPlay::countDownloads);
}

QuickPlay::~QuickPlay() = default;

bool QuickPlay::canShuffleFavorites() const { return m_favorites->count() > 0; }

void QuickPlay::countDownloads()
{
    bool has = false;
    try {
        has = m_persistence.store().reads().count(finishedDownloads(m_libraryIds)) > 0;
    } catch (const std::exception& e) {
        static const auto log = sorvel::log::logger("QuickPlay");
        SLOG(log, error, "could not count the downloads", {{"error", e.what()}});
    }
    // Only a change between none and some is announced; going from 3 downloads to 2 emits nothing.
    if (has == m_hasDownloads)
        return;
    m_hasDownloads = has;
    emit canShuffleDownloadsChanged();
}

// A failed read plays nothing, and is dropped here: the operations log it. The intent donations of
// other systems have no counterpart.
namespace {
// Runs the operation in place, before the caller returns. Exceptions not derived from
// std::exception still pass through.
template <class F>
void dropFailure(F&& operation)
{
    try {
        operation();
    } catch (const std::exception&) {
    }
}
} // namespace

void QuickPlay::shuffleAll()
{
    if (m_appState)
        dropFailure([this] { m_appState->shuffleLibrary(); });
}

void QuickPlay::shuffleFavorites()
{
    if (m_appState)
        dropFailure([this] { m_appState->shuffleFavorites(); });
}

void QuickPlay::shuffleDownloads()
{
    if (m_appState)
        dropFailure([this] { m_appState->shuffleDownloads(); });
}

} // namespace sorvel::library::home
