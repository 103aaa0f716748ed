/*
 * Turns the query of an item listing into a sorted, filtered list of item references and remembers
 * recent results. parseListRequest reads the call into a ListRequest, filling in defaults and
 * implied sort keys, so later steps work from that struct and not from the call.
 * ListCache::evaluate then looks for a stored list by the request's cacheKey and the library's
 * revisions, and on a miss runs an Evaluator. The Evaluator gathers candidates from the parent and
 * the kinds, drops those that fail a filter, and sorts the rest. A field that starts to affect the
 * result must also enter cacheKey, and dependsOnUserData if it reads user data, or outdated lists
 * are returned.
 */
#include "test-server/Listing.h"

#include "test-server/Call.h"
#include "test-server/Library.h"
#include "test-server/Names.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace sorvel::testserver {

namespace {

// A lookup has three outcomes that callers keep apart: a kind, a known name without a kind, and a
// name not in the map. Keys are lower case, so a name must be lowered before the lookup.
const std::unordered_map<std::string, std::optional<Kind>>& kindNames()
{
    // Every server item kind; those this server never holds map to none.
    static const std::unordered_map<std::string, std::optional<Kind>> kinds = [] {
        std::unordered_map<std::string, std::optional<Kind>> m;
        for (const char* name : {"aggregatefolder",
                                 "audiobook",
                                 "basepluginfolder",
                                 "book",
                                 "channel",
                                 "channelfolderitem",
                                 "episode",
                                 "folder",
                                 "genre",
                                 "movie",
                                 "livetvchannel",
                                 "livetvprogram",
                                 "musicgenre",
                                 "musicvideo",
                                 "person",
                                 "photo",
                                 "photoalbum",
                                 "playlistsfolder",
                                 "program",
                                 "recording",
                                 "season",
                                 "series",
                                 "studio",
                                 "trailer",
                                 "tvchannel",
                                 "tvprogram",
                                 "userrootfolder",
                                 "video",
                                 "year"})
            m.emplace(name, std::nullopt);
        // Several names may share one kind: a collection folder, a user view and the manual
        // playlists folder are all listed as views.
        m["audio"] = Kind::Track;
        m["musicalbum"] = Kind::Album;
        m["musicartist"] = Kind::Artist;
        m["playlist"] = Kind::Playlist;
        m["boxset"] = Kind::Collection;
        m["collectionfolder"] = Kind::View;
        m["userview"] = Kind::View;
        m["manualplaylistsfolder"] = Kind::View;
        return m;
    }();
    return kinds;
}

// Gives none for an unknown name, which the caller skips. Both rating names lead to one field, and
// "default" means the sort name.
std::optional<SortField> sortFieldFromName(const std::string& name)
{
    static const std::unordered_map<std::string, SortField> fields{{"sortname", SortField::SortName},
                                                                   {"name", SortField::Name},
                                                                   {"datecreated", SortField::DateCreated},
                                                                   {"productionyear", SortField::ProductionYear},
                                                                   {"premieredate", SortField::PremiereDate},
                                                                   {"indexnumber", SortField::IndexNumber},
                                                                   {"parentindexnumber", SortField::ParentIndexNumber},
                                                                   {"album", SortField::Album},
                                                                   {"albumartist", SortField::AlbumArtist},
                                                                   {"artist", SortField::Artist},
                                                                   {"playcount", SortField::PlayCount},
                                                                   {"dateplayed", SortField::DatePlayed},
                                                                   {"isfavoriteorliked", SortField::IsFavoriteOrLiked},
                                                                   {"isplayed", SortField::IsPlayed},
                                                                   {"isunplayed", SortField::IsUnplayed},
                                                                   {"isfolder", SortField::IsFolder},
                                                                   {"runtime", SortField::Runtime},
                                                                   {"random", SortField::Random},
                                                                   {"communityrating", SortField::CommunityRating},
                                                                   {"criticrating", SortField::CommunityRating},
                                                                   {"default", SortField::SortName}};
    auto it = fields.find(lowerCase(name));
    if (it == fields.end())
        return std::nullopt;
    return it->second;
}

// Keeps the order and any duplicates of the ids given, and drops those that do not decode, so the
// result can be shorter than the input or empty.
std::vector<ItemRef> refsOf(const Library& library, const std::vector<std::string>& ids)
{
    std::vector<ItemRef> out;
    for (const auto& id : ids)
        if (auto ref = library.ids().decode(id))
            out.push_back(*ref);
    return out;
}

// Pads with zeros so that comparing text gives numeric order: 2 and 10 become "0002" and "0010",
// where plain "10" would come before "2". This holds for 0 to 9999; longer numbers are not cut.
std::string pad4(int n)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d", n);
    return buffer;
}

