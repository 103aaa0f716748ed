#include "test-server/ItemJson.h"

#include "test-server/Dates.h"
#include "test-server/JsonWriter.h"
#include "test-server/Library.h"
#include "test-server/Media.h"
#include "test-server/Names.h"

#include <QString>

#include <cstdio>
#include <unordered_map>

namespace sorvel::testserver {

namespace {

std::string lower(std::string_view text)
{
    std::string out{text};
    for (auto& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string pad4(int number)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d", number);
    return buffer;
}

void writeDate(JsonWriter& json, std::string_view key, int64_t ticks) { json.member(key, formatServerDate(ticks)); }

void writeStrings(JsonWriter& json, std::string_view key, const std::vector<std::string>& values)
{
    json.key(key).beginArray();
    for (const auto& v : values)
        json.value(v);
    json.endArray();
}

void writeGenreItems(JsonWriter& json, const Library& library, const std::vector<std::string>& genres)
{
    json.key("GenreItems").beginArray();
    for (const auto& g : genres) {
        const uint64_t h = mix64(std::hash<std::string>{}(g) ^ library.config().seed);
        json.beginObject().member("Name", g).member("Id", IdCodec::hex(h) + IdCodec::hex(mix64(h))).endObject();
    }
    json.endArray();
}

void writeArtistPairs(JsonWriter& json, std::string_view key, const Library& library, const std::vector<uint32_t>& artists)
{
    json.key(key).beginArray();
    for (const uint32_t a : artists) {
        const ItemRef ref{Kind::Artist, a};
        // Only artists that exist as items, as the real server does.
        if (!library.exists(ref))
            continue;
        json.beginObject().member("Name", library.artist(a).name).member("Id", library.id(ref)).endObject();
    }
    json.endArray();
}

struct Images {
    std::vector<std::pair<std::string, std::string>> tags;                    // type -> tag
    std::vector<std::string> backdrops;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> hashes;   // type -> tag -> hash
};

void addImage(Images& images, const Library& library, ItemRef ref, const std::string& type)
{
    const auto tag = library.imageTag(ref, type);
    if (!tag)
        return;
    if (type == "Backdrop")
        images.backdrops.push_back(*tag);
    else
        images.tags.emplace_back(type, *tag);
    auto it = std::find_if(images.hashes.begin(), images.hashes.end(), [&](const auto& p) { return p.first == type; });
    if (it == images.hashes.end()) {
        images.hashes.push_back({type, {}});
        it = images.hashes.end() - 1;
    }
    it->second.emplace_back(*tag, library.blurHash(ref, type));
}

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

void writeMediaStream(JsonWriter& json, const MediaFile& media)
{
    json.beginObject()
        .member("Codec", media.codec)
        .member("TimeBase", "1/44100")
        .member("DisplayTitle", QString::fromStdString(media.codec).toUpper().toStdString() + " - Stereo")
        .member("IsInterlaced", false)
        .member("ChannelLayout", "stereo")
        .member("BitRate", media.bitrate)
        .member("Channels", media.channels)
        .member("SampleRate", media.sampleRate);
    if (media.bitDepth > 0)
        json.member("BitDepth", media.bitDepth);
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
void writeTail(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& o, bool backdrop, const std::string& mediaType)
{
    if (o.images) {
        Images images;
        addImage(images, library, ref, "Primary");
        if (backdrop)
            addImage(images, library, ref, "Backdrop");
        writeImages(json, images);
    }
    json.member("LocationType", "FileSystem").member("MediaType", mediaType);
}

void writeTrack(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& o)
{
    const TrackRec track = library.track(ref.index);
    const AlbumRec album = library.album(track.album);
    const MediaFile& media = library.trackMedia(ref.index);
    const std::string id = library.id(ref);
    const ItemRef albumRef{Kind::Album, track.album};
    const std::string albumId = library.id(albumRef);
    std::vector<std::string> artistNames;
    for (const uint32_t a : track.artists)
        artistNames.push_back(library.artist(a).name);
    const std::string albumArtistName = library.artist(album.artist).name;
    const uint32_t f = o.fields;
    std::string filePath;
    if (f & (field::MediaSources | field::Path))
        filePath = "/music/" + (artistNames.empty() ? std::string{"Unknown Artist"} : artistNames.front()) + "/" + album.name + "/"
            + pad4(track.number).substr(2) + " - " + track.name + "." + media.container;
    json.member("Name", track.name).member("ServerId", serverId(library)).member("Id", id);
    if (o.playlistItemId)
        json.member("PlaylistItemId", *o.playlistItemId);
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
    if (f & field::SortName)
        json.member("SortName", pad4(track.disc) + " - " + pad4(track.number) + " - " + track.name);
    writeDate(json, "PremiereDate", ticksOfDate(album.year, 1, 1));
    if (f & field::MediaSources) {
        json.key("MediaSources").beginArray().beginObject()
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
        writeGenreItems(json, library, album.genres);
    if (o.userData)
        writeUserData(json, library, ref, library.userData(ref));
    json.key("Artists").beginArray();
    for (const auto& name : artistNames)
        json.value(name);
    json.endArray();
    json.key("ArtistItems").beginArray();
    for (size_t i = 0; i < track.artists.size(); ++i)
        if (library.exists({Kind::Artist, track.artists[i]}))
            json.beginObject().member("Name", artistNames[i]).member("Id", library.id({Kind::Artist, track.artists[i]})).endObject();
    json.endArray();
    json.member("Album", album.name).member("AlbumId", albumId);
    const auto albumTag = library.imageTag(albumRef, "Primary");
    if (albumTag)
        json.member("AlbumPrimaryImageTag", *albumTag);
    json.member("AlbumArtist", albumArtistName);
    json.key("AlbumArtists").beginArray();
    if (library.exists({Kind::Artist, album.artist}))
        json.beginObject().member("Name", albumArtistName).member("Id", library.id({Kind::Artist, album.artist})).endObject();
    json.endArray();
    if (f & field::MediaStreams) {
        json.key("MediaStreams").beginArray();
        writeMediaStream(json, media);
        json.endArray();
    }
    if (o.images) {
        Images images;
        addImage(images, library, ref, "Primary");
        // The album's primary hash rides along in the track's map, keyed by the album's tag.
        if (albumTag) {
            if (images.hashes.empty())
                images.hashes.push_back({"Primary", {}});
            images.hashes.front().second.emplace_back(*albumTag, library.blurHash(albumRef, "Primary"));
        }
        writeImages(json, images);
    }
    json.member("LocationType", "FileSystem").member("MediaType", "Audio");
    if (track.gain)
        json.member("NormalizationGain", *track.gain);
    if (album.gain)
        json.member("AlbumNormalizationGain", *album.gain);
    if (f & field::Tags)
        writeStrings(json, "Tags", track.tags);
}

void writeAlbum(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& o)
{
    const AlbumRec album = library.album(ref.index);
    const uint32_t f = o.fields;
    json.member("Name", album.name).member("ServerId", serverId(library)).member("Id", library.id(ref));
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
    writeDate(json, "PremiereDate", ticksOfDate(album.year, 1, 1));
    if (f & field::Path)
        json.member("Path", "/music/" + library.artist(album.artist).name + "/" + album.name);
    if (f & field::Genres)
        writeStrings(json, "Genres", album.genres);
    json.member("RunTimeTicks", library.runTimeTicks(ref)).member("ProductionYear", album.year).member("IsFolder", true).member("Type", "MusicAlbum");
    if (f & field::ParentId)
        json.member("ParentId", library.id({Kind::View, album.library}));
    if (f & field::Genres)
        writeGenreItems(json, library, album.genres);
    if (o.userData)
        writeUserData(json, library, ref, library.userData(ref));
    if (f & field::ChildCount)
        json.member("ChildCount", int64_t(library.albumTracks(ref.index).size()));
    if (f & field::RecursiveItemCount)
        json.member("RecursiveItemCount", int64_t(library.albumTracks(ref.index).size()));
    const std::string artistName = library.artist(album.artist).name;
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
    json.member("Name", artist.name).member("ServerId", serverId(library)).member("Id", library.id(ref));
    if (f & field::Etag)
        json.member("Etag", IdCodec::hex(itemHash(library.config().seed, ref, library.revision())));
    if (f & field::DateCreated)
        writeDate(json, "DateCreated", artist.dateCreated);
    if (f & field::SortName)
        json.member("SortName", names::sortName(artist.name));
    if (f & field::Overview)
        json.member("Overview", artist.name + " make music in " + (artist.genres.empty() ? std::string{"many styles"} : artist.genres.front()) + ".");
    if (f & field::Genres)
        writeStrings(json, "Genres", artist.genres);
    json.member("IsFolder", true).member("Type", "MusicArtist");
    if (f & field::Genres)
        writeGenreItems(json, library, artist.genres);
    if (o.userData)
        writeUserData(json, library, ref, library.userData(ref));
    if (o.artistCounts || (f & field::ChildCount)) {
        const auto albums = library.artistAlbums(ref.index);
        int64_t songs = 0;
        for (const uint32_t a : albums)
            songs += int64_t(library.albumTracks(a).size());
        json.member("ChildCount", int64_t(albums.size())).member("AlbumCount", int64_t(albums.size())).member("SongCount", songs);
    }
    writeTail(json, library, ref, o, true, "Unknown");
}

void writePlaylist(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& o)
{
    const PlaylistRec& p = library.playlist(ref.index);
    const uint32_t f = o.fields;
    json.member("Name", p.name).member("ServerId", serverId(library)).member("Id", library.id(ref));
    if (f & field::DateCreated)
        writeDate(json, "DateCreated", p.dateCreated);
    if (f & field::CanDelete)
        json.member("CanDelete", true);
    if (f & field::SortName)
        json.member("SortName", names::sortName(p.name));
    if (f & field::Path)
        json.member("Path", "/config/data/playlists/" + p.name + "/playlist.xml");
    json.member("RunTimeTicks", library.runTimeTicks(ref)).member("IsFolder", true).member("Type", "Playlist");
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
    if (f & field::ParentId)
        json.member("ParentId", library.id({Kind::View, library.collectionsFolder()}));
    if (o.userData)
        writeUserData(json, library, ref, library.userData(ref));
    if (f & field::ChildCount)
        json.member("ChildCount", int64_t(c.items.size()));
    writeTail(json, library, ref, o, false, "Unknown");
}

void writeView(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& o)
{
    const ViewRec& v = library.view(ref.index);
    const uint32_t f = o.fields;
    json.member("Name", v.name).member("ServerId", serverId(library)).member("Id", library.id(ref));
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
    if (f & field::DisplayPreferencesId)
        json.member("DisplayPreferencesId", IdCodec::hex(itemHash(library.config().seed, ref, 4)) + IdCodec::hex(itemHash(library.config().seed, ref, 6)));
    if (f & field::PrimaryImageAspectRatio)
        json.member("PrimaryImageAspectRatio", 1.7777777777777777);
    if (!v.collectionType.empty())   // mixed-content libraries have none
        json.member("CollectionType", v.collectionType);
    writeTail(json, library, ref, o, false, "Unknown");
}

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

uint32_t parseFields(const std::vector<std::string>& namesList)
{
    static const std::unordered_map<std::string, uint32_t> kFields{
        {"sortname", field::SortName}, {"datecreated", field::DateCreated}, {"genres", field::Genres},
        {"tags", field::Tags}, {"mediasources", field::MediaSources}, {"mediastreams", field::MediaStreams},
        {"path", field::Path}, {"parentid", field::ParentId}, {"overview", field::Overview},
        {"childcount", field::ChildCount}, {"recursiveitemcount", field::RecursiveItemCount},
        {"providerids", field::ProviderIds}, {"etag", field::Etag}, {"primaryimageaspectratio", field::PrimaryImageAspectRatio},
        {"candelete", field::CanDelete}, {"candownload", field::CanDownload}, {"displaypreferencesid", field::DisplayPreferencesId},
        {"people", field::People}, {"studios", field::Studios}};
    uint32_t out = 0;
    for (const auto& n : namesList)
        if (auto it = kFields.find(lower(n)); it != kFields.end())
            out |= it->second;
    return out;
}

std::string serverId(const Library& library) { return library.id({Kind::Server, 0}); }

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

void writeUserData(JsonWriter& json, const Library& library, ItemRef ref, const UserData& data)
{
    json.key("UserData");
    writeUserDataObject(json, library, ref, data);
}

std::string fullItemJson(const Library& library, ItemRef ref)
{
    ItemOptions options;
    options.fields = field::All;
    std::string out;
    JsonWriter json{out};
    writeItem(json, library, ref, options);
    return out;
}

void writeUserDataObject(JsonWriter& json, const Library& library, ItemRef ref, const UserData& data)
{
    json.beginObject()
        .member("PlaybackPositionTicks", data.positionTicks)
        .member("PlayCount", data.playCount)
        .member("IsFavorite", data.isFavorite);
    if (data.lastPlayed > 0)
        json.member("LastPlayedDate", formatServerDate(data.lastPlayed));
    json.member("Played", data.played).member("Key", library.id(ref)).member("ItemId", library.id(ref)).endObject();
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
    default: writeRoot(json, library, ref, options); break;
    }
    json.endObject();
}

} // namespace sorvel::testserver
