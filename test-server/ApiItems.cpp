// Library reads: views, item lists, single items, artists.

#include "test-server/ItemJson.h"
#include "test-server/JsonWriter.h"
#include "test-server/Library.h"
#include "test-server/Listing.h"
#include "test-server/Server.h"

#include <future>
#include <shared_mutex>

namespace sorvel::testserver {

void Server::userRoute(const std::string& method, const std::string& legacyPattern, const std::string& modernPattern, Handler handler)
{
    // The legacy route names the user in its path; the modern one takes an optional userId query item.
    route(method, legacyPattern, Access::Token, [this, handler](Call& call) {
        requireUser(call, call.param("userId"));
        return handler(call);
    });
    route(method, modernPattern, Access::Token, [this, handler](Call& call) {
        if (const auto user = call.q("userId"))
            requireUser(call, *user);
        return handler(call);
    });
}

Reply Server::itemsPage(Call& call, const ListRequest& request, bool artistCounts)
{
    ItemOptions options;
    options.fields = parseFields(call.list("Fields"));
    options.userData = call.boolean("EnableUserData").value_or(true);
    options.images = call.boolean("EnableImages").value_or(true);
    options.artistCounts = artistCounts;
    const int64_t start = std::max<int64_t>(0, call.integer("StartIndex").value_or(0));
    const std::optional<int64_t> limit = call.integer("Limit");
    const bool total = call.boolean("EnableTotalRecordCount").value_or(true);

    std::shared_lock lock{m_library.mutex()};
    const auto items = m_lists.evaluate(m_library, request);
    const size_t begin = std::min<size_t>(size_t(start), items->size());
    size_t end = items->size();
    if (limit && *limit >= 0)
        end = std::min(end, begin + size_t(*limit));
    std::string body;
    body.reserve((end - begin) * 1600 + 64);
    JsonWriter json{body};
    json.beginObject().key("Items").beginArray();
    // A page is written in a few slices at once; the library is only read here.
    const size_t count = end - begin;
    const size_t slices = std::min<size_t>(4, std::max<size_t>(1, count / 40));
    std::vector<std::future<std::string>> parts;
    for (size_t k = 0; k < slices; ++k) {
        const size_t from = begin + count * k / slices, to = begin + count * (k + 1) / slices;
        parts.push_back(std::async(slices == 1 ? std::launch::deferred : std::launch::async, [&, from, to] {
            std::string text;
            text.reserve((to - from) * 2600);
            for (size_t i = from; i < to; ++i) {
                if (i > from)
                    text += ',';
                JsonWriter item{text};
                writeItem(item, m_library, (*items)[i], options);
            }
            return text;
        }));
    }
    for (auto& part : parts) {
        const std::string text = part.get();
        if (!text.empty())
            json.raw(text);
    }
    json.endArray();
    json.member("TotalRecordCount", int64_t(total ? items->size() : end - begin)).member("StartIndex", start).endObject();
    return Reply::jsonBody(std::move(body));
}

void Server::addItemRoutes()
{
    auto views = [this](Call& call) {
        std::shared_lock lock{m_library.mutex()};
        ItemOptions options;
        options.fields = field::All;
        std::string body;
        JsonWriter json{body};
        json.beginObject().key("Items").beginArray();
        int64_t count = 0;
        for (uint32_t v = 0; v < m_library.viewCount(); ++v) {
            if (!m_library.exists({Kind::View, v}))
                continue;
            writeItem(json, m_library, {Kind::View, v}, options);
            ++count;
        }
        json.endArray().member("TotalRecordCount", count).member("StartIndex", 0).endObject();
        (void)call;
        return Reply::jsonBody(std::move(body));
    };
    userRoute("GET", "/Users/{userId}/Views", "/UserViews", views);

    auto list = [this](Call& call) {
        ListRequest request;
        {
            std::shared_lock lock{m_library.mutex()};
            request = parseListRequest(call, m_library, false);
        }
        return itemsPage(call, request, false);
    };
    userRoute("GET", "/Users/{userId}/Items", "/Items", list);
    userRoute("GET", "/Users/{userId}/Items/{itemId}", "/Items/{itemId}", [this](Call& call) {
        std::shared_lock lock{m_library.mutex()};
        return Reply::jsonBody(fullItemJson(m_library, requireItem(call, "itemId")));
    });

    auto artists = [this](Call& call, bool albumArtists) {
        if (const auto user = call.q("userId"))
            requireUser(call, *user);
        ListRequest request;
        {
            std::shared_lock lock{m_library.mutex()};
            request = parseListRequest(call, m_library, true);
        }
        const bool counts = !call.list("IncludeItemTypes").empty();
        if (albumArtists) {
            // Only artists with albums of their own; the cache key tells the two lists apart.
            request.albumArtistIds.clear();
            std::shared_lock lock{m_library.mutex()};
            std::vector<ItemRef> ids;
            for (uint32_t a = 0; a < m_library.artistCount(); ++a)
                if (!m_library.artistAlbums(a).empty())
                    ids.push_back({Kind::Artist, a});
            request.ids = std::move(ids);
        }
        return itemsPage(call, request, counts);
    };
    route("GET", "/Artists", Access::Token, [artists](Call& call) { return artists(call, false); });
    route("GET", "/Artists/AlbumArtists", Access::Token, [artists](Call& call) { return artists(call, true); });
}

} // namespace sorvel::testserver
