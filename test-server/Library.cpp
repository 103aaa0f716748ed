/*
 * Serves a music library whose artists, albums and tracks are computed from a seed and an index,
 * with later edits kept in side tables. An index below the configured size is generated; a higher
 * one, less that size, points into the vector of added items. The public getters pick the source
 * and lay renames over it, while exists() applies deletions. Renames, removals, additions and
 * image bumps go through changed(), which raises the revision and empties the memoised facts.
 * Several methods repeat a formula to avoid building a whole record, and those copies must stay
 * equal.
 */
#include "test-server/Library.h"

#include "test-server/Artwork.h"
#include "test-server/Dates.h"
#include "test-server/Media.h"
#include "test-server/Names.h"

#include <algorithm>
#include <mutex>

namespace sorvel::testserver {

namespace {

constexpr int64_t kMinute = 60 * kTicksPerSecond;

// Fractions of a second as the real library holds them: whole seconds, whole milliseconds, and
// arbitrary ticks, so that every date form the server writes appears.
int64_t fraction(uint64_t h)
{
    // The remainder picks the form and the bits from 8 up the amount, so the result stays below
    // one second. For h = 64000 the remainder is 1 and h >> 8 is 250, giving 2,500,000 ticks, or
    // 250 ms.
    switch (h % 3) {
    case 0: return 0;
    case 1: return int64_t((h >> 8) % 1000) * 10'000;
    default: return int64_t((h >> 8) % kTicksPerSecond);
    }
}

} // namespace

// The media set is kept by reference and must outlive the library. m_config is declared before
// m_ids, so its seed is already set when m_ids reads it.
Library::Library(LibraryConfig config, const MediaSet& media) : m_config(config), m_media(media), m_ids(m_config.seed)
{
    auto& s = m_config.sizes;
    const int64_t created = ticksOfDate(2021, 3, 1);
    // The music views come first, at indexes 0 up, because albumLibrary() uses album % libraries
    // directly as a view index. There is at least one even when the configured count is 0,
    // matching the max() there.
    for (uint32_t l = 0; l < std::max<uint32_t>(1, s.libraries); ++l)
        m_views.push_back({l == 0 ? "Music" : "Music " + std::to_string(l + 1), "music", "CollectionFolder", created + l * kMinute});
    // Taken before the push, so it is the index the new view is about to get.
    m_playlistsFolder = uint32_t(m_views.size());
    m_views.push_back({"Playlists", "playlists", "ManualPlaylistsFolder", created});
    m_collectionsFolder = uint32_t(m_views.size());
    m_views.push_back({"Collections", "boxsets", "CollectionFolder", created});
    m_views.push_back({"Films", "movies", "CollectionFolder", created});

    for (uint32_t p = 0; p < s.playlists; ++p) {
        const uint64_t h = hash({Kind::Playlist, p});
        PlaylistRec rec{names::playlist(h, p, m_config.demo),
                        ticksOfDate(2022, 1, 1) + int64_t(p) * 7 * 24 * 60 * kMinute + fraction(h),
                        true,
                        p % 3 != 2,
                        "Audio",
                        {}};
        if (s.tracks > 0) {
            // Three to 32 entries, but no more than there are tracks, since a playlist made here
            // holds no track twice.
            const uint32_t length = std::min<uint32_t>(s.tracks, 3 + uint32_t((h >> 16) % 30));
            std::unordered_set<uint32_t> used;
            // Draws may repeat, so the tries are capped at four per wanted entry; an unlucky
            // playlist ends up shorter instead of looping on.
            for (uint32_t k = 0; rec.entries.size() < length && k < length * 4; ++k) {
                const uint32_t track = uint32_t(mix64(h + k) % s.tracks);
                // The serial is used up only when the track is new, and it runs on across all
                // playlists, so no two entries share one.
                if (used.insert(track).second)
                    rec.entries.push_back({track, m_nextEntry++});
            }
        }
        m_playlists.push_back(std::move(rec));
    }
    for (uint32_t c = 0; c < s.collections; ++c) {
        const uint64_t h = hash({Kind::Collection, c});
        CollectionRec rec{names::collection(h, c, m_config.demo),
                          ticksOfDate(2022, 6, 1) + int64_t(c) * 24 * 60 * kMinute + fraction(h),
                          c % 2 == 0,
                          {}};
        if (s.albums > 0) {
            // Two to eight distinct albums, with the same cap on tries as for playlists. The lists
            // are so short that a linear search for duplicates will do.
            const uint32_t length = std::min<uint32_t>(s.albums, 2 + uint32_t((h >> 16) % 7));
            for (uint32_t k = 0; rec.items.size() < length && k < length * 4; ++k) {
                const ItemRef album{Kind::Album, uint32_t(mix64(h + k) % s.albums)};
                if (std::find(rec.items.begin(), rec.items.end(), album) == rec.items.end())
                    rec.items.push_back(album);
            }
        }
        m_collections.push_back(std::move(rec));
    }
    m_serverId = id({Kind::Server, 0});
    // The memos start with size 0 and throw for any index beyond their size, so they need sizing
    // before the first lookup.
    m_albumFacts.reset(albumCount());
    m_artistFacts.reset(artistCount());
}

void Library::changed()
{
    // Needs the unique lock: the resets below free every AlbumFacts and ArtistFacts handed out so
    // far. They also resize to the current counts, so an added item must already be in its vector
    // when this runs.
    ++m_revision;
    m_albumFacts.reset(albumCount());
    m_artistFacts.reset(artistCount());
}

// Generated tracks are spread over the albums in contiguous runs, and albums over the artists.
uint32_t Library::firstGeneratedTrack(uint32_t album) const
{
    const auto& s = m_config.sizes;
    // With 10 tracks on 4 albums the runs start at 0, 2, 5 and 7. Passing the album count gives
    // 10, the end of the last run, so album + 1 is a valid argument for the last album. The
    // product is taken in 64 bits as it can pass 32, and the album count must not be 0.
    return uint32_t(uint64_t(album) * s.tracks / s.albums);
}

uint32_t Library::albumOfGeneratedTrack(uint32_t track) const
{
    const auto& s = m_config.sizes;
    // Inverse of firstGeneratedTrack: the last album whose run starts at or before the track,
    // found as a rounded-up division less one. With 10 tracks on 4 albums, track 4 gives (5 * 4 +
    // 9) / 10 - 1 = 1, and album 1 holds tracks 2 to 4. Change the two together.
    return uint32_t(((uint64_t(track) + 1) * s.albums + s.tracks - 1) / s.tracks - 1);
}

ArtistRec Library::generatedArtist(uint32_t index) const
{
    const uint64_t h = hash({Kind::Artist, index});
    ArtistRec rec;
    rec.name = names::artist(h, index, m_config.demo);
    rec.dateCreated = ticksOfDate(2021, 3, 1) + int64_t(index) * 3 * kMinute + fraction(h >> 3);
    rec.genres = names::genres(h >> 13);
    // The flags come from hasImage(), which imageTag() asks too, so a record never disagrees with
    // the tag served for it.
    rec.hasPrimary = hasImage({Kind::Artist, index}, "Primary");
    rec.hasBackdrop = hasImage({Kind::Artist, index}, "Backdrop");
    return rec;
}

uint32_t Library::artistOfGeneratedAlbum(uint32_t index) const
{
    const auto& s = m_config.sizes;
    // With 10 albums and 3 artists, artist 0 gets albums 0 to 3, artist 1 gets 4 to 6 and artist 2
    // gets 7 to 9. artistAlbums() inverts this formula and must change with it. Without artists
    // the result is a placeholder 0.
    return s.artists == 0 ? 0 : uint32_t(uint64_t(index) * s.artists / std::max<uint32_t>(1, s.albums));
}

int64_t Library::dateOfGeneratedAlbum(uint32_t index) const
{
    // 97 minutes apart, closer where that would date the last albums in the future (a very large
    // library would otherwise be mostly "new" to every refresh).
    const int64_t first = ticksOfDate(2021, 4, 1);
    const int64_t span = ticksOfDate(2025, 12, 1) - first;
    const int64_t albums = std::max<int64_t>(1, m_config.sizes.albums);
    // The 97 minutes hold up to roughly 25,300 albums. With 100,000 the step shrinks to about 24.5
    // minutes, and the last album still falls before the end of the span.
    const int64_t step = std::min<int64_t>(97 * kMinute, span / albums);
    return first + int64_t(index) * step + fraction(hash({Kind::Album, index}) >> 3);
}

AlbumRec Library::generatedAlbum(uint32_t index) const
{
    const auto& s = m_config.sizes;
    const uint64_t h = hash({Kind::Album, index});
    AlbumRec rec;
    rec.name = names::album(h, index, m_config.demo);
    rec.artist = artistOfGeneratedAlbum(index);
    rec.year = 1965 + int((h >> 7) % 60);
    rec.dateCreated = dateOfGeneratedAlbum(index);
    rec.genres = names::genres(h >> 17);
    // Must equal the choice in albumLibrary(), which skips the record.
    rec.library = index % std::max<uint32_t>(1, s.libraries);
    rec.hasPrimary = hasImage({Kind::Album, index}, "Primary");
    // Four albums in five carry a gain, from 0 down to -11.99; the others leave it unset.
    if ((h >> 21) % 5 != 0)
        rec.gain = -double((h >> 25) % 1200) / 100.0;
    return rec;
}

int64_t Library::dateOfGeneratedTrack(uint32_t index, uint64_t h) const
{
    const uint32_t album = albumOfGeneratedTrack(index);
    const uint32_t position = index - firstGeneratedTrack(album);
    // Tracks follow each other by 1.5 seconds, so position 4 is 6 seconds after its album. The
    // fraction is cut to below a tenth of a second and can't upset the order. h has to be the
    // track's unsalted hash, or the date will differ from the one in its record.
    return dateOfGeneratedAlbum(album) + int64_t(position) * 15 * kTicksPerSecond / 10 + fraction(h >> 17) / 10;
}

TrackRec Library::generatedTrack(uint32_t index) const
{
    const auto& s = m_config.sizes;
    const uint64_t h = hash({Kind::Track, index});
    TrackRec rec;
    rec.album = albumOfGeneratedTrack(index);
    const uint32_t first = firstGeneratedTrack(rec.album);
    // Can't be 0 here, because the run contains this very track.
    const uint32_t count = firstGeneratedTrack(rec.album + 1) - first;
    const uint32_t position = index - first;
    // Albums of more than twelve tracks come on two discs.
    const uint32_t perDisc = count > 12 ? (count + 1) / 2 : count;
    // An album of 15 puts 8 tracks on disc 1 and 7 on disc 2: position 7 is disc 1 number 8, and
    // position 8 is disc 2 number 1.
    rec.disc = int(position / std::max<uint32_t>(1, perDisc)) + 1;
    rec.number = int(position % std::max<uint32_t>(1, perDisc)) + 1;
    rec.name =
        m_config.demo && index == kSpanishDemoTrack ? std::string{"La casa junto al río"} : names::track(h, index, m_config.demo);
    const uint32_t albumArtist = artistOfGeneratedAlbum(rec.album);
    if (s.artists > 0) {
        rec.artists.push_back(albumArtist);
        // About one track in seven gets a guest. The offset runs from 1 to artists - 1 before
        // wrapping, so the guest is never the album artist: with 5 artists, album artist 4 and a
        // remainder of 2, it is (4 + 1 + 2) % 5 = 2.
        if (s.artists > 1 && (h >> 9) % 7 == 3)
            rec.artists.push_back((albumArtist + 1 + uint32_t((h >> 13) % (s.artists - 1))) % s.artists);
    }
    rec.dateCreated = dateOfGeneratedTrack(index, h);
    const auto files = uint32_t(m_media.files().size());
    // trackMedia() repeats this choice; if they differed, a track's record and its duration would
    // speak of different files. The media set must not be empty.
    rec.media = m_config.demo ? uint32_t((h >> 5) % files) : index % files;
    if ((h >> 27) % 4 == 0)
        rec.tags.push_back(names::tag(h >> 29));
    // The range is 3.00 down to -11.99. The cast to a signed type comes before the subtraction, as
    // an unsigned 300 - 1499 would wrap to a huge number.
    if ((h >> 31) % 6 != 0)
        rec.gain = double(300 - int64_t((h >> 33) % 1500)) / 100.0; // in hundredths, so it prints as written
    // The cast relies on the enumerators being exactly None, Plain and Synced, numbered 0 to 2.
    rec.lyrics = m_config.demo ? LyricsKind::Synced : LyricsKind((h >> 37) % 3);
    rec.hasPrimary = hasImage({Kind::Track, index}, "Primary");
    return rec;
}

uint32_t Library::trackAlbum(uint32_t track) const
{
    // The index isn't checked against trackCount(); exists() does that before calling.
    return track < m_config.sizes.tracks ? albumOfGeneratedTrack(track) : m_extraTracks[track - m_config.sizes.tracks].album;
}

uint32_t Library::albumLibrary(uint32_t album) const
{
    return album < m_config.sizes.albums ? album % std::max<uint32_t>(1, m_config.sizes.libraries)
                                         : m_extraAlbums[album - m_config.sizes.albums].library;
}

bool Library::exists(ItemRef ref) const
{
    // Deletion is marked on the item itself and inherited on lookup: a track asks its album, and
    // an album asks its view. Removing a library therefore hides its albums and their tracks
    // without touching them. An artist's removal does not hide the artist's albums.
    if (deleted(ref))
        return false;
    switch (ref.kind) {
    case Kind::Artist: return ref.index < artistCount();
    case Kind::Album: {
        // The range check must come before albumLibrary(), which would index past the added
        // albums.
        if (ref.index >= albumCount())
            return false;
        return !deleted({Kind::View, albumLibrary(ref.index)});
    }
    case Kind::Track: {
        if (ref.index >= trackCount())
            return false;
        return exists({Kind::Album, trackAlbum(ref.index)});
    }
    case Kind::Playlist: return ref.index < playlistCount();
    case Kind::Collection: return ref.index < collectionCount();
    case Kind::View: return ref.index < viewCount();
    case Kind::User:
    case Kind::Root: return ref.index == 0;
    default: return false;
    }
}

ArtistRec Library::artist(uint32_t index) const
{
    ArtistRec rec = index < m_config.sizes.artists ? generatedArtist(index) : m_extraArtists[index - m_config.sizes.artists];
    // The rename is applied last, so it wins over generated and added names alike. Deletion isn't
    // looked at: a removed artist still has a record.
    if (auto it = m_names.find(ItemRef{Kind::Artist, index}.key()); it != m_names.end())
        rec.name = it->second;
    return rec;
}

AlbumRec Library::album(uint32_t index) const
{
    AlbumRec rec = index < m_config.sizes.albums ? generatedAlbum(index) : m_extraAlbums[index - m_config.sizes.albums];
    if (auto it = m_names.find(ItemRef{Kind::Album, index}.key()); it != m_names.end())
        rec.name = it->second;
    return rec;
}

TrackRec Library::track(uint32_t index) const
{
    TrackRec rec = index < m_config.sizes.tracks ? generatedTrack(index) : m_extraTracks[index - m_config.sizes.tracks];
    if (auto it = m_names.find(ItemRef{Kind::Track, index}.key()); it != m_names.end())
        rec.name = it->second;
    return rec;
}

std::string Library::name(ItemRef ref) const
{
    switch (ref.kind) {
    case Kind::Artist: return artist(ref.index).name;
    case Kind::Album: return album(ref.index).name;
    case Kind::Track: return track(ref.index).name;
    // Playlists, collections and views have no overlay, since rename() writes into their stored
    // records.
    case Kind::Playlist: return m_playlists[ref.index].name;
    case Kind::Collection: return m_collections[ref.index].name;
    case Kind::View: return m_views[ref.index].name;
    default: return {};
    }
}

std::vector<uint32_t> Library::albumTracks(uint32_t album) const
{
    std::vector<uint32_t> out;
    if (album < m_config.sizes.albums)
        for (uint32_t t = firstGeneratedTrack(album); t < firstGeneratedTrack(album + 1); ++t)
            out.push_back(t);
    // Added tracks can belong to a generated album too, so this lookup isn't limited to added
    // albums.
    if (auto it = m_extraTracksByAlbum.find(album); it != m_extraTracksByAlbum.end())
        out.insert(out.end(), it->second.begin(), it->second.end());
    // Looks only at each track's own deletion, not at that of the album or its library.
    std::erase_if(out, [&](uint32_t t) { return deleted({Kind::Track, t}); });
    // Generated tracks already run in disc and number order, so the sort, which builds two records
    // per comparison, is skipped while nothing has been added. Being stable, it leaves a generated
    // track ahead of an added one with the same disc and number.
    if (!m_extraTracks.empty()) {
        std::stable_sort(out.begin(), out.end(), [&](uint32_t a, uint32_t b) {
            const TrackRec ta = track(a), tb = track(b);
            return std::pair{ta.disc, ta.number} < std::pair{tb.disc, tb.number};
        });
    }
    return out;
}

std::vector<uint32_t> Library::artistAlbums(uint32_t artist) const
{
    std::vector<uint32_t> out;
    const auto& s = m_config.sizes;
    if (artist < s.artists && s.albums > 0) {
        // Inverse of generatedAlbum's artist choice.
        const uint32_t first = uint32_t((uint64_t(artist) * s.albums + s.artists - 1) / s.artists);
        // The start is artist * albums / artists rounded up: with 10 albums and 3 artists, artist
        // 1 starts at (10 + 2) / 3 = 4 and stops before 7. When there are more artists than
        // albums, the first check may fail at once and leave the list empty.
        for (uint32_t a = first; a < s.albums && uint64_t(a) * s.artists / s.albums == artist; ++a)
            out.push_back(a);
    }
    if (auto it = m_extraAlbumsByArtist.find(artist); it != m_extraAlbumsByArtist.end())
        out.insert(out.end(), it->second.begin(), it->second.end());
    // Uses exists() and not just deleted(), so albums of a removed library drop out as well.
    std::erase_if(out, [&](uint32_t a) { return !exists({Kind::Album, a}); });
    return out;
}

const MediaFile& Library::trackMedia(uint32_t index) const
{
    // Repeats the file choice of generatedTrack() without building the record, which matters when
    // runTimeTicks() sums whole albums.
    const uint32_t media = index < m_config.sizes.tracks
                               ? (m_config.demo ? uint32_t((hash({Kind::Track, index}) >> 5) % m_media.files().size())
                                                : index % uint32_t(m_media.files().size()))
                               : m_extraTracks[index - m_config.sizes.tracks].media;
    // The remainder keeps an added track's media number within the file list, whatever value its
    // record holds.
    return m_media.files()[media % m_media.files().size()];
}

int64_t Library::runTimeTicks(ItemRef ref) const
{
    switch (ref.kind) {
    case Kind::Track: return trackMedia(ref.index).durationTicks;
    case Kind::Album: {
        int64_t sum = 0;
        for (const uint32_t t : albumTracks(ref.index))
            sum += trackMedia(t).durationTicks;
        return sum;
    }
    case Kind::Playlist: {
        int64_t sum = 0;
        for (const auto& e : m_playlists[ref.index].entries)
            if (exists({Kind::Track, e.track}))
                sum += trackMedia(e.track).durationTicks;
        return sum;
    }
    default: return 0;
    }
}

bool Library::hasLyrics(uint32_t index, const TrackRec& rec) const
{
    // An overlay entry overrides the record's kind: nullopt or an empty list both mean no lyrics.
    // Without one the kind is enough, because lyrics() makes at least four lines for any kind but
    // None.
    if (auto it = m_lyrics.find(index); it != m_lyrics.end())
        return it->second && !it->second->empty();
    return rec.lyrics != LyricsKind::None;
}

std::vector<LyricLine> Library::lyrics(uint32_t index) const
{
    if (auto it = m_lyrics.find(index); it != m_lyrics.end())
        return it->second.value_or(std::vector<LyricLine>{});
    const TrackRec rec = track(index);
    if (rec.lyrics == LyricsKind::None)
        return {};
    // The salt separates these bits from those that shaped the track's record.
    const uint64_t h = hash({Kind::Track, index}, 91);
    const int64_t duration = trackMedia(index).durationTicks;
    if (m_config.demo && index == kSpanishDemoTrack) {
        // One song in Spanish, so the demo shows a translation.
        static const char* const kLines[] = {"Camino solo por la orilla del río",
                                             "La casa de mi madre tiene una ventana azul",
                                             "",
                                             "Cada noche cantamos bajo las estrellas",
                                             "El viento lleva tu nombre hasta el mar",
                                             "Nunca olvidaré el camino de vuelta a casa",
                                             "Mañana bailaremos otra vez en la plaza",
                                             "Y la luna nos espera en el tejado"};
        const int count = int(std::size(kLines));
        std::vector<LyricLine> out;
        for (int i = 0; i < count; ++i)
            out.push_back(LyricLine{kLines[i], duration * (i + 1) / (count + 1)});
        return out;
    }
    const int lines = 4 + int(h % 6);
    std::vector<LyricLine> out;
    for (int i = 0; i < lines; ++i) {
        LyricLine line{names::lyricLine(mix64(h + uint64_t(i))), std::nullopt};
        // Five lines in a 180-second track start at 0, 30, 60, 90 and 120 seconds. Plain lyrics
        // keep nullopt instead.
        if (rec.lyrics == LyricsKind::Synced)
            line.start = duration * i / (lines + 1);
        out.push_back(std::move(line));
    }
    if (rec.lyrics == LyricsKind::Synced)
        out.insert(out.begin() + 2, LyricLine{"", out[2].start}); // an instrumental gap
    return out;
}

UserData Library::userData(ItemRef ref) const
{
    // A stored entry replaces the generated data whole, so whoever calls setUserData() must pass
    // every field, not just the changed one.
    if (auto it = m_userData.find(ref.key()); it != m_userData.end())
        return it->second;
    UserData data;
    const bool generated = (ref.kind == Kind::Track && ref.index < m_config.sizes.tracks)
                           || (ref.kind == Kind::Album && ref.index < m_config.sizes.albums)
                           || (ref.kind == Kind::Artist && ref.index < m_config.sizes.artists);
    // Added items and all other kinds start out blank until something is stored for them.
    if (!generated)
        return data;
    const uint64_t h = hash(ref, 77);
    // Roughly one track in 19 is a favourite, and one album or artist in 11.
    data.isFavorite = h % (ref.kind == Kind::Track ? 19 : 11) == 0;
    if (ref.kind == Kind::Track && (h >> 8) % 3 == 0) {
        data.playCount = int64_t((h >> 12) % 9) + 1;
        data.played = true;
        // Falls up to 30 days after the track's creation date and never before it, as both added
        // parts are zero or more. The unsalted hash gives the same creation date as the record.
        data.lastPlayed =
            dateOfGeneratedTrack(ref.index, hash(ref)) + int64_t((h >> 20) % (30 * 24 * 60)) * kMinute + fraction(h >> 40);
    }
    return data;
}

bool Library::hasImage(ItemRef ref, const std::string& type) const
{
    // Generated items decide from their hash alone, as their records do, without making the record.
    const auto& sizes = m_config.sizes;
    const bool demo = m_config.demo;
    if (type == "Primary") {
        switch (ref.kind) {
        case Kind::Artist:
            // The conditional binds more loosely than ||, so demo applies only to generated items;
            // an added one goes by its own flag. In a demo every generated artist and album has a
            // primary image, and no generated track does.
            return ref.index < sizes.artists ? demo || hash(ref) % 7 != 3 : m_extraArtists[ref.index - sizes.artists].hasPrimary;
        case Kind::Album:
            return ref.index < sizes.albums ? demo || (hash(ref) >> 12) % 11 != 5 : m_extraAlbums[ref.index - sizes.albums].hasPrimary;
        case Kind::Track:
            return ref.index < sizes.tracks ? !demo && (hash(ref) >> 40) % 9 == 0 : m_extraTracks[ref.index - sizes.tracks].hasPrimary;
        case Kind::Playlist: return m_playlists[ref.index].hasPrimary;
        case Kind::Collection: return m_collections[ref.index].hasPrimary;
        case Kind::View:
        case Kind::User: return true;
        default: return false;
        }
    }
    // Artists are the only kind with a backdrop.
    if (type == "Backdrop" && ref.kind == Kind::Artist)
        return ref.index < sizes.artists ? demo || (hash(ref) >> 4) % 3 == 0 : m_extraArtists[ref.index - sizes.artists].hasBackdrop;
    return false;
}

std::optional<std::string> Library::imageTag(ItemRef ref, const std::string& type) const
{
    if (!hasImage(ref, type))
        return std::nullopt;
    // The tag depends on the seed alone, and the seed on the image version, so bumpImage() gives
    // the item a new tag.
    const uint64_t seed = imageSeed(ref, type);
    std::string tag;
    tag.reserve(32);
    IdCodec::appendHex(tag, seed);
    IdCodec::appendHex(tag, mix64(seed));
    return tag;
}

uint64_t Library::imageSeed(ItemRef ref, const std::string& type) const
{
    uint32_t version = 0;
    if (auto it = m_imageVersions.find(ref.key()); it != m_imageVersions.end())
        version = it->second;
    // The version is kept per item, not per type, so a bump renews both images: after three bumps
    // the salts are 1003 and 2003. Any type other than Backdrop shares the salt of Primary.
    return hash(ref, (type == "Backdrop" ? 1000 : 2000) + version);
}

std::string Library::blurHash(ItemRef ref, const std::string& type) const
{
    const uint64_t seed = imageSeed(ref, type);
    {
        // Callers may hold the library's lock only as shared, so this cache has a mutex of its
        // own. Keys are image seeds, so a bumped image gets a fresh entry.
        std::shared_lock lock{m_blurMutex};
        if (auto it = m_blurHashes.find(seed); it != m_blurHashes.end())
            return it->second;
    }
    std::string hash = artwork::blurHash(seed);
    // The hash was computed with no lock held, so other readers aren't kept waiting. Two threads
    // may both compute one; emplace keeps the first and returns it to both.
    std::unique_lock lock{m_blurMutex};
    return m_blurHashes.emplace(seed, std::move(hash)).first->second;
}

const AlbumFacts& Library::albumFacts(uint32_t index) const
{
    // The reference is valid until the next changed(), so the caller has to keep the shared lock
    // while using it. Several readers may run this function for the same index at once, and it
    // must not alter the library.
    return m_albumFacts.get(index, [&] {
        AlbumFacts facts;
        facts.rec = album(index);
        const ItemRef ref{Kind::Album, index};
        facts.id = id(ref);
        facts.premiereDate = formatServerDate(ticksOfDate(facts.rec.year, 1, 1));
        facts.primaryTag = imageTag(ref, "Primary");
        if (facts.primaryTag)
            facts.primaryBlurHash = blurHash(ref, "Primary");
        for (const auto& genre : facts.rec.genres)
            facts.genreIds.push_back(genreId(genre));
        return facts;
    });
}

const ArtistFacts& Library::artistFacts(uint32_t index) const
{
    return m_artistFacts.get(index, [&] {
        const ItemRef ref{Kind::Artist, index};
        // The name is filled in for a removed artist too; exists tells them apart, and stays right
        // because remove() resets the memo.
        return ArtistFacts{artist(index).name, id(ref), exists(ref)};
    });
}

std::string Library::genreId(const std::string& genre) const
{
    // The id follows from name and seed, so equal genres share an id without any table. std::hash
    // differs between standard libraries, so the ids may too.
    const uint64_t h = mix64(std::hash<std::string>{}(genre) ^ m_config.seed);
    std::string out;
    out.reserve(32);
    IdCodec::appendHex(out, h);
    IdCodec::appendHex(out, mix64(h));
    return out;
}

void Library::rename(ItemRef ref, const std::string& newName)
{
    switch (ref.kind) {
    case Kind::Playlist: m_playlists[ref.index].name = newName; break;
    case Kind::Collection: m_collections[ref.index].name = newName; break;
    case Kind::View: m_views[ref.index].name = newName; break;
    // Generated records are rebuilt on every call and can't hold an edit, so the new name goes
    // into the overlay.
    default: m_names[ref.key()] = newName;
    }
    changed();
}

void Library::remove(ItemRef ref)
{
    // Nothing is erased from the vectors, because indexes identify items and must not shift.
    m_deleted.insert(ref.key());
    changed();
}

void Library::setUserData(ItemRef ref, const UserData& data)
{
    m_userData[ref.key()] = data;
    // The memoised facts hold no user data, so they survive and only the user counter moves.
    ++m_userRevision;
}

void Library::bumpImage(ItemRef ref)
{
    ++m_imageVersions[ref.key()];
    // The memoised album facts include the image tag and blur hash, which are now out of date.
    changed();
}

uint32_t Library::addArtist(ArtistRec rec)
{
    m_extraArtists.push_back(std::move(rec));
    changed();
    return artistCount() - 1;
}

uint32_t Library::addAlbum(AlbumRec rec)
{
    // Read before rec is moved from. The count after the push, less one, is the new album's index,
    // and that is what the artist's list stores.
    const uint32_t artist = rec.artist;
    m_extraAlbums.push_back(std::move(rec));
    m_extraAlbumsByArtist[artist].push_back(albumCount() - 1);
    changed();
    return albumCount() - 1;
}

uint32_t Library::addTrack(TrackRec rec)
{
    const uint32_t album = rec.album;
    m_extraTracks.push_back(std::move(rec));
    // This list is how albumTracks() finds the track, so an added track must be entered here under
    // its album.
    m_extraTracksByAlbum[album].push_back(trackCount() - 1);
    changed();
    return trackCount() - 1;
}

uint32_t Library::addPlaylist(PlaylistRec rec)
{
    m_playlists.push_back(std::move(rec));
    changed();
    return playlistCount() - 1;
}

uint32_t Library::addCollection(CollectionRec rec)
{
    m_collections.push_back(std::move(rec));
    changed();
    return collectionCount() - 1;
}

uint32_t Library::addView(ViewRec rec)
{
    // Views are only appended, so the indexes of the music views and the two recorded folders stay
    // valid.
    m_views.push_back(std::move(rec));
    changed();
    return viewCount() - 1;
}

PlaylistRec& Library::playlistForEdit(uint32_t index)
{
    // The revision is counted before the caller edits, so the unique lock has to be held until the
    // edit is done. The reference may dangle after the next addPlaylist(), which can move the
    // vector.
    changed();
    return m_playlists[index];
}

CollectionRec& Library::collectionForEdit(uint32_t index)
{
    // Works on the same terms as playlistForEdit().
    changed();
    return m_collections[index];
}

// Passing nullopt stores a removal that hides generated lyrics; it doesn't bring them back.
void Library::setLyrics(uint32_t track, std::optional<std::vector<LyricLine>> lines) { m_lyrics[track] = std::move(lines); }

std::vector<uint32_t> Library::musicLibraries() const
{
    std::vector<uint32_t> out;
    // Goes by collection type, so views added later count too, and the result is in index order.
    for (uint32_t v = 0; v < viewCount(); ++v)
        if (m_views[v].collectionType == "music" && !deleted({Kind::View, v}))
            out.push_back(v);
    return out;
}

} // namespace sorvel::testserver
