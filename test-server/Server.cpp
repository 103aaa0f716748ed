/*
 * Takes each HTTP request through one path: the library's catch-all handlers call dispatch(),
 * which sends control paths to their own table and passes the others through logging, counting,
 * fault selection, answer(), postProcess() and send(). answer() finds the route, authenticates and
 * runs the handler; send() either gives the library a finished body or streams it through a
 * provider that can cut, stall or pace it. Sessions, policy and counters are shared between worker
 * threads under m_stateMutex. Construction fills the route tables, then bind() must come before
 * run(), and stop() ends it.
 */
#include "test-server/Server.h"

#include "test-server/Dates.h"
#include "test-server/ItemJson.h"
#include "test-server/JsonWriter.h"
#include "test-server/Library.h"

#include <QJsonDocument>

#include <httplib.h>

#include <thread>

namespace sorvel::testserver {

namespace {

// Empty segments are dropped, so "/Users/{id}/Items" gives "Users", "{id}", "Items" and a leading,
// doubled or trailing slash adds nothing. The matching loops depend on this: they call front() on
// each pattern segment, which must not be empty.
std::vector<std::string> splitPattern(const std::string& pattern)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < pattern.size()) {
        size_t slash = pattern.find('/', start);
        if (slash == std::string::npos)
            slash = pattern.size();
        if (slash > start)
            out.push_back(pattern.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

// Looks only at the list item that starts at "gzip", up to the next comma. "br, gzip;q=0, deflate"
// yields the item "gzip;q=0" and is refused, while "gzip;q=0.5" also contains "q=0." and is
// accepted.
bool acceptsGzip(const Call& call)
{
    const std::string value = lowerCase(call.header("Accept-Encoding"));
    size_t pos = value.find("gzip");
    if (pos == std::string::npos)
        return false;
    // "gzip;q=0" refuses it.
    const size_t end = value.find(',', pos);
    const std::string item = value.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    return item.find("q=0") == std::string::npos || item.find("q=0.") != std::string::npos;
}

// Set by the pre-routing handler when it gave a bodiless request the length the library insists on.
thread_local bool t_syntheticLength = false;

// Headers the HTTP library adds to every request for its own use; they never crossed the wire.
bool isLibraryHeader(const std::string& name)
{
    return name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" || name == "REMOTE_PORT";
}

// rfind with position 0 is a prefix test, so all of 127.x.x.x passes. The last form is how an IPv6
// socket shows an IPv4 loopback peer.
bool isLoopback(const std::string& address)
{
    return address == "127.0.0.1" || address == "::1" || address.rfind("127.", 0) == 0 || address == "::ffff:127.0.0.1";
}

} // namespace

RequestLog::~RequestLog()
{
    for (FILE* f : m_files)
        std::fclose(f);
}

// Append mode keeps the lines of earlier runs. A path that cannot be opened throws, and through
// the constructor this stops the server from being created; files opened before it are closed by
// the destructor of the log member.
void RequestLog::open(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f)
        throw std::runtime_error("cannot open the request log " + path);
    m_files.push_back(f);
}

void RequestLog::write(const std::string& line)
{
    // The lock covers the text, the newline and the flush, so lines from different workers cannot
    // mix and every file gets them in the same order.
    std::lock_guard lock{m_mutex};
    for (FILE* f : m_files) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
        std::fflush(f);
    }
}

