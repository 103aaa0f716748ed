/*
 * Writes library items as JSON straight into a JsonWriter, without building a tree first.
 * writeItem opens the object, picks a writer by the ref's kind and closes the object, so the
 * per-kind writers only add members, in the order of their calls. They take their data from the
 * Library and test the bits of ItemOptions::fields for the optional members, and most end in
 * writeTail for the images and media type. parseFields turns requested field names into those
 * bits, and fullItemJson sets them all.
 */
#include "test-server/ItemJson.h"

#include "test-server/Dates.h"
#include "test-server/JsonWriter.h"
#include "test-server/Library.h"
#include "test-server/Media.h"
#include "test-server/Names.h"

#include <cstdio>
#include <unordered_map>

namespace sorvel::testserver {

namespace {

// parseFields looks names up in a map with lower-case keys, so the spelling has to be folded
// first. The cast matters: std::tolower is undefined for a negative char, which any non-ASCII byte
// can be.
std::string lower(std::string_view text)
{
    std::string out{text};
    for (auto& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "%04d", written without printf: track sort names and paths need it for every track of a listing.
void appendPad4(std::string& out, int number)
{
    // The digit arithmetic below holds only for 0 to 9999. Other numbers go through snprintf,
    // where 12345 keeps its five digits and -5 becomes "-005". A 32-bit int needs at most 11
    // characters and the terminator, so 16 bytes are enough.
    if (number < 0 || number > 9999) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%04d", number);
        out += buffer;
        return;
    }
    // Integer division and remainder pick out one digit each: 42 gives 0, 0, 4 and 2.
    const char digits[4] = {char('0' + number / 1000), char('0' + number / 100 % 10), char('0' + number / 10 % 10),
                            char('0' + number % 10)};
    out.append(digits, 4);
}

std::string pad4(int number)
{
    std::string out;
    appendPad4(out, number);
    return out;
}

void writeDate(JsonWriter& json, std::string_view key, int64_t ticks) { json.member(key, formatServerDate(ticks)); }

// An empty list still writes its key, with an empty array; callers that want the member gone must
// not call this.
void writeStrings(JsonWriter& json, std::string_view key, const std::vector<std::string>& values)
{
    json.key(key).beginArray();
    for (const auto& v : values)
        json.value(v);
    json.endArray();
}

// Walks two parallel lists bounded by genres alone, so ids[i] must belong to genres[i] and ids
// must be at least as long. Albums and tracks pass the ids held in AlbumFacts, which spares a
// lookup per genre.
void writeGenreItems(JsonWriter& json, const std::vector<std::string>& genres, const std::vector<std::string>& ids)
{
    json.key("GenreItems").beginArray();
    for (size_t i = 0; i < genres.size(); ++i)
        json.beginObject().member("Name", genres[i]).member("Id", ids[i]).endObject();
    json.endArray();
}

// For callers that have only the names, as writeArtist does. The ids are collected in genre order,
// which is what keeps the two lists in step for the overload above.
void writeGenreItems(JsonWriter& json, const Library& library, const std::vector<std::string>& genres)
{
    std::vector<std::string> ids;
    for (const auto& g : genres)
        ids.push_back(library.genreId(g));
    writeGenreItems(json, genres, ids);
}

void writeArtistPairs(JsonWriter& json, std::string_view key, const Library& library, const std::vector<uint32_t>& artists)
{
    json.key(key).beginArray();
    for (const uint32_t a : artists) {
        // Only artists that exist as items, as the real server does.
        const ArtistFacts& artist = library.artistFacts(a);
        if (!artist.exists)
            continue;
        json.beginObject().member("Name", artist.name).member("Id", artist.id).endObject();
    }
    json.endArray();
}

// Collects an item's images before anything is written: the JSON needs tags, backdrops and hashes
// in three separate members, while addImage learns about one image at a time. Vectors of pairs
// keep the order of the addImage calls, which an unordered map would not.
struct Images {
    std::vector<std::pair<std::string, std::string>> tags; // type -> tag
    std::vector<std::string> backdrops;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> hashes; // type -> tag -> hash
};

// Adds the item's image of one type, or nothing when the library has no tag for it, so callers may
// ask for a type the item lacks.
void addImage(Images& images, const Library& library, ItemRef ref, const std::string& type)
{
    const auto tag = library.imageTag(ref, type);
    if (!tag)
        return;
    // Backdrops go out as a plain list of tags and other types as named members, but both get
    // their blur hash under the type name below.
    if (type == "Backdrop")
        images.backdrops.push_back(*tag);
    else
        images.tags.emplace_back(type, *tag);
    auto it = std::find_if(images.hashes.begin(), images.hashes.end(), [&](const auto& p) { return p.first == type; });
    if (it == images.hashes.end()) {
        images.hashes.push_back({type, {}});
        // The search had ended at end(), and push_back may also have moved the elements, so the
        // iterator must be set to the new group before it is used.
        it = images.hashes.end() - 1;
    }
    it->second.emplace_back(*tag, library.blurHash(ref, type));
}

// One primary image with tag a1 gives ImageTags {"Primary":"a1"}, an empty BackdropImageTags and
// ImageBlurHashes {"Primary":{"a1":hash}}. Hashes are keyed by tag inside the type, so a client
// finds one by the tag it already holds.
void writeImages(JsonWriter& json, const Images& images)
{
    json.key("ImageTags").beginObject();
    for (const auto& [type, tag] : images.tags)
        json.member(type, tag);
    json.endObject();
    writeStrings(json, "BackdropImageTags", images.backdrops);
    json.key("ImageBlurHashes").beginObject();
    for (const auto& [type, map] : images.hashes) {
        json.key(type).beginObject();
        for (const auto& [tag, hash] : map)
            json.member(tag, hash);
        json.endObject();
    }
    json.endObject();
}

// Writes one complete object, so the caller must have an array open. writeTrack calls it for the
// stream inside MediaSources and again for the item's own MediaStreams, which keeps the two
// descriptions identical.
void writeMediaStream(JsonWriter& json, const MediaFile& media)
{
    std::string title = media.codec; // codec names are ASCII
    for (auto& c : title)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // The codec "flac" ends up as "FLAC - Stereo".
    title += " - Stereo";
    json.beginObject()
        .member("Codec", media.codec)
        .member("TimeBase", "1/44100")
        .member("DisplayTitle", title)
        .member("IsInterlaced", false)
        .member("ChannelLayout", "stereo")
        .member("BitRate", media.bitrate)
        .member("Channels", media.channels)
        .member("SampleRate", media.sampleRate);
    // A depth of 0 or less is left out rather than sent as a number.
    if (media.bitDepth > 0)
        json.member("BitDepth", media.bitDepth);
    // Index 0 is what DefaultAudioStreamIndex in writeTrack points at; the two have to change
    // together.
    json.member("IsDefault", false)
        .member("IsForced", false)
        .member("IsHearingImpaired", false)
        .member("Type", "Audio")
        .member("Index", 0)
        .member("IsExternal", false)
        .member("IsTextSubtitleStream", false)
        .member("SupportsExternalStream", false)
        .member("Level", 0)
        .endObject();
}

// The members every folder-like item ends with: its images, location and media type.
void writeTail(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& o, bool backdrop,
               const std::string& mediaType)
{
    // With o.images off the three image members are missing altogether. That differs from an item
    // without images, which has them present but empty.
    if (o.images) {
        Images images;
        addImage(images, library, ref, "Primary");
        if (backdrop)
            addImage(images, library, ref, "Backdrop");
        writeImages(json, images);
    }
    json.member("LocationType", "FileSystem").member("MediaType", mediaType);
}

// AlbumFacts carries the album's id, premiere date, genre ids, image tag and blur hash ready-made,
// so a track copies them instead of asking the library for each. Members that depend on a request
// bit are tested one by one, in the order they appear in the output.
void writeTrack(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& o)
{
    const TrackRec track = library.track(ref.index);
    const AlbumFacts& albumFacts = library.albumFacts(track.album);
    const AlbumRec& album = albumFacts.rec;
    const MediaFile& media = library.trackMedia(ref.index);
    const std::string id = library.id(ref);
    const std::string& albumId = albumFacts.id;
    const ArtistFacts& albumArtist = library.artistFacts(album.artist);
    const uint32_t f = o.fields;
    std::string filePath;
    // Both MediaSources and Path need the file path, so it is built when either bit is set and
    // otherwise stays empty and unread. Artist A, album B and track 7 called C in a flac container
    // give "/music/A/B/07 - C.flac": pad4 makes "0007" and substr(2) keeps "07".
    if (f & (field::MediaSources | field::Path)) {
        filePath = "/music/";
        // front() is undefined on an empty list, hence the test and the fixed folder name. The
        // artist's name is used even if that artist does not exist as an item.
        filePath += track.artists.empty() ? std::string{"Unknown Artist"} : library.artistFacts(track.artists.front()).name;
        filePath += '/';
        filePath += album.name;
        filePath += '/';
        filePath += pad4(track.number).substr(2);
        filePath += " - ";
        filePath += track.name;
        filePath += '.';
        filePath += media.container;
    }
    json.member("Name", track.name).member("ServerId", library.serverId()).member("Id", id);
    // Id depends on the seed and the ref alone, so two playlist entries of the same track share
    // it; this member is what can tell them apart.
    if (o.playlistItemId)
        json.member("PlaylistItemId", *o.playlistItemId);
    // The revision is the salt, and each mixing step is one-to-one, so a new revision() value
    // gives the same item a new Etag. The ETag of the media source below has a fixed salt and does
    // not follow the revision.
    if (f & field::Etag)
        json.member("Etag", IdCodec::hex(itemHash(library.config().seed, ref, library.revision())));
    if (f & field::DateCreated)
        writeDate(json, "DateCreated", track.dateCreated);
    if (f & field::CanDelete)
        json.member("CanDelete", true);
    if (f & field::CanDownload)
        json.member("CanDownload", true);
    json.member("HasLyrics", library.hasLyrics(ref.index, track));
    json.member("Container", media.container);
    // Disc 1, track 7 called C gives "0001 - 0007 - C". The zero padding makes plain text order
    // agree with disc and track order; without it "10" would sort before "2".
    if (f & field::SortName) {
        std::string sortName;
        appendPad4(sortName, track.disc);
        sortName += " - ";
        appendPad4(sortName, track.number);
        sortName += " - ";
        sortName += track.name;
        json.member("SortName", sortName);
    }
    json.member("PremiereDate", albumFacts.premiereDate);
    // There is one source per track, and it shares the track's id. Its object stays open until
    // after the stream, attachment and format arrays below, so a new member of the source has to
    // be added before that endObject.
    if (f & field::MediaSources) {
        json.key("MediaSources")
            .beginArray()
            .beginObject()
            .member("Protocol", "File")
            .member("Id", id)
            .member("Path", filePath)
            .member("Type", "Default")
            .member("Container", media.container)
            .member("Size", media.size)
            .member("Name", track.name)
            .member("IsRemote", false)
            .member("ETag", IdCodec::hex(itemHash(library.config().seed, ref, 5)))
            .member("RunTimeTicks", media.durationTicks)
            .member("ReadAtNativeFramerate", false)
            .member("IgnoreDts", false)
            .member("IgnoreIndex", false)
            .member("GenPtsInput", false)
            .member("SupportsTranscoding", true)
            .member("SupportsDirectStream", true)
            .member("SupportsDirectPlay", true)
            .member("IsInfiniteStream", false)
            .member("RequiresOpening", false)
            .member("RequiresClosing", false)
            .member("RequiresLooping", false)
            .member("SupportsProbing", true);
        // The source lists its stream whether or not the MediaStreams bit is set; that bit
        // controls only the separate list at item level further down.
        json.key("MediaStreams").beginArray();
        writeMediaStream(json, media);
        json.endArray();
        json.key("MediaAttachments").beginArray().endArray();
        json.key("Formats").beginArray().endArray();
        json.member("Bitrate", media.bitrate);
        json.key("RequiredHttpHeaders").beginObject().endObject();
        json.member("TranscodingSubProtocol", "http").member("DefaultAudioStreamIndex", 0).member("HasSegments", false);
        json.endObject().endArray();
    }
    if (f & field::Path)
        json.member("Path", filePath);
    if (f & field::Genres)
        writeStrings(json, "Genres", album.genres);
    json.member("RunTimeTicks", media.durationTicks)
        .member("ProductionYear", album.year)
        .member("IndexNumber", track.number)
        .member("ParentIndexNumber", track.disc)
        .member("IsFolder", false)
        .member("Type", "Audio");
    if (f & field::ParentId)
        json.member("ParentId", albumId);
    if (f & field::Genres)
        writeGenreItems(json, album.genres, albumFacts.genreIds);
    if (o.userData)
        writeUserDataObject(json.key("UserData"), id, library.userData(ref));
    // Artists names everyone credited, while ArtistItems holds only those that exist as items. If
    // X exists and Y does not, the lists are [X, Y] and [X], so they cannot be matched by
    // position.
    json.key("Artists").beginArray();
    for (const uint32_t a : track.artists)
        json.value(library.artistFacts(a).name);
    json.endArray();
    json.key("ArtistItems").beginArray();
    for (const uint32_t a : track.artists) {
        const ArtistFacts& artist = library.artistFacts(a);
        if (artist.exists)
            json.beginObject().member("Name", artist.name).member("Id", artist.id).endObject();
    }
    json.endArray();
    json.member("Album", album.name).member("AlbumId", albumId);
    // The album's tag is sent even when o.images is off, as it belongs to the album members and
    // not to the track's own images. It is needed again below for the blur hash.
    const auto& albumTag = albumFacts.primaryTag;
    if (albumTag)
        json.member("AlbumPrimaryImageTag", *albumTag);
    json.member("AlbumArtist", albumArtist.name);
    json.key("AlbumArtists").beginArray();
    if (albumArtist.exists)
        json.beginObject().member("Name", albumArtist.name).member("Id", albumArtist.id).endObject();
    json.endArray();
    if (f & field::MediaStreams) {
        json.key("MediaStreams").beginArray();
        writeMediaStream(json, media);
        json.endArray();
    }
    if (o.images) {
        // hasPrimary spares the tag lookup for a track without a picture of its own. Such a track
        // gets an empty ImageTags, and the album's tag above is then the only picture it refers
        // to.
        const auto tag = track.hasPrimary ? library.imageTag(ref, "Primary") : std::nullopt;
        json.key("ImageTags").beginObject();
        if (tag)
            json.member("Primary", *tag);
        json.endObject();
        json.key("BackdropImageTags").beginArray().endArray();
        json.key("ImageBlurHashes").beginObject();
        // The album's primary hash rides along in the track's map, keyed by the album's tag.
        if (tag || albumTag) {
            // Track tag t1 and album tag a1 give {"Primary":{"t1":hash,"a1":hash}}, and one tag
            // alone gives one entry. With neither, Primary is left out and the outer map stays
            // empty.
            json.key("Primary").beginObject();
            if (tag)
                json.member(*tag, library.blurHash(ref, "Primary"));
            if (albumTag)
                json.member(*albumTag, albumFacts.primaryBlurHash);
            json.endObject();
        }
        json.endObject();
    }
    json.member("LocationType", "FileSystem").member("MediaType", "Audio");
    // These test for presence, not for value, so a gain of 0 is still sent. The album's gain needs
    // its own name here because NormalizationGain is the track's; writeAlbum sends the same number
    // as NormalizationGain.
    if (track.gain)
        json.member("NormalizationGain", *track.gain);
    if (album.gain)
        json.member("AlbumNormalizationGain", *album.gain);
    if (f & field::Tags)
        writeStrings(json, "Tags", track.tags);
}

// Reads the same AlbumFacts as writeTrack, so an album's id, premiere date and genre ids match
// what its tracks report about it.
void writeAlbum(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& o)
{
    const AlbumFacts& facts = library.albumFacts(ref.index);
    const AlbumRec& album = facts.rec;
    const uint32_t f = o.fields;
    json.member("Name", album.name).member("ServerId", library.serverId()).member("Id", facts.id);
    if (f & field::Etag)
        json.member("Etag", IdCodec::hex(itemHash(library.config().seed, ref, library.revision())));
    if (f & field::DateCreated)
        writeDate(json, "DateCreated", album.dateCreated);
    if (f & field::CanDelete)
        json.member("CanDelete", true);
    if (f & field::CanDownload)
        json.member("CanDownload", false);
    if (f & field::SortName)
        json.member("SortName", names::sortName(album.name));
    json.member("PremiereDate", facts.premiereDate);
    if (f & field::Path)
        json.member("Path", "/music/" + library.artistFacts(album.artist).name + "/" + album.name);
    if (f & field::Genres)
        writeStrings(json, "Genres", album.genres);
    json.member("RunTimeTicks", library.runTimeTicks(ref))
        .member("ProductionYear", album.year)
        .member("IsFolder", true)
        .member("Type", "MusicAlbum");
    // album.library is the index of a view, so the album's parent is a library and not its artist.
    if (f & field::ParentId)
        json.member("ParentId", library.id({Kind::View, album.library}));
    if (f & field::Genres)
        writeGenreItems(json, album.genres, facts.genreIds);
    if (o.userData)
        writeUserDataObject(json.key("UserData"), facts.id, library.userData(ref));
    // Tracks sit directly under the album with no level for discs, so the direct and the recursive
    // count are the same number.
    if (f & field::ChildCount)
        json.member("ChildCount", int64_t(library.albumTracks(ref.index).size()));
    if (f & field::RecursiveItemCount)
        json.member("RecursiveItemCount", int64_t(library.albumTracks(ref.index).size()));
    // The name is sent in Artists and AlbumArtist even for an artist that does not exist as an
    // item. The two pair lists go through writeArtistPairs, which leaves them empty in that case.
    const std::string& artistName = library.artistFacts(album.artist).name;
    json.key("Artists").beginArray().value(artistName).endArray();
    writeArtistPairs(json, "ArtistItems", library, {album.artist});
    json.member("AlbumArtist", artistName);
    writeArtistPairs(json, "AlbumArtists", library, {album.artist});
    writeTail(json, library, ref, o, false, "Unknown");
    if (album.gain)
        json.member("NormalizationGain", *album.gain);
    if (f & field::Tags)
        json.key("Tags").beginArray().endArray();
}

void writeArtist(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& o)
{
    const ArtistRec artist = library.artist(ref.index);
    const uint32_t f = o.fields;
    json.member("Name", artist.name).member("ServerId", library.serverId()).member("Id", library.id(ref));
    if (f & field::Etag)
        json.member("Etag", IdCodec::hex(itemHash(library.config().seed, ref, library.revision())));
    if (f & field::DateCreated)
        writeDate(json, "DateCreated", artist.dateCreated);
    if (f & field::SortName)
        json.member("SortName", names::sortName(artist.name));
    // An artist Foo whose first genre is Rock gets "Foo make music in Rock."; the test on empty()
    // guards front() and supplies "many styles" instead.
    if (f & field::Overview)
        json.member("Overview", artist.name + " make music in "
                                    + (artist.genres.empty() ? std::string{"many styles"} : artist.genres.front()) + ".");
    if (f & field::Genres)
        writeStrings(json, "Genres", artist.genres);
    json.member("IsFolder", true).member("Type", "MusicArtist");
    if (f & field::Genres)
        writeGenreItems(json, library, artist.genres);
    if (o.userData)
        writeUserData(json, library, ref, library.userData(ref));
    // Either switch brings all three counts, since they come from one walk over the artist's
    // albums. Two albums of 10 and 12 tracks give ChildCount 2, AlbumCount 2 and SongCount 22. The
    // walk is skipped when nobody asked, as it fetches the track list of each album.
    if (o.artistCounts || (f & field::ChildCount)) {
        const auto albums = library.artistAlbums(ref.index);
        int64_t songs = 0;
        for (const uint32_t a : albums)
            songs += int64_t(library.albumTracks(a).size());
        json.member("ChildCount", int64_t(albums.size())).member("AlbumCount", int64_t(albums.size())).member("SongCount", songs);
    }
    // Artists are the only items written with a backdrop.
    writeTail(json, library, ref, o, true, "Unknown");
}

// MediaType comes from the playlist's own record, where the other folder-like items send a fixed
// "Unknown". ChildCount is the number of entries, taken from the record without resolving them.
void writePlaylist(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& o)
{
    const PlaylistRec& p = library.playlist(ref.index);
    const uint32_t f = o.fields;
    json.member("Name", p.name).member("ServerId", library.serverId()).member("Id", library.id(ref));
    if (f & field::DateCreated)
        writeDate(json, "DateCreated", p.dateCreated);
    if (f & field::CanDelete)
        json.member("CanDelete", true);
    if (f & field::SortName)
        json.member("SortName", names::sortName(p.name));
    if (f & field::Path)
        json.member("Path", "/config/data/playlists/" + p.name + "/playlist.xml");
    json.member("RunTimeTicks", library.runTimeTicks(ref)).member("IsFolder", true).member("Type", "Playlist");
    // The playlists folder is itself a view, and playlistsFolder() gives its index. The parent id
    // therefore equals the Id that writeView sends for that folder.
    if (f & field::ParentId)
        json.member("ParentId", library.id({Kind::View, library.playlistsFolder()}));
    if (o.userData)
        writeUserData(json, library, ref, library.userData(ref));
    if (f & field::ChildCount)
        json.member("ChildCount", int64_t(p.entries.size()));
    writeTail(json, library, ref, o, false, p.mediaType);
}

void writeCollection(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& o)
{
    const CollectionRec& c = library.collection(ref.index);
    const uint32_t f = o.fields;
    json.member("Name", c.name).member("ServerId", serverId(library)).member("Id", library.id(ref));
    if (f & field::DateCreated)
        writeDate(json, "DateCreated", c.dateCreated);
    if (f & field::SortName)
        json.member("SortName", names::sortName(c.name));
    json.member("IsFolder", true).member("Type", "BoxSet");
    // As with playlists, the parent is a view, here the collections folder, so a client can climb
    // from a collection to its folder by id.
    if (f & field::ParentId)
        json.member("ParentId", library.id({Kind::View, library.collectionsFolder()}));
    if (o.userData)
        writeUserData(json, library, ref, library.userData(ref));
    if (f & field::ChildCount)
        json.member("ChildCount", int64_t(c.items.size()));
    writeTail(json, library, ref, o, false, "Unknown");
}

// Covers music libraries and the special folders alike: what sets them apart, the type and
// collection type, is read from the view's record and not decided here.
void writeView(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& o)
{
    const ViewRec& v = library.view(ref.index);
    const uint32_t f = o.fields;
    json.member("Name", v.name).member("ServerId", serverId(library)).member("Id", library.id(ref));
    // The salt is a constant here, so unlike the Etag of tracks, albums and artists this one stays
    // the same when the revision changes.
    if (f & field::Etag)
        json.member("Etag", IdCodec::hex(itemHash(library.config().seed, ref, 3)));
    if (f & field::DateCreated)
        writeDate(json, "DateCreated", v.dateCreated);
    if (f & field::CanDelete)
        json.member("CanDelete", false);
    if (f & field::CanDownload)
        json.member("CanDownload", false);
    if (f & field::SortName)
        json.member("SortName", names::sortName(v.name));
    if (f & field::Path)
        json.member("Path", "/config/root/default/" + v.name);
    json.member("IsFolder", true);
    if (f & field::ParentId)
        json.member("ParentId", library.id({Kind::Root, 0}));
    json.member("Type", v.type);
    if (o.userData)
        writeUserData(json, library, ref, library.userData(ref));
    // Each hash gives 16 hex digits, so two of them make 32, the length of an item id. The salts 4
    // and 6 differ from each other and from the Etag's 3, which keeps the halves and the Etag
    // distinct.
    if (f & field::DisplayPreferencesId)
        json.member("DisplayPreferencesId",
                    IdCodec::hex(itemHash(library.config().seed, ref, 4)) + IdCodec::hex(itemHash(library.config().seed, ref, 6)));
    if (f & field::PrimaryImageAspectRatio)
        json.member("PrimaryImageAspectRatio", 1.7777777777777777);
    if (!v.collectionType.empty()) // mixed-content libraries have none
        json.member("CollectionType", v.collectionType);
    writeTail(json, library, ref, o, false, "Unknown");
}

// The root has no record in the library, so its name and type are fixed. It writes the empty image
// members itself instead of calling writeTail, and does so whatever o.images says.
void writeRoot(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& o)
{
    json.member("Name", "Media Folders").member("ServerId", serverId(library)).member("Id", library.id(ref));
    if (o.fields & field::SortName)
        json.member("SortName", "media folders");
    json.member("IsFolder", true).member("Type", "UserRootFolder");
    if (o.userData)
        writeUserData(json, library, ref, library.userData(ref));
    json.key("ImageTags").beginObject().endObject();
    json.key("BackdropImageTags").beginArray().endArray();
    json.key("ImageBlurHashes").beginObject().endObject();
    json.member("LocationType", "FileSystem").member("MediaType", "Unknown");
}

} // namespace

// The map is built once, on the first call, and its keys must be lower case because the lookup
// folds the name first; a key with a capital would never match.
uint32_t parseFields(const std::vector<std::string>& namesList)
{
    static const std::unordered_map<std::string, uint32_t> kFields{{"sortname", field::SortName},
                                                                   {"datecreated", field::DateCreated},
                                                                   {"genres", field::Genres},
                                                                   {"tags", field::Tags},
                                                                   {"mediasources", field::MediaSources},
                                                                   {"mediastreams", field::MediaStreams},
                                                                   {"path", field::Path},
                                                                   {"parentid", field::ParentId},
                                                                   {"overview", field::Overview},
                                                                   {"childcount", field::ChildCount},
                                                                   {"recursiveitemcount", field::RecursiveItemCount},
                                                                   {"providerids", field::ProviderIds},
                                                                   {"etag", field::Etag},
                                                                   {"primaryimageaspectratio", field::PrimaryImageAspectRatio},
                                                                   {"candelete", field::CanDelete},
                                                                   {"candownload", field::CanDownload},
                                                                   {"displaypreferencesid", field::DisplayPreferencesId},
                                                                   {"people", field::People},
                                                                   {"studios", field::Studios}};
    // Bits are combined with OR, so order and repeated names make no difference: "Path", "genres"
    // and "PATH" give Path | Genres. An empty list gives 0, which leaves out the optional members.
    uint32_t out = 0;
    for (const auto& n : namesList)
        if (auto it = kFields.find(lower(n)); it != kFields.end())
            out |= it->second;
    return out;
}

std::string serverId(const Library& library) { return library.serverId(); }

// These strings have to match the Type member that the corresponding writer puts into the item. A
// view has no fixed type, so its record is asked, just as in writeView.
std::string itemType(ItemRef ref, const Library& library)
{
    switch (ref.kind) {
    case Kind::Artist: return "MusicArtist";
    case Kind::Album: return "MusicAlbum";
    case Kind::Track: return "Audio";
    case Kind::Playlist: return "Playlist";
    case Kind::Collection: return "BoxSet";
    case Kind::View: return library.view(ref.index).type;
    case Kind::Root: return "UserRootFolder";
    default: return "Folder";
    }
}

// Adds a complete member to an object that is already open. The writeUserDataObject overloads
// write just the value, so they need a key or an array position set up by the caller.
void writeUserData(JsonWriter& json, const Library& library, ItemRef ref, const UserData& data)
{
    json.key("UserData");
    writeUserDataObject(json, library, ref, data);
}

// The remaining options keep their defaults: user data and images are on and there is no playlist
// entry id. artistCounts is off, but an artist still gets its counts because All includes the
// ChildCount bit.
std::string fullItemJson(const Library& library, ItemRef ref)
{
    ItemOptions options;
    options.fields = field::All;
    std::string out;
    JsonWriter json{out};
    writeItem(json, library, ref, options);
    return out;
}

// Works out the id from the ref. Callers that already hold the id, such as writeTrack and
// writeAlbum, use the overload below and avoid encoding it again.
void writeUserDataObject(JsonWriter& json, const Library& library, ItemRef ref, const UserData& data)
{
    writeUserDataObject(json, library.id(ref), data);
}

void writeUserDataObject(JsonWriter& json, const std::string& id, const UserData& data)
{
    json.beginObject()
        .member("PlaybackPositionTicks", data.positionTicks)
        .member("PlayCount", data.playCount)
        .member("IsFavorite", data.isFavorite);
    // An item with no positive last-played time has no LastPlayedDate at all, so a client does not
    // see a meaningless early date.
    if (data.lastPlayed > 0)
        json.member("LastPlayedDate", formatServerDate(data.lastPlayed));
    // Key and ItemId carry the same id.
    json.member("Played", data.played).member("Key", id).member("ItemId", id).endObject();
}

void writeItem(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& options)
{
    json.beginObject();
    switch (ref.kind) {
    case Kind::Track: writeTrack(json, library, ref, options); break;
    case Kind::Album: writeAlbum(json, library, ref, options); break;
    case Kind::Artist: writeArtist(json, library, ref, options); break;
    case Kind::Playlist: writePlaylist(json, library, ref, options); break;
    case Kind::Collection: writeCollection(json, library, ref, options); break;
    case Kind::View: writeView(json, library, ref, options); break;
    // Kind::Root has no case of its own and is handled here. A new kind needs a case above, or it
    // would be written as the root folder.
    default: writeRoot(json, library, ref, options); break;
    }
    json.endObject();
}

} // namespace sorvel::testserver
