/*
 * Maps the songs or favourites screen onto one of two settings keys, chosen by m_favorites.
 * sortBy() only writes the setting; the settings' change signal comes back through the connections
 * made in setAppState() and tells QML to read sortOrder() again. No order is cached here, so
 * sortOrder() reads the setting at each call.
 */
#include "Sorvel/library/SongsScreenModel.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/tracks/SongsTableModel.h"

namespace sorvel::library {

std::optional<model::SortOrder> SongsScreenModel::orderForColumn(const QString& column)
{
    return tracks::SongsTableModel::orderForColumn(column);
}

void SongsScreenModel::setAppState(session::AppState* appState)
{
    if (appState == m_appState)
        return;
    // Without this, settings of a replaced app state could still make this screen emit
    // sortOrderChanged().
    if (m_appState)
        disconnect(&m_appState->settings(), nullptr, this, nullptr);
    m_appState = appState;
    if (m_appState) {
        // Both keys are watched and the mode is tested when a signal arrives, so setFavorites()
        // needs no reconnecting.
        connect(&m_appState->settings(), &model::Settings::songsSortOrderChanged, this, [this] {
            if (!m_favorites)
                emit sortOrderChanged();
        });
        connect(&m_appState->settings(), &model::Settings::favoritesSortOrderChanged, this, [this] {
            if (m_favorites)
                emit sortOrderChanged();
        });
    }
    emit appStateChanged();
    emit sortOrderChanged();
}

void SongsScreenModel::setFavorites(bool favorites)
{
    if (favorites == m_favorites)
        return;
    m_favorites = favorites;
    emit favoritesChanged();
    emit sortOrderChanged();
}

QString SongsScreenModel::sortOrder() const
{
    if (!m_appState)
        return {};
    const auto& key = m_favorites ? model::keys::favoritesSortOrder : model::keys::songsSortOrder;
    return model::toRaw(m_appState->settings().value(key));
}

void SongsScreenModel::sortBy(const QString& column)
{
    const auto order = orderForColumn(column);
    if (!order || !m_appState)
        return;
    m_appState->settings().setValue(m_favorites ? model::keys::favoritesSortOrder : model::keys::songsSortOrder, *order);
}

} // namespace sorvel::library