// The Quick Connect flag is read from m_options, as the parameter has already been moved from;
// this needs m_options to stay declared ahead of it. answer() and control() walk the route tables
// without a lock, so routes must all be added before run() starts the workers.
Server::Server(ServerOptions options, Library& library)
    : m_options(std::move(options))
    , m_library(library)
    , m_http(std::make_unique<httplib::Server>())
    , m_quickConnectEnabled(m_options.quickConnectEnabled)
{
    for (const auto& path : m_options.logPaths)
        m_log.open(path);

    // Idle keep-alive connections hold a worker each; clients keep several open per thread.
    m_http->new_task_queue = [] { return new httplib::ThreadPool(128); };
    // A low limit would close busy connections and add reconnects to the timings: ListingBench
    // alone sends over 1200 requests on one kept-alive connection.
    m_http->set_keep_alive_max_count(1'000'000);
    m_http->set_keep_alive_timeout(30);
    // A reply goes out as two writes (headers, then body); with Nagle's algorithm on, the second waits for
    // the client's delayed ACK, some 40 ms per small reply on a kept-alive connection.
    m_http->set_tcp_nodelay(true);
    m_http->set_payload_max_length(64 * 1024 * 1024);
    m_http->set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        // Ranges are ours to answer: the file routes implement 206 and 416 themselves, and every other
        // route ignores Range as the real server does. The request object is not const in the library.
        auto& mutableRequest = const_cast<httplib::Request&>(request);
        mutableRequest.ranges.clear();
        // A POST without Content-Length is refused by the library; the real server reads it as empty.
        t_syntheticLength = false;
        if ((request.method == "POST" || request.method == "PUT" || request.method == "PATCH" || request.method == "DELETE")
            && !request.has_header("Content-Length") && !request.has_header("Transfer-Encoding")) {
            // With a length of zero the library goes on to the handler with an empty body. The
            // flag lets logRequest(), which runs later on the same worker thread, leave this
            // header out, so the log shows what the client really sent.
            mutableRequest.headers.emplace("Content-Length", "0");
            t_syntheticLength = true;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The library's own path matching is bypassed, because the route tables have to ignore case
    // and tell 405 from 404. HEAD has no registration of its own: the library runs it through the
    // Get handler.
    auto handler = [this](const httplib::Request& request, httplib::Response& response) { dispatch(request, response); };
    m_http->Get(".*", handler);
    m_http->Post(".*", handler);
    m_http->Delete(".*", handler);
    m_http->Put(".*", handler);
    m_http->Patch(".*", handler);
    m_http->Options(".*", handler);

    addSystemRoutes();
    addUserRoutes();
    addQuickConnectRoutes();
    addItemRoutes();
    addPlaylistRoutes();
    addUserDataRoutes();
    addMediaRoutes();
    addControlRoutes();
}

Server::~Server() = default;

// Must succeed before run(), which only listens on the socket bound here. With port 0 the system's
// choice is known only from the return value, so callers have to use that and not the option.
int Server::bind()
{
    if (m_options.port > 0) {
        if (!m_http->bind_to_port(m_options.host, m_options.port))
            throw std::runtime_error("cannot listen on port " + std::to_string(m_options.port));
        m_port = m_options.port;
    } else {
        m_port = m_http->bind_to_any_port(m_options.host);
        if (m_port <= 0)
            throw std::runtime_error("cannot bind a port on " + m_options.host);
    }
    return m_port;
}

void Server::run() { m_http->listen_after_bind(); }

void Server::stop()
{
    m_faults.clear(); // held requests go, or the workers would never finish
    m_http->stop();
}

// The prefix alone decides the table. The access value has no effect on control routes, since
// control() never authenticates; the loopback test in dispatch() is their gate. Both tables are
// searched in the order of registration and the first match wins, so a pattern with a placeholder,
// such as "/Items/{id}", would hide a later "/Items/Latest" of the same method.
void Server::route(const std::string& method, const std::string& pattern, Access access, Handler handler)
{
    auto& table = pattern.rfind("/__control/", 0) == 0 ? m_controlRoutes : m_routes;
    table.push_back({method, splitPattern(pattern), access, std::move(handler)});
}

void Server::dispatch(const httplib::Request& request, httplib::Response& response)
{
    Call call{request};
    // Control requests are neither logged nor counted and get an empty fault, so a test can steer
    // the server without disturbing what it measures or being caught by a fault it has set.
    if (call.path.rfind("/__control/", 0) == 0) {
        Reply reply;
        if (!isLoopback(request.remote_addr)) {
            reply = Reply::text(403, "the control interface answers on loopback only");
        } else {
            try {
                reply = control(call);
            } catch (const HttpError& e) {
                reply = Reply::text(e.status, e.body);
            } catch (const std::exception& e) {
                reply = Reply::text(400, e.what());
            }
        }
        send(call, std::move(reply), ActiveFault{}, response);
        return;
    }
    // Logging and counting come before the fault, so a request that is then held, delayed or
    // failed can already be seen in the log.
    logRequest(call);
    {
        std::lock_guard lock{m_stateMutex};
        ++m_requestCounts[call.path];
    }
    // HEAD is looked up as GET, as in answer(), so a fault set for GET applies to both. The Call
    // keeps a pointer to this local, which is valid only until dispatch() returns; a content
    // provider runs later and must not use it.
    const ActiveFault fault = m_faults.take(call.method == "HEAD" ? "GET" : call.method, call.path, call.rawQuery);
    call.fault = &fault;
    // The hold comes first and the delay is counted from its release. Neither wait happens under
    // m_stateMutex, so other workers carry on.
    if (!fault.hold.empty())
        m_faults.hold(fault.hold, call.path, call.rawQuery);
    if (fault.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
    Reply reply;
    // A fault with a status replaces the answer entirely: no route is looked up, no token checked
    // and no handler run, so the request changes no state beyond the log, the counter and the
    // fault itself.
    if (fault.status)
        reply = fault.body.empty() ? Reply::empty(fault.status) : Reply::text(fault.status, fault.body);
    else
        reply = answer(call);
    ActiveFault capped = fault;
    // A fault's own cap wins over the server's.
    if (capped.pageSizeCap < 0)
        capped.pageSizeCap = m_options.pageSizeCap;
    postProcess(reply, capped);
    send(call, std::move(reply), fault, response);
}

// A route matches when it has as many segments as the path and each literal equals its
// counterpart, ignoring case. A path match with the wrong method is only remembered, since a later
// route may have the right one; if none does, the reply is 405 and not 404.
Reply Server::answer(Call& call)
{
    const std::string method = call.method == "HEAD" ? "GET" : call.method;
    bool otherMethod = false;
    for (const Route& r : m_routes) {
        if (r.pattern.size() != call.segments.size())
            continue;
        bool match = true;
        for (size_t i = 0; i < r.pattern.size() && match; ++i) {
            const std::string& p = r.pattern[i];
            if (p.front() != '{' && !equalsIgnoreCase(p, call.segments[i]))
                match = false;
        }
        if (!match)
            continue;
        if (r.method != method) {
            otherMethod = true;
            continue;
        }
        // Placeholder values are stored under the name without its braces: "{id}" has 4
        // characters, so substr(1, 2) gives "id". They are set before authentication and the
        // handler, which read them from the Call.
        call.params.clear();
        for (size_t i = 0; i < r.pattern.size(); ++i)
            if (r.pattern[i].front() == '{')
                call.params[r.pattern[i].substr(1, r.pattern[i].size() - 2)] = call.segments[i];
        // authenticate() is inside the try as well, so its HttpError becomes a plain 401 reply.
        // Handlers can therefore throw HttpError from any depth to end a request with that status.
        try {
            authenticate(call, r.access == Access::Token);
            return r.handler(call);
        } catch (const HttpError& e) {
            return e.body.empty() ? Reply::empty(e.status) : Reply::text(e.status, e.body);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "sorvel-test-server: %s %s failed: %s\n", call.method.c_str(), call.path.c_str(), e.what());
            return Reply::text(500, "Error processing request.");
        }
    }
    return Reply::empty(otherMethod ? 405 : 404);
}

// A GET or POST reaches the first route whose path matches, whatever method it was registered
// with; other methods must match exactly. Placeholders accept any segment but are not copied to
// call.params here. Exceptions are left to dispatch(), which turns them into text replies.
Reply Server::control(Call& call)
{
    for (const Route& r : m_controlRoutes) {
        if (r.pattern.size() != call.segments.size())
            continue;
        bool match = true;
        for (size_t i = 0; i < r.pattern.size() && match; ++i)
            match = r.pattern[i].front() == '{' || equalsIgnoreCase(r.pattern[i], call.segments[i]);
        if (match && (r.method == call.method || call.method == "POST" || call.method == "GET"))
            return r.handler(call);
    }
    return Reply::text(404, "no such control path: " + call.path);
}

// The server version decides where credentials may stand. Below 12.0.0 both authorization headers
// count, and "Authorization" takes precedence from 10.11.0 on, "X-Emby-Authorization" before that.
// From 12.0.0 only "Authorization" and the ApiKey query value are read. The first non-empty token
// is final: if it is unknown, later places are not tried.
void Server::authenticate(Call& call, bool required)
{
    const ServerVersion& v = m_library.config().version;
    const bool legacy = !v.atLeast(12, 0, 0);
    std::string value;
    if (v.atLeast(10, 11, 0) || !legacy) {
        value = call.header("Authorization");
        if (value.empty() && legacy)
            value = call.header("X-Emby-Authorization");
    } else {
        value = call.header("X-Emby-Authorization");
        if (value.empty())
            value = call.header("Authorization");
    }
    call.auth = parseAuthorization(value, legacy);
    std::string token;
    if (auto it = call.auth.find("Token"); it != call.auth.end())
        token = it->second;
    if (token.empty() && legacy)
        token = call.header("X-Emby-Token");
    if (token.empty() && legacy)
        token = call.header("X-MediaBrowser-Token");
    if (token.empty())
        token = call.q("ApiKey").value_or("");
    if (token.empty() && legacy)
        token = call.q("api_key").value_or("");

    std::lock_guard lock{m_stateMutex};
    call.session = nullptr;
    if (!token.empty()) {
        auto it = m_sessions.find(token);
        // A disabled user's token is treated like an unknown one: routes that need a token answer
        // 401, while anonymous routes still run, with a null session.
        if (it != m_sessions.end() && !m_policy.isDisabled) {
            Session& s = it->second;
            s.lastSeen = nowTicks();
            // The server keeps the device record current with what each request says.
            if (auto d = call.auth.find("Device"); d != call.auth.end() && !d->second.empty())
                s.deviceName = d->second;
            if (auto ver = call.auth.find("Version"); ver != call.auth.end() && !ver->second.empty())
                s.version = ver->second;
            // Points into the map, whose elements keep their address through inserts and
            // rehashing. The pointer is good only until that session is erased.
            call.session = &s;
        }
    }
    if (required && !call.session)
        throw HttpError{401};
}

void Server::logRequest(const Call& call)
{
    if (!m_log.active())
        return;
    std::string line;
    JsonWriter json{line};
    json.beginObject().member("method", call.method).member("path", call.path);
    json.key("query").beginArray();
    for (const auto& item : call.query) {
        json.beginArray().value(item.name);
        // A query name without a value is logged as null, which keeps "?a" distinct from an item
        // whose value is present but empty.
        if (item.value)
            json.value(*item.value);
        else
            json.null();
        json.endArray();
    }
    json.endArray();
    json.key("headers").beginObject();
    std::vector<std::pair<std::string, std::string>> headers;
    for (const auto& [name, value] : call.request.headers) {
        if (isLibraryHeader(name) || (t_syntheticLength && name == "Content-Length"))
            continue;
        // The library's header map keeps equal names next to each other, so comparing with the
        // last entry is enough. Two lines "gzip" and "br" of one header become "gzip, br"; written
        // separately they would repeat a key in the JSON object.
        if (!headers.empty() && equalsIgnoreCase(headers.back().first, name))
            headers.back().second += ", " + value;
        else
            headers.emplace_back(name, value);
    }
    for (const auto& [name, value] : headers)
        json.member(name, value);
    json.endObject();
    json.key("body");
    const std::string& body = call.request.body;
    if (body.empty()) {
        json.null();
    } else {
        QJsonParseError error{};
        // fromRawData does not copy, so the request body must outlive the document, as it does
        // here. A JSON body is nested in the log line in compact form, because line breaks would
        // split the entry; anything else is logged as a string.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(body.data(), qsizetype(body.size())), &error);
        if (error.error == QJsonParseError::NoError && !doc.isNull())
            json.raw(doc.toJson(QJsonDocument::Compact).toStdString());
        else
            json.value(body);
    }
    json.endObject();
    m_log.write(line);
}

void Server::postProcess(Reply& reply, const ActiveFault& fault)
{
    if (!reply.blob && fault.padBytes > 0)
        reply.body.append(size_t(fault.padBytes), ' ');
    if (fault.chunked)
        reply.chunked = true;
    // Parsing and writing a large listing again is costly, so it happens only if a cap or a
    // removed key calls for it. A cap of 0 is a real cap that empties the page; only a negative
    // one means none.
    if (!reply.json || (fault.pageSizeCap < 0 && !fault.malformed))
        return;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body));
    if (!doc.isObject())
        return;
    QJsonObject root = doc.object();
    if (root.contains("Items") && root.value("Items").isArray()) {
        QJsonArray items = root.value("Items").toArray();
        // Items go from the end, so with a cap of 50 a page of 200 keeps its first 50. The other
        // members of the root stay as the handler wrote them.
        if (fault.pageSizeCap >= 0)
            while (items.size() > fault.pageSizeCap)
                items.removeLast();
        if (fault.malformed && !items.isEmpty()) {
            // An index past the end falls on the last item left after the cap: 7 with 3 items
            // becomes 2. An empty page has nothing to damage and stays as it is.
            const int index = std::clamp(fault.malformedIndex, 0, int(items.size()) - 1);
            QJsonObject item = items.at(index).toObject();
            item.remove(QString::fromStdString(fault.malformedKey));
            items.replace(index, item);
        }
        // The array was a copy, so it must be put back for the changes to show.
        root["Items"] = items;
    } else if (fault.malformed) {
        root.remove(QString::fromStdString(fault.malformedKey));
    }
    reply.body = QJsonDocument{root}.toJson(QJsonDocument::Compact).toStdString();
}

