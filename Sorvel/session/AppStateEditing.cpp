// AppState's playlist and collection editing: every change goes to the server first and is then synced
// back, so the store only ever holds what the server confirmed.

#include "Sorvel/session/AppState.h"

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/Settings.h"
#include "SorvelLog/Handoff.h"

#include <QCoreApplication>
#include <QPointer>

namespace sorvel::session {

using log::str;

// Sends additions to playlists and collections, and the creation of both, through the current
// session's client, then has the session's sync manager fetch the result. The addTo overloads
// check their input and end in sendThenSync, which turns a refused addition into an alert; the
// create overloads call the client themselves and throw. The session may be replaced, or this
// object destroyed, during any wait for the server, so a QPointer and the session's address are
// taken before the request and compared afterwards, before the session is used again.
void AppState::reportEditFailure(const QString& what, const std::exception& error)
{
    SLOG(m_log, error, str(what), {{"error", error.what()}});
    // The two-argument arg() fills both places in one pass, so a "%1" inside the error text stays
    // as it is. A refusal reading "timeout" gives "Could not add to playlist: timeout".
    setAlertText(tr("%1: %2").arg(what, QString::fromUtf8(error.what())));
}

QCoro::Task<> AppState::addTo(model::Playlist playlist, model::Track track)
{
    // This return comes before the closing of the sheet is posted, so without both ids the sheet
    // stays open.
    if (!playlist.id || !track.id)
        co_return;
    postTo(
        this, [this] { setShowAddToPlaylistSheetForTrack(std::nullopt); }, Qt::QueuedConnection);
    QPointer self{this};
    const QString playlistId = *playlist.id;
    // Id and name are taken before the wait, and an unnamed playlist is remembered under the
    // translated placeholder.
    const QString playlistName = playlist.name.value_or(QCoreApplication::translate("Placeholders", "Untitled playlist"));
    QStringList trackIds{*track.id};
    const bool added = co_await addTracks(playlistId, trackIds);
    // Only a playlist that took the track becomes the last one added to.
    if (added && self)
        m_lastPlaylistAddedTo = std::pair{playlistId, playlistName};
}

QCoro::Task<> AppState::addTo(QString playlistId, QString trackId)
{
    // The sheet closes whatever the addition brings, once the event loop turns.
    postTo(
        this, [this] { setShowAddToPlaylistSheetForTrack(std::nullopt); }, Qt::QueuedConnection);
    QStringList trackIds{trackId};
    // The result is dropped: with only an id there is no name to store in m_lastPlaylistAddedTo,
    // which keeps its earlier value.
    co_await addTracks(playlistId, trackIds);
}

QCoro::Task<> AppState::addTo(model::Playlist playlist, QStringList trackIds)
{
    if (playlist.id)
        co_await addTracks(*playlist.id, trackIds);
}

QCoro::Task<bool> AppState::addTracks(QString playlistId, QStringList trackIds)
{
    SLOG(m_log, info, "addTo playlist=" + str(playlistId) + ", trackIds=" + str(trackIds.join(u',')), {});
    const bool sent = co_await sendThenSync(Edit::PlaylistTracks, playlistId, trackIds);
    co_return sent;
}

QCoro::Task<> AppState::addTo(model::Collection collection, QStringList albumIds)
{
    if (!collection.id)
        co_return;
    SLOG(m_log, info, "addTo collection=" + str(*collection.id) + ", albumIds=" + str(albumIds.join(u',')), {});
    co_await sendThenSync(Edit::CollectionAlbums, *collection.id, albumIds);
}

QCoro::Task<> AppState::addTo(model::Collection collection, model::Album album)
{
    // Tested before the ids, so the alert appears even for a collection or album that has none.
    if (!m_environment.session.settings->value(model::keys::enabledCollectionManagement)) {
        setShowForbiddenCollectionManagementAlert(true);
        co_return;
    }
    if (!collection.id || !album.id)
        co_return;
    QStringList ids{*album.id};
    co_await sendThenSync(Edit::CollectionAlbum, *collection.id, ids);
}

QCoro::Task<bool> AppState::sendThenSync(Edit edit, QString targetId, QStringList itemIds)
{
    // Signed out, the addition ends quietly: false is returned and no alert is raised.
    if (!m_session)
        co_return false;
    QPointer self{this};
    // The sync below may end only as this object goes (the session's jobs are cancelled): its failure
    // is logged through a logger that outlives it.
    const auto log = m_log;
    SessionState* session = m_session.get();
    auto client = session->client();
    bool sent = false;
    try {
        switch (edit) {
        case Edit::PlaylistTracks:
            // One id, such as "t1", takes the single-item overload; two or more, and also an empty
            // list, go through the list overload.
            if (itemIds.size() == 1)
                co_await client->addToPlaylist(targetId, itemIds.front());
            else
                co_await client->addToPlaylist(targetId, itemIds);
            break;
        case Edit::CollectionAlbums: co_await client->addToCollection(targetId, itemIds); break;
        // front() needs a non-empty list; the one caller using CollectionAlbum passes exactly one
        // id.
        case Edit::CollectionAlbum: co_await client->addToCollection(targetId, itemIds.front()); break;
        }
        sent = true;
    } catch (const std::exception& e) {
        if (self)
            reportEditFailure(edit == Edit::PlaylistTracks ? tr("Could not add to playlist") : tr("Could not add to collection"), e);
    }
    // After a sign-out or a new sign-in the old session pointer must not be dereferenced. The sync
    // is then skipped, but sent is still returned, so an accepted addition counts as a success.
    if (!sent || !self || m_session.get() != session)
        co_return sent;
    try {
        switch (edit) {
        case Edit::PlaylistTracks: co_await session->syncManager()->syncPlaylist(targetId); break;
        case Edit::CollectionAlbums: co_await session->syncManager()->syncCollection(targetId); break;
        // A single album refreshes all collections, while a list of albums refreshes only the
        // target.
        case Edit::CollectionAlbum: co_await session->syncManager()->syncCollections(); break;
        }
    } catch (const std::exception& e) {
        // The change reached the server; the next full sync brings it in.
        SLOG(log, error, "syncing the change back failed", {{"target", str(targetId)}, {"error", e.what()}});
    }
    // Also reached when the sync failed: the result tells whether the server took the items, not
    // whether the store shows them yet.
    co_return true;
}

QCoro::Task<QString> AppState::create(QString playlistName, bool isPublic)
{
    // Without a session nothing can be made; saying so keeps a sheet from closing as if it was.
    if (!m_session)
        throw NotSignedInError{};
    SessionState* session = m_session.get();
    auto client = session->client();
    QPointer self{this};
    QString id;
    try {
        const client::MediaType audio = client::MediaType::audio();
        auto created = co_await client->createPlaylist(playlistName, isPublic, audio);
        id = created.id;
    } catch (const std::exception& e) {
        // The logger is looked up by name rather than through m_log, as this object may be gone
        // when the request fails.
        log::logger("AppState")->error("Failed to create playlist: {}", e.what());
        throw;
    }
    // The playlist exists on the server by now, so its id is returned even though it is not
    // synced.
    if (!self || m_session.get() != session)
        co_return id;
    try {
        co_await session->syncManager()->syncPlaylist(id);
    } catch (const std::exception& e) {
        log::logger("AppState")->error("Failed to create playlist: {}", e.what());
        // An exception from here does not mean that nothing was created: the server already has
        // the playlist, and the caller does not get its id.
        throw;
    }
    co_return id;
}

QCoro::Task<> AppState::create(QString collectionName)
{
    if (!m_session)
        throw NotSignedInError{};
    SessionState* session = m_session.get();
    auto client = session->client();
    QPointer self{this};
    try {
        co_await client->createCollection(collectionName);
    } catch (const std::exception& e) {
        log::logger("AppState")->error("Failed to create collection: {}", e.what());
        throw;
    }
    // Ends normally without a sync, since the collection was created and the session that would
    // fetch it is no longer current.
    if (!self || m_session.get() != session)
        co_return;
    try {
        co_await session->syncManager()->syncCollections();
    } catch (const std::exception& e) {
        log::logger("AppState")->error("Failed to sync the new collection: {}", e.what());
        throw;
    }
}

} // namespace sorvel::session
