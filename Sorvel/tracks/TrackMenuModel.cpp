/*
 * Turns a stored track and a few flags of its row into menu entries, and carries out the entry
 * that is chosen. refresh() gathers everything into one TrackMenuState, trackMenuEntries() maps
 * that state to entries without touching the store, and run() dispatches on the entry's name. The
 * state is kept in m_state, because the links and the instant mix act on what the last refresh
 * read, while the other actions read the track anew. Store errors are caught and logged in both
 * refresh() and run().
 */
#include "Sorvel/tracks/TrackMenuModel.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/shell/ActiveView.h"
#include "Sorvel/shell/RouteManager.h"
#include "SorvelLog/Log.h"

#include <QCoreApplication>

namespace sorvel::tracks {

namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("TrackRowView");
    return logger;
}

// `name` is the key that run() and runGoTo() compare against, so a rename here has to be made
// there too. An entry with `visible` true and `enabled` false stays in the menu but is marked as
// unavailable.
MenuEntry entry(const char* name, const QString& title, const char* symbol, bool visible = true, bool enabled = true)
{
    return MenuEntry{QString::fromLatin1(name), QStringLiteral("action"), title, {}, QString::fromLatin1(symbol), visible, enabled};
}

QString tr(const char* text)
{
    return QCoreApplication::translate("sorvel::tracks", text); // the context lupdate gives these calls
}

} // namespace

std::vector<MenuEntry> trackMenuEntries(const TrackMenuState& s)
{
    // A mark or a record is enough to count as downloaded or downloading, so a marked track with
    // no record yet offers "Remove download", not "Download".
    const bool downloadShown = s.markedForDownload || s.downloadStatus.has_value();
    // Without a record, or with a stored number that maps to no status, this is false and no retry
    // is offered.
    const bool failed =
        s.downloadStatus && model::TrackDownload::statusFromRaw(*s.downloadStatus) == model::TrackDownload::Status::Error;
    // The title needs the playlist's name, so it stays empty when there is none; the entry is then
    // invisible.
    MenuEntry addToLast = entry("addToLastPlaylist", s.lastPlaylist ? tr("Add to %1").arg(s.lastPlaylist->second) : QString{}, "",
                                s.lastPlaylist.has_value());
    addToLast.subtitle = tr("Last used playlist");
    return tidySeparators({
        entry("details", tr("Details"), "info.circle"),
        MenuEntry::separator(),
        entry("removeDownload", tr("Remove download"), "xmark.circle", downloadShown),
        entry("retryDownload", tr("Retry download"), "arrow.clockwise.circle", downloadShown && failed),
        entry("download", tr("Download"), "arrow.down.circle", !downloadShown),
        MenuEntry::separator(),
        entry("playNext", tr("Play next"), "text.line.first.and.arrowtriangle.forward", true, s.somethingPlays),
        entry("playLater", tr("Play later"), "text.line.last.and.arrowtriangle.forward", true, s.somethingPlays),
        entry("instantMix", tr("Instant mix"), "dot.radiowaves.left.and.right"),
        MenuEntry::separator(),
        addToLast,
        entry("addToPlaylist", tr("Add to playlist…"), "text.badge.plus", true, s.hasPlaylists),
        MenuEntry::separator(),
        entry("favorite", s.isFavorite ? tr("Favorited") : tr("Favorite"), s.isFavorite ? "heart.fill" : "heart"),
        entry("ignore", s.isIgnored ? tr("Unignore") : tr("Ignore"), s.isIgnored ? "eye" : "eye.slash"),
        MenuEntry::separator(),
        goToAlbumEntry(s),
        goToArtistEntry(s),
    });
}

// Outside the playlist style the link is hidden even when the album is known. An album without an
// artist hides it as well.
MenuEntry goToAlbumEntry(const TrackMenuState& s)
{
    MenuEntry goToAlbum = entry("goToAlbum", tr("Go to album"), "", s.hasAlbum && s.albumHasArtist && s.playlistStyle);
    goToAlbum.kind = QStringLiteral("link");
    goToAlbum.subtitle = s.albumName.isEmpty() ? QCoreApplication::translate("Placeholders", "Untitled album") : s.albumName;
    return goToAlbum;
}

