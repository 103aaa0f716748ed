/*
 * Points a library screen at its store and settings and has the subclass build its lists anew
 * whenever they change.
 */
#include "Sorvel/library/collections/ScreenSources.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"

#include <QCoreApplication>

#include <utility>

namespace sorvel::library {

void ScreenSources::setAppState(session::AppState* appState)
{
    // A null app state still goes through while a store is set, so sources given earlier are
    // dropped.
    if (appState == m_appState && (appState || !m_persistence))
        return;
    m_appState = appState;
    setSources(appState ? &appState->persistence() : nullptr, appState ? &appState->settings() : nullptr);
    emit appStateChanged();
}

void ScreenSources::setSources(model::PersistenceManager* persistence, model::Settings* settings)
{
    for (const auto& connection : std::exchange(m_settingsConnections, {}))
        disconnect(connection);
    m_persistence = persistence;
    m_settings = settings;
    // After the disconnect above, so keep() fills an empty list.
    if (settings)
        followSettings(*settings);
    rebuild();
}

QString ScreenSources::countText(qint64 count, const char* text)
{
    return QCoreApplication::translate("Counts", text, nullptr, static_cast<int>(count));
}

} // namespace sorvel::library
