/*
 * Keeps one live album list in step with the stored sort order and the enabled libraries. Control
 * runs in a loop: choose() only writes the setting, the setting's change signal calls rebuild(),
 * and rebuild() reads the order back and gives the list a new request. m_order is thus a copy
 * taken at the last rebuild, and the menu entries, their check mark and the button's label all
 * come from it.
 */
#include "Sorvel/library/albums/AlbumsScreenModel.h"

#include "Sorvel/library/albums/AlbumQueries.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/SorvelQuery.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace sorvel::library {

AlbumsScreenModel::AlbumsScreenModel(QObject* parent) : QObject(parent) {}

AlbumsScreenModel::~AlbumsScreenModel() = default;

void AlbumsScreenModel::setAppState(session::AppState* appState)
{
    if (m_appState == appState)
        return;
    // Disconnecting by handle works even when the old app state is gone and m_appState reads null;
    // on the first call the handles are empty and this does nothing.
    disconnect(m_settingsConnection);
    disconnect(m_librariesConnection);
    m_appState = appState;
    if (m_appState) {
        m_settingsConnection =
            connect(&m_appState->settings(), &model::Settings::albumsSortOrderChanged, this, &AlbumsScreenModel::rebuild);
        m_librariesConnection =
            connect(&m_appState->persistence(), &model::PersistenceManager::activeLibrariesChanged, this, &AlbumsScreenModel::rebuild);
    }
    emit appStateChanged();
    rebuild();
}

QAbstractItemModel* AlbumsScreenModel::albums() const { return m_albums.get(); }

int AlbumsScreenModel::count() const { return m_albums ? m_albums->count() : 0; }

void AlbumsScreenModel::rebuild()
{
    if (!m_appState) {
        // Tested so that repeated rebuilds without an app state do not signal a change that did
        // not happen.
        if (m_albums) {
            m_albums.reset();
            emit albumsChanged();
            emit countChanged();
        }
        return;
    }
    // A stored value that names no order reads as the key's default.
    const model::AlbumsListOrder order = m_appState->settings().value(model::keys::albumsSortOrder);
    // Compared before m_order is overwritten: a rebuild caused by a library change leaves the
    // order as it was, so the sort menu is not told.
    const bool orderChanged = order != m_order;
    m_order = order;
    model::SorvelQuery query{m_appState->persistence().store()};
    model::FetchRequest request = albumsRequest(query, m_order);
    // An existing list gets the new request in place, so QML stays bound to the same object; only
    // a newly made list is connected and announced with albumsChanged().
    if (m_albums) {
        m_albums->setRequest(std::move(request));
    } else {
        m_albums = makeAlbumListModel(m_appState->persistence(), std::move(request));
        connect(m_albums.get(), &model::LiveQueryModel::countChanged, this, &AlbumsScreenModel::countChanged);
        emit albumsChanged();
    }
    emit countChanged();
    if (orderChanged)
        emit sortOrderChanged();
}

QVariantList AlbumsScreenModel::sortEntries() const
{
    QVariantList entries;
    // With m_order at Name, only the second entry, "Album name", has "checked" true.
    for (const AlbumsSortEntry& entry : albumsSortEntries())
        entries.append(QVariantMap{{QStringLiteral("label"), QCoreApplication::translate("AlbumsSortMenu", entry.label)},
                                   {QStringLiteral("order"), model::toRaw(entry.order)},
                                   {QStringLiteral("checked"), entry.order == m_order}});
    return entries;
}

QString AlbumsScreenModel::sortLabel() const
{
    for (const AlbumsSortEntry& entry : albumsSortEntries())
        if (entry.order == m_order)
            return QCoreApplication::translate("AlbumsSortMenu", entry.label);
    return {};
}

void AlbumsScreenModel::choose(const QString& order)
{
    const auto picked = model::fromRaw<model::AlbumsListOrder>(order);
    if (!m_appState || !picked || *picked == m_order)
        return;
    m_appState->settings().setValue(model::keys::albumsSortOrder, *picked); // valueChanged rebuilds
}

} // namespace sorvel::library
