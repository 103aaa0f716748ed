#pragma once
// Where the current play was started from; recorded with each played track in the play history.

#include "Sorvel/model/Entities.h"

#include <QString>

namespace sorvel::playback {

struct PlayingBackFrom {
    enum class Kind { Album, Playlist, Artist, Genre, Favorites, Downloads, Nothing };
    Kind kind = Kind::Nothing;
    QString id; // the album's, playlist's or artist's server id, or the genre's name

    static PlayingBackFrom album(QString id) { return {Kind::Album, std::move(id)}; }
    static PlayingBackFrom playlist(QString id) { return {Kind::Playlist, std::move(id)}; }
    static PlayingBackFrom artist(QString id) { return {Kind::Artist, std::move(id)}; }
    static PlayingBackFrom genre(QString name) { return {Kind::Genre, std::move(name)}; }
    static PlayingBackFrom favorites() { return {Kind::Favorites, {}}; }
    static PlayingBackFrom downloads() { return {Kind::Downloads, {}}; }
    static PlayingBackFrom nothing() { return {Kind::Nothing, {}}; }

    /// The history row kind of this source.
    model::PlaybackHistory::Kind historyKind() const;

    friend bool operator==(const PlayingBackFrom&, const PlayingBackFrom&) = default;
};

} // namespace sorvel::playback