// One item during a sort, with its keys beside it so that comparisons need not go back to the
// library for numbers. The string members are mutable because the comparator sees rows as const
// yet fills them in.
struct Row {
    ItemRef ref;
    // String keys in the order of the sort, made when a comparison first needs them: most orders are
    // decided by their first key, and the names of a large library are costly to make.
    mutable std::string text[3];
    mutable unsigned madeText = 0; // a bit per slot of `text`
    // Number keys in the order of the sort, all computed before sorting starts, as they cost
    // little next to names.
    int64_t number[6] = {};
};

// Works out one request against one library. It holds references to both, so it must not outlive
// either; evaluate uses it as a temporary.
class Evaluator {
public:
    Evaluator(const Library& library, const ListRequest& request) : m_lib(library), m_req(request) {}

    // Existence is tested before the filters, so passes reads the records only of items that
    // exist. Without sort keys the candidate order is the result, which is how a playlist keeps
    // its own order.
    std::vector<ItemRef> run()
    {
        std::vector<ItemRef> items = candidates();
        std::erase_if(items, [&](ItemRef r) { return !m_lib.exists(r) || !passes(r); });
        if (m_req.sort.empty())
            return items;
        sort(items);
        return items;
    }

private:
    // No kind list accepts every kind, while a list that is present but empty accepts none.
    bool wants(Kind kind) const
    {
        if (m_req.kinds)
            return std::find(m_req.kinds->begin(), m_req.kinds->end(), kind) != m_req.kinds->end();
        return true;
    }

    // Adds every index below the count, including those of items that no longer exist; run removes
    // these later.
    void all(Kind kind, uint32_t count, std::vector<ItemRef>& out) const
    {
        out.reserve(out.size() + count);
        for (uint32_t i = 0; i < count; ++i)
            out.push_back({kind, i});
    }

