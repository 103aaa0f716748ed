#pragma once
// Items as the real server's BaseItemDto: PascalCase keys, null members left out, empty image maps and
// artist lists written, and the optional fields only when the request's Fields asked for them (a test
// server that always sends everything would hide a client that forgets to ask).

#include "test-server/Ids.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::testserver {

class JsonWriter;
class Library;
struct UserData;

namespace field {
enum : uint32_t {
    SortName = 1u << 0,
    DateCreated = 1u << 1,
    Genres = 1u << 2,
    Tags = 1u << 3,
    MediaSources = 1u << 4,
    MediaStreams = 1u << 5,
    Path = 1u << 6,
    ParentId = 1u << 7,
    Overview = 1u << 8,
    ChildCount = 1u << 9,
    RecursiveItemCount = 1u << 10,
    ProviderIds = 1u << 11,
    Etag = 1u << 12,
    PrimaryImageAspectRatio = 1u << 13,
    CanDelete = 1u << 14,
    CanDownload = 1u << 15,
    DisplayPreferencesId = 1u << 16,
    People = 1u << 17,
    Studios = 1u << 18,
    All = 0xffffffffu,
};
}

/// The field bits named in `names` (case-insensitive); names the server knows but we do not serve and
/// unknown names are dropped.
uint32_t parseFields(const std::vector<std::string>& names);

struct ItemOptions {
    uint32_t fields = 0;
    std::optional<std::string> playlistItemId;
    bool userData = true;
    bool images = true;
    bool artistCounts = false; // ChildCount, AlbumCount, SongCount on artist lists with item types
};

void writeItem(JsonWriter& json, const Library& library, ItemRef ref, const ItemOptions& options);
/// One item with every field, as the single-item routes answer.
std::string fullItemJson(const Library& library, ItemRef ref);
/// The UserItemDataDto object; writeUserData writes it under "UserData".
void writeUserDataObject(JsonWriter& json, const Library& library, ItemRef ref, const UserData& data);
void writeUserDataObject(JsonWriter& json, const std::string& id, const UserData& data);
void writeUserData(JsonWriter& json, const Library& library, ItemRef ref, const UserData& data);
std::string serverId(const Library& library);
std::string itemType(ItemRef ref, const Library& library);

} // namespace sorvel::testserver
