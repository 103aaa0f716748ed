// Library writes: playlists, collections, favourites, played state, deletion and playback reports.

#include "test-server/Dates.h"
#include "test-server/ItemJson.h"
#include "test-server/JsonWriter.h"
#include "test-server/Library.h"
#include "test-server/Server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

#include <mutex>
#include <shared_mutex>

namespace sorvel::testserver {

namespace {

// Matches the key without regard to case and treats a JSON null as if the key were absent, so
// callers can chain value_or onto the result. If keys differ only in case, the first one with a
// non-null value in iteration order wins.
std::optional<QJsonValue> member(const QJsonObject& body, const QString& name)
{
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0 && !it.value().isNull())
            return it.value();
    return std::nullopt;
}

// From 10.10.3 on, an entry is named by its track's id instead of an id of its own. Two entries of
// the same track then carry the same text, which decides what the delete and move routes below can
// tell apart.
bool sharedEntryIds(const Library& library) { return library.config().version.atLeast(10, 10, 3); }

/// The text the server gives an entry as "PlaylistItemId".
std::string entryId(const Library& library, const PlaylistEntry& e)
{
    return sharedEntryIds(library) ? library.id({Kind::Track, e.track}) : library.id({Kind::Entry, e.entry});
}

/// Tracks to add for the given ids: a track itself, an album's tracks in order; unknown ids are skipped.
std::vector<uint32_t> tracksFor(const Library& library, const std::vector<std::string>& ids)
{
    // Reads the library without locking, so the caller must hold its mutex. Request order is kept
    // and repeated ids stay repeated; dropping duplicates is left to addEntries.
    std::vector<uint32_t> out;
    for (const auto& id : ids) {
        const auto ref = library.ids().decode(id);
        if (!ref || !library.exists(*ref))
            continue;
        // Ids of other kinds, such as a playlist, add nothing and raise no error.
        if (ref->kind == Kind::Track)
            out.push_back(ref->index);
        else if (ref->kind == Kind::Album)
            for (const uint32_t t : library.albumTracks(ref->index))
                out.push_back(t);
    }
    return out;
}

// Needs the library mutex held exclusively, since it draws entry serials and changes the playlist.
// A missing or negative position appends.
void addEntries(Library& library, PlaylistRec& playlist, const std::vector<uint32_t>& tracks, std::optional<int64_t> position)
{
    const ServerVersion& v = library.config().version;
    // 10.10.3 to 10.11 refuse a track a playlist already holds; older and newer servers take it again.
    const bool skipDuplicates = v.atLeast(10, 10, 3) && !v.atLeast(12, 0, 0);
    // New entries are gathered apart from the playlist so that they go in as one block, in request
    // order.
    std::vector<PlaylistEntry> added;
    for (const uint32_t t : tracks) {
        const auto has = [&](const std::vector<PlaylistEntry>& list) {
            return std::any_of(list.begin(), list.end(), [&](const PlaylistEntry& e) { return e.track == t; });
        };
        // Looking in "added" as well catches repeats within one request. With a playlist holding
        // track 5 and a request for 5, 7, 7, a skipping server adds a single 7, while the others
        // add all three.
        if (skipDuplicates && (has(playlist.entries) || has(added)))
            continue;
        added.push_back({t, library.nextEntrySerial()});
    }
    // The position counts all stored entries, including those whose track no longer exists, unlike
    // the index of the move route. With 3 entries, position 1 inserts after the first, and
    // position 9 is cut to 3, the end.
    size_t at = playlist.entries.size();
    if (position && *position >= 0)
        at = std::min<size_t>(size_t(*position), at);
    playlist.entries.insert(playlist.entries.begin() + std::ptrdiff_t(at), added.begin(), added.end());
}

} // namespace

// Does not lock, so the caller must already hold the library mutex. The handlers below call it in
// their return statement, which is evaluated before their lock is released, so the reply shows
// exactly the state they have just written.
Reply Server::userDataReply(ItemRef ref)
{
    std::string body;
    JsonWriter json{body};
    writeUserDataObject(json, m_library, ref, m_library.userData(ref));
    return Reply::jsonBody(std::move(body));
}

