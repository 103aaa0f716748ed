// System information, sign-in, the user and Quick Connect.

#include "test-server/Dates.h"
#include "test-server/ItemJson.h"
#include "test-server/JsonWriter.h"
#include "test-server/Library.h"
#include "test-server/Server.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

#include <mutex>
#include <random>
#include <shared_mutex>

namespace sorvel::testserver {

namespace {

// Registers the routes that describe the server, sign a user in and run Quick Connect, and builds
// the JSON they answer. Both ways of signing in end in startSession, which stores a session under
// a new token, and then in authenticationResult, which replies with the user, the session and that
// token. Quick Connect takes three steps: initiate hands out a secret and a code, a signed-in
// client authorises the code, and the secret is then traded for a session. Policy, sessions and
// pending requests share m_stateMutex; startSession and writeUser lock it themselves, so handlers
// release it before calling them.
constexpr auto kQuickConnectLifetime = std::chrono::minutes(10);

// One engine serves all callers and is seeded once, on the first call. Handlers may run on several
// threads and the engine changes its state with each draw, hence the mutex of its own.
uint64_t randomWord()
{
    static std::mutex mutex;
    static std::mt19937_64 engine{std::random_device{}()};
    std::lock_guard lock{mutex};
    return engine();
}

// Joins the hex form of the given number of 64-bit random words: 2 for a session token, 4 for a
// Quick Connect secret. Zero or a negative count gives an empty string.
std::string randomHex(int words)
{
    std::string out;
    for (int i = 0; i < words; ++i)
        out += IdCodec::hex(randomWord());
    return out;
}

// Works on its own copy of the text. The cast to unsigned char matters because std::toupper is
// undefined for negative values, which a plain char can hold.
std::string upper(std::string text)
{
    for (auto& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A failed parse yields a null document, so an empty body, broken JSON and a top-level array all
// end in the same 400.
QJsonObject parseBody(const Call& call)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(call.request.body));
    if (!doc.isObject())
        throw HttpError{400, "The request body is not a JSON object."};
    return doc.object();
}

/// A member of a request body, its name compared case-insensitively as the server's binder does.
std::optional<QJsonValue> member(const QJsonObject& body, const QString& name)
{
    // A null value is passed over as if the key were absent, and the search goes on, so callers
    // get either a non-null value or nullopt. The scan is linear because QJsonObject's own lookup
    // is case-sensitive.
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0 && !it.value().isNull())
            return it.value();
    return std::nullopt;
}

// An empty value counts as missing. Handlers call this before they store anything, so a session or
// Quick Connect request made by these routes has all four fields filled.
void requireClientFields(const Call& call)
{
    for (const char* name : {"Client", "Device", "DeviceId", "Version"}) {
        auto it = call.auth.find(name);
        if (it == call.auth.end() || it->second.empty())
            throw HttpError{400, "Error processing request."};
    }
}

// Gives an empty string for an absent field instead of throwing. After requireClientFields has
// passed, the four client fields are known to be there.
std::string authField(const Call& call, const char* name)
{
    auto it = call.auth.find(name);
    return it == call.auth.end() ? std::string{} : it->second;
}

} // namespace