    // Chooses the starting set from the ids, parent, kinds and recursive flag alone; the other
    // filters are left to passes. The branches go by precedence: the first that applies returns,
    // so moving one changes which parameters win.
    std::vector<ItemRef> candidates() const
    {
        std::vector<ItemRef> out;
        // Explicit ids override the parent and the artists-only mode; of the request's other
        // limits only the kinds are applied here.
        if (m_req.ids) {
            for (const ItemRef r : *m_req.ids)
                if (!m_req.kinds || wants(r.kind))
                    out.push_back(r);
            return out;
        }
        // A request for "Movie" alone leaves an empty kind list and the flag set, and must give
        // nothing. "Movie,Audio" leaves the track kind in the list and goes on.
        if (m_req.kindsNamedButUnserved && m_req.kinds && m_req.kinds->empty())
            return out;
        if (m_req.artistsOnly) {
            all(Kind::Artist, m_lib.artistCount(), out);
            if (m_req.parent && m_req.parent->kind == Kind::View) {
                // Within a view, an artist counts if at least one existing album in that library
                // names them as its artist. The set is built once so that each artist then costs a
                // single lookup. Other kinds of parent do not narrow the artists.
                std::unordered_set<uint32_t> inLibrary;
                for (uint32_t a = 0; a < m_lib.albumCount(); ++a)
                    if (m_lib.albumLibrary(a) == m_req.parent->index && m_lib.exists({Kind::Album, a}))
                        inLibrary.insert(m_lib.album(a).artist);
                std::erase_if(out, [&](ItemRef r) { return !inLibrary.count(r.index); });
            }
            return out;
        }
        const std::optional<ItemRef> parent = m_req.parent;
        const bool noFilter = !m_req.kinds;
        // Collections are listed from the user's root whatever the parent, as the server does for
        // a request for box sets alone.
        if (m_req.kinds && m_req.kinds->size() == 1 && m_req.kinds->front() == Kind::Collection) {
            all(Kind::Collection, m_lib.collectionCount(), out);
            return out;
        }
        if (!parent || parent->kind == Kind::Root) {
            // A plain look at the root shows the views. With kinds named or recursion asked for,
            // the items themselves are listed, however deep they lie.
            if (!m_req.recursive && noFilter) {
                all(Kind::View, m_lib.viewCount(), out);
                return out;
            }
            if (wants(Kind::Album))
                all(Kind::Album, m_lib.albumCount(), out);
            if (wants(Kind::Track))
                all(Kind::Track, m_lib.trackCount(), out);
            if (wants(Kind::Playlist))
                all(Kind::Playlist, m_lib.playlistCount(), out);
            if (wants(Kind::Collection))
                all(Kind::Collection, m_lib.collectionCount(), out);
            // Artists and views are added only when named: an unfiltered recursive listing holds
            // albums, tracks, playlists and collections.
            if (m_req.kinds && wants(Kind::Artist))
                all(Kind::Artist, m_lib.artistCount(), out);
            if (m_req.kinds && wants(Kind::View))
                all(Kind::View, m_lib.viewCount(), out);
            return out;
        }
        switch (parent->kind) {
        case Kind::View: {
            const ViewRec& view = m_lib.view(parent->index);
            if (view.collectionType == "music") {
                if (m_req.kinds && wants(Kind::Artist)) {
                    // The insert reports whether the artist is new, so an artist with three albums
                    // here is added once, at the place of the first.
                    std::unordered_set<uint32_t> seen;
                    for (uint32_t a = 0; a < m_lib.albumCount(); ++a)
                        if (m_lib.albumLibrary(a) == parent->index && seen.insert(m_lib.album(a).artist).second)
                            out.push_back({Kind::Artist, m_lib.album(a).artist});
                }
                if (wants(Kind::Album))
                    for (uint32_t a = 0; a < m_lib.albumCount(); ++a)
                        if (m_lib.albumLibrary(a) == parent->index)
                            out.push_back({Kind::Album, a});
                // Without recursion or named kinds, a music view shows its albums and not the
                // tracks inside them.
                if (wants(Kind::Track) && (m_req.recursive || m_req.kinds))
                    for (uint32_t t = 0; t < m_lib.trackCount(); ++t)
                        if (m_lib.albumLibrary(m_lib.trackAlbum(t)) == parent->index)
                            out.push_back({Kind::Track, t});
            } else if (view.collectionType == "playlists") {
                if (wants(Kind::Playlist))
                    all(Kind::Playlist, m_lib.playlistCount(), out);
            } else if (view.collectionType == "boxsets") {
                if (wants(Kind::Collection))
                    all(Kind::Collection, m_lib.collectionCount(), out);
            }
            return out;
        }
        case Kind::Album:
            if (wants(Kind::Track))
                for (const uint32_t t : m_lib.albumTracks(parent->index))
                    out.push_back({Kind::Track, t});
            return out;
        case Kind::Artist:
            for (const uint32_t a : m_lib.artistAlbums(parent->index)) {
                if (wants(Kind::Album) && (noFilter || m_req.kinds))
                    out.push_back({Kind::Album, a});
                // Tracks follow directly after their own album, and this order remains for items
                // whose sort keys are equal.
                if (wants(Kind::Track) && (m_req.recursive || m_req.kinds))
                    for (const uint32_t t : m_lib.albumTracks(a))
                        out.push_back({Kind::Track, t});
            }
            return out;
        case Kind::Playlist:
            // Entries are taken in playlist order, and a track entered twice is listed twice.
            if (wants(Kind::Track))
                for (const auto& e : m_lib.playlist(parent->index).entries)
                    out.push_back({Kind::Track, e.track});
            return out;
        case Kind::Collection:
            for (const ItemRef r : m_lib.collection(parent->index).items) {
                if (wants(r.kind))
                    out.push_back(r);
                // The tracks of an album in a collection are added only for a recursive request
                // that names the track kind. A recursive request without kinds lists the album but
                // not its tracks.
                if (r.kind == Kind::Album && m_req.recursive && wants(Kind::Track) && m_req.kinds)
                    for (const uint32_t t : m_lib.albumTracks(r.index))
                        out.push_back({Kind::Track, t});
            }
            return out;
        // Parents without children end here, as does the Entry reference that parseListRequest
        // makes from an id it cannot decode, so an unknown parent gives an empty list and not the
        // whole library.
        default: return out;
        }
    }

