#pragma once
// Small enumerations stored as settings by their raw values.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace sorvel::model {

/// Streaming and download quality; raw values 0 to 3.
enum class PlaybackQuality { Maximum = 0, Kbs320 = 1, Kbs256 = 2, Kbs128 = 3 };

inline std::optional<PlaybackQuality> playbackQualityFromRaw(long long raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<PlaybackQuality>(raw);
}
inline int toRaw(PlaybackQuality q) { return static_cast<int>(q); }
/// The target bit rate in bits per second; none for Maximum (the server's file, not transcoded).
inline std::optional<std::uint32_t> bitrate(PlaybackQuality q)
{
    switch (q) {
    case PlaybackQuality::Maximum: return std::nullopt;
    case PlaybackQuality::Kbs320: return 320000;
    case PlaybackQuality::Kbs256: return 256000;
    case PlaybackQuality::Kbs128: return 128000;
    }
    return std::nullopt;
}

// Sort orders of the library screens; the raw value of each case is its name.

/// The Albums screen (AlbumsView.AlbumsListOrder).
enum class AlbumsListOrder { DateAdded, AlbumArtist, Name, ReleaseYear };
/// A playlist's items.
enum class PlaylistsSortOrder { Playlist, AlbumArtist, Album, Track, DateAdded };
/// The Songs and Favorites screens' track order.
enum class SortOrder { AlbumName, AlbumArtist, ReleaseYear, DateAdded, PlayCount, SortName };

namespace detail {
inline constexpr std::array<const char*, 4> kAlbumsListOrder{"dateAdded", "albumArtist", "name", "releaseYear"};
inline constexpr std::array<const char*, 5> kPlaylistsSortOrder{"playlist", "albumArtist", "album", "track", "dateAdded"};
inline constexpr std::array<const char*, 6> kSortOrder{"albumName", "albumArtist", "releaseYear",
                                                       "dateAdded", "playCount",   "sortName"};
template <class E, std::size_t N>
std::optional<E> fromNames(const std::array<const char*, N>& names, const QString& raw)
{
    for (std::size_t i = 0; i < N; ++i)
        if (raw == QLatin1String(names[i]))
            return static_cast<E>(i);
    return std::nullopt;
}
} // namespace detail

inline QString toRaw(AlbumsListOrder o) { return QString::fromLatin1(detail::kAlbumsListOrder[static_cast<std::size_t>(o)]); }
inline QString toRaw(PlaylistsSortOrder o) { return QString::fromLatin1(detail::kPlaylistsSortOrder[static_cast<std::size_t>(o)]); }
inline QString toRaw(SortOrder o) { return QString::fromLatin1(detail::kSortOrder[static_cast<std::size_t>(o)]); }

template <class E>
std::optional<E> fromRaw(const QString& raw);
template <>
inline std::optional<AlbumsListOrder> fromRaw<AlbumsListOrder>(const QString& raw)
{
    return detail::fromNames<AlbumsListOrder>(detail::kAlbumsListOrder, raw);
}
template <>
inline std::optional<PlaylistsSortOrder> fromRaw<PlaylistsSortOrder>(const QString& raw)
{
    return detail::fromNames<PlaylistsSortOrder>(detail::kPlaylistsSortOrder, raw);
}
template <>
inline std::optional<SortOrder> fromRaw<SortOrder>(const QString& raw)
{
    return detail::fromNames<SortOrder>(detail::kSortOrder, raw);
}

} // namespace sorvel::model
