// The player's side of PlaybackManager: the answers about items (any of the player's threads) and the
// handling of its events (its event queue).

#include "Sorvel/playback/PlaybackManager.h"

#include "Sorvel/playback/ImagePipeline.h"
#include "Sorvel/playback/RemoteEventPusher.h"
#include "Sorvel/playback/SorvelImageLibrary.h"
#include "Sorvel/model/Locations.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/model/TrackStreams.h"
#include "server-client/Client.h"
#include "server-client/Reachability.h"
#include "SorvelLog/Log.h"
#include "SorvelLog/Handoff.h"
#include "SorvelLog/UserMessage.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <QFileInfo>
#include <QImage>

#include <cmath>
#include <chrono>

#include <QCoreApplication>

namespace sorvel::playback {
namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("PlaybackManager");
    return logger;
}

std::string describe(const std::optional<QString>& id) { return id ? "Optional(\"" + id->toStdString() + "\")" : std::string("nil"); }

/// Sets `published` to `value` on the manager's thread, emitting `changed` when that changes it: the
/// player's events arrive on its event queue, the published state is read on the main thread.
template <class T>
void publish(PlaybackManager* manager, T& published, T value, void (PlaybackManager::*changed)())
{
    postTo(
        manager,
        [manager, &published, value, changed] {
            if (published == value)
                return;
            published = value;
            (manager->*changed)();
        },
        Qt::QueuedConnection);
}

/// A restore takes back at most this many ids of each list, so the record keeps no more.
constexpr std::size_t kSnapshotLimit = 100;

/// The ids of the first kSnapshotLimit items.
QStringList idsOf(const std::vector<player::SorvelPlayerItem>& items)
{
    const std::size_t count = std::min(items.size(), kSnapshotLimit);
    QStringList ids;
    ids.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i)
        ids.append(items[i].id);
    return ids;
}

} // namespace

std::optional<model::Track> PlaybackManager::readTrack(const QString& itemId)
{
    std::lock_guard lock{m_storeMutex};
    try {
        return m_store->reads().track(itemId);
    } catch (const std::exception& e) {
        // A store that cannot be read counts as no track.
        SLOG(log(), error, std::string("the track could not be read, error=") + e.what(), {{"id", itemId.toStdString()}});
        return std::nullopt;
    }
}

std::optional<model::Track> PlaybackManager::fetch(const QString& itemId)
{
    SLOG(log(), info, "fetch, track.id=" + itemId.toStdString(), {});
    return readTrack(itemId);
}

PlayerReportState PlaybackManager::reportState() const
{
    return {m_player->playbackStatus(), m_player->elapsedTime(), m_player->volume()};
}

// --- Answers ------------------------------------------------------------------------------------------------

std::optional<player::SorvelItemMetadata> PlaybackManager::sorvelPlayerItemMetadata(const QString& itemId)
{
    SLOG(log(), debug, "sorvelPlayerItemMetadata id=" + itemId.toStdString(), {});
    const auto track = readTrack(itemId);
    SLOG(log(), debug, std::string("sorvelPlayerItemMetadata fetched, metadata.isNil=") + (track ? "false" : "true"), {});
    if (!track)
        return std::nullopt;
    // A present but empty list of names is shown as it is; only a track that names no artist at all
    // falls back.
    const QString artists = !track->artistNames && track->artistRowNames.isEmpty()
                                ? QCoreApplication::translate("Placeholders", "Unknown artist")
                                : track->artistsText();
    return player::SorvelItemMetadata{track->displayName(), artists, track->albumName(), double(track->durationInSeconds),
                                      track->normalizationGain()};
}

bool PlaybackManager::sorvelPlayerItemIsFavorite(const QString& itemId)
{
    SLOG(log(), info, "sorvelPlayerItemIsFavorite, id=" + itemId.toStdString(), {});
    const auto track = fetch(itemId);
    return track && track->isFavorite;
}