    // A track's own artists come first and the album's artist last, possibly repeated. The order
    // matters because textKey sorts by the first one. Kinds other than tracks and albums have no
    // artists here, so passes must treat artist items separately.
    std::vector<uint32_t> artistsOf(ItemRef r, bool albumArtistOnly) const
    {
        if (r.kind == Kind::Track) {
            const TrackRec t = m_lib.track(r.index);
            if (albumArtistOnly)
                return {m_lib.album(t.album).artist};
            std::vector<uint32_t> out = t.artists;
            out.push_back(m_lib.album(t.album).artist);
            return out;
        }
        if (r.kind == Kind::Album)
            return {m_lib.album(r.index).artist};
        return {};
    }

    static bool containsRef(const std::vector<ItemRef>& list, Kind kind, uint32_t index)
    {
        return std::find(list.begin(), list.end(), ItemRef{kind, index}) != list.end();
    }

    // An item must satisfy every filter that is set, while within one filter a single matching
    // value is enough. Empty lists and empty strings count as not set.
    bool passes(ItemRef r) const
    {
        if (m_req.isFavorite || m_req.isPlayed) {
            // User data is fetched only when one of the two flags is present. A flag set to false
            // is still a filter: it selects the items that are not favourites, or not played.
            const UserData data = m_lib.userData(r);
            if (m_req.isFavorite && data.isFavorite != *m_req.isFavorite)
                return false;
            if (m_req.isPlayed && data.played != *m_req.isPlayed)
                return false;
        }
        if (!m_req.albumIds.empty()) {
            // An album matches by its own index and a track by its album. Other kinds get an index
            // that stands for no album, so they drop out when albums are asked for.
            const uint32_t album = r.kind == Kind::Track ? m_lib.track(r.index).album : r.kind == Kind::Album ? r.index : UINT32_MAX;
            if (!containsRef(m_req.albumIds, Kind::Album, album))
                return false;
        }
        // The loop goes over addresses so that the body can tell which list it has. Take a track
        // by artist 5 on an album by artist 2: asking for artist 2 accepts it, because the album's
        // artist is among its artists, but asking for album artist 5 rejects it.
        for (const auto* filter : {&m_req.artistIds, &m_req.albumArtistIds}) {
            if (filter->empty())
                continue;
            if (r.kind == Kind::Artist) {
                if (!containsRef(*filter, Kind::Artist, r.index))
                    return false;
                continue;
            }
            const auto artists = artistsOf(r, filter == &m_req.albumArtistIds);
            if (std::none_of(artists.begin(), artists.end(), [&](uint32_t a) { return containsRef(*filter, Kind::Artist, a); }))
                return false;
        }
        if (!m_req.searchTerm.empty() || !m_req.nameStartsWith.empty()) {
            // The search term may occur anywhere in the lower-case name, but the prefix is tested
            // against the sort name, the form in which names are ordered. Calling rfind with
            // position 0 tests the start only and does not scan the rest.
            const std::string name = lowerCase(m_lib.name(r));
            if (!m_req.searchTerm.empty() && name.find(lowerCase(m_req.searchTerm)) == std::string::npos)
                return false;
            if (!m_req.nameStartsWith.empty() && names::sortName(m_lib.name(r)).rfind(lowerCase(m_req.nameStartsWith), 0) != 0)
                return false;
        }
        if (!m_req.genres.empty()) {
            // Tracks take the genres of their album. Playlists, collections and views keep an
            // empty list, for which none_of is true, so any genre filter removes them.
            std::vector<std::string> genres;
            if (r.kind == Kind::Track)
                genres = m_lib.album(m_lib.track(r.index).album).genres;
            else if (r.kind == Kind::Album)
                genres = m_lib.album(r.index).genres;
            else if (r.kind == Kind::Artist)
                genres = m_lib.artist(r.index).genres;
            if (std::none_of(genres.begin(), genres.end(), [&](const std::string& g) {
                    return std::any_of(m_req.genres.begin(), m_req.genres.end(),
                                       [&](const std::string& want) { return equalsIgnoreCase(g, want); });
                }))
                return false;
        }
        if (!m_req.years.empty()) {
            // Tracks take the year of their album; kinds without a year count as 0 and pass only
            // if 0 is among the years.
            const int year = r.kind == Kind::Track   ? m_lib.album(m_lib.track(r.index).album).year
                             : r.kind == Kind::Album ? m_lib.album(r.index).year
                                                     : 0;
            if (std::find(m_req.years.begin(), m_req.years.end(), year) == m_req.years.end())
                return false;
        }
        return true;
    }

