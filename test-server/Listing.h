#pragma once
// Item lists as /Items and /Artists select them: by kind, parent, a few filters, sorted by the server's
// rules (SortOrder pairs with SortBy; Name and SortName tiebreakers; SortName when no key is given).
// The full, sorted result of a query is cached until the library changes, so that paging through 100k
// tracks sorts once, not once per page.

#include "test-server/Ids.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sorvel::testserver {

class Call;
class Library;

enum class SortField {
    SortName,
    Name,
    DateCreated,
    ProductionYear,
    PremiereDate,
    IndexNumber,
    ParentIndexNumber,
    Album,
    AlbumArtist,
    Artist,
    PlayCount,
    DatePlayed,
    IsFavoriteOrLiked,
    IsPlayed,
    IsUnplayed,
    IsFolder,
    Runtime,
    Random,
    CommunityRating,
};

struct SortKey {
    SortField field;
    bool descending = false;
};

struct ListRequest {
    std::optional<std::vector<Kind>> kinds; // none: no kind filter
    bool kindsNamedButUnserved = false;     // kinds named that this server never has (Movie, ...)
    std::optional<ItemRef> parent;
    bool recursive = false;
    std::vector<SortKey> sort; // with the server's tiebreakers added
    bool explicitSort = false;
    std::optional<bool> isFavorite;
    std::optional<bool> isPlayed;
    std::optional<std::vector<ItemRef>> ids;
    std::vector<ItemRef> albumIds, artistIds, albumArtistIds;
    std::string searchTerm, nameStartsWith;
    std::vector<std::string> genres;
    std::vector<int> years;
    bool artistsOnly = false; // the /Artists endpoints

    std::string cacheKey() const;
    bool dependsOnUserData() const;
};

/// Parses the list parameters of a request (item types, parent, sort, filters). `library` resolves ids;
/// 400 for a parent id that is not a GUID.
ListRequest parseListRequest(const Call& call, const Library& library, bool artists);

class ListCache {
public:
    /// The whole sorted result. Call with the library's lock held (shared).
    std::shared_ptr<const std::vector<ItemRef>> evaluate(const Library& library, const ListRequest& request);

private:
    struct Entry {
        std::string key;
        uint64_t revision = 0;
        uint64_t userRevision = 0;
        std::shared_ptr<const std::vector<ItemRef>> items;
    };
    std::mutex m_mutex;
    std::list<Entry> m_entries; // most recent first
};

/// Server item-kind names (case-insensitive) to kinds; `known` tells whether the name is a server kind at all.
std::optional<Kind> kindFromName(const std::string& name, bool& known);

} // namespace sorvel::testserver
