// The control interface for tests: faults, Quick Connect approval, library edits and state. Loopback only;
// every path takes a JSON object body (POST) and answers a JSON object.

#include "test-server/Dates.h"
#include "test-server/ItemJson.h"
#include "test-server/JsonWriter.h"
#include "test-server/Library.h"
#include "test-server/Media.h"
#include "test-server/Server.h"

#include <QJsonDocument>

#include <httplib.h>

#include <shared_mutex>

namespace sorvel::testserver {

namespace {

// Lets tests inspect and steer the server while it runs: read its state, plant faults, approve
// Quick Connect requests, make or revoke sessions, and edit the library. A handler typically reads
// its body here, where an empty body counts as an empty object and anything else that isn't an
// object gets 400, then takes a lock and turns ids into references with refOf. Library reads hold
// the library's mutex shared and edits hold it exclusively, while sessions, policy and Quick
// Connect use m_stateMutex. The edits change the same data the public routes answer from.
QJsonObject body(const Call& call)
{
    if (call.request.body.empty())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(call.request.body), &error);
    if (!doc.isObject())
        throw HttpError{400, "the control body must be a JSON object"};
    return doc.object();
}

// Called as object({}), it answers an empty JSON object, the usual reply of an edit with nothing
// to report.
Reply object(const QJsonObject& o) { return Reply::jsonBody(QJsonDocument{o}.toJson(QJsonDocument::Compact).toStdString()); }

// Takes no lock, so the caller must hold the library's mutex for as long as it uses the result. An
// id that can't be decoded and one whose item has been removed both give 404, as does a value that
// isn't a string.
ItemRef refOf(const Library& library, const QJsonValue& value)
{
    const auto ref = library.ids().decode(value.toString().toStdString());
    if (!ref || !library.exists(*ref))
        throw HttpError{404, "no such item: " + value.toString().toStdString()};
    return *ref;
}

// Existence is checked first, so an unknown id gives 404 and only a live item of another kind
// gives 400. Handlers that go on to use the bare index need this form, since an index means
// nothing without its kind.
ItemRef refOf(const Library& library, const QJsonValue& value, Kind kind)
{
    const ItemRef ref = refOf(library, value);
    if (ref.kind != kind)
        throw HttpError{400, "not an item of the right type: " + value.toString().toStdString()};
    return ref;
}

// Accepts both the API's type names and short ones, in any case: MusicAlbum is lowered to
// musicalbum and gives Album. A missing type arrives as an empty string and gives nullopt, which
// callers turn into 400.
std::optional<Kind> kindOf(const QString& type)
{
    const QString t = type.toLower();
    if (t == "audio" || t == "track")
        return Kind::Track;
    if (t == "musicalbum" || t == "album")
        return Kind::Album;
    if (t == "musicartist" || t == "artist")
        return Kind::Artist;
    if (t == "playlist")
        return Kind::Playlist;
    if (t == "boxset" || t == "collection")
        return Kind::Collection;
    if (t == "collectionfolder" || t == "library" || t == "view")
        return Kind::View;
    return std::nullopt;
}

// A missing value or one that isn't an array gives an empty list, so optional lists need no check.
// An element that isn't a string keeps its place as an empty string.
std::vector<std::string> strings(const QJsonValue& v)
{
    std::vector<std::string> out;
    for (const auto item : v.toArray())
        out.push_back(item.toString().toStdString());
    return out;
}

} // namespace

