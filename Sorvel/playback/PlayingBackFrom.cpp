/*
 * Translates the source a play was started from into the kind kept in the play history.
 */
#include "Sorvel/playback/PlayingBackFrom.h"

namespace sorvel::playback {

model::PlaybackHistory::Kind PlayingBackFrom::historyKind() const
{
    using H = model::PlaybackHistory::Kind;
    switch (kind) {
    case Kind::Album: return H::Album;
    case Kind::Playlist: return H::Playlist;
    case Kind::Artist: return H::Artist;
    case Kind::Genre: return H::Genre;
    case Kind::Favorites: return H::Favorite;
    case Kind::Downloads: return H::Download;
    case Kind::Nothing: return H::None;
    }
    // Reached only by a value outside the enumerators, which counts as no source.
    return H::None;
}

} // namespace sorvel::playback
