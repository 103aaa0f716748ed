#include "Sorvel/library/collections/ScreenSources.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"

#include <QCoreApplication>

namespace sorvel::library {

QObject* ScreenSources::appStateObject() const
{
    return m_appState.data();
}

void ScreenSources::setAppStateObject(QObject* appState)
{
    setAppState(qobject_cast<session::AppState*>(appState));
}

void ScreenSources::setAppState(session::AppState* appState)
{
    if (appState == m_appState && (appState || !m_persistence))
        return;
    m_appState = appState;
    setSources(appState ? &appState->persistence() : nullptr, appState ? &appState->settings() : nullptr);
    emit appStateChanged();
}

void ScreenSources::setSources(model::PersistenceManager* persistence, model::Settings* settings)
{
    disconnect(m_settingsConnection);
    m_persistence = persistence;
    m_settings = settings;
    if (settings)
        m_settingsConnection = connect(settings, &model::Settings::valueChanged, this,
                                       [this](const QString& key) { settingChanged(key); });
    rebuild();
}

QString ScreenSources::countText(qint64 count, const char* text)
{
    return QCoreApplication::translate("Counts", text, nullptr, static_cast<int>(count));
}

} // namespace sorvel::library