void Server::addUserDataRoutes()
{
    auto favourite = [this](Call& call, bool on) {
        // The exclusive lock spans the lookup, the read and the write-back. The whole record is
        // read and stored again, so a concurrent change in between would otherwise be lost.
        std::unique_lock lock{m_library.mutex()};
        const ItemRef ref = requireItem(call, "itemId");
        UserData data = m_library.userData(ref);
        data.isFavorite = on;
        m_library.setUserData(ref, data);
        return userDataReply(ref);
    };
    auto played = [this](Call& call, bool on) {
        std::optional<int64_t> date;
        // The date is checked before the lock is taken and before the item is looked up, so a
        // malformed date is reported even when the item is unknown too.
        if (const auto text = call.q("DatePlayed")) {
            date = parseServerDate(*text);
            if (!date)
                return Reply::problem("datePlayed", "The value '" + *text + "' is not valid.");
        }
        std::unique_lock lock{m_library.mutex()};
        const ItemRef ref = requireItem(call, "itemId");
        // Marking an album also marks its tracks, but the reply describes only the item that was
        // asked for.
        std::vector<ItemRef> targets{ref};
        if (ref.kind == Kind::Album)
            for (const uint32_t t : m_library.albumTracks(ref.index))
                targets.push_back({Kind::Track, t});
        for (const ItemRef target : targets) {
            UserData data = m_library.userData(target);
            if (on) {
                // With a date each call is one more play; without, the item is only made played.
                data.playCount = date ? data.playCount + 1 : std::max<int64_t>(data.playCount, 1);
                data.lastPlayed = date ? *date : (data.lastPlayed ? data.lastPlayed : nowTicks());
                data.played = true;
            } else {
                data.playCount = 0;
                data.lastPlayed = 0;
                data.played = false;
            }
            // The resume position is dropped in both directions, whether the item becomes played
            // or unplayed.
            data.positionTicks = 0;
            m_library.setUserData(target, data);
        }
        return userDataReply(ref);
    };
    // Registers each handler for both methods, POST to set and DELETE to clear, under a path with
    // the user id and one without. The lambdas copy "on" and the handler because the routes
    // outlive this loop and this function.
    for (const bool on : {true, false}) {
        const std::string method = on ? "POST" : "DELETE";
        userRoute(method, "/Users/{userId}/FavoriteItems/{itemId}", "/UserFavoriteItems/{itemId}",
                  [favourite, on](Call& call) { return favourite(call, on); });
        userRoute(method, "/Users/{userId}/PlayedItems/{itemId}", "/UserPlayedItems/{itemId}",
                  [played, on](Call& call) { return played(call, on); });
    }

    route("DELETE", "/Items/{itemId}", Access::Token, [this](Call& call) {
        std::unique_lock lock{m_library.mutex()};
        const ItemRef ref = requireItem(call, "itemId");
        bool allowed;
        {
            // Taken while the library lock is already held. Code that needs both locks must keep
            // this order, library first and state second, or two requests could deadlock. The
            // inner scope frees the state lock before the removal.
            std::lock_guard state{m_stateMutex};
            // A playlist can be deleted without either right. Views and the root are refused below
            // even to an administrator.
            allowed = m_policy.isAdministrator || m_policy.enableContentDeletion || ref.kind == Kind::Playlist;
        }
        if (!allowed || ref.kind == Kind::View || ref.kind == Kind::Root)
            throw HttpError{401, "Unauthorized access"};
        m_library.remove(ref);
        return Reply::empty(204);
    });

    // Builds one handler per kind of report. The kind is captured as a bare pointer, so it must be
    // text that outlives the routes, as the string literals passed below do.
    auto report = [this](const char* kind) {
        return [this, kind](Call& call) {
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(call.request.body));
            // An empty or unreadable body gives a null document, which is no object and so ends
            // here as well.
            if (!doc.isObject())
                return Reply::problem("$", "The JSON value could not be converted.");
            const QJsonObject body = doc.object();
            std::optional<ItemRef> ref;
            // Three cases are kept apart: text that is no GUID is rejected, a well-formed id that
            // matches no existing item leaves "ref" empty, and a missing id is accepted. In the
            // last two the report is still recorded but no user data changes.
            if (const auto id = member(body, "ItemId")) {
                if (!id->isString() || !IdCodec::normaliseGuid(id->toString().toStdString()))
                    return Reply::problem("$.ItemId", "The JSON value could not be converted to System.Guid.");
                std::shared_lock lock{m_library.mutex()};
                ref = m_library.ids().decode(id->toString().toStdString());
                if (ref && !m_library.exists(*ref))
                    ref.reset();
            }
            {
                // The library lock was released with the block above, so the two locks are not
                // held together here. Every report with an acceptable body is stored, including
                // "progress", which has no further effect.
                std::lock_guard state{m_stateMutex};
                m_reports.push_back({kind, body, nowTicks()});
            }
            // Only tracks have their user data changed by reports; for other kinds the report is
            // just recorded.
            if (ref && ref->kind == Kind::Track) {
                std::unique_lock lock{m_library.mutex()};
                UserData data = m_library.userData(*ref);
                const std::string k{kind};
                if (k == "start") {
                    // The server counts a play when it starts.
                    ++data.playCount;
                    data.lastPlayed = nowTicks();
                    data.played = true;
                    m_library.setUserData(*ref, data);
                } else if (k == "stopped") {
                    const auto position = member(body, "PositionTicks");
                    const int64_t runtime = m_library.runTimeTicks(*ref);
                    // A stop without a position counts as played to the end and adds a play of its
                    // own, besides the one counted at the start. A stop with a position leaves the
                    // count alone.
                    if (!position) {
                        ++data.playCount;
                        data.played = true;
                        data.positionTicks = 0;
                    } else {
                        const auto ticks = int64_t(position->toDouble());
                        // For a runtime of 2,000,000,000 ticks, a stop at 1,800,000,000 or later
                        // makes the track played and clears the position. The second test matters
                        // for short tracks: with 50,000,000 ticks, 90% is 45,000,000, but anything
                        // above 40,000,000 is already enough.
                        if (runtime > 0 && (ticks >= runtime * 9 / 10 || runtime - ticks < 10'000'000)) {
                            data.played = true;
                            data.positionTicks = 0;
                        } else if (runtime > 0 && ticks < runtime / 20) {
                            data.positionTicks = 0;
                        } else {
                            // Reached in the middle of a track, and also when the runtime is not
                            // positive, because neither threshold can be computed then.
                            data.positionTicks = ticks;
                        }
                    }
                    m_library.setUserData(*ref, data);
                }
            }
            return Reply::empty(204);
        };
    };
    route("POST", "/Sessions/Playing", Access::Token, report("start"));
    route("POST", "/Sessions/Playing/Progress", Access::Token, report("progress"));
    route("POST", "/Sessions/Playing/Stopped", Access::Token, report("stopped"));
    // Pings are acknowledged without being added to the recorded reports.
    route("POST", "/Sessions/Playing/Ping", Access::Token, [](Call&) { return Reply::empty(204); });
}