// Stricter than the album link: an artist row without an id passes albumHasArtist but leaves
// nothing to navigate to, so the id is checked too.
MenuEntry goToArtistEntry(const TrackMenuState& s)
{
    MenuEntry goToArtist = entry("goToArtist", tr("Go to album artist"), "", s.hasAlbum && s.albumHasArtist && !s.artistId.isEmpty());
    goToArtist.kind = QStringLiteral("link");
    goToArtist.subtitle = s.artistName.isEmpty() ? QCoreApplication::translate("Placeholders", "Untitled artist") : s.artistName;
    return goToArtist;
}

// Writes nothing when the track has no album id or the store has no such album, so the caller
// should pass a state whose album fields are still at their defaults.
void readAlbumLinks(model::Store& store, const model::Track& track, TrackMenuState& s)
{
    if (!track.album || !track.album->id)
        return;
    if (const auto album = store.reads().album(*track.album->id)) {
        s.hasAlbum = true;
        s.albumId = *track.album->id;
        s.albumName = album->name.value_or(QString{});
        // The row id tells whether an artist is attached, while artistId may still be missing; the
        // two are kept apart because the links test them differently.
        s.albumHasArtist = album->artistRowId.has_value();
        s.artistId = album->artistId.value_or(QString{});
        s.artistName = album->artistRowName.value_or(QString{});
    }
}

bool runGoTo(const QString& name, const TrackMenuState& s, shell::RouteManager* routes)
{
    if (name == QLatin1String("goToAlbum")) {
        // Each case built by its own overload: an optional made empty by a conditional and then
        // moved is read as uninitialized by GCC's flow analysis under ThreadSanitizer.
        if (routes)
            routes->navigate(s.artistId.isEmpty() ? shell::ActiveView::album(std::nullopt, s.albumId, std::nullopt)
                                                  : shell::ActiveView::album(s.artistId, s.albumId, std::nullopt));
        // True even without a route manager: the name was recognised, so run() must not go on to
        // treat it as a track action.
        return true;
    }
    if (name == QLatin1String("goToArtist")) {
        if (routes)
            routes->navigate(shell::ActiveView::artist(s.artistId));
        return true;
    }
    return false;
}

TrackMenuModel::TrackMenuModel(QObject* parent) : MenuEntries(parent)
{
    // Gives the menu a full set of entries from the default state before any track or app state is
    // set.
    setEntries(trackMenuEntries(m_state));
    // These two properties are written straight to their members, with no setter to call
    // refresh(), so their change signals have to do it.
    connect(this, &TrackMenuModel::playlistStyleChanged, this, &TrackMenuModel::refresh);
    connect(this, &TrackMenuModel::isIgnoredChanged, this, &TrackMenuModel::refresh);
}

void TrackMenuModel::setAppState(session::AppState* appState)
{
    if (appState == m_appState)
        return;
    m_appState = appState;
    refresh();
}

// No refresh here, since no entry's visibility or title depends on the route manager.
void TrackMenuModel::setRoutes(shell::RouteManager* routes) { m_routes = routes; }

void TrackMenuModel::setTrackId(const QString& id)
{
    if (id == m_trackId)
        return;
    m_trackId = id;
    emit trackIdChanged();
    refresh();
}

void TrackMenuModel::setCurrentTrackId(const QString& id)
{
    if (id == m_currentTrackId)
        return;
    m_currentTrackId = id;
    emit currentTrackIdChanged();
    refresh();
}