std::optional<player::LocalItemFile> PlaybackManager::sorvelPlayerItemLocalUrl(const QString& itemId)
{
    SLOG(log(), info, "sorvelPlayerItemLocalUrl, id=" + itemId.toStdString(), {});
    SLOG(log(), info, "fetch, track.id=" + itemId.toStdString(), {});
    std::lock_guard lock{m_storeMutex};
    try {
        if (const auto file = m_store->downloadRecords().downloadedFile(itemId)) {
            // A file of another size than the one stored was cut short or replaced since: it is not played.
            const auto record = m_store->downloadRecords().download(itemId);
            const qint64 size = QFileInfo(file->first).size();
            if (record && size == record->bytesWritten)
                return player::LocalItemFile{QUrl::fromLocalFile(file->first), file->second};
            SLOG(log(), error, "the downloaded file does not have the size it was stored with, marking as failed...",
                 {{"id", itemId.toStdString()},
                  {"size", std::to_string(size)},
                  {"recorded", record ? std::to_string(record->bytesWritten) : std::string("none")}});
            failDownloadLocked(itemId);
        }
    } catch (const std::exception& e) {
        // Not readable: the player streams the track instead.
        SLOG(log(), error, std::string("the download could not be read, error=") + e.what(), {{"id", itemId.toStdString()}});
    }
    return std::nullopt;
}

void PlaybackManager::downloadedFileIsDamaged(const QString& itemId)
{
    SLOG(log(), error, "the downloaded file could not be played, marking as failed...", {{"id", itemId.toStdString()}});
    std::lock_guard lock{m_storeMutex};
    failDownloadLocked(itemId);
}

// The track streams from now on, and its download shows as failed, to be downloaded again.
void PlaybackManager::failDownloadLocked(const QString& itemId)
{
    try {
        if (const auto record = m_store->downloadRecords().download(itemId)) {
            m_store->downloadRecords().failDownload(record->rowId);
            emit downloadFailed(itemId);
        }
    } catch (const std::exception& e) {
        SLOG(log(), error, std::string("cannot mark the download failed, error=") + e.what(), {{"id", itemId.toStdString()}});
    }
}

player::StreamRequest PlaybackManager::sorvelPlayerItemRemoteUrl(const QString& itemId)
{
    SLOG(log(), info, "sorvelPlayerItemRemoteUrl, id=" + itemId.toStdString(), {});
    try {
        const auto track = fetch(itemId);
        if (!track)
            return {m_client.audioUniversalUrl(itemId, QStringLiteral("mp3"), std::nullopt).request, player::Format::Mp3};
        const client::Reachability* reachability = m_options.reachability ? m_options.reachability : &m_localNetwork;
        auto stream = model::buildStreamUrl(*track, m_client, reachability, m_settings, m_options.reporting);
        return {stream.request, stream.format};
    } catch (const std::exception& e) {
        // An id that cannot be a path segment: nothing to stream; the player reports the failure.
        SLOG(log(), error, std::string("no stream request, error=") + e.what(), {{"id", itemId.toStdString()}});
        return {QNetworkRequest(QUrl(QStringLiteral("about:blank"))), player::Format::Mp3};
    }
}

std::optional<QByteArray> PlaybackManager::sorvelPlayerItemArtwork(const QString& itemId)
{
    const auto track = fetch(itemId);
    if (!track)
        return std::nullopt;
    const auto url = m_client.imageUrl(track->imageItemId(), track->imageTag());
    if (!url)
        return std::nullopt;
    auto bytes = m_options.images ? m_options.images->cachedImage(*url)
                                  : SorvelImageLibrary{}.imageData(url->toString(QUrl::FullyEncoded)); // it keeps no state
    // The desktop is shown only artwork that decodes.
    if (bytes && QImage::fromData(*bytes).isNull())
        return std::nullopt;
    return bytes;
}

// --- Events -------------------------------------------------------------------------------------------------

void PlaybackManager::didPlayToEnd(const QString& itemId)
{
    SLOG(log(), debug, "didPlayToEnd", {});
    {
        std::lock_guard lock{m_eventMutex};
        m_eventEndedId = itemId;
    }
    m_reports.reportPlaybackStopped(itemId, reportState());
}