// Reads the library under its shared lock, releases that, and only then takes m_stateMutex. The
// two are not held together here, so this adds no lock order to respect, but the two halves of the
// answer may come from slightly different moments.
QJsonObject Server::state() const
{
    QJsonObject out;
    out["port"] = m_port;
    out["version"] = QString::fromStdString(m_library.config().version.text());
    out["userId"] = QString::fromStdString(userId());
    out["userName"] = QString::fromStdString(m_options.userName);
    {
        std::shared_lock lock{m_library.mutex()};
        out["serverId"] = QString::fromStdString(serverId(m_library));
        // Asks exists() for each index instead of reporting n, because removed items keep their
        // index. With five artists of which one was removed, this gives 4.
        auto count = [&](Kind kind, uint32_t n) {
            int live = 0;
            for (uint32_t i = 0; i < n; ++i)
                live += m_library.exists({kind, i}) ? 1 : 0;
            return live;
        };
        out["counts"] = QJsonObject{{"artists", count(Kind::Artist, m_library.artistCount())},
                                    {"albums", count(Kind::Album, m_library.albumCount())},
                                    {"tracks", count(Kind::Track, m_library.trackCount())},
                                    {"playlists", count(Kind::Playlist, m_library.playlistCount())},
                                    {"collections", count(Kind::Collection, m_library.collectionCount())},
                                    {"views", count(Kind::View, m_library.viewCount())}};
        QJsonArray media;
        // The size goes out as a double, which is exact for whole numbers up to 2^53. The path is
        // joined with the media folder, so a test can open the file directly.
        for (const auto& f : m_library.media().files())
            media.append(QJsonObject{{"key", QString::fromStdString(f.key)},
                                     {"container", QString::fromStdString(f.container)},
                                     {"codec", QString::fromStdString(f.codec)},
                                     {"seconds", f.seconds},
                                     {"size", double(f.size)},
                                     {"moovAtEnd", f.moovAtEnd},
                                     {"path", m_library.media().folder() + "/" + QString::fromStdString(f.file)}});
        out["media"] = media;
    }
    std::lock_guard lock{m_stateMutex};
    QJsonArray sessions;
    // The tokens are shown in full, which lets a test act as an existing session or name the one
    // it wants to revoke.
    for (const auto& [token, s] : m_sessions)
        sessions.append(QJsonObject{{"token", QString::fromStdString(token)},
                                    {"deviceId", QString::fromStdString(s.deviceId)},
                                    {"deviceName", QString::fromStdString(s.deviceName)},
                                    {"client", QString::fromStdString(s.client)},
                                    {"version", QString::fromStdString(s.version)},
                                    {"viaQuickConnect", s.viaQuickConnect}});
    out["sessions"] = sessions;
    QJsonArray quick;
    for (const auto& q : m_quickConnect)
        quick.append(QJsonObject{{"code", QString::fromStdString(q.code)},
                                 {"secret", QString::fromStdString(q.secret)},
                                 {"authenticated", q.authenticated},
                                 {"deviceId", QString::fromStdString(q.deviceId)}});
    out["quickConnect"] = quick;
    out["quickConnectEnabled"] = m_quickConnectEnabled;
    QJsonArray reports;
    for (const auto& r : m_reports)
        reports.append(QJsonObject{{"kind", QString::fromStdString(r.kind)},
                                   {"body", r.body},
                                   {"received", QString::fromStdString(formatServerDate(r.received))}});
    out["reports"] = reports;
    QJsonObject requests;
    // Becomes an object keyed by path, so a test can look up the count of one path directly.
    for (const auto& [path, n] : m_requestCounts)
        requests[QString::fromStdString(path)] = n;
    out["requests"] = requests;
    // The keys are the ones the user route accepts, so a test can save this object and post it
    // back later to restore the policy.
    out["policy"] = QJsonObject{{"isAdministrator", m_policy.isAdministrator},
                                {"isDisabled", m_policy.isDisabled},
                                {"enableCollectionManagement", m_policy.enableCollectionManagement},
                                {"enableAudioPlaybackTranscoding", m_policy.enableAudioPlaybackTranscoding},
                                {"enableContentDeletion", m_policy.enableContentDeletion},
                                {"enableContentDownloading", m_policy.enableContentDownloading}};
    out["faults"] = m_faults.describe();
    return out;
}