void Server::send(const Call& call, Reply reply, const ActiveFault& fault, httplib::Response& response)
{
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        response.set_header(name, value);
    const bool paced = fault.dropAfterBytes >= 0 || fault.rateBytesPerSecond > 0 || fault.stallAfterBytes >= 0;
    // Blob, chunked and paced replies pass their type to the content provider below. set_header
    // adds a header and does not replace one, so setting it here too would send it twice.
    if (!reply.contentType.empty() && !reply.blob && !reply.chunked && !paced)
        response.set_header("Content-Type", reply.contentType);
    std::shared_ptr<const std::string> data;
    size_t offset = 0, length = 0;
    if (reply.blob) {
        data = std::move(reply.blob);
        offset = reply.offset;
        length = reply.length;
    } else {
        // JSON is compressed here; text/* the HTTP library compresses itself (twice would be wrong).
        const bool libraryCompresses = reply.contentType.rfind("text/", 0) == 0;
        if (!reply.body.empty() && acceptsGzip(call) && !fault.noCompression && !libraryCompresses
            && reply.contentType.find("image/") == std::string::npos) {
            // Compression comes before the length is taken, so the fault's byte positions count
            // the bytes as sent, not the JSON text. Stored blobs take the other branch and are
            // never compressed here.
            reply.body = gzip(reply.body);
            response.set_header("Content-Encoding", "gzip");
            response.set_header("Vary", "Accept-Encoding");
        }
        if (fault.dropAfterBytes < 0 && fault.rateBytesPerSecond <= 0 && fault.stallAfterBytes < 0 && !reply.chunked
            && fault.declaredLength < 0) {
            response.body = std::move(reply.body);
            return;
        }
        length = reply.body.size();
        // The provider runs after send() has returned, so it shares ownership of the bytes and
        // holds its own copies of the numbers and strings.
        data = std::make_shared<const std::string>(std::move(reply.body));
    }
    // Bodies under a transport fault are sent by a provider that can stop, pause or pace the bytes.
    struct Pacing {
        size_t cut;
        bool drop;
        int64_t rate;
        size_t stallAt;
        int stallMs;
        std::string stallGate; // the stall lasts until this gate opens, not stallMs
        Faults* faults = nullptr;
        std::string path, query; // what the gate reports of the held request
        // The library copies the provider, and allow() is const; the shared flag makes the stall
        // happen once across all copies.
        std::shared_ptr<bool> stalled = std::make_shared<bool>(false);
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

        // How many of `size` bytes at `at` may go now; waits as the pace asks.
        size_t allow(size_t at, size_t size) const
        {
            size_t n = std::min<size_t>(size, 256 * 1024);
            if (drop)
                n = std::min(n, cut - at);
            const bool stalls = stallMs > 0 || !stallGate.empty();
            // Stops the piece exactly at the stall point, or the equality test below could be
            // stepped over. With a stall at 1000, an offer of 4096 bytes at 0 sends 1000, and the
            // next call at 1000 waits.
            if (!*stalled && stalls && at < stallAt)
                n = std::min(n, stallAt - at);
            if (!*stalled && stalls && at == stallAt) {
                *stalled = true;
                if (!stallGate.empty())
                    faults->hold(stallGate, path, query);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
            }
            if (rate > 0) {
                // Pieces of a twentieth of a second keep the flow even, with at least one byte so
                // that rates under 20 still advance. At 100000 bytes per second a piece is 5000
                // bytes, and the one at offset 5000 is due 50 ms after the start. Due times count
                // from the start, so small delays do not add up, and after a stall bytes go
                // unpaced until the schedule is caught up.
                n = std::min<size_t>(n, std::max<int64_t>(1, rate / 20));
                const auto due = start + std::chrono::microseconds(int64_t(at) * 1'000'000 / rate);
                std::this_thread::sleep_until(due);
            }
            return n;
        }
    };
    // A claimed length beyond the body: the body goes out, then the connection closes.
    const bool claimsMore = fault.declaredLength >= 0 && size_t(fault.declaredLength) > length;
    // A claimed length uses the same cut as a drop. For a body of 100 bytes declared as 150, cut
    // is 100 and drop is set: the provider sends 100 bytes, then refuses the call at 100 and the
    // connection closes.
    const Pacing pacing{fault.dropAfterBytes >= 0 ? std::min<size_t>(size_t(fault.dropAfterBytes), length) : length,
                        fault.dropAfterBytes >= 0 || claimsMore,
                        fault.rateBytesPerSecond,
                        fault.stallAfterBytes >= 0 ? size_t(fault.stallAfterBytes) : 0,
                        fault.stallAfterBytes >= 0 ? fault.stallMs : 0,
                        fault.stallAfterBytes >= 0 ? fault.stallGate : std::string{},
                        &m_faults,
                        call.path,
                        call.rawQuery};
    const std::string type = reply.contentType.empty() ? "application/octet-stream" : reply.contentType;
    if (reply.chunked) {
        response.set_chunked_content_provider(type, [data, offset, length, pacing](size_t sent, httplib::DataSink& sink) {
            // Under a drop the stream ends without the final chunk that done() would send, which
            // is how the client can tell a cut reply from a complete one.
            const size_t end = pacing.drop ? pacing.cut : length;
            if (sent >= end) {
                if (pacing.drop)
                    return false; // closes the connection mid-stream
                sink.done();
                return true;
            }
            const size_t n = std::min<size_t>(64 * 1024, pacing.allow(sent, end - sent));
            sink.write(data->data() + offset + sent, n);
            return true;
        });
        return;
    }
    response.set_content_provider(claimsMore ? size_t(fault.declaredLength) : length, type,
                                  [data, offset, pacing](size_t at, size_t size, httplib::DataSink& sink) {
                                      if (pacing.drop && at >= pacing.cut)
                                          return false; // the declared length is never reached: the client sees a truncated body
                                      sink.write(data->data() + offset + at, pacing.allow(at, size));
                                      return true;
                                  });
}