// Writes one complete JSON object into a writer the caller has already positioned, after a key,
// inside an array or at the top level. It takes m_stateMutex and then the library's lock, one
// after the other, so call it with neither held.
void Server::writeUser(JsonWriter& json) const
{
    // The policy is copied under the lock and written from the copy. All the flags in one reply
    // therefore belong to the same moment, and the lock isn't held while the JSON is built.
    const UserPolicy p = [&] {
        std::lock_guard lock{m_stateMutex};
        return m_policy;
    }();
    json.beginObject()
        .member("Name", m_options.userName)
        .member("ServerId", serverId(m_library))
        .member("ServerName", m_options.serverName)
        .member("Id", userId());
    {
        // Only the image tag lookup needs the library's shared lock. Without a tag the member is
        // left out rather than written as null.
        std::shared_lock lock{m_library.mutex()};
        if (const auto tag = m_library.imageTag({Kind::User, 0}, "Primary"))
            json.member("PrimaryImageTag", *tag);
    }
    json.member("HasPassword", !m_options.password.empty())
        .member("HasConfiguredPassword", !m_options.password.empty())
        .member("HasConfiguredEasyPassword", false)
        .member("EnableAutoLogin", false);
    // Zero means nobody has signed in yet, and then both dates are left out. startSession sets the
    // value before the reply is built, so a sign-in reply already carries its own date.
    if (m_lastLogin)
        json.member("LastLoginDate", formatServerDate(m_lastLogin)).member("LastActivityDate", formatServerDate(m_lastLogin));
    json.key("Configuration")
        .beginObject()
        .member("PlayDefaultAudioTrack", true)
        .member("SubtitleLanguagePreference", "")
        .member("DisplayMissingEpisodes", false)
        .key("GroupedFolders")
        .beginArray()
        .endArray()
        .member("SubtitleMode", "Default")
        .member("DisplayCollectionsView", false)
        .member("EnableLocalPassword", false)
        .key("OrderedViews")
        .beginArray()
        .endArray()
        .key("LatestItemsExcludes")
        .beginArray()
        .endArray()
        .key("MyMediaExcludes")
        .beginArray()
        .endArray()
        .member("HidePlayedInLatest", true)
        .member("RememberAudioSelections", true)
        .member("RememberSubtitleSelections", true)
        .member("EnableNextEpisodeAutoPlay", true)
        .endObject();
    // Six flags come from the policy copy, the same six that the control interface can change. The
    // rest are fixed values that fill out the shape clients expect.
    json.key("Policy")
        .beginObject()
        .member("IsAdministrator", p.isAdministrator)
        .member("IsHidden", false)
        .member("EnableCollectionManagement", p.enableCollectionManagement)
        .member("EnableSubtitleManagement", false)
        .member("EnableLyricManagement", false)
        .member("IsDisabled", p.isDisabled)
        .key("BlockedTags")
        .beginArray()
        .endArray()
        .key("AllowedTags")
        .beginArray()
        .endArray()
        .member("EnableUserPreferenceAccess", true)
        .key("AccessSchedules")
        .beginArray()
        .endArray()
        .key("BlockUnratedItems")
        .beginArray()
        .endArray()
        .member("EnableRemoteControlOfOtherUsers", false)
        .member("EnableSharedDeviceControl", true)
        .member("EnableRemoteAccess", true)
        .member("EnableLiveTvManagement", false)
        .member("EnableLiveTvAccess", true)
        .member("EnableMediaPlayback", true)
        .member("EnableAudioPlaybackTranscoding", p.enableAudioPlaybackTranscoding)
        .member("EnableVideoPlaybackTranscoding", true)
        .member("EnablePlaybackRemuxing", true)
        .member("ForceRemoteSourceTranscoding", false)
        .member("EnableContentDeletion", p.enableContentDeletion)
        .key("EnableContentDeletionFromFolders")
        .beginArray()
        .endArray()
        .member("EnableContentDownloading", p.enableContentDownloading)
        .member("EnableSyncTranscoding", true)
        .member("EnableMediaConversion", true)
        .key("EnabledDevices")
        .beginArray()
        .endArray()
        .member("EnableAllDevices", true)
        .key("EnabledChannels")
        .beginArray()
        .endArray()
        .member("EnableAllChannels", true)
        .key("EnabledFolders")
        .beginArray()
        .endArray()
        .member("EnableAllFolders", true)
        .member("InvalidLoginAttemptCount", 0)
        .member("LoginAttemptsBeforeLockout", -1)
        .member("MaxActiveSessions", 0)
        .member("EnablePublicSharing", true)
        .key("BlockedMediaFolders")
        .beginArray()
        .endArray()
        .key("BlockedChannels")
        .beginArray()
        .endArray()
        .member("RemoteClientBitrateLimit", 0)
        .member("AuthenticationProviderId", "Jellyfin.Server.Implementations.Users.DefaultAuthenticationProvider")
        .member("PasswordResetProviderId", "Jellyfin.Server.Implementations.Users.DefaultPasswordResetProvider")
        .member("SyncPlayAccess", "CreateAndJoinGroups")
        .endObject();
    json.member("PrimaryImageAspectRatio", 1.0).endObject();
}

