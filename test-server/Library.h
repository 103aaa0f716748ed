#pragma once
// The served library. Generated items (artists, albums, tracks) are pure functions of the seed and their
// index, computed when asked for; what changes at run time (renames, deletions, added items, user data,
// playlists, collections, views) lives in small overlays. All members expect the caller to hold mutex():
// shared for reads, unique for writes.

#include "test-server/Ids.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sorvel::testserver {

class MediaSet;
struct MediaFile;

struct Sizes {
    uint32_t artists = 0;
    uint32_t albums = 0;
    uint32_t tracks = 0;
    uint32_t playlists = 0;
    uint32_t collections = 0;
    uint32_t libraries = 1;
};

struct ServerVersion {
    int major = 10, minor = 11, patch = 11;
    std::string text() const { return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch); }
    bool atLeast(int a, int b, int c) const
    {
        if (major != a)
            return major > a;
        if (minor != b)
            return minor > b;
        return patch >= c;
    }
};

struct UserData {
    int64_t playCount = 0;
    bool isFavorite = false;
    bool played = false;
    int64_t lastPlayed = 0; // ticks; 0 = never
    int64_t positionTicks = 0;
};

enum class LyricsKind { None, Plain, Synced };

struct LyricLine {
    std::string text;
    std::optional<int64_t> start;
};

struct ArtistRec {
    std::string name;
    int64_t dateCreated = 0;
    std::vector<std::string> genres;
    bool hasPrimary = true;
    bool hasBackdrop = false;
};

struct AlbumRec {
    std::string name;
    uint32_t artist = 0;
    int year = 0;
    int64_t dateCreated = 0;
    std::vector<std::string> genres;
    uint32_t library = 0; // view index
    bool hasPrimary = true;
    std::optional<double> gain;
};

struct TrackRec {
    std::string name;
    uint32_t album = 0;
    int number = 1;
    int disc = 1;
    std::vector<uint32_t> artists; // the album artist first
    int64_t dateCreated = 0;
    uint32_t media = 0; // index into MediaSet::files()
    std::vector<std::string> tags;
    std::optional<double> gain;
    LyricsKind lyrics = LyricsKind::None;
    bool hasPrimary = false; // embedded artwork of its own
};

struct PlaylistEntry {
    uint32_t track = 0;
    uint32_t entry = 0; // serial number; the entry's own id on servers older than 10.10.3
};

struct PlaylistRec {
    std::string name;
    int64_t dateCreated = 0;
    bool isPublic = true;
    bool hasPrimary = false;
    std::string mediaType = "Audio";
    std::vector<PlaylistEntry> entries;
};

struct CollectionRec {
    std::string name;
    int64_t dateCreated = 0;
    bool hasPrimary = false;
    std::vector<ItemRef> items;
};

struct ViewRec {
    std::string name;
    std::string collectionType; // "music", "playlists", "boxsets", "movies"
    std::string type;           // "CollectionFolder", "ManualPlaylistsFolder"
    int64_t dateCreated = 0;
};

/// What every track of an album repeats in a listing; see Library::albumFacts.
struct AlbumFacts {
    AlbumRec rec;
    std::string id;
    std::string premiereDate; // as written
    std::optional<std::string> primaryTag;
    std::string primaryBlurHash;       // when it has a primary image
    std::vector<std::string> genreIds; // in the order of rec.genres
};

/// What a listing writes of an artist named by a track or album.
struct ArtistFacts {
    std::string name;
    std::string id;
    bool exists = false;
};

/// Values made lazily by index and kept until reset. Readers (under the library's shared lock) may
/// fill slots at once; reset needs the unique lock, so that no reader holds a value it frees.
template <typename T>
class Memo {
public:
    ~Memo() { reset(0); }

    void reset(size_t size)
    {
        for (size_t i = 0; i < m_size; ++i)
            delete m_slots[i].load(std::memory_order_relaxed);
        m_slots = std::make_unique<std::atomic<const T*>[]>(size);
        m_size = size;
    }

    template <typename Make>
    const T& get(size_t index, Make&& make) const
    {
        if (index >= m_size)
            throw std::logic_error("memo index beyond the library");
        std::atomic<const T*>& slot = m_slots[index];
        if (const T* value = slot.load(std::memory_order_acquire))
            return *value;
        const T* made = new T(make());
        const T* expected = nullptr;
        if (slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
            return *made;
        delete made; // another reader made it first
        return *expected;
    }

private:
    std::unique_ptr<std::atomic<const T*>[]> m_slots;
    size_t m_size = 0;
};

struct LibraryConfig {
    uint64_t seed = 1;
    Sizes sizes;
    bool demo = false;
    ServerVersion version;
};

class Library {
public:
    /// The demo library's one track with Spanish lyrics (and a Spanish name); the first generated track.
    static constexpr uint32_t kSpanishDemoTrack = 0;

    Library(LibraryConfig config, const MediaSet& media);

    std::shared_mutex& mutex() const { return m_mutex; }
    const LibraryConfig& config() const { return m_config; }
    const IdCodec& ids() const { return m_ids; }
    const MediaSet& media() const { return m_media; }
    std::string id(ItemRef ref) const { return m_ids.encode(ref); }
    const std::string& serverId() const { return m_serverId; }

    /// Counts every change of items or their order; list caches compare it.
    uint64_t revision() const { return m_revision; }
    /// Counts every change of user data (favourites, plays).
    uint64_t userRevision() const { return m_userRevision; }

    uint32_t artistCount() const { return m_config.sizes.artists + uint32_t(m_extraArtists.size()); }
    uint32_t albumCount() const { return m_config.sizes.albums + uint32_t(m_extraAlbums.size()); }
    uint32_t trackCount() const { return m_config.sizes.tracks + uint32_t(m_extraTracks.size()); }
    uint32_t playlistCount() const { return uint32_t(m_playlists.size()); }
    uint32_t collectionCount() const { return uint32_t(m_collections.size()); }
    uint32_t viewCount() const { return uint32_t(m_views.size()); }

