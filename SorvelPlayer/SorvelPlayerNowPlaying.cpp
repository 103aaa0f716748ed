// Now Playing information and the media-command state, kept in step with the player.

#include "SorvelPlayer/SorvelPlayer.h"

#include "SorvelLog/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cmath>

namespace sorvel::player {

// Runs again and again but does its work just once per item: a call with the id already shown
// returns early, so elapsed time and command states are not refreshed by it. For a new id it
// replaces the information first and then updates the commands.
void SorvelPlayer::updateNowPlaying()
{
    const auto item = currentItem();
    const std::optional<QString> id = item ? std::optional(item->id) : std::nullopt;
    {
        // The lock covers only the check and the new id, and is released before the delegate is
        // asked and the artwork written.
        std::lock_guard lock{m_nowPlayingMutex};
        // The flag tells "nothing shown yet" from "shown with no item". Both have an empty id, so
        // without it a first call with no item would return without publishing anything.
        if (m_nowPlayingShown && id == m_nowPlayingInfoItemId)
            return; // rebuilt only when the item changes
        m_nowPlayingShown = true;
        m_nowPlayingInfoItemId = id;
    }
    // Starting from the existing information keeps fields that are not set here, such as the
    // playback rate.
    NowPlayingInfo info = m_nowPlaying.info().value_or(NowPlayingInfo{});
    info.itemId = id;
    info.elapsed = m_audioPlayer ? m_audioPlayer->elapsedTime() : 0.0;
    // An item without metadata shows none: the previous item's texts and length would be wrong.
    info.duration.reset();
    info.title.reset();
    info.artist.reset();
    info.albumTitle.reset();
    if (id) {
        if (const auto m = itemMetadata(*id)) {
            // Rounded down to a whole number: a duration of 215.9 is shown as 215.
            info.duration = qint64(std::floor(m->duration));
            info.title = m->title;
            info.artist = m->artists;
            info.albumTitle = m->albumName;
        }
        // Assigned even when there is no artwork, so the previous item's picture is cleared.
        info.artworkUrl = writeArtwork(*id);
    } else {
        info.artworkUrl.reset();
    }
    m_nowPlaying.setInfo(info);
    const bool favourite = id ? m_delegate.sorvelPlayerItemIsFavorite(*id) : false;
    const bool next = canSkipToNext();
    updateCommands([&](RemoteCommandState& c) {
        c.previousTrackEnabled = true;
        c.nextTrackEnabled = next;
        c.likeActive = favourite;
    });
}

// The artwork as a file that MPRIS clients can read (the delegate gives only bytes that decode).
std::optional<QString> SorvelPlayer::writeArtwork(const QString& itemId)
{
    const auto bytes = m_delegate.sorvelPlayerItemArtwork(itemId);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    QDir().mkpath(m_artworkFolder);
    QFile::setPermissions(m_artworkFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Named by its content, so items with the same artwork share one file and an existing file
    // need not be written again.
    const QString name = QString::fromLatin1(QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex());
    const QString path = m_artworkFolder + QLatin1Char('/') + name;
    if (!QFile::exists(path)) {
        // Written under a temporary name and renamed afterwards, so a client does not open the
        // final path while the bytes are still being written.
        QFile f(path + QStringLiteral(".part"));
        if (!f.open(QIODevice::WriteOnly) || f.write(*bytes) != bytes->size())
            return std::nullopt;
        f.close();
        QFile::rename(path + QStringLiteral(".part"), path);
    }
    return QUrl::fromLocalFile(path).toString();
}

void SorvelPlayer::updateNowPlayingState()
{
    // Both conditions are needed: a player that is set to play but not yet audible is shown as
    // paused.
    const bool playing = m_audible && m_playbackStatus.load() != PlaybackStatus::Paused;
    m_nowPlaying.setPlaybackState(playing ? NowPlayingState::Playing : NowPlayingState::Paused);
}

void SorvelPlayer::updateNowPlayingPlaybackRate()
{
    auto info = m_nowPlaying.info();
    const double rate = m_playbackStatus.load() == PlaybackStatus::Paused ? 0.0 : 1.0;
    // A missing rate counts as 0, so pausing writes nothing when no rate was ever set.
    if (!info || info->playbackRate.value_or(0.0) == rate)
        return; // the rate is only written into existing information
    info->playbackRate = rate;
    m_nowPlaying.setInfo(info);
}

void SorvelPlayer::updateCommands(const std::function<void(RemoteCommandState&)>& change) { m_nowPlaying.updateCommands(change); }

void SorvelPlayer::updateRepeatModeCommand()
{
    // Both values are read before the update, so the callback only assigns them.
    const RepeatMode mode = repeatMode();
    const bool next = canSkipToNext();
    updateCommands([&](RemoteCommandState& c) {
        c.repeatType = mode;
        c.nextTrackEnabled = next;
    });
}

void SorvelPlayer::updateShuffleModeCommand()
{
    const ShuffleMode mode = shuffleMode();
    updateCommands([&](RemoteCommandState& c) { c.shuffleType = mode; });
}

} // namespace sorvel::player