    // A track sorts by disc, then number, then name: disc 1, number 2, "Intro" gives "0001 - 0002
    // - intro". Within an album this is the playing order; across albums, all first tracks come
    // together.
    std::string sortNameOf(ItemRef r) const
    {
        if (r.kind == Kind::Track) {
            const TrackRec t = m_lib.track(r.index);
            return lowerCase(pad4(t.disc) + " - " + pad4(t.number) + " - " + t.name);
        }
        return names::sortName(m_lib.name(r));
    }

    // Must cover every field that isText accepts. Items without an album or artist get an empty
    // key and so come first in ascending order.
    std::string textKey(ItemRef r, SortField field) const
    {
        switch (field) {
        case SortField::SortName: return sortNameOf(r);
        case SortField::Name: return lowerCase(m_lib.name(r));
        case SortField::Album:
            return r.kind == Kind::Track ? names::sortName(m_lib.album(m_lib.track(r.index).album).name) : std::string{};
        case SortField::AlbumArtist:
        case SortField::Artist: {
            const auto artists = artistsOf(r, field == SortField::AlbumArtist);
            return artists.empty() ? std::string{} : names::sortName(m_lib.artist(artists.front()).name);
        }
        default: return {};
        }
    }

    // The slot is the field's position among the text keys and must be the same for all rows of a
    // sort, since the stored string does not record its field. Slot 2 is marked by bit value 4.
    // The bit is needed because an empty string is also a valid finished key.
    const std::string& text(const Row& row, SortField field, int slot) const
    {
        if (!(row.madeText & (1u << slot))) {
            row.text[slot] = textKey(row.ref, field);
            row.madeText |= 1u << slot;
        }
        return row.text[slot];
    }

    // Each number field must store exactly one value, even for kinds that lack it, where it is 0.
    // Skipping a value would shift the later keys of that row against those of the others. Text
    // fields store nothing and take no slot.
    void fill(Row& row, SortField field, int& numberSlot) const
    {
        const ItemRef r = row.ref;
        auto number = [&](int64_t n) { row.number[numberSlot++] = n; };
        switch (field) {
        case SortField::SortName:
        case SortField::Name:
        case SortField::Album:
        case SortField::AlbumArtist:
        case SortField::Artist: break;
        case SortField::DateCreated: {
            int64_t d = 0;
            switch (r.kind) {
            case Kind::Track: d = m_lib.track(r.index).dateCreated; break;
            case Kind::Album: d = m_lib.album(r.index).dateCreated; break;
            case Kind::Artist: d = m_lib.artist(r.index).dateCreated; break;
            case Kind::Playlist: d = m_lib.playlist(r.index).dateCreated; break;
            case Kind::Collection: d = m_lib.collection(r.index).dateCreated; break;
            default: break;
            }
            number(d);
            break;
        }
        case SortField::ProductionYear:
        case SortField::PremiereDate:
            number(r.kind == Kind::Track   ? m_lib.album(m_lib.track(r.index).album).year
                   : r.kind == Kind::Album ? m_lib.album(r.index).year
                                           : 0);
            break;
        case SortField::IndexNumber: number(r.kind == Kind::Track ? m_lib.track(r.index).number : 0); break;
        case SortField::ParentIndexNumber: number(r.kind == Kind::Track ? m_lib.track(r.index).disc : 0); break;
        case SortField::PlayCount: number(m_lib.userData(r).playCount); break;
        case SortField::DatePlayed: number(m_lib.userData(r).lastPlayed); break;
        case SortField::IsFavoriteOrLiked: number(m_lib.userData(r).isFavorite ? 1 : 0); break;
        case SortField::IsPlayed: number(m_lib.userData(r).played ? 1 : 0); break;
        case SortField::IsUnplayed: number(m_lib.userData(r).played ? 0 : 1); break;
        case SortField::IsFolder: number(r.kind == Kind::Track ? 0 : 1); break;
        case SortField::Runtime: number(m_lib.runTimeTicks(r)); break;
        // The key depends on the seed, the item and the library revision, not on a fresh draw, so
        // separate requests for pages of the same list see one order. The shift frees the top bit,
        // which keeps the value non-negative as a signed number.
        case SortField::Random: number(int64_t(itemHash(m_lib.config().seed, r, m_lib.revision()) >> 1)); break;
        // All items tie on this field, so the next sort key decides.
        case SortField::CommunityRating: number(0); break;
        }
    }