    /// Whether the item exists now (not deleted, and neither is its album or library).
    bool exists(ItemRef ref) const;

    ArtistRec artist(uint32_t index) const;
    AlbumRec album(uint32_t index) const;
    TrackRec track(uint32_t index) const;
    const PlaylistRec& playlist(uint32_t index) const { return m_playlists[index]; }
    const CollectionRec& collection(uint32_t index) const { return m_collections[index]; }
    const ViewRec& view(uint32_t index) const { return m_views[index]; }
    std::string name(ItemRef ref) const;

    /// The album of a track and the library of an album, without making the whole record.
    uint32_t trackAlbum(uint32_t track) const;
    uint32_t albumLibrary(uint32_t album) const;

    /// The album's existing tracks ordered by disc and number.
    std::vector<uint32_t> albumTracks(uint32_t album) const;
    std::vector<uint32_t> artistAlbums(uint32_t artist) const;
    const MediaFile& trackMedia(uint32_t track) const;
    int64_t runTimeTicks(ItemRef ref) const;
    std::vector<LyricLine> lyrics(uint32_t track) const;
    bool hasLyrics(uint32_t track, const TrackRec& rec) const;

    /// An album's and an artist's record as listings write them, made once until the library next
    /// changes: a page of 200 tracks would otherwise make the same few records hundreds of times.
    const AlbumFacts& albumFacts(uint32_t album) const;
    const ArtistFacts& artistFacts(uint32_t artist) const;
    /// The id of a genre's item.
    std::string genreId(const std::string& genre) const;

    UserData userData(ItemRef ref) const;
    /// The tag of the item's image of that type ("Primary", "Backdrop"); none when it has none.
    std::optional<std::string> imageTag(ItemRef ref, const std::string& type) const;
    std::string blurHash(ItemRef ref, const std::string& type) const;
    uint64_t imageSeed(ItemRef ref, const std::string& type) const;

    // Changes (unique lock).
    void rename(ItemRef ref, const std::string& name);
    void remove(ItemRef ref);
    void setUserData(ItemRef ref, const UserData& data);
    void bumpImage(ItemRef ref);
    uint32_t addArtist(ArtistRec rec);
    uint32_t addAlbum(AlbumRec rec);
    uint32_t addTrack(TrackRec rec);
    uint32_t addPlaylist(PlaylistRec rec);
    uint32_t addCollection(CollectionRec rec);
    uint32_t addView(ViewRec rec);
    PlaylistRec& playlistForEdit(uint32_t index);
    CollectionRec& collectionForEdit(uint32_t index);
    uint32_t nextEntrySerial() { return m_nextEntry++; }
    void setLyrics(uint32_t track, std::optional<std::vector<LyricLine>> lines);
    void touch() { changed(); }

    /// The music libraries (view indexes) that exist now.
    std::vector<uint32_t> musicLibraries() const;
    uint32_t playlistsFolder() const { return m_playlistsFolder; }
    uint32_t collectionsFolder() const { return m_collectionsFolder; }

private:
    ArtistRec generatedArtist(uint32_t index) const;
    AlbumRec generatedAlbum(uint32_t index) const;
    TrackRec generatedTrack(uint32_t index) const;
    uint32_t albumOfGeneratedTrack(uint32_t track) const;
    uint32_t artistOfGeneratedAlbum(uint32_t album) const;
    int64_t dateOfGeneratedAlbum(uint32_t album) const;
    uint32_t firstGeneratedTrack(uint32_t album) const;
    int64_t dateOfGeneratedTrack(uint32_t index, uint64_t hash) const;
    bool hasImage(ItemRef ref, const std::string& type) const;
    /// Every change of items or their order: counts the revision and forgets what was made of the old state.
    void changed();
    uint64_t hash(ItemRef ref, uint64_t salt = 0) const { return itemHash(m_config.seed, ref, salt); }
    bool deleted(ItemRef ref) const { return m_deleted.count(ref.key()) != 0; }

    LibraryConfig m_config;
    const MediaSet& m_media;
    IdCodec m_ids;
    mutable std::shared_mutex m_mutex;

    uint64_t m_revision = 1;
    uint64_t m_userRevision = 1;
    uint32_t m_nextEntry = 1;
    uint32_t m_playlistsFolder = 0;
    uint32_t m_collectionsFolder = 0;

    std::vector<ArtistRec> m_extraArtists;
    std::vector<AlbumRec> m_extraAlbums;
    std::vector<TrackRec> m_extraTracks;
    std::unordered_map<uint32_t, std::vector<uint32_t>> m_extraTracksByAlbum;
    std::unordered_map<uint32_t, std::vector<uint32_t>> m_extraAlbumsByArtist;
    std::vector<PlaylistRec> m_playlists;
    std::vector<CollectionRec> m_collections;
    std::vector<ViewRec> m_views;

    std::unordered_set<uint64_t> m_deleted;
    std::unordered_map<uint64_t, std::string> m_names;
    std::unordered_map<uint64_t, UserData> m_userData;
    std::unordered_map<uint64_t, uint32_t> m_imageVersions;
    std::unordered_map<uint32_t, std::optional<std::vector<LyricLine>>> m_lyrics;
    mutable std::unordered_map<uint64_t, std::string> m_blurHashes; // guarded by m_blurMutex
    mutable std::shared_mutex m_blurMutex;
    std::string m_serverId;
    Memo<AlbumFacts> m_albumFacts;
    Memo<ArtistFacts> m_artistFacts;
};

} // namespace sorvel::testserver