std::string Server::userId() const { return m_library.id({Kind::User, 0}); }

// Returns only if the id is that of the single user. Malformed ids give 400. The policy is read
// under m_stateMutex, which is not recursive, so callers must not hold it.
void Server::requireUser(const Call& call, const std::string& id) const
{
    const auto guid = IdCodec::normaliseGuid(id);
    if (!guid)
        throw HttpError{400};
    if (*guid == userId())
        return;
    bool admin;
    {
        std::lock_guard lock{m_stateMutex};
        admin = m_policy.isAdministrator;
    }
    (void)call;
    // Another user's id: forbidden for ordinary users; administrators learn it does not exist.
    throw HttpError{admin ? 404 : 403, admin ? "User not found" : "Forbidden"};
}

// Turns a path parameter into an item or throws: 400 for text that is no GUID, 404 for a GUID that
// decodes to nothing in the library. User and server ids decode too but are not items, so they
// also get 404.
ItemRef Server::requireItem(const Call& call, const std::string& param) const
{
    const std::string text = call.param(param);
    const auto guid = IdCodec::normaliseGuid(text);
    if (!guid)
        throw HttpError{400, "The value '" + text + "' is not valid."};
    // The all-zero id means the root and is answered before decoding, so it does not depend on the
    // codec or on exists().
    if (*guid == std::string(32, '0'))
        return {Kind::Root, 0};
    const auto ref = m_library.ids().decode(*guid);
    if (!ref || !m_library.exists(*ref) || ref->kind == Kind::User || ref->kind == Kind::Server)
        throw HttpError{404};
    return *ref;
}

} // namespace sorvel::testserver