void Server::addPlaylistRoutes()
{
    // Turns the path parameter into a playlist index, throwing 400 for text that is no GUID and
    // 404 for an id that is unknown or belongs to something else. It reads the library without
    // locking, so callers take the mutex first and must use the index while they still hold it.
    auto requirePlaylist = [this](const Call& call) {
        const std::string text = call.param("playlistId");
        const auto guid = IdCodec::normaliseGuid(text);
        if (!guid)
            throw HttpError{400, "The value '" + text + "' is not valid."};
        const auto ref = m_library.ids().decode(*guid);
        if (!ref || ref->kind != Kind::Playlist || !m_library.exists(*ref))
            throw HttpError{404, "Playlist not found"};
        return ref->index;
    };

    route("GET", "/Playlists/{playlistId}/Items", Access::Token, [this, requirePlaylist](Call& call) {
        ItemOptions options;
        options.fields = parseFields(call.list("Fields"));
        options.userData = call.boolean("EnableUserData").value_or(true);
        options.images = call.boolean("EnableImages").value_or(true);
        const int64_t start = std::max<int64_t>(0, call.integer("StartIndex").value_or(0));
        const auto limit = call.integer("Limit");
        std::shared_lock lock{m_library.mutex()};
        const PlaylistRec& playlist = m_library.playlist(requirePlaylist(call));
        // These pointers lead into the playlist's own entries and stay valid only while the shared
        // lock keeps writers out. Entries whose track is gone remain stored but are left out of
        // the page and the total.
        std::vector<const PlaylistEntry*> visible;
        for (const auto& e : playlist.entries)
            if (m_library.exists({Kind::Track, e.track}))
                visible.push_back(&e);
        // With 5 visible entries, StartIndex 3 and Limit 10 give entries 3 and 4. StartIndex 9
        // gives an empty page, with the total still 5 and StartIndex returned as 9. A negative
        // Limit means no limit, while 0 returns no items.
        const size_t begin = std::min<size_t>(size_t(start), visible.size());
        size_t end = visible.size();
        if (limit && *limit >= 0)
            end = std::min(end, begin + size_t(*limit));
        std::string body;
        JsonWriter json{body};
        json.beginObject().key("Items").beginArray();
        for (size_t i = begin; i < end; ++i) {
            // The options object is reused for each item, so the entry id has to be set anew
            // before every write.
            options.playlistItemId = entryId(m_library, *visible[i]);
            writeItem(json, m_library, {Kind::Track, visible[i]->track}, options);
        }
        json.endArray().member("TotalRecordCount", int64_t(visible.size())).member("StartIndex", start).endObject();
        return Reply::jsonBody(std::move(body));
    });

    route("GET", "/Playlists/{playlistId}", Access::Token, [this, requirePlaylist](Call& call) {
        std::shared_lock lock{m_library.mutex()};
        const PlaylistRec& playlist = m_library.playlist(requirePlaylist(call));
        std::string body;
        JsonWriter json{body};
        json.beginObject().member("OpenAccess", playlist.isPublic).key("Shares").beginArray().endArray().key("ItemIds").beginArray();
        // Lists track ids, not entry ids, so a track held twice appears twice. Entries whose track
        // no longer exists are skipped, as in the items route.
        for (const auto& e : playlist.entries)
            if (m_library.exists({Kind::Track, e.track}))
                json.value(m_library.id({Kind::Track, e.track}));
        json.endArray().endObject();
        return Reply::jsonBody(std::move(body));
    });

    route("POST", "/Playlists", Access::Token, [this](Call& call) {
        // Stays an empty object when no body is sent, so every lookup below finds nothing and a
        // request with query parameters alone works.
        QJsonObject body;
        if (!call.request.body.empty()) {
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(call.request.body));
            if (!doc.isObject())
                return Reply::problem("$", "The JSON value could not be converted.");
            body = doc.object();
        }
        // The obsolete query parameters still win over the body.
        std::optional<std::string> name = call.q("name");
        if (!name)
            if (const auto v = member(body, "Name"); v && v->isString())
                name = v->toString().toStdString();
        if (!name)
            return Reply::problem("Name", "The Name field is required.");
        std::vector<std::string> ids = call.list("ids");
        // Tests whether the parameter is present, not whether it has values: an empty "ids" in the
        // query still keeps the body's list from being used.
        if (!call.has("ids")) {
            if (const auto v = member(body, "Ids")) {
                // The body may give the ids as an array or as one comma-separated string; "a, b,,"
                // yields "a" and "b".
                if (v->isArray())
                    for (const auto id : v->toArray())
                        ids.push_back(id.toString().toStdString());
                else
                    for (const auto& piece : v->toString().split(',', Qt::SkipEmptyParts))
                        ids.push_back(piece.trimmed().toStdString());
            }
        }
        // The query comes first, then the body, then an empty text, which means no user was named
        // and skips the check. The check runs before anything is created.
        if (const auto user = call.q("userId").value_or(member(body, "UserId").value_or(QJsonValue{}).toString().toStdString());
            !user.empty())
            requireUser(call, user);
        PlaylistRec rec;
        rec.name = *name;
        rec.dateCreated = nowTicks();
        // A playlist is public unless the body says otherwise; a value that is not a boolean also
        // counts as true.
        rec.isPublic = member(body, "IsPublic").value_or(QJsonValue{true}).toBool(true);
        std::string mediaType =
            call.q("mediaType").value_or(member(body, "MediaType").value_or(QJsonValue{}).toString().toStdString());
        rec.mediaType = mediaType.empty() || mediaType == "Unknown" ? "Audio" : mediaType;
        // Until here the record is local and needs no lock. From here on the ids are resolved,
        // entry serials are drawn and the playlist is stored under one exclusive lock, so no other
        // request can see or change the library in between.
        std::unique_lock lock{m_library.mutex()};
        addEntries(m_library, rec, tracksFor(m_library, ids), std::nullopt);
        const uint32_t index = m_library.addPlaylist(std::move(rec));
        std::string out;
        JsonWriter{out}.beginObject().member("Id", m_library.id({Kind::Playlist, index})).endObject();
        return Reply::jsonBody(std::move(out));
    });

    route("POST", "/Playlists/{playlistId}/Items", Access::Token, [this, requirePlaylist](Call& call) {
        if (const auto user = call.q("userId"))
            requireUser(call, *user);
        const auto position = call.integer("position");
        std::unique_lock lock{m_library.mutex()};
        // Resolved before the tracks, so an unknown playlist fails without drawing any entry
        // serials.
        const uint32_t index = requirePlaylist(call);
        const auto tracks = tracksFor(m_library, call.list("ids"));
        addEntries(m_library, m_library.playlistForEdit(index), tracks, position);
        return Reply::empty(204);
    });

    route("DELETE", "/Playlists/{playlistId}/Items", Access::Token, [this, requirePlaylist](Call& call) {
        const auto wanted = call.list("entryIds");
        std::unique_lock lock{m_library.mutex()};
        const uint32_t index = requirePlaylist(call);
        auto& entries = m_library.playlistForEdit(index).entries;
        // Exact, case-sensitive comparison with the entry id as the server writes it.
        std::erase_if(entries, [&](const PlaylistEntry& e) {
            // Where entries go by their track's id, one wanted id removes every entry of that
            // track; where they have their own ids, it removes just that entry. Ids that match
            // nothing are ignored and the reply is still 204.
            return std::find(wanted.begin(), wanted.end(), entryId(m_library, e)) != wanted.end();
        });
        return Reply::empty(204);
    });

    route("POST", "/Playlists/{playlistId}/Items/{entryId}/Move/{newIndex}", Access::Token, [this, requirePlaylist](Call& call) {
        int64_t newIndex = 0;
        try {
            // Parsed before the playlist is looked up, so a bad index is reported first. Text that
            // is no number and a number too large for the type both throw and end as 400.
            newIndex = std::stoll(call.param("newIndex"));
        } catch (const std::exception&) {
            throw HttpError{400, "The value '" + call.param("newIndex") + "' is not valid."};
        }
        std::unique_lock lock{m_library.mutex()};
        uint32_t index;
        try {
            index = requirePlaylist(call);
        } catch (const HttpError& e) {
            // This route parses the playlist id itself: a text that is no GUID fails inside the server.
            if (e.status == 400)
                throw HttpError{500, "Error processing request."};
            throw;
        }
        auto& entries = m_library.playlistForEdit(index).entries;
        // The id from the path is lower-cased before it is compared, whereas the delete route
        // compares the text as it was sent.
        const std::string wanted = lowerCase(call.param("entryId"));
        // Takes the first match, so when several entries share their track's id, it is the
        // earliest of them that moves.
        auto it =
            std::find_if(entries.begin(), entries.end(), [&](const PlaylistEntry& e) { return entryId(m_library, e) == wanted; });
        if (it == entries.end())
            return Reply::empty(204);
        // The index counts visible entries; at or past the end appends.
        const PlaylistEntry moving = *it;
        entries.erase(it);
        // Maps visible positions to stored ones, after the erase, so newIndex is the entry's final
        // place among the visible ones. Take A, B, C, D where B's track is gone, and move D to 1:
        // A, B, C remain, the visible positions are 0 and 2, and D goes in at 2, giving A, B, D,
        // C.
        std::vector<size_t> visible;
        for (size_t i = 0; i < entries.size(); ++i)
            if (m_library.exists({Kind::Track, entries[i].track}))
                visible.push_back(i);
        size_t at = entries.size();
        if (newIndex >= 0 && size_t(newIndex) < visible.size())
            at = visible[size_t(newIndex)];
        else if (newIndex < 0)
            at = visible.empty() ? 0 : visible.front();
        entries.insert(entries.begin() + std::ptrdiff_t(at), moving);
        return Reply::empty(204);
    });

    // Throws 403 unless the policy allows managing collections. Its state lock is released on
    // return, before the callers take the library lock.
    auto canManage = [this] {
        std::lock_guard lock{m_stateMutex};
        if (!m_policy.isAdministrator && !m_policy.enableCollectionManagement)
            throw HttpError{403};
    };
    route("POST", "/Collections", Access::Token, [this, canManage](Call& call) {
        canManage();
        CollectionRec rec;
        rec.name = call.q("name").value_or("");
        rec.dateCreated = nowTicks();
        std::unique_lock lock{m_library.mutex()};
        // Unknown ids are dropped silently when a collection is created, while adding to or
        // removing from an existing one rejects the whole request for a single unknown id.
        for (const auto& id : call.list("ids"))
            if (const auto ref = m_library.ids().decode(id); ref && m_library.exists(*ref))
                rec.items.push_back(*ref);
        const uint32_t index = m_library.addCollection(std::move(rec));
        std::string out;
        JsonWriter{out}.beginObject().member("Id", m_library.id({Kind::Collection, index})).endObject();
        return Reply::jsonBody(std::move(out));
    });
    auto collectionItems = [this, canManage](Call& call, bool add) {
        canManage();
        std::unique_lock lock{m_library.mutex()};
        const auto ref = m_library.ids().decode(call.param("collectionId"));
        if (!ref || ref->kind != Kind::Collection || !m_library.exists(*ref))
            throw HttpError{400, "Error processing request."};
        // All ids are resolved before the collection is touched, so a failure halfway leaves it as
        // it was. This holds for removal too.
        std::vector<ItemRef> items;
        for (const auto& id : call.list("ids")) {
            const auto item = m_library.ids().decode(id);
            if (!item || !m_library.exists(*item))
                throw HttpError{400, "Error processing request."}; // nothing is added
            items.push_back(*item);
        }
        auto& rec = m_library.collectionForEdit(ref->index);
        for (const ItemRef item : items) {
            // The search runs again for each item on the list as changed so far, so an id repeated
            // in one request is added only once. Removing an item the collection does not hold
            // does nothing.
            auto it = std::find(rec.items.begin(), rec.items.end(), item);
            if (add && it == rec.items.end())
                rec.items.push_back(item);
            else if (!add && it != rec.items.end())
                rec.items.erase(it);
        }
        return Reply::empty(204);
    };
    route("POST", "/Collections/{collectionId}/Items", Access::Token,
          [collectionItems](Call& call) { return collectionItems(call, true); });
    route("DELETE", "/Collections/{collectionId}/Items", Access::Token,
          [collectionItems](Call& call) { return collectionItems(call, false); });
}

} // namespace sorvel::testserver