    // Decides which of the two key arrays a field uses. It must agree with fill and textKey: a
    // field handled as text here but as a number there would put the slots out of step.
    static bool isText(SortField f)
    {
        return f == SortField::SortName || f == SortField::Name || f == SortField::Album || f == SortField::AlbumArtist
               || f == SortField::Artist;
    }

    void sort(std::vector<ItemRef>& items) const
    {
        // Three text keys and six number keys at most; more keys than that are ignored.
        std::vector<SortKey> keys;
        int texts = 0, numbers = 0;
        for (const auto& k : m_req.sort) {
            // The limits match the array sizes in Row and keep fill and text inside them. Each is
            // counted separately, so after a fourth text key is dropped a later number key is
            // still taken.
            if (isText(k.field) ? texts < 3 : numbers < 6) {
                keys.push_back(k);
                (isText(k.field) ? texts : numbers)++;
            }
        }
        std::vector<Row> rows(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            rows[i].ref = items[i];
            // Restarts for each row, so that a given key lands in the same slot everywhere.
            int n = 0;
            for (const auto& k : keys)
                if (!isText(k.field))
                    fill(rows[i], k.field, n);
        }
        // The two counters walk the keys just as the filling loop did, which is how a key finds
        // its slot. The first difference decides, so later text keys are often never built.
        // Stability leaves full ties in candidate order, in descending sorts too.
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            int t = 0, n = 0;
            for (const auto& k : keys) {
                int c = 0;
                if (isText(k.field)) {
                    c = text(a, k.field, t).compare(text(b, k.field, t));
                    ++t;
                } else {
                    // Compares instead of subtracting, as the difference of two 64-bit values
                    // could overflow.
                    c = a.number[n] < b.number[n] ? -1 : a.number[n] > b.number[n] ? 1 : 0;
                    ++n;
                }
                if (c != 0)
                    return k.descending ? c > 0 : c < 0;
            }
            // Equal rows must give false whatever the direction, because the sort needs a strict
            // ordering.
            return false;
        });
        for (size_t i = 0; i < items.size(); ++i)
            items[i] = rows[i].ref;
    }

    const Library& m_lib;
    const ListRequest& m_req;
};

} // namespace

// The flag separates the two reasons for an empty result: "Movie" gives none with known true, a
// made-up name gives none with known false. It is set on every call.
std::optional<Kind> kindFromName(const std::string& name, bool& known)
{
    const auto& kinds = kindNames();
    auto it = kinds.find(lowerCase(name));
    known = it != kinds.end();
    return known ? it->second : std::nullopt;
}

