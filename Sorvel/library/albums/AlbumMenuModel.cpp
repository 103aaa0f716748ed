/*
 * Serves the menu of one album from a snapshot, but acts on fresh data. prepare() fills the
 * members the menu shows, and a single changed() signal covers them all. The actions on the album
 * do not use that snapshot: each calls readAlbum() again and does nothing when it returns no
 * album. A returned album also proves that m_appState is set, which is why those actions use the
 * pointer without testing it.
 */
#include "Sorvel/library/albums/AlbumMenuModel.h"

#include "Sorvel/library/albums/AlbumQueries.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/playback/Playback.h"
#include "SorvelLog/Log.h"

#include <QVariantMap>

namespace sorvel::library {

namespace {
std::shared_ptr<spdlog::logger> log()
{
    static const auto logger = sorvel::log::logger("AlbumMenuModel");
    return logger;
}
} // namespace

AlbumMenuModel::AlbumMenuModel(QObject* parent) : QObject(parent) {}

void AlbumMenuModel::setAppState(session::AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    prepare();
}

void AlbumMenuModel::setAlbumId(const QString& albumId)
{
    if (m_albumId == albumId)
        return;
    m_albumId = albumId;
    prepare();
}

std::optional<model::Album> AlbumMenuModel::readAlbum() const
{
    if (!m_appState || m_albumId.isEmpty())
        return std::nullopt;
    // A failed read is logged and then looks like a missing album, so callers have one case to
    // handle.
    try {
        return m_appState->persistence().store().reads().album(m_albumId);
    } catch (const std::exception& e) {
        SLOG(log(), error, "reading the album failed", {{"error", e.what()}});
        return std::nullopt;
    }
}

void AlbumMenuModel::prepare()
{
    m_album = readAlbum();
    // Everything is reset first, so without an app state, or after a failed read, the menu keeps
    // nothing from its previous opening.
    m_canQueue = false;
    m_collectionManagement = false;
    m_collections.clear();
    if (m_appState) {
        m_canQueue = m_appState->playback().track().has_value();
        m_collectionManagement = m_appState->settings().value(model::keys::enabledCollectionManagement);
        if (m_collectionManagement) {
            // A failure here stays inside this block, so changed() is still emitted and the menu
            // still gets its album and queue state.
            try {
                for (const model::Collection& c :
                     m_appState->persistence().store().reads().fetch<model::Collection>(collectionsRequest())) {
                    // addToCollection() looks a collection up by this id, so an entry without one
                    // could not be acted on.
                    if (!c.id)
                        continue;
                    m_collections.append(QVariantMap{{QStringLiteral("id"), *c.id},
                                                     {QStringLiteral("name"), c.name.value_or(tr("Untitled collection"))}});
                }
            } catch (const std::exception& e) {
                SLOG(log(), error, "reading the collections failed", {{"error", e.what()}});
            }
        }
    }
    emit changed();
}

void AlbumMenuModel::toggleFavorite()
{
    if (const auto album = readAlbum())
        m_appState->toggleFavorite(*album); // logs its own failure
}

void AlbumMenuModel::toggleDownload()
{
    const auto album = readAlbum();
    if (!album)
        return;
    try {
        // The flag comes from the album read just above, not from m_album, so the choice follows
        // the store even if it changed while the menu was open.
        if (album->markedForDownloadAt)
            m_appState->removeDownload(*album);
        else
            m_appState->download(*album);
    } catch (const std::exception& e) {
        SLOG(log(), error, "download failed", {{"error", e.what()}});
    }
}

void AlbumMenuModel::playNext()
{
    if (const auto album = readAlbum())
        m_appState->playNext(*album);
}

void AlbumMenuModel::playLater()
{
    if (const auto album = readAlbum())
        m_appState->playLater(*album);
}

void AlbumMenuModel::instantMix()
{
    const auto album = readAlbum();
    if (!album || !album->id)
        return;
    std::vector<model::Genre> genres;
    try {
        model::Store& store = m_appState->persistence().store();
        // The album's genres come as names; each is looked up as a record, and a name without one
        // is skipped.
        for (const QString& name : store.reads().genreNames(model::Entity::Album, *album->id))
            if (auto genre = store.reads().genre(name))
                genres.push_back(std::move(*genre));
    } catch (const std::exception& e) {
        // The genres cannot be read: the mix does nothing.
        SLOG(log(), error, "reading the genres failed", {{"error", e.what()}});
        // Returning here avoids starting a mix from only the genres read before the failure.
        return;
    }
    m_appState->play(genres);
}

void AlbumMenuModel::addToCollection(const QString& collectionId)
{
    const auto album = readAlbum();
    if (!album)
        return;
    // Stays empty both for an unknown id and after a failed read, and in either case nothing is
    // added.
    std::optional<model::Collection> collection;
    try {
        collection = m_appState->persistence().store().reads().collection(collectionId);
    } catch (const std::exception& e) {
        SLOG(log(), error, "reading the collection failed", {{"error", e.what()}});
    }
    if (collection)
        m_appState->addTo(*collection, *album); // runs on; shows and logs its own failure
}

void AlbumMenuModel::refuseCollectionManagement()
{
    if (m_appState)
        m_appState->setShowForbiddenCollectionManagementAlert(true);
}

} // namespace sorvel::library
