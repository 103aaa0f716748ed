// Library reads: views, item lists, single items, artists.

#include "test-server/ItemJson.h"
#include "test-server/JsonWriter.h"
#include "test-server/Library.h"
#include "test-server/Listing.h"
#include "test-server/Server.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <shared_mutex>
#include <thread>

namespace sorvel::testserver {

namespace {

// A few threads kept for writing the slices of large pages: starting threads for every request cost
// more than the slices they wrote.
class SliceWorkers {
public:
    // Starts the threads at once and keeps no handle to them, so they can be neither joined nor
    // stopped. They capture `this`, which means the object has to outlive them.
    explicit SliceWorkers(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            std::thread{[this] { run(); }}.detach(); // they live as long as the process
    }

    // Queues a job and returns the future for its text. An exception thrown by the job is stored
    // in that future and rethrown by get(), so it doesn't end the worker. Unlike a future from
    // std::async, this one doesn't wait when destroyed: a caller whose job refers to its own
    // locals must wait for it explicitly.
    std::future<std::string> post(std::function<std::string()> job)
    {
        std::packaged_task<std::string()> task{std::move(job)};
        // The future has to be taken before the task is moved into the queue.
        auto result = task.get_future();
        {
            std::lock_guard lock{m_mutex};
            m_jobs.push_back(std::move(task));
        }
        // Notified after the lock is released, so the woken worker doesn't run straight into a
        // held mutex.
        m_wake.notify_one();
        return result;
    }

private:
    void run()
    {
        for (;;) {
            std::packaged_task<std::string()> job;
            {
                std::unique_lock lock{m_mutex};
                // The predicate covers spurious wake-ups and jobs queued before this thread began
                // to wait.
                m_wake.wait(lock, [this] { return !m_jobs.empty(); });
                // The job is moved out so that it can run without the lock; otherwise the workers
                // would take turns instead of running side by side.
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    // Guards m_jobs.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<std::string()>> m_jobs;
};

SliceWorkers& sliceWorkers()
{
    // Three workers plus the requesting thread match the four slices itemsPage makes at most.
    // Concurrent requests share them, so slices may queue.
    static auto* workers = new SliceWorkers{3}; // never destroyed: detached threads use it to the end
    return *workers;
}

} // namespace

// Registers one handler under both routes. The handler is captured by value because the parameter
// is a reference that may be gone when a request arrives. It must not count on a userId path
// parameter, which the modern pattern need not have.
void Server::userRoute(const std::string& method, const std::string& legacyPattern, const std::string& modernPattern,
                       const Handler& handler)
{
    // The legacy route names the user in its path; the modern one takes an optional userId query item.
    route(method, legacyPattern, Access::Token, [this, handler](Call& call) {
        // The result isn't looked at, so a refusal can stop the request only by throwing.
        requireUser(call, call.param("userId"));
        return handler(call);
    });
    route(method, modernPattern, Access::Token, [this, handler](Call& call) {
        if (const auto user = call.q("userId"))
            requireUser(call, *user);
        return handler(call);
    });
}

// Evaluates the request and writes one page of it. It takes the library's shared lock itself, so
// callers must have released theirs: a thread may not lock a std::shared_mutex it already holds.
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

    // Held until the function returns. The workers take no lock of their own and rely on this one
    // while they read.
    std::shared_lock lock{m_library.mutex()};
    const auto items = m_lists.evaluate(m_library, request);
    // A start past the end gives an empty page: StartIndex 500 of 120 items makes begin 120, while
    // the reply still reports 500.
    const size_t begin = std::min<size_t>(size_t(start), items->size());
    size_t end = items->size();
    // A negative limit counts as none; a limit of 0 gives an empty page that can still carry the
    // total.
    if (limit && *limit >= 0)
        end = std::min(end, begin + size_t(*limit));
    std::string body;
    body.reserve((end - begin) * 1600 + 64);
    JsonWriter json{body};
    json.beginObject().key("Items").beginArray();
    // A page is written in a few slices at once, the first on this thread; the library is only read here.
    const size_t count = end - begin;
    // Below 80 items there is one slice, 80 make two, 120 three, and 160 or more four. An empty
    // page still gets one slice, whose text is empty and is skipped below.
    const size_t slices = std::min<size_t>(4, std::max<size_t>(1, count / 40));
    auto slice = [&](size_t k) {
        // Neighbouring slices compute the same boundary, so nothing is lost or repeated: 130 items
        // in three slices split at 43 and 86, giving 43, 43 and 44.
        const size_t from = begin + count * k / slices, to = begin + count * (k + 1) / slices;
        std::string text;
        text.reserve((to - from) * 2600);
        for (size_t i = from; i < to; ++i) {
            if (i > from)
                text += ',';
            // A fresh writer knows nothing of the items before it, hence the comma added by hand.
            // No slice begins or ends with one.
            JsonWriter item{text};
            writeItem(item, m_library, (*items)[i], options);
        }
        return text;
    };
    std::vector<std::future<std::string>> others;
    for (size_t k = 1; k < slices; ++k)
        others.push_back(sliceWorkers().post([&slice, k] { return slice(k); }));
    // Every slice is waited for before leaving, even when one fails: they read this frame's state.
    std::exception_ptr failure;
    std::vector<std::string> parts;
    try {
        parts.push_back(slice(0));
    } catch (...) {
        failure = std::current_exception();
    }
    // Futures are read in slice order, so the parts keep the item order whichever worker finishes
    // first.
    for (auto& other : others) {
        try {
            parts.push_back(other.get());
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    for (const auto& text : parts)
        if (!text.empty())
            json.raw(text);
    json.endArray();
    // Without the total, the size of this page is reported instead: 50 rather than 500 for a page
    // of 50 out of 500.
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
            // Indices may have gaps, so the views written are counted separately instead of
            // reporting viewCount().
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
            // Parsing needs the library, but the lock must end with this block because itemsPage
            // locks again.
            std::shared_lock lock{m_library.mutex()};
            request = parseListRequest(call, m_library, false);
        }
        return itemsPage(call, request, false);
    };
    userRoute("GET", "/Users/{userId}/Items", "/Items", list);
    userRoute("GET", "/Users/{userId}/Items/{itemId}", "/Items/{itemId}", [this](Call& call) {
        // One lock covers both the lookup and the writing, so the item can't change in between.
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
            // Scoped to this branch, so it is released before itemsPage takes its own lock.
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