// Does no credential check, so callers must have settled that first. The fields map uses the names
// of the client's authorization fields; a missing one becomes an empty string. The returned
// reference points into m_sessions, where a later sign-in on the same device erases the entry, so
// callers keep a copy.
Session& Server::startSession(const std::map<std::string, std::string>& fields, bool quickConnect)
{
    auto get = [&](const char* name) {
        auto it = fields.find(name);
        return it == fields.end() ? std::string{} : it->second;
    };
    // The session is filled in before the lock is taken, which keeps random number generation and
    // the field lookups out of the locked part.
    Session s;
    s.token = randomHex(2);
    s.deviceId = get("DeviceId");
    s.deviceName = get("Device");
    s.client = get("Client");
    s.version = get("Version");
    s.created = s.lastSeen = nowTicks();
    s.viaQuickConnect = quickConnect;
    std::lock_guard lock{m_stateMutex};
    // Signing in again on a device ends the session that device had.
    std::erase_if(m_sessions, [&](const auto& entry) { return entry.second.deviceId == s.deviceId; });
    // Set under the same lock as the insertion, so the last login and the new session's creation
    // time are the same tick value.
    m_lastLogin = s.created;
    return m_sessions.emplace(s.token, s).first->second;
}

// Expects the session to be stored already and m_stateMutex to be free, because writeUser locks
// it. The token appears once, as AccessToken; the session's own Id is a mix of hashes of the token
// and the device id, so it stays the same for one session without showing either.
Reply Server::authenticationResult(const Session& session)
{
    std::string body;
    JsonWriter json{body};
    json.beginObject().key("User");
    writeUser(json);
    json.key("SessionInfo")
        .beginObject()
        .key("PlayState")
        .beginObject()
        .member("CanSeek", false)
        .member("IsPaused", false)
        .member("IsMuted", false)
        .member("RepeatMode", "RepeatNone")
        .member("PlaybackOrder", "Default")
        .endObject()
        .key("AdditionalUsers")
        .beginArray()
        .endArray()
        .key("Capabilities")
        .beginObject()
        .key("PlayableMediaTypes")
        .beginArray()
        .endArray()
        .key("SupportedCommands")
        .beginArray()
        .endArray()
        .member("SupportsMediaControl", false)
        .member("SupportsPersistentIdentifier", true)
        .endObject()
        .member("RemoteEndPoint", "127.0.0.1")
        .key("PlayableMediaTypes")
        .beginArray()
        .endArray()
        .member("Id", IdCodec::hex(mix64(std::hash<std::string>{}(session.token)))
                          + IdCodec::hex(mix64(std::hash<std::string>{}(session.deviceId))))
        .member("UserId", userId())
        .member("UserName", m_options.userName)
        .member("Client", session.client)
        .member("LastActivityDate", formatServerDate(session.created))
        .member("LastPlaybackCheckIn", "0001-01-01T00:00:00.0000000Z")
        .member("DeviceName", session.deviceName)
        .member("DeviceId", session.deviceId)
        .member("ApplicationVersion", session.version)
        .member("IsActive", true)
        .member("SupportsMediaControl", false)
        .member("SupportsRemoteControl", false)
        .key("NowPlayingQueue")
        .beginArray()
        .endArray()
        .key("NowPlayingQueueFullItems")
        .beginArray()
        .endArray()
        .member("HasCustomDeviceName", false)
        .member("ServerId", serverId(m_library))
        .key("SupportedCommands")
        .beginArray()
        .endArray()
        .endObject();
    json.member("AccessToken", session.token).member("ServerId", serverId(m_library)).endObject();
    return Reply::jsonBody(std::move(body));
}

void Server::addSystemRoutes()
{
    // One handler serves both the anonymous and the token route, so their answers are identical.
    // The address echoes the Host header, which gives the client back the name it used to get
    // here; without that header it is built from the configured host and the port.
    auto publicInfo = [this](Call& call) {
        std::string host = call.header("Host");
        if (host.empty())
            host = m_options.host + ":" + std::to_string(m_port);
        std::string body;
        JsonWriter{body}
            .beginObject()
            .member("LocalAddress", "http://" + host)
            .member("ServerName", m_options.serverName)
            .member("Version", m_library.config().version.text())
            .member("ProductName", "Jellyfin Server")
            .member("OperatingSystem", "")
            .member("Id", serverId(m_library))
            .member("StartupWizardCompleted", true)
            .endObject();
        return Reply::jsonBody(std::move(body));
    };
    route("GET", "/System/Info/Public", Access::Anonymous, publicInfo);
    route("GET", "/System/Info", Access::Token, publicInfo);
    // The escaped quotes are part of the body: the reply is a JSON string, not bare text.
    route("GET", "/System/Ping", Access::Anonymous, [](Call&) { return Reply::jsonBody("\"Jellyfin Server\""); });
    route("POST", "/System/Ping", Access::Anonymous, [](Call&) { return Reply::jsonBody("\"Jellyfin Server\""); });
}

