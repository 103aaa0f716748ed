#pragma once
// Which of the decoder's formats a file's own bytes announce, for files that come without a stated format.

#include "AudioReader/Format.h"
#include "DataReader/DataReader.h"

#include <memory>
#include <optional>

namespace sorvel::audio {

/// FLAC by its stream marker (behind an ID3v2 tag too), MPEG-4 by its file-type atom with the codec of its
/// sample description (ALAC, else AAC), MP3 by a frame header (or an ID3v2 tag before audio that is not
/// FLAC). None when the bytes do not tell. Throws what the reader throws.
std::optional<Format> formatOfContent(const std::shared_ptr<DataReader>& reader);

} // namespace sorvel::audio