// The order of steps matters: the recursive default needs the parent and kinds, and the default
// sort needs the parent. Throws HttpError 400 for a malformed parent id, while unknown names and
// undecodable ids elsewhere are passed over.
ListRequest parseListRequest(const Call& call, const Library& library, bool artists)
{
    ListRequest r;
    r.artistsOnly = artists;
    std::vector<Kind> kinds;
    bool anyKnown = false;
    for (const auto& name : call.list("IncludeItemTypes")) {
        bool known = false;
        const auto kind = kindFromName(name, known);
        anyKnown = anyKnown || known;
        // Different names can mean the same kind, so "UserView,CollectionFolder" adds the view
        // kind once.
        if (kind && std::find(kinds.begin(), kinds.end(), *kind) == kinds.end())
            kinds.push_back(*kind);
        if (known && !kind)
            r.kindsNamedButUnserved = true;
    }
    // Unknown names are dropped; when none is left there is no filter at all.
    if (anyKnown && !artists)
        r.kinds = kinds;
    if (const auto parent = call.q("ParentId")) {
        // Three cases follow: text that is no guid is an error, the guid of all zeros means the
        // root, and a well-formed guid that decodes to nothing becomes a parent without children.
        // Leaving the parent unset in the last case would list from the root.
        const auto guid = IdCodec::normaliseGuid(*parent);
        if (!guid)
            throw HttpError{400, "The value '" + *parent + "' is not valid."};
        if (*guid == std::string(32, '0'))
            r.parent = ItemRef{Kind::Root, 0};
        else
            r.parent = library.ids().decode(*guid).value_or(ItemRef{Kind::Entry, UINT32_MAX});
    }
    r.recursive = call.boolean("Recursive").value_or(false);
    // Naming kinds under a view implies a deep search, unless the call states Recursive itself.
    if (r.parent && r.parent->kind == Kind::View && r.kinds && !call.has("Recursive"))
        r.recursive = true;

    std::vector<bool> orders;
    for (const auto& o : call.list("SortOrder")) {
        if (equalsIgnoreCase(o, "Ascending"))
            orders.push_back(false);
        else if (equalsIgnoreCase(o, "Descending"))
            orders.push_back(true);
    }
    for (const auto& name : call.list("SortBy")) {
        if (const auto f = sortFieldFromName(name)) {
            // Orders are matched to accepted keys, not to positions in SortBy: with an unknown
            // name first, the next key still takes the first order. Keys beyond the orders given
            // reuse the first one, so a single "Descending" applies to all; with no orders
            // everything ascends.
            const size_t i = r.sort.size();
            r.sort.push_back({*f, i < orders.size() ? orders[i] : (orders.empty() ? false : orders.front())});
        }
    }
    // Must be recorded before the implied keys are added below, as afterwards the sort is rarely
    // empty.
    r.explicitSort = !r.sort.empty();
    const auto has = [&](SortField f) {
        return std::any_of(r.sort.begin(), r.sort.end(), [&](const SortKey& k) { return k.field == f; });
    };
    if (r.sort.empty()) {
        // Playlist and collection children keep their own order when no key is asked for.
        if (!(r.parent && (r.parent->kind == Kind::Playlist || r.parent->kind == Kind::Collection)))
            r.sort.push_back({SortField::SortName, false});
    } else {
        // Names serve as tie-breakers in the direction of the first key. "DateCreated" descending
        // becomes date then sort name, both descending; "SortName" alone gets the name added. The
        // second test does nothing after the first has added its key, since a sort name is then
        // present.
        if (r.sort.front().field == SortField::SortName && !has(SortField::Name))
            r.sort.push_back({SortField::Name, r.sort.front().descending});
        if (!has(SortField::SortName) && !has(SortField::Name))
            r.sort.push_back({SortField::SortName, r.sort.front().descending});
    }

    // When Ids is present but none decodes, the list is set and empty, which selects nothing;
    // leaving it unset would select by parent instead.
    if (call.has("Ids"))
        r.ids = refsOf(library, call.list("Ids"));
    r.isFavorite = call.boolean("IsFavorite");
    r.isPlayed = call.boolean("IsPlayed");
    // These come after the separate flags and override them. If both played and unplayed are
    // named, the later one wins.
    for (const auto& f : call.list("Filters")) {
        if (equalsIgnoreCase(f, "IsFavorite") || equalsIgnoreCase(f, "IsFavoriteOrLikes"))
            r.isFavorite = true;
        else if (equalsIgnoreCase(f, "IsPlayed"))
            r.isPlayed = true;
        else if (equalsIgnoreCase(f, "IsUnplayed"))
            r.isPlayed = false;
    }
    r.albumIds = refsOf(library, call.list("AlbumIds"));
    r.artistIds = refsOf(library, call.list("ArtistIds"));
    r.albumArtistIds = refsOf(library, call.list("AlbumArtistIds"));
    r.searchTerm = call.q("SearchTerm").value_or("");
    r.nameStartsWith = call.q("NameStartsWith").value_or("");
    // Genres are split at the bar, unlike the other lists, which use the default separator.
    r.genres = call.list("Genres", '|');
    for (const auto& y : call.list("Years"))
        r.years.push_back(std::atoi(y.c_str()));
    return r;
}

