/*
 * Builds the image URLs of library items and the stream a track is played from. buildStreamUrl
 * makes the choice: it takes a quality from the settings according to the connection, turns it
 * into a target bitrate, and hands over to either the original or the transcoding builder. Those
 * two ask the client for the request and pair it with the format the player is to expect.
 */
#include "Sorvel/model/TrackStreams.h"

#include "SorvelLog/Log.h"

namespace sorvel::model {
namespace {

std::shared_ptr<spdlog::logger> trackLog()
{
    static const auto log = sorvel::log::logger("Track");
    return log;
}

} // namespace

std::optional<QUrl> primaryImageUrl(const Album& album, const client::Client& client)
{
    return client.imageUrl(album.id, album.primaryImageTag);
}

std::optional<QUrl> primaryImageUrl(const Artist& artist, const client::Client& client)
{
    return client.imageUrl(artist.id, artist.primaryImageTag);
}

std::optional<QUrl> primaryImageUrl(const Playlist& playlist, const client::Client& client)
{
    return client.imageUrl(playlist.id, playlist.primaryImageTag);
}

std::optional<QUrl> albumImageUrl(const Track& track, const client::Client& client)
{
    // A track that is not stored gives no URL, and its image item and tag are not asked for.
    if (!track.isStored())
        return std::nullopt;
    return client.imageUrl(track.imageItemId(), track.imageTag());
}

TrackStream buildStreamUrl(const Track& track, const client::Client& client, const client::Reachability* reachability,
                           const Settings& settings, const ErrorReporting& reporting)
{
    // Without a reachability object, or with a status that does not map to Regular, the cellular
    // bitrate applies.
    const bool regular = reachability && client::streamQualitySetting(reachability->status()) == client::StreamQualitySetting::Regular;
    const PlaybackQuality quality = settings.value(regular ? keys::regularBitrate : keys::cellularBitrate);
    const auto target = bitrate(quality);

    SLOG(trackLog(), debug, "buildStreamUrl",
         {{"codec", track.codec.value_or(QStringLiteral("N/A")).toStdString()},
          {"container", track.container.value_or(QStringLiteral("N/A")).toStdString()},
          {"duration", std::to_string(track.durationInSeconds)}});
    reporting.breadcrumb(QStringLiteral("SorvelPlayerItem"), QStringLiteral("buildStreamUrl"),
                         {{QStringLiteral("codec"), track.codec.value_or(QStringLiteral("N/A"))},
                          {QStringLiteral("container"), track.container.value_or(QStringLiteral("N/A"))},
                          {QStringLiteral("duration"), track.durationInSeconds}});

    const auto format = track.playerFormat();
    // The original is used only if the player has a format for it and it fits the target; an
    // unknown track bitrate (0 or less) or an absent target counts as fitting. With a target of
    // 320000, a track at 320000 plays as it is and one at 900000 is transcoded. A track without a
    // player format is transcoded even when there is no target.
    if (format && (track.bitrate <= 0 || !target || qint64(*target) >= track.bitrate))
        return buildOriginalStreamUrl(track, client, *format);
    return buildTranscodingStreamUrl(track, client, QStringLiteral("mp3"), target);
}

TrackStream buildOriginalStreamUrl(const Track& track, const client::Client& client, player::Format format)
{
    trackLog()->info("buildOriginalStreamUrl track.id={}", track.idInContext().toStdString());
    auto request = client.downloadRequest(track.idInContext());
    return TrackStream{request.url, request.request, format};
}

TrackStream buildTranscodingStreamUrl(const Track& track, const client::Client& client, const QString& format,
                                      std::optional<std::uint32_t> bitrate)
{
    trackLog()->info("buildTranscodingStreamUrl bitrate={} track.id={}", bitrate ? std::to_string(*bitrate) : std::string{"nil"},
                     track.idInContext().toStdString());
    // Stays empty when no bitrate is given, so the client receives no rate rather than 0.
    std::optional<quint64> rate;
    if (bitrate)
        rate = *bitrate;
    auto request = client.audioUniversalUrl(track.idInContext(), format, rate);
    // Matches the "mp3" that buildStreamUrl requests; the two have to change together.
    return TrackStream{request.url, request.request, player::Format::Mp3};
}

} // namespace sorvel::model