void PlaybackManager::didMarkAsPlayed(const QString& itemId)
{
    SLOG(log(), debug, "didMarkAsPlayed", {});
    std::optional<PlayingBackFrom> source;
    {
        std::lock_guard lock{m_eventMutex};
        // One play is recorded once: a second mark of the item before the current item changes is an
        // echo of the hand-over to the next item, not a new play.
        if (m_eventMarkedId == itemId) {
            SLOG(log(), warn, "didMarkAsPlayed again for the same play, ignored", {{"id", itemId.toStdString()}});
            return;
        }
        m_eventMarkedId = itemId;
        source = m_eventSource;
    }
    // A restored queue has no source: its plays still count, as plays without one.
    const PlayingBackFrom from = source.value_or(PlayingBackFrom::nothing());
    // Whether the server already counted this play from its start report decides how the played event
    // is sent; a start still on its way is waited for, or the play would be counted twice.
    m_reports.whenStartSettled(itemId, [this, itemId, from](bool alreadyReported) { recordPlay(itemId, from, alreadyReported); });
}

void PlaybackManager::recordPlay(const QString& itemId, const PlayingBackFrom& from, bool alreadyReported)
{
    bool recorded = false;
    {
        std::lock_guard lock{m_storeMutex};
        try {
            const auto sourceId = from.id.isEmpty() ? std::nullopt : std::optional<QString>(from.id);
            recorded = m_store->localEdits().recordPlay(itemId, from.historyKind(), sourceId, QDateTime::currentDateTimeUtc(),
                                                        alreadyReported);
        } catch (const std::exception& e) {
            SLOG(log(), error, std::string("could not record the play, error=") + e.what(), {{"id", itemId.toStdString()}});
        }
    }
    if (m_options.pusher)
        m_options.pusher->pushRemoteEvents();
    if (recorded)
        emit trackRecorded(itemId);
}

void PlaybackManager::queueDidChange() { scheduleQueueSnapshot(); }

void PlaybackManager::didError(const std::exception_ptr& error)
{
    const QString text = sorvel::userMessage(error); // shown to the user; the player logs describeError()
    postTo(
        this,
        [this, text] {
            m_error = text;
            emit errorChanged();
        },
        Qt::QueuedConnection);
}

void PlaybackManager::shuffleModeDidChange(player::ShuffleMode mode)
{
    publish(this, m_shuffleMode, mode, &PlaybackManager::modesChanged);
}

void PlaybackManager::repeatModeDidChange(player::RepeatMode mode)
{
    publish(this, m_repeatMode, mode, &PlaybackManager::modesChanged);
}

void PlaybackManager::currentItemWillChange(const std::optional<QString>& itemId)
{
    SLOG(log(), debug, "currentItemWillChange id=" + describe(itemId), {});
    emit currentTrackWillChange(itemId.value_or(QString{}));
}

void PlaybackManager::currentItemDidChange(const std::optional<QString>& itemId)
{
    SLOG(log(), debug, "currentItemDidChange id=" + describe(itemId), {});
    player::PlaybackStatus status;
    {
        std::lock_guard lock{m_eventMutex};
        m_eventCurrentId = itemId;
        m_eventMarkedId.reset();
        m_eventEndedId.reset();
        status = m_eventStatus;
    }
    // The server hears of every track that plays: a play left by a skip is stopped, and a track reached
    // while playing (a skip, the next track of an album) starts its own play.
    const auto state = reportState();
    if (const auto started = m_reports.startedItem(); started && started != itemId)
        m_reports.reportPlaybackStopped(started, state);
    if (status == player::PlaybackStatus::Playing)
        m_reports.reportPlaybackStart(itemId, {status, state.elapsedSeconds, state.volume});

    // Without an item the published track stays: the player is between items, or its queue ended and
    // it reloads the first one. A cleared queue is told by queueItemsDidChange().
    if (itemId) {
        postTo(
            this,
            [this, id = *itemId] {
                std::optional<model::Track> track;
                SLOG(log(), info, "fetch, track.id=" + id.toStdString(), {});
                try {
                    track = m_persistence.store().reads().track(id);
                } catch (const std::exception& e) {
                    SLOG(log(), error, std::string("the current track could not be read, error=") + e.what(),
                         {{"id", id.toStdString()}});
                }
                m_currentTrackId = id;
                m_currentTrack = track;
                emit currentTrackChanged();
                emit trackStarted();
            },
            Qt::QueuedConnection);
    }
    scheduleQueueSnapshot();
    emit currentTrackDidChange(itemId.value_or(QString{}));
}

