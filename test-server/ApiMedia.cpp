// Audio files (stored and transcoded), artwork and lyrics.

#include "test-server/Artwork.h"
#include "test-server/Dates.h"
#include "test-server/JsonWriter.h"
#include "test-server/Library.h"
#include "test-server/Media.h"
#include "test-server/Server.h"

#include <httplib.h>

#include <charconv>
#include <list>
#include <regex>
#include <shared_mutex>

namespace sorvel::testserver {

namespace {

// Both ends count, as in a Content-Range header: first 0 and last 99 are 100 bytes.
struct ByteRange {
    size_t first = 0;
    size_t last = 0; // inclusive
};

// fileReply answers None with the whole file, Satisfiable with 206 and Unsatisfiable with 416.
enum class RangeResult { None, Satisfiable, Unsatisfiable };

// One "bytes=" range; several ranges are answered with the whole file, as ASP.NET's file results do.
RangeResult parseRange(const std::string& header, size_t size, ByteRange& out)
{
    const std::string value = lowerCase(header);
    if (value.rfind("bytes=", 0) != 0)
        return RangeResult::None;
    const std::string set = value.substr(6);
    if (set.find(',') != std::string::npos)
        return RangeResult::None;
    const size_t dash = set.find('-');
    if (dash == std::string::npos)
        return RangeResult::None;
    const std::string a = set.substr(0, dash), b = set.substr(dash + 1);
    // Accepts the text only if all of it is digits that fit a size_t. "5x", "+5", " 5" and an
    // overflowing number all fail.
    auto number = [](const std::string& text, size_t& n) {
        if (text.empty())
            return false;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
        return r.ec == std::errc{} && r.ptr == text.data() + text.size();
    };
    size_t first = 0, last = 0;
    // A suffix range asks for the last bytes: "bytes=-500" of a 2000-byte file gives 1500 to 1999.
    // A suffix longer than the file starts at 0.
    if (a.empty()) {
        // "bytes=-0" asks for no bytes and is unsatisfiable, while a lone "-" is ignored as
        // malformed.
        if (!number(b, last) || last == 0)
            return last == 0 && !b.empty() ? RangeResult::Unsatisfiable : RangeResult::None;
        out = {size > last ? size - last : 0, size - 1};
        // For an empty file, size - 1 has wrapped around, so `out` must not be used unless the
        // result is Satisfiable.
        return size == 0 ? RangeResult::Unsatisfiable : RangeResult::Satisfiable;
    }
    if (!number(a, first))
        return RangeResult::None;
    // This also catches empty files, which keeps size - 1 below from wrapping.
    if (first >= size)
        return RangeResult::Unsatisfiable;
    // An open range such as "bytes=500-" runs to the end of the file.
    if (b.empty())
        last = size - 1;
    else if (!number(b, last) || last < first)
        return RangeResult::None;
    // An end past the file is cut back: "bytes=1500-9999" of 2000 bytes becomes 1500 to 1999.
    out = {first, std::min(last, size - 1)};
    return RangeResult::Satisfiable;
}

// The spellings here are the ones passed to the library; imageReply matches a request against them
// without regard to case.
const std::vector<std::string>& imageTypes()
{
    static const std::vector<std::string> types{"Primary", "Art",        "Backdrop", "Banner",  "Logo",    "Thumb",  "Disc",
                                                "Box",     "Screenshot", "Menu",     "Chapter", "BoxRear", "Profile"};
    return types;
}

// Keeps up to 256 drawn images, most recently used first. Entries are shared pointers, so an image
// dropped from the cache stays alive while a reply still holds it.
class PngCache {
public:
    std::shared_ptr<const std::string> get(uint64_t seed, int width, int height)
    {
        const std::string key = std::to_string(seed) + ":" + std::to_string(width) + "x" + std::to_string(height);
        {
            std::lock_guard lock{m_mutex};
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
                if (it->first == key) {
                    // splice relinks the node without copying it and leaves `it` valid, so reading
                    // it->second afterwards is fine.
                    m_entries.splice(m_entries.begin(), m_entries, it);
                    return it->second;
                }
        }
        // Drawn without the lock so that other requests aren't held up. Two threads missing the
        // same key may both draw and insert it; lookups then find the entry nearest the front and
        // the other drifts towards eviction.
        auto png = std::make_shared<const std::string>(artwork::png(seed, width, height));
        std::lock_guard lock{m_mutex};
        m_entries.emplace_front(key, png);
        // The back holds the entry unused for longest.
        while (m_entries.size() > 256)
            m_entries.pop_back();
        return png;
    }

private:
    std::mutex m_mutex;
    std::list<std::pair<std::string, std::shared_ptr<const std::string>>> m_entries;
};

PngCache& pngCache()
{
    static PngCache cache;
    return cache;
}

// Takes the first name with a positive integer, capped at 1024, so the order of names is their
// priority. With fillWidth=0 and width=3000 the result is 1024.
int dimension(const Call& call, std::initializer_list<const char*> names, int fallback)
{
    for (const char* n : names)
        if (const auto v = call.integer(n); v && *v > 0)
            return int(std::min<int64_t>(*v, 1024));
    return fallback;
}

} // namespace

// Builds the reply for a whole file or one range of it. `ranges` is true for stored files and
// false for transcodes.
Reply Server::fileReply(const Call& call, const std::string& file, const std::string& mime, bool ranges)
{
    auto data = m_library.media().bytes(file);
    if (!data)
        throw HttpError{404};
    Reply reply;
    reply.contentType = mime;
    reply.blob = data;
    reply.offset = 0;
    reply.length = data->size();
    // The `live` fault makes a stored file go out the way a transcode does.
    if (!ranges || (call.fault && call.fault->live)) {
        // A progressive transcode has no length and no ranges: it is sent chunked from the start.
        reply.chunked = true;
        reply.headers.emplace_back("Accept-Ranges", "none"); // else the HTTP library claims ranges on HEAD
        return reply;
    }
    reply.headers.emplace_back("Accept-Ranges", "bytes");
    reply.headers.emplace_back("Last-Modified", "Mon, 01 Mar 2021 10:00:00 GMT");
    const std::string header = call.header("Range");
    // With the `noRanges` fault the Range header is ignored and the whole file is sent, although
    // Accept-Ranges still says bytes.
    if (header.empty() || (call.fault && call.fault->noRanges))
        return reply;
    ByteRange range;
    switch (parseRange(header, data->size(), range)) {
    case RangeResult::None: return reply;
    case RangeResult::Unsatisfiable: {
        // A fresh reply, so neither the file nor the headers added above go out with the 416;
        // Content-Range tells the client the real size.
        Reply refused = Reply::empty(416);
        refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(data->size()));
        return refused;
    }
    case RangeResult::Satisfiable:
        // For "bytes=100-199" of 2000 bytes, the offset is 100, the length is 100 and the header
        // reads "bytes 100-199/2000".
        reply.status = 206;
        reply.offset = range.first;
        reply.length = range.last - range.first + 1;
        reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/"
                                                        + std::to_string(data->size()));
        return reply;
    }
    return reply;
}

