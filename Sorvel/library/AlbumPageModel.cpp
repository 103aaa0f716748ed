/*
 * Keeps an album page in step with the store: three live lists feed one pass that works out the
 * values shown. Setting the app state, album or artist ends in `rebuild`, which replaces the lists
 * and then calls `recompute`; list refreshes, sync type changes and the text size go to
 * `recompute` alone. That pass copies the album and tracks into members, which most getters read
 * until the next pass. Play, shuffle and favourite are handed to the app state and do nothing
 * without it or an album.
 */
#include "Sorvel/library/AlbumPageModel.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/library/albums/AlbumQueries.h"
#include "Sorvel/model/DurationFormatStyle.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/shell/SidebarModel.h"
#include "SorvelLog/Log.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <set>

namespace sorvel::library {

namespace {

std::shared_ptr<spdlog::logger> log()
{
    static const auto logger = sorvel::log::logger("AlbumPageModel");
    return logger;
}

/// A track's length as the rows show it: minutes, a colon and two digits of seconds.
QString rowDuration(qint64 seconds)
{
    // A negative length shows as 0:00. Minutes are not split into hours: 65 seconds give "1:05"
    // and 3700 give "61:40".
    seconds = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// The page's own width decides, not the window's: the wide header and its rows need this much.
bool albumPageIsWide(double pageWidth) { return pageWidth >= 700; }

int albumLeadingItemWidth(const std::vector<model::Track>& tracks, bool largeText)
{
    // Starting from 0 gives an empty or wholly unnumbered album one digit. A largest number of 12
    // has two digits, so the width is 22, or 30 with large text.
    qint64 largest = 0;
    for (const model::Track& track : tracks)
        if (track.indexNumber != 0)
            largest = std::max(largest, track.indexNumber);
    const int digits = int(QString::number(largest).size());
    return digits * (largeText ? 15 : 11);
}

QString trackCountText(int count) { return QCoreApplication::translate("AlbumPage", "%n track(s)", nullptr, count); }

QString albumInfoLine(qint64 releaseYear, int trackCount, qint64 totalSeconds)
{
    const QString duration = model::DurationFormatStyle{}.format(std::chrono::seconds{totalSeconds});
    const QString dot = QStringLiteral(" \u00B7 ");
    const QString counted = trackCountText(trackCount) + dot + duration;
    // A year of 0 stands for no known year, so it is left out together with its dot.
    return releaseYear != 0 ? QString::number(releaseYear) + dot + counted : counted;
}

AlbumPageModel::AlbumPageModel(QObject* parent) : QObject(parent) {}

AlbumPageModel::~AlbumPageModel() = default;

void AlbumPageModel::setAppState(session::AppState* appState)
{
    if (m_appState == appState)
        return;
    // Both subscriptions move to the new app state before `rebuild` reads from it; a null one
    // clears the playing mark and leaves the page without lists.
    m_appState = appState;
    followPlaying();
    followSettings();
    emit inputsChanged();
    rebuild();
}

void AlbumPageModel::setRoutes(shell::RouteManager* routes)
{
    if (m_routes == routes)
        return;
    // No rebuild is needed, as the routes are used only when navigating to the artist.
    m_routes = routes;
    emit inputsChanged();
}

void AlbumPageModel::setAlbumId(const QString& albumId)
{
    if (m_albumId == albumId)
        return;
    m_albumId = albumId;
    // Cleared before `rebuild`, because the pass at its end takes the grouping preference from the
    // new album only while this is false.
    m_groupLoaded = false;
    emit inputsChanged();
    rebuild();
}

void AlbumPageModel::setArtistIdValue(const QVariant& artistId)
{
    // An undefined or null value from QML becomes the empty string, so both compare equal to
    // having no artist and cause no needless rebuild.
    const QString id = artistId.isValid() && !artistId.isNull() ? artistId.toString() : QString{};
    if (m_artistId == id)
        return;
    m_artistId = id;
    emit inputsChanged();
    rebuild();
}

void AlbumPageModel::setLargeText(bool large)
{
    if (m_largeText == large)
        return;
    m_largeText = large;
    emit inputsChanged();
    // Text size affects only the number column's width, so the lists stay as they are.
    recompute();
}

void AlbumPageModel::followPlaying()
{
    // The old connections go first, so that the previous playback can't change the mark once
    // another is followed.
    m_playing.reset();
    const auto set = [this](const QString& id, bool on) {
        if (m_mark.update(id, on))
            emit currentTrackChanged();
    };
    if (m_appState)
        m_playing = m_appState->playback().followPlaying(this, set);
    else
        set({}, false);
}

void AlbumPageModel::followSettings()
{
    // Without this, a second app state would add a connection while the former one still triggered
    // recomputing.
    disconnect(m_settingsConnection);
    if (!m_appState)
        return;
    // The page waits with a spinner while a sync step runs and the album has no tracks yet.
    m_settingsConnection = connect(&m_appState->settings(), &model::Settings::syncTypeChanged, this, &AlbumPageModel::recompute);
}

void AlbumPageModel::rebuild()
{
    // The old lists are dropped even when no new ones follow, so clearing the album id or the app
    // state empties the page.
    m_albumList.reset();
    m_trackList.reset();
    m_otherAlbums.reset();
    if (m_appState && !m_albumId.isEmpty()) {
        model::PersistenceManager& persistence = m_appState->persistence();
        m_albumList = makeAlbumListModel(persistence, albumRequest(m_albumId));
        // Built once and shared by every page; the names are what the QML rows bind to, so
        // renaming one breaks its rows.
        static const QHash<int, QByteArray> trackRoles{
            {TrackIdRole, "trackId"},        {TrackTitleRole, "title"},       {TrackArtistsRole, "artists"},
            {TrackDurationRole, "duration"}, {TrackIndexRole, "indexNumber"}, {TrackDiscRole, "discNumber"},
            {TrackFavoriteRole, "favorite"}, {TrackIgnoredRole, "ignored"},
        };
        m_trackList =
            std::make_unique<model::RecordListModel<model::Track>>(persistence, model::SorvelQuery::tracksFetchRequest(m_albumId),
                                                                   trackRoles, [](const model::Track& track, int role) -> QVariant {
                                                                       switch (role) {
                                                                       case TrackIdRole: return track.idInContext();
                                                                       // Views that ask for the standard display text get
                                                                       // the title too.
                                                                       case Qt::DisplayRole:
                                                                       case TrackTitleRole: return track.displayName();
                                                                       case TrackArtistsRole: return track.artistsText();
                                                                       case TrackDurationRole:
                                                                           return rowDuration(track.durationInSeconds);
                                                                       case TrackIndexRole: return track.indexNumber;
                                                                       case TrackDiscRole: return track.discNumber;
                                                                       case TrackFavoriteRole: return track.isFavoriteInContext();
                                                                       case TrackIgnoredRole: return track.isIgnoredInContext();
                                                                       }
                                                                       // A role not listed above yields an invalid
                                                                       // QVariant.
                                                                       return {};
                                                                   });
        m_otherAlbums = makeAlbumListModel(persistence, otherAlbumsRequest(m_artistId, m_albumId));
        // The lists have different types, so the casts to their common base let one loop connect
        // them. Destroying a list in a later `rebuild` also ends its connection.
        for (model::LiveQueryModel* list :
             {static_cast<model::LiveQueryModel*>(m_albumList.get()), static_cast<model::LiveQueryModel*>(m_trackList.get()),
              static_cast<model::LiveQueryModel*>(m_otherAlbums.get())}) {
            connect(list, &model::LiveQueryModel::refreshed, this, &AlbumPageModel::recompute);
        }
    }
    // Sent once the new lists are in place, so that views rebind to them; the derived values
    // follow in `recompute`.
    emit listsChanged();
    recompute();
}

void AlbumPageModel::recompute()
{
    ++m_recomputations;
    // Everything is read afresh, so an album that has left the store doesn't linger from the
    // previous pass.
    m_album.reset();
    m_tracks.clear();
    if (m_albumList && m_albumList->count() > 0)
        m_album = m_albumList->record(0);
    // A row whose record can't be read is skipped, so the track count and total length cover only
    // the tracks copied here.
    if (m_trackList) {
        m_tracks.reserve(std::size_t(m_trackList->count()));
        for (int row = 0; row < m_trackList->count(); ++row)
            if (auto track = m_trackList->record(row))
                m_tracks.push_back(std::move(*track));
    }

    // A stored sync type counts as a running sync, whatever its value. A missing album takes
    // precedence: it gives NotFound even during a sync, and an album without tracks outside a sync
    // is Ready.
    const bool syncing = m_appState && m_appState->settings().value(model::keys::syncType).has_value();
    if (!m_album)
        m_state = State::NotFound;
    else if (syncing && m_tracks.empty())
        m_state = State::Loading;
    else
        m_state = State::Ready;

    qint64 seconds = 0;
    std::set<QString> artists;
    std::set<qint64> discs;
    // The two flags start from opposite values: one numbered track is enough to show numbers,
    // while a single track without a work title rules out grouping. With no tracks, grouping stays
    // offered.
    m_showTrackNumber = false;
    m_canGroupByMovement = true;
    for (const model::Track& track : m_tracks) {
        seconds += track.durationInSeconds;
        m_showTrackNumber = m_showTrackNumber || track.indexNumber != 0;
        m_canGroupByMovement = m_canGroupByMovement && track.hasWorkTitle();
        artists.insert(track.artistsText());
        discs.insert(track.discNumber);
    }
    m_discCount = int(discs.size());
    // Compares the whole artist texts: an album whose rows all read the same hides the label, and
    // one differing row shows it on the page.
    m_showArtistLabel = artists.size() >= 2;
    m_leadingItemWidth = albumLeadingItemWidth(m_tracks, m_largeText);
    m_infoLine = albumInfoLine(m_album ? m_album->releaseYear_ : 0, int(m_tracks.size()), seconds);

    // Taken once per album id, so a later refresh doesn't overwrite what the user has toggled. The
    // member is set directly, since `setGroupByMovement` would write the value just read back to
    // the store.
    if (m_album && !m_groupLoaded) {
        m_groupLoaded = true;
        if (m_groupByMovement != m_album->allowGroupingByMovement) {
            m_groupByMovement = m_album->allowGroupingByMovement;
            emit groupByMovementChanged();
        }
    }
    emit derivedChanged();
}

QString AlbumPageModel::title() const { return m_album ? albumCellTitle(*m_album) : QString{}; }

QString AlbumPageModel::artistName() const { return m_album ? m_album->artistName() : QString{}; }

QString AlbumPageModel::albumArtistId() const { return m_album ? m_album->artistId.value_or(QString{}) : QString{}; }

QUrl AlbumPageModel::artworkSource() const
{
    return m_album ? blurhashimage::artworkSource(m_album->id, m_album->primaryImageTag) : QUrl{};
}

QString AlbumPageModel::blurhash() const { return m_album ? m_album->primaryImageBlurhash.value_or(QString{}) : QString{}; }

QString AlbumPageModel::moreByTitle() const { return QCoreApplication::translate("AlbumPage", "More by %1").arg(artistName()); }

QAbstractItemModel* AlbumPageModel::tracks() const { return m_trackList.get(); }

QAbstractItemModel* AlbumPageModel::otherAlbums() const { return m_otherAlbums.get(); }

int AlbumPageModel::otherAlbumCount() const { return m_otherAlbums ? m_otherAlbums->count() : 0; }

void AlbumPageModel::setGroupByMovement(bool group)
{
    if (group == m_groupByMovement)
        return;
    // The switch changes on screen before the store is written, and it does so even when there is
    // no album to store it for.
    m_groupByMovement = group;
    emit groupByMovementChanged();
    if (!m_appState || m_albumId.isEmpty())
        return;
    try {
        m_appState->persistence().store().localEdits().setAllowGroupingByMovement(m_albumId, group);
    } catch (const std::exception& e) {
        // The toggle keeps its value on screen; the next page reads what the store kept.
        SLOG(log(), warn, "storing Group by Movement failed", {{"error", e.what()}});
    }
}

void AlbumPageModel::play() { playFrom(0); }

void AlbumPageModel::shuffle()
{
    // Uses the album copied by the last `recompute`, whereas `playFrom` reads the record from the
    // list again.
    if (m_appState && m_album)
        m_appState->shuffle(*m_album);
}

void AlbumPageModel::playFrom(int row)
{
    if (!m_appState || !m_albumList)
        return;
    // The album as the store has it now: a row removed meanwhile plays nothing.
    const auto album = m_albumList->count() > 0 ? m_albumList->record(0) : std::nullopt;
    if (album)
        m_appState->play(*album, row);
}

void AlbumPageModel::goToAlbumArtist()
{
    // The id is copied before the sheets close, and an album without a linked artist leaves them
    // open.
    const QString artistId = albumArtistId();
    if (!m_appState || !m_routes || artistId.isEmpty())
        return;
    m_appState->closeNavigationSheets();
    m_routes->navigate(shell::ActiveView::artist(artistId));
}

void AlbumPageModel::toggleFavorite()
{
    if (m_appState && m_album)
        m_appState->toggleFavorite(*m_album);
}

} // namespace sorvel::library