// Builds a text from the fields the Evaluator reads. The explicitSort flag is left out because it
// does not change the list.
std::string ListRequest::cacheKey() const
{
    std::string key = artistsOnly ? "A" : "I";
    // The mark is written even for an empty kind list, which selects nothing and must not share a
    // key with a request without a kind filter.
    if (kinds) {
        key += "k";
        for (const Kind k : *kinds)
            key += char('a' + int(k));
    }
    key += kindsNamedButUnserved ? "u" : "-";
    if (parent)
        key += "p" + std::to_string(parent->key());
    key += recursive ? "r" : "n";
    // Keys are written in their order, since sorting by album then name differs from name then
    // album.
    for (const auto& s : sort)
        key += "s" + std::to_string(int(s.field)) + (s.descending ? "d" : "a");
    // Three states must stay distinct: no mark for unset, a capital for true and a small letter
    // for false.
    if (isFavorite)
        key += *isFavorite ? "F" : "f";
    if (isPlayed)
        key += *isPlayed ? "P" : "p";
    auto refs = [&](char tag, const std::vector<ItemRef>& list) {
        for (const ItemRef r : list)
            key += tag + std::to_string(r.key());
    };
    // The extra mark keeps a present but empty id list apart from an absent one.
    if (ids) {
        key += "i";
        refs('i', *ids);
    }
    refs('b', albumIds);
    refs('c', artistIds);
    refs('d', albumArtistIds);
    key += "\x01" + searchTerm + "\x01" + nameStartsWith + "\x01";
    for (const auto& g : genres)
        key += g + "|";
    for (const int y : years)
        key += "y" + std::to_string(y);
    return key;
}

// Must name every use of userData in passes and fill: the two flags and these five sort fields. An
// omission would let evaluate return a list made before the user data changed.
bool ListRequest::dependsOnUserData() const
{
    if (isFavorite || isPlayed)
        return true;
    return std::any_of(sort.begin(), sort.end(), [](const SortKey& k) {
        return k.field == SortField::PlayCount || k.field == SortField::DatePlayed || k.field == SortField::IsFavoriteOrLiked
               || k.field == SortField::IsPlayed || k.field == SortField::IsUnplayed;
    });
}

std::shared_ptr<const std::vector<ItemRef>> ListCache::evaluate(const Library& library, const ListRequest& request)
{
    const std::string key = request.cacheKey();
    // Lists that do not depend on user data get a constant 0, so marking a favourite or playing a
    // track does not discard them.
    const uint64_t userRevision = request.dependsOnUserData() ? library.userRevision() : 0;
    {
        // The lock covers the search only and is released before the evaluation, so a slow listing
        // does not hold up other threads. Two threads may therefore evaluate the same request at
        // once and each store a result.
        std::lock_guard lock{m_mutex};
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->key == key && it->revision == library.revision() && it->userRevision == userRevision) {
                // Moves the hit to the front, which keeps the list ordered by last use. Splicing
                // relinks the node without copying it, so the iterator is still valid on the next
                // line.
                m_entries.splice(m_entries.begin(), m_entries, it);
                return it->items;
            }
        }
    }
    auto items = std::make_shared<const std::vector<ItemRef>>(Evaluator{library, request}.run());
    std::lock_guard lock{m_mutex};
    m_entries.push_front({key, library.revision(), userRevision, items});
    // Drops the least recently used entries, and with them, over time, those of older revisions.
    // Callers share ownership of the items, so a list in use survives its removal here.
    while (m_entries.size() > 24)
        m_entries.pop_back();
    return items;
}

} // namespace sorvel::testserver