// Answers with a generated PNG for an item or user. It locks the library itself, so it must be
// called without that lock.
Reply Server::imageReply(const Call& call, ItemRef ref, const std::string& requestedType)
{
    std::string type;
    for (const auto& t : imageTypes())
        if (equalsIgnoreCase(t, requestedType))
            type = t;
    if (type.empty())
        return Reply::problem("imageType", "The value '" + requestedType + "' is not valid.");
    std::optional<std::string> tag;
    uint64_t seed = 0;
    {
        // Covers just the lookups; tag and seed are kept in locals so that drawing happens after
        // the lock is released.
        std::shared_lock lock{m_library.mutex()};
        if (!m_library.exists(ref))
            throw HttpError{404};
        tag = m_library.imageTag(ref, type);
        if (!tag)
            throw HttpError{404, m_library.name(ref) + " does not have an image of type " + type};
        seed = m_library.imageSeed(ref, type);
    }
    const auto asked = call.q("tag");
    const std::string etag = "\"" + *tag + "\"";
    Reply reply;
    // Long-lived caching is offered only when the URL carries the current tag, since a changed
    // image then has a different URL. A missing or outdated tag still gets the current picture,
    // but without cache headers.
    if (asked && *asked == *tag) {
        reply.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
        reply.headers.emplace_back("ETag", etag);
        // The tag is accepted with or without quotes. Answering here saves drawing the image.
        if (call.header("If-None-Match") == etag || call.header("If-None-Match") == *tag)
            return Reply::empty(304);
    }
    const int width = dimension(call, {"fillWidth", "width", "maxWidth"}, 0);
    const int height = dimension(call, {"fillHeight", "height", "maxHeight"}, 0);
    // Zero means not given. A single dimension yields a square, so height=200 gives 200x200; with
    // neither, the image is 300x300.
    const int w = width ? width : (height ? height : 300);
    const int h = height ? height : w;
    reply.contentType = "image/png";
    reply.blob = pngCache().get(seed, w, h);
    reply.length = reply.blob->size();
    return reply;
}