void Server::addUserRoutes()
{
    // Checks run in a fixed order: client fields (400), body (400), name and password (401),
    // disabled account (403). A wrong name and a wrong password give the same answer, and only a
    // caller with the right password learns that the account is disabled.
    route("POST", "/Users/AuthenticateByName", Access::Anonymous, [this](Call& call) {
        requireClientFields(call);
        const QJsonObject body = parseBody(call);
        const QString name = member(body, "Username").value_or(QJsonValue{}).toString();
        // A missing, null or non-string Pw reads as an empty string, so it matches only when the
        // configured password is empty too.
        const QString password = member(body, "Pw").value_or(QJsonValue{}).toString();
        bool disabled;
        {
            // The flag is read in a scope of its own, so that the lock is gone when startSession
            // takes the same mutex further down.
            std::lock_guard lock{m_stateMutex};
            disabled = m_policy.isDisabled;
        }
        // User names compare case-insensitively on the real server; passwords exactly.
        if (name.compare(QString::fromStdString(m_options.userName), Qt::CaseInsensitive) != 0
            || password.toStdString() != m_options.password)
            throw HttpError{401, "Error processing request."};
        if (disabled)
            throw HttpError{403, "Error processing request."};
        // Kept as a copy, so the reply doesn't depend on the map entry staying in place.
        const Session session = startSession(call.auth, false);
        return authenticationResult(session);
    });
    auto currentUser = [this](Call&) {
        std::string body;
        JsonWriter json{body};
        writeUser(json);
        return Reply::jsonBody(std::move(body));
    };
    route("GET", "/Users/Me", Access::Token, currentUser);
    // The id is normalised before the comparison, so it is compared in the form userId() has. One
    // that can't be read as a GUID gets 400, and a well-formed id of somebody else gets 404.
    route("GET", "/Users/{userId}", Access::Token, [this, currentUser](Call& call) {
        const auto guid = IdCodec::normaliseGuid(call.param("userId"));
        if (!guid)
            throw HttpError{400};
        if (*guid != userId())
            throw HttpError{404, "User not found"};
        return currentUser(call);
    });
    // The server has a single user, so the list is that one object wrapped in an array.
    route("GET", "/Users", Access::Token, [this](Call&) {
        std::string body;
        JsonWriter json{body};
        json.beginArray();
        writeUser(json);
        json.endArray();
        return Reply::jsonBody(std::move(body));
    });
}

