#pragma once
// Builds the decoder of an item from the decoding library (AudioReader), and tells its errors apart.

#include "SorvelPlayer/SorvelPlayer.h"

namespace sorvel::player {

/// Local files through AudioSource(itemId, url, format); streams through AudioSource(itemId, streams, request,
/// format, extension), whose finished download reaches SorvelPlayer::didCompleteRemoteDownload(). Without
/// `streams` a stream fails to open.
SorvelPlayer::SourceFactory defaultSourceFactory(const std::shared_ptr<audio::StreamServices>& streams);

/// The data was not in the codec the item announced (reported as "Not allowed to transcode audio").
bool isTranscodingError(const std::exception_ptr& error);
/// A failure of the stream's transfer (the network, or the remote reader giving up): not worth a crash report.
bool isTransferError(const std::exception_ptr& error);

} // namespace sorvel::player