void Server::addMediaRoutes()
{
    // Serves the stored file for both routes. What it needs is copied to locals under the lock, so
    // the file itself is handled after the lock is gone.
    auto storedFile = [this](Call& call, bool download) {
        std::string file, mime, name;
        {
            std::shared_lock lock{m_library.mutex()};
            const ItemRef ref = requireItem(call, "itemId");
            if (ref.kind != Kind::Track)
                throw HttpError{404};
            const MediaFile& media = m_library.trackMedia(ref.index);
            file = media.file;
            mime = media.mimeType;
            // The title takes the stored file's extension: a track "Song" kept as "a.flac" is
            // offered as "Song.flac".
            name = m_library.track(ref.index).name + "." + media.file.substr(media.file.rfind('.') + 1);
        }
        if (download) {
            // m_policy is read under m_stateMutex, taken after the library lock has been released.
            // The File route skips this check.
            std::lock_guard lock{m_stateMutex};
            if (!m_policy.enableContentDownloading)
                throw HttpError{403};
        }
        Reply reply = fileReply(call, file, mime, true);
        std::string safe;
        // Quotes, backslashes and control characters would break the quoted header value, so `Say
        // "Hi"` becomes `Say _Hi_`. The cast keeps UTF-8 bytes intact: where char is signed they
        // are negative and would count as below 0x20.
        for (const char c : name)
            safe += (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
        reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + safe + "\"");
        return reply;
    };
    route("GET", "/Items/{itemId}/File", Access::Token, [storedFile](Call& call) { return storedFile(call, false); });
    route("GET", "/Items/{itemId}/Download", Access::Token, [storedFile](Call& call) { return storedFile(call, true); });

    // Sends the stored file if the client can play it, otherwise a transcode. The static parameter
    // counts only on the stream route.
    auto stream = [this](Call& call, bool universal) {
        const MediaFile* media;
        {
            std::shared_lock lock{m_library.mutex()};
            const ItemRef ref = requireItem(call, "itemId");
            if (ref.kind != Kind::Track)
                throw HttpError{404};
            media = &m_library.trackMedia(ref.index);
        }
        // Direct play when the client lists the file's container (and codec) among what it plays.
        bool direct = !universal && call.boolean("static").value_or(false);
        for (const auto& profile : call.list("container")) {
            // An entry is a container, optionally followed by a bar and codecs, as in "mp4|aac".
            // Without a bar any codec will do, and "mp4" also matches a stored m4a.
            const auto bar = profile.find('|');
            const std::string container = lowerCase(profile.substr(0, bar));
            const bool codecOk = bar == std::string::npos || lowerCase(profile).find(media->codec) != std::string::npos;
            if ((container == media->container || (container == "mp4" && media->container == "m4a")) && codecOk)
                direct = true;
        }
        // Decided before the checks below, so malformed transcoding parameters don't matter when
        // the stored file is sent.
        if (direct)
            return fileReply(call, media->file, media->mimeType, true);
        for (const char* name : {"audioCodec", "transcodingContainer", "container"}) {
            // Static, so the pattern is compiled once. It allows up to 40 characters, including
            // none at all.
            static const std::regex kValid{"^[a-zA-Z0-9\\-\\._,|]{0,40}$"};
            if (const auto v = call.q(name); v && !std::regex_match(*v, kValid))
                return Reply::problem(name, "The field " + std::string{name} + " must match the regular expression.");
        }
        int64_t bitrate = 0;
        for (const char* name : {"audioBitRate", "maxStreamingBitrate"}) {
            const auto v = call.integer(name);
            if (v && (*v < 0 || *v > INT32_MAX))
                return Reply::problem(name, "The value is not valid.");
            // The first non-zero value wins: audioBitRate=0 with maxStreamingBitrate=128000 gives
            // 128000. Both are still range-checked, and 0 is passed on when neither is set.
            if (v && !bitrate)
                bitrate = *v;
        }
        // audioCodec comes before transcodingContainer, with mp3 as the last resort. Of a list
        // only the first entry counts, so "aac,mp3" means aac.
        std::string codec = lowerCase(call.q("audioCodec").value_or(call.q("transcodingContainer").value_or("mp3")));
        if (const auto comma = codec.find(','); comma != std::string::npos)
            codec = codec.substr(0, comma);
        // The value may be a container name, since transcodingContainer is a fallback; these are
        // mapped to the codec aac.
        if (codec == "m4a" || codec == "mp4" || codec == "adts")
            codec = "aac";
        // A FLAC source asked for as FLAC needs no transcoding, and as a stored file it supports
        // ranges.
        if (codec == "flac" && media->codec == "flac")
            return fileReply(call, media->file, media->mimeType, true);
        const Transcode* t = m_library.media().transcode(media->seconds, codec, bitrate);
        if (!t)
            throw HttpError{500, "Error processing request."};
        return fileReply(call, t->file, t->mimeType, false);
    };
    route("GET", "/Audio/{itemId}/universal", Access::Token, [stream](Call& call) { return stream(call, true); });
    route("GET", "/Audio/{itemId}/stream", Access::Token, [stream](Call& call) { return stream(call, false); });

    route("GET", "/Audio/{itemId}/Lyrics", Access::Token, [this](Call& call) {
        // Held to the end because the track, album and artist names are read while the body is
        // written.
        std::shared_lock lock{m_library.mutex()};
        const ItemRef ref = requireItem(call, "itemId");
        if (ref.kind != Kind::Track)
            throw HttpError{404};
        const auto lines = m_library.lyrics(ref.index);
        // A track without lyrics gets the same 404 as an item that isn't a track. It also ensures
        // that lines.front() below exists.
        if (lines.empty())
            throw HttpError{404};
        const TrackRec track = m_library.track(ref.index);
        // The first line decides for the whole song; Start is still written line by line, wherever
        // a line has one.
        const bool synced = lines.front().start.has_value();
        std::string body;
        JsonWriter json{body};
        json.beginObject().key("Metadata").beginObject();
        if (!track.artists.empty())
            json.member("Artist", m_library.artist(track.artists.front()).name);
        json.member("Album", m_library.album(track.album).name)
            .member("Title", track.name)
            .member("Length", m_library.runTimeTicks(ref))
            .member("IsSynced", synced)
            .endObject();
        json.key("Lyrics").beginArray();
        for (const auto& line : lines) {
            json.beginObject().member("Text", line.text);
            if (line.start)
                json.member("Start", *line.start);
            json.endObject();
        }
        json.endArray().endObject();
        return Reply::jsonBody(std::move(body));
    });

    auto itemImage = [this](Call& call) {
        ItemRef ref;
        {
            // Released before imageReply, which takes the same lock.
            std::shared_lock lock{m_library.mutex()};
            ref = requireItem(call, "itemId");
        }
        return imageReply(call, ref, call.param("imageType"));
    };
    route("GET", "/Items/{itemId}/Images/{imageType}", Access::Anonymous, itemImage);
    // The index is accepted but not read, so any index returns the same image as the route above.
    route("GET", "/Items/{itemId}/Images/{imageType}/{imageIndex}", Access::Anonymous, itemImage);
    route("GET", "/Users/{userId}/Images/{imageType}", Access::Anonymous, [this](Call& call) {
        // A malformed id gives 400, a well-formed id of another user 404.
        const auto guid = IdCodec::normaliseGuid(call.param("userId"));
        if (!guid)
            throw HttpError{400};
        if (*guid != userId())
            throw HttpError{404};
        return imageReply(call, {Kind::User, 0}, call.param("imageType"));
    });
    route("GET", "/UserImage", Access::Anonymous, [this](Call& call) {
        const auto user = call.q("userId");
        // A malformed userId normalises to nothing, which differs from userId(), so here it gives
        // 404 as well.
        if (user && IdCodec::normaliseGuid(*user) != userId())
            throw HttpError{404};
        // The route is open to anonymous calls, so without a userId a session is needed to tell
        // whose image is meant.
        if (!user && !call.session)
            throw HttpError{400};
        return imageReply(call, {Kind::User, 0}, "Primary");
    });
}

} // namespace sorvel::testserver