void PlaybackManager::playbackStatusDidChange(player::PlaybackStatus status)
{
    std::optional<QString> current;
    player::PlaybackStatus previous;
    bool ended = false;
    {
        std::lock_guard lock{m_eventMutex};
        current = m_eventCurrentId;
        previous = m_eventStatus;
        m_eventStatus = status;
        ended = current && current == m_eventEndedId;
        if (status == player::PlaybackStatus::Playing)
            m_eventEndedId.reset(); // the item plays again (repeat one): a new play
    }
    const PlayerReportState state{status, m_player->elapsedTime(), m_player->volume()};
    if (status == player::PlaybackStatus::Playing)
        m_reports.reportPlaybackStart(current, state);
    else if (previous == player::PlaybackStatus::Playing && !ended) // an ended play has nothing to report
        m_reports.reportPlaybackProgress(current, state);

    // The published status always follows the player.
    publish(this, m_playbackStatus, status, &PlaybackManager::playbackStatusChanged);
    scheduleQueueSnapshot();
    emit playerStatusChanged(status);
}

void PlaybackManager::queueItemsDidChange()
{
    auto upNext = m_player->upNextItems();
    auto upcoming = m_player->upcomingItems();
    // No queue at all: it was cleared, and nothing is current any more. (A new queue reports its own
    // current item after this.)
    const bool cleared = !m_player->hasPlaybackQueue();
    postTo(
        this,
        [this, upNext = std::move(upNext), upcoming = std::move(upcoming), cleared]() mutable {
            m_upNextItems = std::move(upNext);
            m_upcomingItems = std::move(upcoming);
            emit queueItemsChanged();
            if (cleared && (m_currentTrack || m_currentTrackId)) {
                m_currentTrack.reset();
                m_currentTrackId.reset();
                emit currentTrackChanged();
            }
        },
        Qt::QueuedConnection);
}

void PlaybackManager::elapsedTimeDidChange(double seconds)
{
    emit elapsedTimeChanged(seconds);
    // The player reports many times a second; labels need only whole seconds, so only those cross.
    const int whole = seconds > 0 ? int(std::floor(seconds)) : 0;
    if (m_postedElapsedSecond.exchange(whole) == whole)
        return;
    publish(this, m_elapsedSeconds, whole, &PlaybackManager::elapsedSecondsChanged);
}

void PlaybackManager::scheduleQueueSnapshot()
{
    // A track change sends several events (the item, the queue, the status): they are saved together,
    // once, when the main thread next takes its posted calls.
    if (!m_queueSnapshotPending.exchange(true))
        sorvel::postTo(this, [this] { writePendingQueueSnapshot(); });
}

void PlaybackManager::writePendingQueueSnapshot()
{
    if (m_queueSnapshotPending.exchange(false))
        saveQueueSnapshot();
}

void PlaybackManager::saveQueueSnapshot()
{
    const auto current = m_player->currentItem();
    if (!current)
        return; // the earlier record stays
    model::PlaybackQueueSnapshot snapshot;
    // A library-sized queue would make every save write megabytes: keep what a restore can use.
    snapshot.upcoming = QStringList{current->id} + idsOf(m_player->firstUpcomingItems(kSnapshotLimit - 1));
    snapshot.history = idsOf(m_player->lastHistoryItems(kSnapshotLimit));
    snapshot.upNext = idsOf(m_player->upNextItems());
    snapshot.currentDuration =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(std::max(0.0, m_player->elapsedTime())));
    if (log()->should_log(spdlog::level::debug)) {
        const auto list = [](const QStringList& ids) {
            return "[" + (ids.isEmpty() ? std::string{} : "\"" + ids.join(QStringLiteral("\", \"")).toStdString() + "\"") + "]";
        };
        SLOG(log(), debug,
             "updateQueueSnapshot: PlaybackQueueSnapshot(currentDuration: "
                 + std::to_string(std::chrono::duration<double>(snapshot.currentDuration).count())
                 + " seconds, history: " + list(snapshot.history) + ", upNext: " + list(snapshot.upNext.value_or(QStringList{}))
                 + ", upcoming: " + list(snapshot.upcoming) + ")",
             {});
    }
    m_settings.setValue(model::keys::playbackQueueSnapshot, std::optional<model::PlaybackQueueSnapshot>(snapshot));
    m_settings.sync();
}

} // namespace sorvel::playback
