// The player's side of the audio player: building an item's source, and the reactions to the audio player's
// events (item changes, elapsed time, status, errors, the end of an item and the hand-over to the next).

#include "SorvelPlayer/SorvelPlayer.h"

#include "SorvelPlayer/FallbackSource.h"

#include "SorvelLog/Log.h"

#include <QFile>
#include <QFileInfo>

namespace sorvel::player {

namespace {

std::string idText(const std::optional<SorvelPlayerItem>& item) { return item ? item->id.toStdString() : "nil"; }

} // namespace

// --- Audio player events (player thread, in order) --------------------------------------------------------

void SorvelPlayer::onAudioEvent(const AudioPlayerEvent& e)
{
    using K = AudioPlayerEvent::Kind;
    switch (e.kind) {
    case K::ItemWillChange: {
        SLOG(m_log, info, "audioPlayerItemWillDidChange item=" + idText(e.item), {});
        std::optional<QString> id = e.item ? std::optional(e.item->id) : std::nullopt;
        submit([id](SorvelPlayerDelegate& d) { d.currentItemWillChange(id); });
        break;
    }
    case K::ItemDidChange: {
        SLOG(m_log, info, "audioPlayerItemDidChange item=" + idText(e.item), {});
        // A pause cut a pending hand-over short: the item handed over is now the one to be heard, so the queue
        // moves to it as well (a replay under repeat one is its current item already, heard afresh). Only the
        // pause's event says so: the item that took over at a hand-over may at once be handed over again.
        if (e.handOverCutShort && m_handedOver && e.item == m_handedOver->item) {
            const bool replay = m_handedOver->replay;
            m_handedOver.reset();
            m_finishDeferred = false;
            if (replay)
                setMarkedItem(std::nullopt);
            else if (auto q = queue(); q && q->followingItem() == e.item)
                q->forward(1);
        }
        updateNowPlaying();
        std::optional<QString> id = e.item ? std::optional(e.item->id) : std::nullopt;
        submit([id](SorvelPlayerDelegate& d) { d.currentItemDidChange(id); });
        break;
    }
    case K::ElapsedTimeDidChange: handleElapsedTime(e.duration); break;
    case K::PlaybackStatusDidChange:
        SLOG(m_log, info, std::string("audioPlayerPlaybackStatusDidChange playbackStatus=") + toString(e.status), {});
        setPlaybackStatus(e.status);
        break;
    case K::DidError:
        SLOG(m_log, info, "audioPlayerDidError error=" + describeError(e.error).toStdString(), {});
        handleError(e.error, e.item);
        break;
    case K::DidPlayToTheEnd: handleDidPlayToTheEnd(e.item); break;
    case K::DidFinishBufferItem: handleFinishBufferItem(); break;
    case K::AudibilityDidChange:
        m_audible = e.audible;
        updateNowPlayingState();
        break;
    }
}

void SorvelPlayer::handleElapsedTime(double seconds)
{
    submit([seconds](SorvelPlayerDelegate& d) { d.elapsedTimeDidChange(seconds); });
    m_nowPlaying.setElapsed(seconds);
    const auto item = currentItem();
    if (!item)
        return;
    const auto metadata = itemMetadata(item->id);
    if (!metadata || m_markedItem)
        return;
    if (m_audioPlayer->elapsedTime() > metadata->duration / 2) {
        setMarkedItem(*item);
        // The id is taken now: read later, the queue may already stand on the next item.
        submit([id = item->id](SorvelPlayerDelegate& d) { d.didMarkAsPlayed(id); });
        auto q = queue();
        if (const auto next = q ? q->nextItem() : std::nullopt) {
            try {
                m_audioPlayer->preload(*next);
            } catch (const std::exception& e) {
                SLOG(m_log, warn, "preload of the next item failed", {{"itemId", next->id.toStdString()}, {"error", e.what()}});
            }
        }
    }
}

void SorvelPlayer::handleFinishBufferItem()
{
    SLOG(m_log, info, "audioPlayerDidFinishBufferItem", {});
    if (m_audioPlayer->pendingItem()) {
        // The item handed over is read to its end before it is heard: the queue has not moved to it yet, so
        // its successor is chosen once it has (at the hand-over).
        m_finishDeferred = true;
        return;
    }
    auto q = queue();
    const auto next = q ? nextPlay(*q) : std::nullopt;
    if (!next)
        return;
    try {
        m_audioPlayer->replace(next->item);
        m_handedOver = next;
        m_handoverFailed = false;
    } catch (...) {
        // The current item plays out; at its end the queue moves on and the next item is loaded afresh.
        SLOG(m_log, error, "replace of the next item failed: " + describeError(std::current_exception()).toStdString(),
             {{"itemId", next->item.id.toStdString()}});
        m_handoverFailed = true;
        submit([e = std::current_exception()](SorvelPlayerDelegate& d) { d.didError(e); });
    }
}

void SorvelPlayer::handleDidPlayToTheEnd(const std::optional<SorvelPlayerItem>& tookOver)
{
    SLOG(m_log, info, "audioPlayerDidPlayToTheEnd", {});
    didPlayToEnd();
    auto q = queue();
    const bool handedOver = tookOver.has_value();
    // What was handed over decides, not the mode now: a change of mode since then has not been checked yet.
    const bool replay = handedOver && m_handedOver && m_handedOver->replay;
    m_handedOver.reset();
    const bool failedHandover = std::exchange(m_handoverFailed, false);
    if (!handedOver)
        m_finishDeferred = false;
    if (replay) {
        // The same item plays again from its first sample: the queue stays on it.
        if (std::exchange(m_finishDeferred, false))
            handleFinishBufferItem();
        return;
    }
    if (!handedOver && q && q->repeatMode() == RepeatMode::One) {
        playCurrentItem(); // nothing was queued behind it: start it again
        return;
    }
    if (q && q->nextItem()) {
        SLOG(m_log, debug, "Found next track, calling playbackQueue.forward()", {});
        q->forward(1);
        // At a hand-over the queue now stands exactly on the item being heard; otherwise start it.
        if (!handedOver || failedHandover)
            playCurrentItem();
        else if (std::exchange(m_finishDeferred, false))
            handleFinishBufferItem();
        return;
    }
    didPlayQueueToTheEnd();
    if (q && q->repeatMode() == RepeatMode::All) {
        SLOG(m_log, debug, "Repeat all found, playing from the beginning", {});
        m_audioPlayer->pause();
        q->restart();
        q->setRepeatMode(RepeatMode::All);
        if (const auto first = q->currentItem(); first && loadCurrentIntoAudioPlayer(*first))
            m_audioPlayer->play(); // the status may still read "playing": start the audio player itself
        return;
    }
    SLOG(m_log, debug, "No repeat set, stopping...", {});
    if (q)
        q->restart();
    stopNow();
}

// --- Sources ---------------------------------------------------------------------------------------------

std::shared_ptr<PlayerSource> SorvelPlayer::audioPlayerItemAudioSource(const SorvelPlayerItem& item)
{
    const QString& id = item.id;
    if (auto local = m_delegate.sorvelPlayerItemLocalUrl(id)) {
        SLOG(m_log, info, "audioPlayerItemBufferedAudioStream id=" + id.toStdString() + " Got local path, playing that", {});
        // A damaged download is the owner's to mark; the track streams meanwhile.
        const auto damaged = [this, id](const std::string& why) {
            SLOG(m_log, warn, "the downloaded file of item " + id.toStdString() + " is damaged, streaming it instead: " + why, {});
            submit([id](SorvelPlayerDelegate& d) { d.downloadedFileIsDamaged(id); });
        };
        const auto stream = [this, id] {
            const StreamRequest remote = streamRequest(id);
            SLOG(m_log, info, "audioPlayerItemBufferedAudioStream id=" + id.toStdString() + " Streaming from remote URL", {});
            return m_options.sourceFactory(id, std::nullopt, remote.request, remote.format, *this);
        };
        return fileSource(id, local->url, local->format, stream, damaged, std::nullopt);
    }
    const StreamRequest remote = streamRequest(id);
    const auto stream = [this, id, remote] { return m_options.sourceFactory(id, std::nullopt, remote.request, remote.format, *this); };
    if (const auto cached = cacheDestination(id, remote.request.url(), toRaw(remote.format));
        cached && QFileInfo(*cached).isReadable()) {
        SLOG(m_log, info,
             "audioPlayerItemBufferedAudioStream id=" + id.toStdString() + " Found cached downloaded version, playing that", {});
        markCacheFileUsed(*cached);
        // A damaged copy goes, so the next finished stream can take its place.
        const auto damaged = [this, id, path = *cached](const std::string& why) {
            SLOG(m_log, warn, "the cached copy of item " + id.toStdString() + " is damaged, dropping it: " + why, {});
            QFile::remove(path);
        };
        std::optional<double> length;
        if (const auto metadata = itemMetadata(id); metadata && metadata->duration > 0)
            length = metadata->duration;
        return fileSource(id, QUrl::fromLocalFile(*cached), remote.format, stream, damaged, length);
    }
    SLOG(m_log, info, "audioPlayerItemBufferedAudioStream id=" + id.toStdString() + " Streaming from remote URL", {});
    return stream();
}

StreamRequest SorvelPlayer::streamRequest(const QString& itemId)
{
    StreamRequest remote = m_delegate.sorvelPlayerItemRemoteUrl(itemId);
    const QUrl url = remote.request.url();
    if (!url.isValid() || url.isEmpty())
        throw std::runtime_error("the stream request of item " + itemId.toStdString() + " has no URL");
    return remote;
}

std::shared_ptr<PlayerSource> SorvelPlayer::fileSource(const QString& itemId, const QUrl& file, Format format,
                                                       const std::function<std::shared_ptr<PlayerSource>()>& stream,
                                                       const std::function<void(const std::string&)>& damaged,
                                                       std::optional<double> length)
{
    std::shared_ptr<PlayerSource> source;
    try {
        source = m_options.sourceFactory(itemId, file, std::nullopt, format, *this);
    } catch (const std::exception& e) {
        damaged(std::string("it cannot be opened: ") + e.what());
        return stream();
    }
    return std::make_shared<FallbackSource>(std::move(source), stream, damaged, length);
}

} // namespace sorvel::player
