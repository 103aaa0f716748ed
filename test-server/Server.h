#pragma once
// The HTTP server: routes, authentication, the request log, fault injection and the control interface.
// Routes are matched case-insensitively by path segments, as ASP.NET does; a path that exists with
// another method answers 405. Handlers run on the HTTP library's worker threads.

#include "test-server/Call.h"
#include "test-server/Faults.h"
#include "test-server/Listing.h"

#include <QJsonArray>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace httplib {
class Server;
struct Response;
} // namespace httplib

namespace sorvel::testserver {

class Library;
class JsonWriter;
struct ItemRef;

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string userName = "demo";
    std::string password = "demo";
    std::string serverName = "Sorvel Test Server";
    std::vector<std::string> logPaths;
    bool quickConnectEnabled = true;
    int pageSizeCap = -1; // at most this many items in every listing's page, whatever Limit asks; -1: none
};

struct Session {
    std::string token;
    std::string deviceId;
    std::string deviceName;
    std::string client;
    std::string version;
    int64_t created = 0;
    int64_t lastSeen = 0;
    bool viaQuickConnect = false;
};

struct UserPolicy {
    bool isAdministrator = true;
    bool isDisabled = false;
    bool enableCollectionManagement = true;
    bool enableAudioPlaybackTranscoding = true;
    bool enableContentDeletion = true;
    bool enableContentDownloading = true;
};

class RequestLog {
public:
    ~RequestLog();
    void open(const std::string& path);
    bool active() const { return !m_files.empty(); }
    /// Writes one JSON line to every log file and flushes, so a test can read it at once.
    void write(const std::string& line);

private:
    std::mutex m_mutex;
    std::vector<FILE*> m_files;
};

class Server {
public:
    Server(ServerOptions options, Library& library);
    ~Server();

    /// Binds the listening socket; returns the port (the system picks one for port 0). Throws on failure.
    int bind();
    /// Serves until stop(); blocks.
    void run();
    /// Thread-safe; makes run() return.
    void stop();

private:
    using Handler = std::function<Reply(Call&)>;
    enum class Access { Anonymous, Token };
    struct Route {
        std::string method;
        std::vector<std::string> pattern; // literal segments, or "{name}"
        Access access;
        Handler handler;
    };
    struct QuickConnectRequest {
        std::string secret, code, deviceId, deviceName, appName, appVersion;
        int64_t dateAdded = 0;
        bool authenticated = false;
        std::chrono::steady_clock::time_point expires;
    };
    struct Report {
        std::string kind; // "start", "progress", "stopped"
        QJsonObject body;
        int64_t received = 0;
    };

    void route(const std::string& method, const std::string& pattern, Access access, Handler handler);
    void userRoute(const std::string& method, const std::string& legacyPattern, const std::string& modernPattern,
                   const Handler& handler);
    void dispatch(const httplib::Request& request, httplib::Response& response);
    Reply answer(Call& call);
    Reply control(Call& call);
    void logRequest(const Call& call);
    void authenticate(Call& call, bool required);
    static void postProcess(Reply& reply, const ActiveFault& fault);
    void send(const Call& call, Reply reply, const ActiveFault& fault, httplib::Response& response);

    void addSystemRoutes();
    void addUserRoutes();
    void addQuickConnectRoutes();
    void addItemRoutes();
    void addPlaylistRoutes();
    void addUserDataRoutes();
    void addMediaRoutes();
    void addControlRoutes();

    // Helpers shared by the routes.
    std::string userId() const;
    void requireUser(const Call& call, const std::string& id) const;
    ItemRef requireItem(const Call& call, const std::string& param) const;
    void writeUser(JsonWriter& json) const;
    Reply authenticationResult(const Session& session);
    Session& startSession(const std::map<std::string, std::string>& fields, bool quickConnect);
    Reply itemsPage(Call& call, const ListRequest& request, bool artistCounts);
    Reply userDataReply(ItemRef ref);
    /// A stored file with its ranges; without `ranges` (or under the `live` fault) as a live transcode is sent.
    Reply fileReply(const Call& call, const std::string& file, const std::string& mime, bool ranges);
    Reply imageReply(const Call& call, ItemRef ref, const std::string& type);
    QJsonObject state() const;

    ServerOptions m_options;
    Library& m_library;
    std::unique_ptr<httplib::Server> m_http;
    std::vector<Route> m_routes;
    std::vector<Route> m_controlRoutes;
    RequestLog m_log;
    Faults m_faults;
    ListCache m_lists;
    int m_port = 0;

    mutable std::mutex m_stateMutex;                     // sessions, Quick Connect, policy, reports, counters
    std::unordered_map<std::string, Session> m_sessions; // by token
    std::vector<QuickConnectRequest> m_quickConnect;
    UserPolicy m_policy;
    bool m_quickConnectEnabled = true;
    std::vector<Report> m_reports;
    std::unordered_map<std::string, int> m_requestCounts; // by path
    int64_t m_lastLogin = 0;
};

} // namespace sorvel::testserver