// All routes here are registered as Anonymous, so they go on working after a test has revoked the
// sessions or disabled the user. The handlers capture this, so the server has to outlive them.
void Server::addControlRoutes()
{
    route("POST", "/__control/state", Access::Anonymous, [this](Call&) { return object(state()); });
    route("POST", "/__control/fault", Access::Anonymous, [this](Call& call) {
        try {
            // Answers with the new fault's id. A description that add() rejects with
            // invalid_argument becomes a 400 carrying its message, so the test sees what was
            // wrong.
            return object({{"id", m_faults.add(body(call))}});
        } catch (const std::invalid_argument& e) {
            throw HttpError{400, e.what()};
        }
    });
    route("POST", "/__control/clear-faults", Access::Anonymous, [this](Call&) {
        m_faults.clear();
        return object({});
    });
    route("POST", "/__control/faults", Access::Anonymous, [this](Call&) { return object({{"faults", m_faults.describe()}}); });
    // Shared by both gate routes, so waiting and opening read the name in the same way. An absent
    // or non-string name is treated like an empty one.
    const auto gateName = [](const Call& call) {
        std::string name = body(call).value("name").toString().toStdString();
        if (name.empty())
            throw HttpError{400, "a gate needs a name"};
        return name;
    };
    // No mutex of the server or library is taken around this call, so even if it waits for long,
    // handlers that need those locks can run, including the one that opens the gate.
    route("POST", "/__control/gate/wait", Access::Anonymous,
          [this, gateName](Call& call) { return object(m_faults.waitHeld(gateName(call))); });
    route("POST", "/__control/gate/open", Access::Anonymous, [this, gateName](Call& call) {
        m_faults.open(gateName(call));
        return object({});
    });

    route("POST", "/__control/quickconnect/authorize", Access::Anonymous, [this](Call& call) {
        const QJsonObject b = body(call);
        const std::string code = b.value("code").toString().toStdString();
        const std::string secret = b.value("secret").toString().toStdString();
        std::lock_guard lock{m_stateMutex};
        for (auto& q : m_quickConnect) {
            // Either field is enough. The tests for emptiness keep an absent field from taking
            // part in the match, and the first request that fits is the one approved. Unlike the
            // public route, this one accepts a request that is already approved.
            if ((!code.empty() && q.code == code) || (!secret.empty() && q.secret == secret)) {
                q.authenticated = true;
                q.dateAdded = nowTicks() + 60 * kTicksPerSecond;
                return object({{"authorized", true}});
            }
        }
        throw HttpError{404, "no such Quick Connect request"};
    });
    route("POST", "/__control/quickconnect/enabled", Access::Anonymous, [this](Call& call) {
        std::lock_guard lock{m_stateMutex};
        // A body without a boolean under enabled switches Quick Connect on. Switching it off
        // leaves the pending requests in the list, so those that haven't expired work again once
        // it is back on.
        m_quickConnectEnabled = body(call).value("enabled").toBool(true);
        return object({{"enabled", m_quickConnectEnabled}});
    });
    route("POST", "/__control/quickconnect/expire", Access::Anonymous, [this](Call&) {
        std::lock_guard lock{m_stateMutex};
        // Drops all requests, approved ones included, without waiting for their deadline. A client
        // that polls afterwards gets 404, as it would after a real expiry.
        m_quickConnect.clear();
        return object({});
    });

    route("POST", "/__control/user", Access::Anonymous, [this](Call& call) {
        const QJsonObject b = body(call);
        std::lock_guard lock{m_stateMutex};
        // Changes a flag only if its key is present, so a test can send just the one it cares
        // about. A present value that isn't a boolean, null included, clears the flag.
        auto set = [&](const char* key, bool& flag) {
            if (b.contains(key))
                flag = b.value(key).toBool();
        };
        set("isAdministrator", m_policy.isAdministrator);
        set("isDisabled", m_policy.isDisabled);
        set("enableCollectionManagement", m_policy.enableCollectionManagement);
        set("enableAudioPlaybackTranscoding", m_policy.enableAudioPlaybackTranscoding);
        set("enableContentDeletion", m_policy.enableContentDeletion);
        set("enableContentDownloading", m_policy.enableContentDownloading);
        // Only the policy has changed at this point; existing sessions stay in m_sessions even
        // when the user was disabled.
        return object({});
    });
    route("POST", "/__control/token", Access::Anonymous, [this](Call& call) {
        const QJsonObject b = body(call);
        // Creates a session without name or password. Because startSession ends the earlier
        // session of the same device, two calls that both rely on the default device id leave only
        // the second token valid; a test that needs two sessions must send different ids.
        const Session s = startSession({{"DeviceId", b.value("deviceId").toString("control-device").toStdString()},
                                        {"Device", b.value("device").toString("Control").toStdString()},
                                        {"Client", b.value("client").toString("Control").toStdString()},
                                        {"Version", b.value("version").toString("1.0").toStdString()}},
                                       false);
        return object({{"AccessToken", QString::fromStdString(s.token)}, {"UserId", QString::fromStdString(userId())}});
    });
    route("POST", "/__control/sessions/revoke", Access::Anonymous, [this](Call& call) {
        const std::string token = body(call).value("token").toString().toStdString();
        std::lock_guard lock{m_stateMutex};
        // The answer is the difference in size, so an unknown token reports 0, and an empty or
        // missing token with three sessions open ends them all and reports 3.
        const size_t before = m_sessions.size();
        if (token.empty())
            m_sessions.clear();
        else
            m_sessions.erase(token);
        return object({{"revoked", int(before - m_sessions.size())}});
    });

    route("POST", "/__control/items/ids", Access::Anonymous, [this](Call& call) {
        const QJsonObject b = body(call);
        const auto kind = kindOf(b.value("type").toString());
        if (!kind)
            throw HttpError{400, "unknown type"};
        std::shared_lock lock{m_library.mutex()};
        // This is the number of index slots, removed items included. Kinds come from kindOf, so
        // what is left for the last branch is View.
        const uint32_t total = *kind == Kind::Track        ? m_library.trackCount()
                               : *kind == Kind::Album      ? m_library.albumCount()
                               : *kind == Kind::Artist     ? m_library.artistCount()
                               : *kind == Kind::Playlist   ? m_library.playlistCount()
                               : *kind == Kind::Collection ? m_library.collectionCount()
                                                           : m_library.viewCount();
        // Negative numbers are raised to 0 before the cast; otherwise -1 would turn into
        // 4294967295. Without a count the whole range is covered.
        const auto start = uint32_t(std::max(0, b.value("start").toInt(0)));
        const auto count = uint32_t(std::max(0, b.value("count").toInt(int(total))));
        QJsonArray ids;
        // Start and count select slots, not live items: start 2 and count 3 look at 2, 3 and 4,
        // and if 3 was removed only two ids come back. Comparing i - start with count avoids the
        // sum start + count, which could wrap around.
        for (uint32_t i = start; i < total && i - start < count; ++i)
            if (m_library.exists({*kind, i}))
                ids.append(QString::fromStdString(m_library.id({*kind, i})));
        return object({{"Ids", ids}});
    });
    route("POST", "/__control/items/get", Access::Anonymous, [this](Call& call) {
        // The shared lock spans both the lookup and the building of the JSON, so the item can't be
        // removed in between.
        std::shared_lock lock{m_library.mutex()};
        return Reply::jsonBody(fullItemJson(m_library, refOf(m_library, body(call).value("id"))));
    });

    route("POST", "/__control/items/add", Access::Anonymous, [this](Call& call) {
        const QJsonObject b = body(call);
        const auto kind = kindOf(b.value("type").toString("Audio"));
        if (!kind)
            throw HttpError{400, "unknown type"};
        // At least one item is made, even for 0 or a negative count, so ids.first() in the reply
        // has something to return.
        const int count = std::max(1, b.value("count").toInt(1));
        // Held for the whole batch, so no reader sees half of it. Each pass resolves the same ids
        // before it adds its item, so a bad id already stops the first pass, with nothing added.
        std::unique_lock lock{m_library.mutex()};
        QJsonArray ids;
        // A date that can't be parsed falls back to the current time, as a missing one does.
        const int64_t created = b.contains("dateCreated")
                                    ? parseServerDate(b.value("dateCreated").toString().toStdString()).value_or(nowTicks())
                                    : nowTicks();
        for (int n = 0; n < count; ++n) {
            // Only batches are numbered: Song with a count of 3 gives Song 1, Song 2 and Song 3,
            // while a count of 1 leaves the name as it is.
            const std::string suffix = count > 1 ? " " + std::to_string(n + 1) : "";
            const std::string name = b.value("name").toString("Added").toStdString() + suffix;
            // Items of a batch lie a millisecond apart, the third one 2 ms after the first, so
            // sorting by creation date gives them a definite order.
            const int64_t date = created + n * kTicksPerSecond / 1000;
            ItemRef ref{};
            switch (*kind) {
            case Kind::Artist: {
                ArtistRec rec{name, date, strings(b.value("genres")), b.value("hasImage").toBool(true), false};
                ref = {Kind::Artist, m_library.addArtist(std::move(rec))};
                break;
            }
            case Kind::Album: {
                AlbumRec rec;
                rec.name = name;
                // Without an artistId the album goes to the artist at index 0.
                rec.artist = b.contains("artistId") ? refOf(m_library, b.value("artistId")).index : 0;
                rec.year = b.value("year").toInt(2024);
                rec.dateCreated = date;
                rec.genres = strings(b.value("genres"));
                const auto libraries = m_library.musicLibraries();
                // The default is the first music library, or index 0 when there is none.
                rec.library = b.contains("libraryId") ? refOf(m_library, b.value("libraryId")).index
                                                      : (libraries.empty() ? 0 : libraries.front());
                rec.hasPrimary = b.value("hasImage").toBool(true);
                ref = {Kind::Album, m_library.addAlbum(std::move(rec))};
                break;
            }
            case Kind::Track: {
                TrackRec rec;
                rec.name = name;
                // A given albumId proves through refOf that the album exists. Without one the
                // record keeps its default album index, so an empty library has to be refused
                // before the album is read below.
                if (b.contains("albumId")) {
                    rec.album = refOf(m_library, b.value("albumId")).index;
                } else if (m_library.albumCount() == 0) {
                    throw HttpError{400, "the library has no album to add a track to"};
                }
                const AlbumRec album = m_library.album(rec.album);
                // The album's artist comes first and the artistIds follow in the order sent.
                // Nothing removes duplicates, so naming the album's artist again lists it twice.
                rec.artists = {album.artist};
                for (const auto& id : strings(b.value("artistIds")))
                    rec.artists.push_back(refOf(m_library, QString::fromStdString(id)).index);
                // By default the track goes to the end of the album: with ten tracks there, it
                // becomes number 11. A trackNumber in the body is used for all tracks of a batch
                // alike.
                rec.number = b.value("trackNumber").toInt(int(m_library.albumTracks(rec.album).size()) + 1);
                rec.disc = b.value("discNumber").toInt(1);
                rec.dateCreated = date;
                rec.media = 0;
                const std::string mediaKey = b.value("media").toString().toStdString();
                const auto& files = m_library.media().files();
                for (uint32_t f = 0; f < files.size(); ++f)
                    if (files[f].key == mediaKey)
                        rec.media = f;
                // A key that matches nothing leaves rec.media at 0, just as a match on the first
                // file does. Comparing the chosen file's key tells the two apart. Without a key
                // the first file is used.
                if (!mediaKey.empty() && files[rec.media].key != mediaKey)
                    throw HttpError{400, "no media file " + mediaKey};
                // Only the exact words synced and plain select lyrics; any other value, or none,
                // means no lyrics.
                rec.lyrics = b.value("lyrics").toString() == "synced"  ? LyricsKind::Synced
                             : b.value("lyrics").toString() == "plain" ? LyricsKind::Plain
                                                                       : LyricsKind::None;
                rec.tags = strings(b.value("tags"));
                // Set only when sent, so a track without a gain stays distinct from one sent with
                // a gain of 0 if the record's default differs.
                if (b.contains("normalizationGain"))
                    rec.gain = b.value("normalizationGain").toDouble();
                ref = {Kind::Track, m_library.addTrack(std::move(rec))};
                break;
            }
            case Kind::Playlist: {
                PlaylistRec rec;
                rec.name = name;
                rec.dateCreated = date;
                rec.isPublic = b.value("isPublic").toBool(true);
                // Each entry draws a new serial, so the same track can be in a playlist twice and
                // the two entries can still be told apart.
                for (const auto& id : strings(b.value("trackIds")))
                    rec.entries.push_back({refOf(m_library, QString::fromStdString(id)).index, m_library.nextEntrySerial()});
                ref = {Kind::Playlist, m_library.addPlaylist(std::move(rec))};
                break;
            }
            case Kind::Collection: {
                CollectionRec rec;
                rec.name = name;
                rec.dateCreated = date;
                // The kind isn't restricted here, so a collection can mix albums, artists and
                // other items.
                for (const auto& id : strings(b.value("itemIds")))
                    rec.items.push_back(refOf(m_library, QString::fromStdString(id)));
                ref = {Kind::Collection, m_library.addCollection(std::move(rec))};
                break;
            }
            case Kind::View: {
                ViewRec rec{name, b.value("collectionType").toString("music").toStdString(), "CollectionFolder", date};
                ref = {Kind::View, m_library.addView(std::move(rec))};
                break;
            }
            default: break;
            }
            ids.append(QString::fromStdString(m_library.id(ref)));
        }
        return object({{"Id", ids.first()}, {"Ids", ids}});
    });
    route("POST", "/__control/items/rename", Access::Anonymous, [this](Call& call) {
        const QJsonObject b = body(call);
        std::unique_lock lock{m_library.mutex()};
        // The id is resolved under the exclusive lock that also covers the change. A missing name
        // is passed on as an empty string.
        m_library.rename(refOf(m_library, b.value("id")), b.value("name").toString().toStdString());
        return object({});
    });
    route("POST", "/__control/items/delete", Access::Anonymous, [this](Call& call) {
        const QJsonObject b = body(call);
        std::unique_lock lock{m_library.mutex()};
        // All ids are resolved before anything is removed. One bad id therefore gives 404 with the
        // library unchanged, and an id listed twice doesn't fail on its second turn. The reply
        // counts the references, so that repeated id counts as 2.
        std::vector<ItemRef> refs;
        if (b.contains("id"))
            refs.push_back(refOf(m_library, b.value("id")));
        for (const auto id : b.value("ids").toArray())
            refs.push_back(refOf(m_library, id));
        for (const ItemRef r : refs)
            m_library.remove(r);
        return object({{"deleted", int(refs.size())}});
    });
    route("POST", "/__control/items/userdata", Access::Anonymous, [this](Call& call) {
        const QJsonObject b = body(call);
        std::unique_lock lock{m_library.mutex()};
        const ItemRef ref = refOf(m_library, b.value("id"));
        // The current data is the starting point and only keys present in the body replace parts
        // of it, so a test can set the play count without losing the favourite flag.
        UserData data = m_library.userData(ref);
        if (b.contains("isFavorite"))
            data.isFavorite = b.value("isFavorite").toBool();
        if (b.contains("playCount"))
            data.playCount = int64_t(b.value("playCount").toDouble());
        if (b.contains("played"))
            data.played = b.value("played").toBool();
        // Passes through a double, which is exact for whole tick counts up to 2^53.
        if (b.contains("playbackPositionTicks"))
            data.positionTicks = int64_t(b.value("playbackPositionTicks").toDouble());
        // An explicit null clears the date to 0, and so does text that can't be parsed; a missing
        // key keeps the old date.
        if (b.contains("lastPlayedDate"))
            data.lastPlayed = b.value("lastPlayedDate").isNull()
                                  ? 0
                                  : parseServerDate(b.value("lastPlayedDate").toString().toStdString()).value_or(0);
        m_library.setUserData(ref, data);
        // Runs with the exclusive lock still held, so the reply shows exactly what was stored. For
        // the same reason userDataReply must not lock the library's mutex itself.
        return userDataReply(ref);
    });
    route("POST", "/__control/items/image", Access::Anonymous, [this](Call& call) {
        std::unique_lock lock{m_library.mutex()};
        const ItemRef ref = refOf(m_library, body(call).value("id"));
        // The image is bumped before the tags are read, so the reply carries the tags a client
        // should see from now on. A type without an image is left out of the reply.
        m_library.bumpImage(ref);
        QJsonObject out;
        for (const char* type : {"Primary", "Backdrop"})
            if (const auto tag = m_library.imageTag(ref, type))
                out[type] = QString::fromStdString(*tag);
        return object(out);
    });
    route("POST", "/__control/items/lyrics", Access::Anonymous, [this](Call& call) {
        const QJsonObject b = body(call);
        std::unique_lock lock{m_library.mutex()};
        const ItemRef ref = refOf(m_library, b.value("id"), Kind::Track);
        // Null and a missing key both remove the lyrics. An empty array is different: it goes to
        // the other branch and stores lyrics with no lines.
        if (b.value("lines").isNull() || !b.contains("lines")) {
            m_library.setLyrics(ref.index, std::nullopt);
        } else {
            std::vector<LyricLine> lines;
            for (const auto v : b.value("lines").toArray()) {
                const QJsonObject o = v.toObject();
                LyricLine line{o.value("text").toString().toStdString(), std::nullopt};
                // A line without a start keeps nullopt rather than 0, because 0 is a valid time,
                // the very beginning of the track.
                if (o.contains("start"))
                    line.start = int64_t(o.value("start").toDouble());
                lines.push_back(std::move(line));
            }
            m_library.setLyrics(ref.index, std::move(lines));
        }
        return object({});
    });

    route("POST", "/__control/playlists/entries", Access::Anonymous, [this](Call& call) {
        std::shared_lock lock{m_library.mutex()};
        const ItemRef ref = refOf(m_library, body(call).value("id"), Kind::Playlist);
        // From 10.10.3 on, an entry's id is the id of its track, so two entries of one track share
        // it. Before that, each entry has an id made from its serial.
        const bool shared = m_library.config().version.atLeast(10, 10, 3);
        QJsonArray entries;
        // Entries whose track was removed are listed too, with visible set to false, so positions
        // here match the indexes that the remove and move routes take.
        for (const auto& e : m_library.playlist(ref.index).entries)
            entries.append(QJsonObject{{"trackId", QString::fromStdString(m_library.id({Kind::Track, e.track}))},
                                       {"playlistItemId", QString::fromStdString(shared ? m_library.id({Kind::Track, e.track})
                                                                                        : m_library.id({Kind::Entry, e.entry}))},
                                       {"visible", m_library.exists({Kind::Track, e.track})}});
        return object({{"entries", entries}});
    });
    route("POST", "/__control/playlists/add", Access::Anonymous, [this](Call& call) {
        const QJsonObject b = body(call);
        std::unique_lock lock{m_library.mutex()};
        const ItemRef ref = refOf(m_library, b.value("id"), Kind::Playlist);
        // The new entries are gathered before the playlist is touched, so an unknown track id
        // gives 404 and leaves the playlist as it was.
        std::vector<PlaylistEntry> added;
        for (const auto& id : strings(b.value("trackIds")))
            added.push_back({refOf(m_library, QString::fromStdString(id)).index, m_library.nextEntrySerial()});
        auto& entries = m_library.playlistForEdit(ref.index).entries;
        // The position is clamped to the list: in a playlist of five, -1 inserts at the front and
        // 99 at the end, which is also the default. The new entries keep their order.
        const size_t at = std::min<size_t>(entries.size(), size_t(std::max(0, b.value("position").toInt(int(entries.size())))));
        entries.insert(entries.begin() + std::ptrdiff_t(at), added.begin(), added.end());
        return object({});
    });
    route("POST", "/__control/playlists/remove", Access::Anonymous, [this](Call& call) {
        const QJsonObject b = body(call);
        std::unique_lock lock{m_library.mutex()};
        const ItemRef ref = refOf(m_library, b.value("id"), Kind::Playlist);
        auto& entries = m_library.playlistForEdit(ref.index).entries;
        std::vector<int> indexes;
        for (const auto v : b.value("indexes").toArray())
            indexes.push_back(v.toInt());
        // Highest index first, because an erase shifts what comes after it. From A B C D, indexes
        // 1 and 3 remove D and then B, leaving A C. In rising order, index 3 would be past the end
        // once B was gone.
        std::sort(indexes.rbegin(), indexes.rend());
        for (const int i : indexes)
            if (i >= 0 && size_t(i) < entries.size())
                entries.erase(entries.begin() + i);
        const auto tracks = strings(b.value("trackIds"));
        // Runs on what the indexes left over and removes all entries of a listed track. The ids
        // are compared as text, without refOf, so unknown ids are ignored and entries of a removed
        // track can still be cleared out.
        std::erase_if(entries, [&](const PlaylistEntry& e) {
            return std::find(tracks.begin(), tracks.end(), m_library.id({Kind::Track, e.track})) != tracks.end();
        });
        return object({});
    });
    route("POST", "/__control/playlists/move", Access::Anonymous, [this](Call& call) {
        const QJsonObject b = body(call);
        std::unique_lock lock{m_library.mutex()};
        const ItemRef ref = refOf(m_library, b.value("id"), Kind::Playlist);
        auto& entries = m_library.playlistForEdit(ref.index).entries;
        // The default of -1 makes a missing or non-numeric index fail the check below. Only from
        // has to lie inside the list; to may lie beyond its end.
        const int from = b.value("from").toInt(-1), to = b.value("to").toInt(-1);
        if (from < 0 || size_t(from) >= entries.size() || to < 0)
            throw HttpError{400, "bad indexes"};
        // Copied, because the erase destroys the element. The entry keeps its serial through the
        // move.
        const PlaylistEntry e = entries[size_t(from)];
        entries.erase(entries.begin() + from);
        // The target is a position in the list after the removal: moving 0 to 2 in A B C D first
        // leaves B C D and then gives B C A D. A larger target ends up at the end.
        entries.insert(entries.begin() + std::min<std::ptrdiff_t>(to, std::ptrdiff_t(entries.size())), e);
        return object({});
    });
    // Serves both collection routes, with the flag choosing the direction. As with playlists, the
    // ids are resolved before the edit starts, so a bad one changes nothing.
    auto collectionEdit = [this](Call& call, bool add) {
        const QJsonObject b = body(call);
        std::unique_lock lock{m_library.mutex()};
        const ItemRef ref = refOf(m_library, b.value("id"), Kind::Collection);
        std::vector<ItemRef> items;
        for (const auto& id : strings(b.value("itemIds")))
            items.push_back(refOf(m_library, QString::fromStdString(id)));
        auto& rec = m_library.collectionForEdit(ref.index);
        for (const ItemRef item : items) {
            // Searched again for each item, since the edits below invalidate iterators. Adding an
            // item already present does nothing, which also covers an id sent twice, and removing
            // an absent one is no error.
            const auto it = std::find(rec.items.begin(), rec.items.end(), item);
            if (add && it == rec.items.end())
                rec.items.push_back(item);
            if (!add && it != rec.items.end())
                rec.items.erase(it);
        }
        return object({});
    };
    route("POST", "/__control/collections/add", Access::Anonymous,
          [collectionEdit](Call& call) { return collectionEdit(call, true); });
    route("POST", "/__control/collections/remove", Access::Anonymous,
          [collectionEdit](Call& call) { return collectionEdit(call, false); });
}

} // namespace sorvel::testserver
