/*
 * Stores a screen's app state or fallback store, then has the subclass rebuild its lists; setting
 * the same app state again does nothing, while setPersistence() always rebuilds.
 */
#include "Sorvel/library/ScreenModel.h"

namespace sorvel::library {

void ScreenModel::setAppState(session::AppState* state)
{
    if (state == m_appState)
        return;
    m_appState = state;
    emit appStateChanged();
    rebuild();
}

void ScreenModel::setPersistence(model::PersistenceManager* persistence)
{
    m_persistence = persistence;
    rebuild();
}

model::PersistenceManager* ScreenModel::persistence() const { return m_appState ? &m_appState->persistence() : m_persistence; }

} // namespace sorvel::library
