#pragma once
// Deterministic names for generated artists, albums, tracks, playlists, collections, genres and lyrics.
// A few names carry non-ASCII letters, quotes and leading articles, as real libraries do.

#include <cstdint>
#include <string>
#include <vector>

namespace sorvel::testserver::names {

std::string artist(uint64_t hash, uint32_t index, bool demo);
std::string album(uint64_t hash, uint32_t index, bool demo);
std::string track(uint64_t hash, uint32_t index, bool demo);
std::string playlist(uint64_t hash, uint32_t index, bool demo);
std::string collection(uint64_t hash, uint32_t index, bool demo);
std::vector<std::string> genres(uint64_t hash);
std::string tag(uint64_t hash);
/// One line of lyrics (never empty).
std::string lyricLine(uint64_t hash);

/// The server's sort name of a non-track item: lower case, leading "the"/"a"/"an" dropped, some
/// punctuation removed, runs of digits padded so that "Track 10" sorts after "Track 9".
std::string sortName(const std::string& name);

} // namespace sorvel::testserver::names
