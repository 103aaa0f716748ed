#pragma once
// Artwork addresses of stored rows and the stream request of a track, built by the signed-in
// session's client, which the caller passes in with what else the choice needs.

#include "Sorvel/model/ErrorReporting.h"
#include "Sorvel/model/Entities.h"
#include "Sorvel/model/Settings.h"
#include "server-client/Client.h"
#include "server-client/Reachability.h"

#include <QNetworkRequest>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace sorvel::model {

/// An address, its ready request, and the format the player must expect from it.
struct TrackStream {
    QUrl url;
    QNetworkRequest request;
    player::Format format = player::Format::Mp3;
};

/// The primary artwork of a row: none without an id.
std::optional<QUrl> primaryImageUrl(const Album& album, const client::Client& client);
std::optional<QUrl> primaryImageUrl(const Artist& artist, const client::Client& client);
std::optional<QUrl> primaryImageUrl(const Playlist& playlist, const client::Client& client);
/// A track's artwork: the album's id and tag where it has them, else its own; none for a value that
/// is not stored.
std::optional<QUrl> albumImageUrl(const Track& track, const client::Client& client);

/// The server's file when the player decodes the track's codec and the file is within the quality's
/// bit rate (or the rate is unknown, or there is no limit); else an MP3 stream at that bit rate. The
/// quality is "regularBitrate" or "cellularBitrate" as the connection `reachability` reports decides;
/// none (nobody signed in) uses "cellularBitrate". The track must be stored with an id; throws what
/// the client's address builders throw for an id that cannot be a path segment.
/// The choice leaves a "SorvelPlayerItem" breadcrumb with the track's codec, container and duration.
TrackStream buildStreamUrl(const Track& track, const client::Client& client, const client::Reachability* reachability,
                           const Settings& settings, const ErrorReporting& reporting = {});
/// The server's file, to be played as `format`.
TrackStream buildOriginalStreamUrl(const Track& track, const client::Client& client, player::Format format);
/// A stream transcoded to `format` (container and codec) at `bitrate` bits per second (none: no limit);
/// the player expects MP3 whatever `format` says.
TrackStream buildTranscodingStreamUrl(const Track& track, const client::Client& client, const QString& format,
                                      std::optional<std::uint32_t> bitrate);

} // namespace sorvel::model