// Starts from a fresh state each time, so nothing of the previous track survives. With no app
// state or no track id the store is skipped and the entries follow from the defaults and the row's
// flags.
void TrackMenuModel::refresh()
{
    TrackMenuState s;
    s.trackId = m_trackId;
    s.isIgnored = m_isIgnored;
    s.somethingPlays = !m_currentTrackId.isEmpty();
    s.playlistStyle = m_playlistStyle;
    if (m_appState && !m_trackId.isEmpty()) {
        s.lastPlaylist = m_appState->lastPlaylistAddedTo();
        try {
            model::Store& store = m_appState->persistence().store();
            if (const auto track = store.reads().track(m_trackId)) {
                s.trackFound = true;
                s.markedForDownload = track->markedForDownloadAt.has_value();
                s.isFavorite = track->isFavorite;
                if (const auto download = store.downloadRecords().download(m_trackId))
                    s.downloadStatus = static_cast<int>(download->status_);
                readAlbumLinks(store, *track, s);
            }
            // Read last and for any track id, found or not. If a read above throws, this stays
            // false and "Add to playlist…" is disabled.
            s.hasPlaylists = store.reads().count(model::FetchRequest::of(model::Entity::Playlist)) > 0;
        } catch (const std::exception& e) {
            log()->error("Failed to load data, error={}", e.what());
        }
    }
    // Reached after a failed read too: the fields filled before the exception are kept and the
    // rest hold their defaults.
    m_state = s;
    setEntries(trackMenuEntries(m_state));
}

void TrackMenuModel::run(const QString& name)
{
    log()->debug("{}", name.toStdString());
    // Links come first because they need only the state and the routes, not the app state or a
    // track that still exists.
    if (runGoTo(name, m_state, m_routes))
        return;
    if (!m_appState || m_trackId.isEmpty())
        return;
    model::Store& store = m_appState->persistence().store();
    std::optional<model::Track> track;
    try {
        // Read again instead of kept from refresh(), so the action gets the track as stored now,
        // even if it changed while the menu was open.
        track = store.reads().track(m_trackId);
    } catch (const std::exception& e) {
        log()->error("Failed to load data, error={}", e.what());
    }
    // Covers both a track gone from the store and a read that threw.
    if (!track)
        return;
    try {
        if (name == QLatin1String("details")) {
            m_appState->setShowTrackInfoSheet(*track);
        } else if (name == QLatin1String("removeDownload")) {
            m_appState->removeDownload(*track);
        } else if (name == QLatin1String("retryDownload")) {
            // The record may have gone since the entry was shown; then nothing is retried.
            if (const auto download = store.downloadRecords().download(m_trackId))
                m_appState->retry(*download);
        } else if (name == QLatin1String("download")) {
            m_appState->download(*track);
        } else if (name == QLatin1String("playNext")) {
            m_appState->playNext(*track);
        } else if (name == QLatin1String("playLater")) {
            m_appState->playLater(*track);
        } else if (name == QLatin1String("instantMix")) {
            // The mix is built from the genres of the track's album, so a track without a stored
            // album starts nothing. Genre names with no genre in the store are skipped.
            if (m_state.hasAlbum) {
                std::vector<model::Genre> genres;
                for (const QString& genreName : store.reads().genreNames(model::Entity::Album, m_state.albumId))
                    if (auto genre = store.reads().genre(genreName))
                        genres.push_back(std::move(*genre));
                // With no genre found, play() is not called and what is playing goes on.
                if (!genres.empty())
                    m_appState->play(genres);
            }
        } else if (name == QLatin1String("addToLastPlaylist")) {
            if (const auto last = m_appState->lastPlaylistAddedTo())
                m_appState->addTo(last->first, m_trackId); // reports its own failure
        } else if (name == QLatin1String("addToPlaylist")) {
            m_appState->setShowAddToPlaylistSheetForTrack(*track);
        } else if (name == QLatin1String("favorite")) {
            m_appState->toggleFavorite(*track);
        } else if (name == QLatin1String("ignore")) {
            m_appState->toggleIgnore(*track);
        }
    } catch (const std::exception& e) {
        // Download and removal failures are not shown from a menu; the log keeps them.
        log()->error("{} failed, error={}", name.toStdString(), e.what());
    }
}

} // namespace sorvel::tracks
