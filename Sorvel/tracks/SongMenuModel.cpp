/*
 * Builds the entries of a song row's menu and carries out the one chosen. rebuild() makes the
 * whole list anew when the track id or the queue row changes, or on refresh(); run() turns the
 * chosen entry's name into a navigation, a signal or a call on the app state. The two share the
 * entry names and m_links, which rebuild() fills and run() navigates by.
 */
#include "Sorvel/tracks/SongMenuModel.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/shell/RouteManager.h"
#include "SorvelLog/Log.h"

#include <algorithm>

namespace sorvel::tracks {

namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("SorvelSongMenu");
    return logger;
}

// With the symbol the track menu gives the same action, so that both menus show one icon for it.
MenuEntry action(const char* name, const QString& title, const char* symbol)
{
    // The name is what run() compares, so a new or renamed entry needs its branch there too.
    return MenuEntry{QString::fromLatin1(name), QStringLiteral("action"), title, {}, QString::fromLatin1(symbol), true, true};
}

} // namespace

// Gives the menu its seven basic entries, unmarked, before a track is set.
SongMenuModel::SongMenuModel(QObject* parent) : MenuEntries(parent) { rebuild(); }

void SongMenuModel::rebuild()
{
    // The positions count: the marks below go to entries 5 and 6, counted from 0 with both
    // separators, so an entry added before them shifts these numbers.
    std::vector<MenuEntry> entries{action("download", tr("Download"), "arrow.down.circle"),
                                   MenuEntry::separator(),
                                   action("playNext", tr("Play next"), "text.line.first.and.arrowtriangle.forward"),
                                   action("playLater", tr("Play later"), "text.line.last.and.arrowtriangle.forward"),
                                   MenuEntry::separator(),
                                   action("favorite", tr("Favorite"), "heart"),
                                   action("ignore", tr("Ignore"), "eye.slash")};
    // Cleared first, or the links of the track shown before would stay when this one has none or
    // cannot be read.
    m_links = TrackMenuState{};
    std::optional<model::Track> track;
    if (m_appState && !m_trackId.isEmpty()) {
        try {
            track = m_appState->persistence().store().reads().track(m_trackId);
        } catch (const std::exception& e) {
            log()->error("Failed to load data, error={}", e.what());
        }
    }
    // The titles stay; the marks tell whether the track is a favourite, or ignored.
    entries[5].marked = track && track->isFavorite;
    entries[6].marked = track && track->isIgnored;
    if (m_queueRow >= 0) {
        // On the up-next list the album shows beside the track, as on a playlist's rows.
        m_links.playlistStyle = true;
        // A track was read only through m_appState, so the pointer needs no second check here.
        if (track) {
            try {
                readAlbumLinks(m_appState->persistence().store(), *track, m_links);
            } catch (const std::exception& e) {
                log()->error("Failed to load data, error={}", e.what());
            }
        }
        MenuEntry album = goToAlbumEntry(m_links);
        album.symbol = QStringLiteral("square.stack");
        MenuEntry artist = goToArtistEntry(m_links);
        artist.symbol = QStringLiteral("music.mic");
        // Appended after the marks are set, so their positions still hold; the list grows from 7
        // to 12 entries.
        entries.insert(entries.end(), {MenuEntry::separator(), action("removeFromUpNext", tr("Remove from Up Next"), "xmark.circle"),
                                       MenuEntry::separator(), album, artist});
    }
    setEntries(std::move(entries));
}

void SongMenuModel::setRoutes(shell::RouteManager* routes) { m_routes = routes; }

void SongMenuModel::setQueueRow(int row)
{
    // Any negative row means no row: -5 becomes -1, and changes nothing if the row was -1 already.
    row = std::max(-1, row);
    if (row == m_queueRow)
        return;
    m_queueRow = row;
    // Sent before the rebuild: a directly connected slot sees the new row but still the old
    // entries.
    emit queueRowChanged();
    rebuild();
}

void SongMenuModel::setAppState(session::AppState* appState)
{
    if (appState == m_appState)
        return;
    m_appState = appState;
    // Does not rebuild; the marks follow at the next refresh() or change of track or row.
    emit appStateChanged();
}

void SongMenuModel::setTrackId(const QString& id)
{
    if (id == m_trackId)
        return;
    m_trackId = id;
    emit trackIdChanged();
    rebuild();
}

void SongMenuModel::run(const QString& name)
{
    log()->debug("{}", name.toStdString());
    // The links and the removal come before the checks below, as they need neither the app state
    // nor a track read.
    if (runGoTo(name, m_links, m_routes))
        return;
    if (name == QLatin1String("removeFromUpNext")) {
        if (m_queueRow >= 0 && !m_trackId.isEmpty())
            emit removeFromQueueRequested(m_queueRow, m_trackId);
        return;
    }
    if (!m_appState || m_trackId.isEmpty())
        return;
    std::optional<model::Track> track;
    try {
        // Read again, not kept from rebuild(), so the action gets the track as stored now.
        track = m_appState->persistence().store().reads().track(m_trackId);
    } catch (const std::exception& e) {
        log()->error("Failed to load data, error={}", e.what());
    }
    if (!track)
        return;
    if (name == QLatin1String("download")) {
        try {
            m_appState->download(*track);
        } catch (const std::exception& e) {
            log()->error("download failed, error={}", e.what()); // the person is told nothing, as for every menu
        }
    } else if (name == QLatin1String("playNext")) {
        m_appState->playNext(*track);
    } else if (name == QLatin1String("playLater")) {
        m_appState->playLater(*track);
    } else if (name == QLatin1String("favorite")) {
        m_appState->toggleFavorite(*track); // logs its own failure
    } else if (name == QLatin1String("ignore")) {
        m_appState->toggleIgnore(*track);
    }
}

} // namespace sorvel::tracks
