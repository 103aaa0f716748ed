/*
 * Carries out a song menu's choices on a track named by its id. The public methods get the track
 * from track() and pass it on to the app state; without a track they do nothing and report nothing
 * to the caller.
 */
#include "Sorvel/tracks/SongMenuActions.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/session/AppState.h"
#include "SorvelLog/Log.h"

namespace sorvel::tracks {
namespace {

const auto& menuLog()
{
    static const auto log = log::logger("SongMenuActions");
    return log;
}

} // namespace

SongMenuActions::SongMenuActions(session::AppState& appState, QObject* parent)
    : QObject(parent)
    , m_appState(&appState)
{
}

// Empty when the id is empty, the app state has been destroyed (the QPointer is then null) or the
// read throws, which is logged. The callers therefore need no check of m_appState of their own.
std::optional<model::Track> SongMenuActions::track(const QString& trackId) const
{
    if (!m_appState || trackId.isEmpty())
        return std::nullopt;
    try {
        return m_appState->persistence().store().track(trackId);
    } catch (const std::exception& e) {
        menuLog()->error("Failed to load data, error={}", e.what());
        return std::nullopt;
    }
}

void SongMenuActions::download(const QString& trackId)
{
    if (const auto t = track(trackId)) {
        try {
            // Caught here so that a failed download ends in the log and does not reach the caller.
            m_appState->download(*t);
        } catch (const std::exception& e) {
            menuLog()->error("download failed, error={}", e.what());
        }
    }
}

void SongMenuActions::playNext(const QString& trackId)
{
    if (const auto t = track(trackId))
        m_appState->playNext(*t);
}

void SongMenuActions::playLater(const QString& trackId)
{
    if (const auto t = track(trackId))
        m_appState->playLater(*t);
}

void SongMenuActions::toggleFavorite(const QString& trackId)
{
    if (const auto t = track(trackId))
        m_appState->toggleFavorite(*t);   // logs its own failure
}

void SongMenuActions::toggleIgnore(const QString& trackId)
{
    if (const auto t = track(trackId))
        m_appState->toggleIgnore(*t);   // logs its own failure
}

} // namespace sorvel::tracks