void Server::addQuickConnectRoutes()
{
    // The handlers that work on requests run this first. It refuses with 401 while Quick Connect
    // is off, and otherwise drops expired requests, so the searches that follow needn't look at
    // expiry. The lock ends with the call, which lets the handler take it again.
    auto requireEnabled = [this] {
        std::lock_guard lock{m_stateMutex};
        if (!m_quickConnectEnabled)
            throw HttpError{401, "Quick connect is disabled"};
        // Expiry runs on the steady clock, so changing the system time neither ends nor prolongs a
        // request. The dateAdded field is separate and is only what clients are shown.
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(m_quickConnect, [&](const QuickConnectRequest& r) { return r.expires <= now; });
    };
    // Takes no lock and touches no server state, so it can be called while m_stateMutex is held.
    // Initiate and Connect share it and answer in the same shape.
    auto result = [](const QuickConnectRequest& r) {
        std::string body;
        JsonWriter{body}
            .beginObject()
            .member("Authenticated", r.authenticated)
            .member("Secret", r.secret)
            .member("Code", r.code)
            .member("DeviceId", r.deviceId)
            .member("DeviceName", r.deviceName)
            .member("AppName", r.appName)
            .member("AppVersion", r.appVersion)
            .member("DateAdded", formatServerDate(r.dateAdded))
            .endObject();
        return Reply::jsonBody(std::move(body));
    };
    route("GET", "/QuickConnect/Enabled", Access::Anonymous, [this](Call&) {
        std::lock_guard lock{m_stateMutex};
        return Reply::jsonBody(m_quickConnectEnabled ? "true" : "false");
    });
    auto initiate = [this, requireEnabled, result](Call& call) {
        requireEnabled();
        requireClientFields(call);
        QuickConnectRequest r;
        // The secret is upper case and later compared exactly, so a client has to send it back
        // unchanged.
        r.secret = upper(randomHex(4));
        r.deviceId = authField(call, "DeviceId");
        r.deviceName = authField(call, "Device");
        r.appName = authField(call, "Client");
        r.appVersion = authField(call, "Version");
        r.dateAdded = nowTicks();
        r.expires = std::chrono::steady_clock::now() + kQuickConnectLifetime;
        // Held from choosing the code until the request is stored. Otherwise two clients could
        // pick the same code, each finding it free.
        std::lock_guard lock{m_stateMutex};
        do {
            // The remainder lies between 0 and 899999, so the code has six digits and no leading
            // zero. A random word of 1234567, for example, leaves 334567 and gives the code
            // 434567.
            r.code = std::to_string(100000 + randomWord() % 900000);
        } while (std::any_of(m_quickConnect.begin(), m_quickConnect.end(), [&](const auto& q) { return q.code == r.code; }));
        m_quickConnect.push_back(r);
        return result(r);
    };
    route("POST", "/QuickConnect/Initiate", Access::Anonymous, initiate);
    // The GET form was an obsolete alias until 12.0 removed it (a GET then answers 405).
    if (!m_library.config().version.atLeast(12, 0, 0))
        route("GET", "/QuickConnect/Initiate", Access::Anonymous, initiate);
    // Clients poll this until Authenticated turns true. It leaves the request in place, so it can
    // be asked repeatedly; after expiry or exchange the secret is unknown and gets 404.
    route("GET", "/QuickConnect/Connect", Access::Anonymous, [this, requireEnabled, result](Call& call) {
        requireEnabled();
        const auto secret = call.q("secret");
        if (!secret)
            return Reply::problem("secret", "The secret field is required.");
        std::lock_guard lock{m_stateMutex};
        for (const auto& r : m_quickConnect)
            if (r.secret == *secret)
                return result(r);
        throw HttpError{404, "Unknown secret"};
    });
    route("POST", "/QuickConnect/Authorize", Access::Token, [this, requireEnabled](Call& call) {
        requireEnabled();
        const auto code = call.q("code");
        if (!code)
            return Reply::problem("code", "The code field is required.");
        // The user id is optional, but when given it is checked before any request is touched.
        if (const auto user = call.q("userId"))
            requireUser(call, *user);
        std::lock_guard lock{m_stateMutex};
        for (auto& r : m_quickConnect) {
            if (r.code != *code)
                continue;
            // A code can be approved once; a second attempt fails and leaves the first approval
            // and its deadline as they were.
            if (r.authenticated)
                throw HttpError{500, "Error processing request."};
            r.authenticated = true;
            // Authorising keeps the request a minute longer, as the real server does.
            r.dateAdded = nowTicks() + 60 * kTicksPerSecond;
            // The deadline counts from the approval, not from the start. A request made at minute
            // 0 would end at minute 10; approved at minute 4, it lasts until minute 15.
            r.expires = std::chrono::steady_clock::now() + kQuickConnectLifetime + std::chrono::minutes(1);
            return Reply::jsonBody("true");
        }
        throw HttpError{404, "Unknown quick connect code"};
    });
    route("POST", "/Users/AuthenticateWithQuickConnect", Access::Anonymous, [this, requireEnabled](Call& call) {
        requireEnabled();
        const QJsonObject body = parseBody(call);
        const auto secret = member(body, "Secret");
        if (!secret)
            return Reply::problem("Secret", "The Secret field is required.");
        std::map<std::string, std::string> fields;
        {
            std::lock_guard lock{m_stateMutex};
            auto it = std::find_if(m_quickConnect.begin(), m_quickConnect.end(),
                                   [&](const auto& r) { return r.secret == secret->toString().toStdString(); });
            // An unapproved request gets the same answer as an unknown secret and stays pending,
            // so the client can try again after approval.
            if (it == m_quickConnect.end() || !it->authenticated)
                throw HttpError{404, "Unknown secret"};
            // The details are copied out before the erase invalidates the iterator, under the key
            // names startSession looks up. Removing the request makes the secret good for one
            // sign-in only.
            fields = {{"DeviceId", it->deviceId}, {"Device", it->deviceName}, {"Client", it->appName}, {"Version", it->appVersion}};
            m_quickConnect.erase(it);
        }
        // The session belongs to the device that initiated the request, whatever client fields
        // this call carries.
        const Session session = startSession(fields, true);
        return authenticationResult(session);
    });
}

} // namespace sorvel::testserver
