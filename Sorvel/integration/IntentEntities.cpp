/*
 * Turns stored library rows into the string-keyed maps that the intents hand out, and checks the
 * ids and texts that come in. EntityQueries picks the fetch by EntityKind, reads through the store
 * and passes the rows to a small map function per type. Albums, artists and playlists share one
 * template for this, while tracks, presets and servers have loops of their own. A refused argument
 * leaves as a thrown IntentError, so callers have to catch it. Nothing is cached between calls,
 * and each query reads the store again.
 */
#include "IntentEntities.h"

#include "Sorvel/model/Entities.h"
#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/LibraryRequests.h"
#include "Sorvel/model/SorvelQuery.h"
#include "Sorvel/model/Store.h"

#include <QCoreApplication>
#include <QSet>
#include <QUrl>
#include <QUuid>

namespace sorvel::integration {
namespace {

using model::Entity;
using model::FetchRequest;

// IntentsAdaptor::SelectAlternateServer spells out the same prefix to test an id before it looks
// for the row, so the two texts must change together.
const QString kServerPrefix = QStringLiteral("alternate-server:");

// The three keys are present in the result whatever the arguments: an omitted subtitle is stored
// as an empty string, not left out.
QVariantMap entityMap(const QString& id, const QString& title, const QString& subtitle = {})
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}};
}

// Dereferences the id without a test, because mapped() has already skipped rows that have none. A
// missing name gets the placeholder; a missing album artist leaves the subtitle empty.
QVariantMap albumMap(const model::Album& album)
{
    return entityMap(*album.id, album.name.value_or(QCoreApplication::translate("Placeholders", "Untitled album")),
                     album.albumArtist.value_or(QString{}));
}

QVariantMap artistMap(const model::Artist& artist)
{
    return entityMap(*artist.id, artist.name.value_or(QCoreApplication::translate("Placeholders", "Untitled artist")));
}

QVariantMap playlistMap(const model::Playlist& playlist)
{
    return entityMap(*playlist.id, playlist.name.value_or(QCoreApplication::translate("Placeholders", "Untitled playlist")));
}

// Upper case and without braces is only the form handed out. On the way back presets() parses the
// text into a QUuid, so lower case or braces match as well.
QString presetId(const model::EqualizerPreset& preset) { return preset.id.toString(QUuid::WithoutBraces).toUpper(); }

// Call it only for presets that passed usable(): the name is dereferenced here.
QVariantMap presetMap(const model::EqualizerPreset& preset) { return entityMap(presetId(preset), *preset.name); }

// The title is the host alone, so two stored addresses that differ only in their port look the
// same and are told apart by the id.
QVariantMap serverMap(const model::AlternateServer& server)
{
    return entityMap(serverEntityId(server.rowId), serverTitle(server.url));
}

/// An entity needs its id (and a preset its name); rows without are never handed out.
bool usable(const model::EqualizerPreset& preset) { return !preset.id.isNull() && preset.name; }

// Keeps the order of the fetch and the first row of each id: rows A, B, A give the entities A, B.
// Repeats are dropped after the fetch, so a request with a limit can yield fewer entities than
// that limit although more rows exist.
template <class T>
QVariantList mapped(const std::vector<T>& rows, QVariantMap (*toMap)(const T&))
{
    QVariantList out;
    QSet<QString> seen; // artists are stored per library: one entity per id
    for (const T& row : rows) {
        // The test for a missing id has to come first, since the lookup in the set dereferences
        // it.
        if (!row.id || seen.contains(*row.id))
            continue;
        seen.insert(*row.id);
        out.push_back(toMap(row));
    }
    return out;
}

IntentError notOffered(const QString& what) { return IntentError{intent_errors::invalidArgument, what}; }

} // namespace

// The comparison is exact and minds case: "album" and "albums" give Album, while "Album" and an
// empty text give none. A new kind needs an entry here and a case in entityKindText.
std::optional<EntityKind> entityKindFromText(const QString& text)
{
    static const std::pair<const char*, EntityKind> kinds[] = {
        {"album", EntityKind::Album}, {"artist", EntityKind::Artist}, {"playlist", EntityKind::Playlist},
        {"track", EntityKind::Track}, {"preset", EntityKind::Preset}, {"server", EntityKind::Server},
    };
    for (const auto& [name, kind] : kinds) {
        const QLatin1String word{name};
        if (text == word || text == word + QLatin1Char('s'))
            return kind;
    }
    return std::nullopt;
}

// Gives the singular words that entityKindFromText reads back. The switch has no default, so a
// compiler can warn when an enumerator is added without a case.
QString entityKindText(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Album: return QStringLiteral("album");
    case EntityKind::Artist: return QStringLiteral("artist");
    case EntityKind::Playlist: return QStringLiteral("playlist");
    case EntityKind::Track: return QStringLiteral("track");
    case EntityKind::Preset: return QStringLiteral("preset");
    case EntityKind::Server: return QStringLiteral("server");
    }
    return {};
}

// The subtitle is derived from artist and album for whoever shows the map; fromMap does not read
// it back.
QVariantMap TrackEntity::toMap() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle()},
            {QStringLiteral("artist"), artist},
            {QStringLiteral("albumArtist"), albumArtist},
            {QStringLiteral("album"), album},
            {QStringLiteral("duration"), duration}};
}

// Filled by position, so the order must stay that of the fields in TrackEntity. A key missing from
// the map gives an empty string, or 0 for the duration, and no error.
TrackEntity TrackEntity::fromMap(const QVariantMap& map)
{
    return {map.value(QStringLiteral("id")).toString(),     map.value(QStringLiteral("title")).toString(),
            map.value(QStringLiteral("artist")).toString(), map.value(QStringLiteral("albumArtist")).toString(),
            map.value(QStringLiteral("album")).toString(),  map.value(QStringLiteral("duration")).toDouble()};
}

// The dash is written even when one side is empty. trackEntity puts placeholders where the artist
// text is empty or the album name is missing.
QString TrackEntity::subtitle() const { return artist + QStringLiteral(" \u2014 ") + album; }

// Works on a copy of the row's values, so the result does not follow later changes in the store. A
// track whose album has an id costs one more store read, which adds up when many tracks are
// converted.
TrackEntity trackEntity(const model::Track& track, model::Store& store)
{
    TrackEntity entity;
    // A track without an id is still converted and gets an empty one, unlike the rows that go
    // through mapped().
    entity.id = track.id.value_or(QString{});
    entity.title = track.name.value_or(QCoreApplication::translate("Placeholders", "Untitled"));
    entity.artist = track.artistsText();
    if (entity.artist.isEmpty())
        entity.artist = QCoreApplication::translate("Placeholders", "Unknown artist");
    entity.album =
        track.album && track.album->name ? *track.album->name : QCoreApplication::translate("Placeholders", "Untitled album");
    // The track's own album link is not used for the album artist; the stored album row is read by
    // its id. The fallbacks test presence, not content: an album artist stored as an empty text is
    // kept, and artistRowName is then not tried.
    if (track.album && track.album->id) {
        if (const auto album = store.reads().album(*track.album->id))
            entity.albumArtist = album->albumArtist.value_or(album->artistRowName.value_or(QString{}));
    }
    entity.duration = double(track.durationInSeconds);
    return entity;
}

// Row 7 becomes "alternate-server:7". Lookups compare the whole text, so "alternate-server:07"
// matches nothing.
QString serverEntityId(qint64 rowId) { return kServerPrefix + QString::number(rowId); }

// An address stored without a scheme is parsed with no host, so it ends as "Unknown" just like a
// missing one.
QString serverTitle(const std::optional<QString>& url)
{
    if (!url)
        return QStringLiteral("Unknown");
    const QString host = QUrl{*url}.host(QUrl::FullyEncoded);
    return host.isEmpty() ? QStringLiteral("Unknown") : host;
}

// Blank means empty after trimming, but the length is taken from the untrimmed text: 200 passes
// and 201 is refused. The caller's text is not changed, so surrounding spaces go on into the
// query. size() counts UTF-16 units, so an emoji usually counts as two or more.
void checkText(const QString& text, const QString& what)
{
    if (text.trimmed().isEmpty())
        throw IntentError{intent_errors::invalidArgument, QCoreApplication::translate("Intents", "No %1 was given.").arg(what)};
    if (text.size() > kMaxArgumentLength)
        throw IntentError{
            intent_errors::invalidArgument,
            QCoreApplication::translate("Intents", "The %1 is longer than %2 characters.").arg(what).arg(kMaxArgumentLength)};
}

// The count is tested before any id is looked at. One blank or overlong id refuses the whole list,
// while an empty list passes.
void checkIds(const QStringList& ids)
{
    if (ids.size() > kMaxIds)
        throw IntentError{intent_errors::invalidArgument,
                          QCoreApplication::translate("Intents", "More than %1 ids were given.").arg(kMaxIds)};
    for (const QString& id : ids)
        checkText(id, QStringLiteral("id"));
}

// An id without a row is left out with no error, and the results do not follow the order of `ids`.
// Match them by their "id", not by position.
QVariantList EntityQueries::lookup(EntityKind kind, const QStringList& ids)
{
    checkIds(ids);
    if (ids.isEmpty())
        return {};
    switch (kind) {
    case EntityKind::Album:
        return mapped(m_store.reads().fetch<model::Album>(model::requests::rowsWithIds(Entity::Album, ids)), &albumMap);
    case EntityKind::Artist:
        return mapped(m_store.reads().fetch<model::Artist>(model::requests::rowsWithIds(Entity::Artist, ids)), &artistMap);
    case EntityKind::Playlist:
        return mapped(m_store.reads().fetch<model::Playlist>(model::requests::rowsWithIds(Entity::Playlist, ids)), &playlistMap);
    case EntityKind::Track: {
        // Tracks come from a request scoped by SorvelQuery and bypass mapped(), so repeated rows
        // are not removed here.
        const auto scoped = model::requests::scopedTracksWithIds(model::SorvelQuery{m_store}, ids);
        QVariantList out;
        for (const auto& track : m_store.reads().fetch<model::Track>(scoped))
            out.push_back(trackEntity(track, m_store).toMap());
        return out;
    }
    case EntityKind::Preset: {
        QVariantList out;
        for (const auto& preset : presets(ids))
            out.push_back(presetMap(preset));
        return out;
    }
    case EntityKind::Server: {
        QVariantList out;
        // The entity id is built for each stored server and looked up in this set, so one pass
        // over the servers is enough and no id has to be parsed.
        const QSet<QString> wanted{ids.begin(), ids.end()};
        for (const auto& server : m_store.reads().alternateServers())
            if (wanted.contains(serverEntityId(server.rowId)))
                out.push_back(serverMap(server));
        return out;
    }
    }
    return {};
}

QVariantList EntityQueries::suggest(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Album:
        return mapped(m_store.reads().fetch<model::Album>(model::requests::firstRows(Entity::Album, kSuggestionLimit)), &albumMap);
    case EntityKind::Artist:
        return mapped(m_store.reads().fetch<model::Artist>(model::requests::firstRows(Entity::Artist, kSuggestionLimit)), &artistMap);
    case EntityKind::Playlist:
        return mapped(m_store.reads().fetch<model::Playlist>(model::requests::firstRows(Entity::Playlist, kSuggestionLimit)),
                      &playlistMap);
    // Answers with an empty list where search() throws for the same kind.
    case EntityKind::Track: return {};
    case EntityKind::Preset: {
        QVariantList out;
        // Fetches the presets without a limit and counts only the usable ones. Of 23 presets with
        // 3 unusable, 20 are still suggested; a limit of 20 on the fetch could leave just 17.
        for (const auto& preset : m_store.reads().fetch<model::EqualizerPreset>(FetchRequest::of(Entity::EqualizerPreset))) {
            if (out.size() == kSuggestionLimit)
                break;
            if (usable(preset))
                out.push_back(presetMap(preset));
        }
        return out;
    }
    case EntityKind::Server: {
        QVariantList out;
        for (const auto& server :
             m_store.reads().fetch<model::AlternateServer>(model::requests::firstRows(Entity::AlternateServer, kSuggestionLimit)))
            out.push_back(serverMap(server));
        return out;
    }
    }
    return {};
}

// The text is checked before the kind, so a blank text is reported as such even for tracks and
// presets.
QVariantList EntityQueries::search(EntityKind kind, const QString& text)
{
    checkText(text, QStringLiteral("search text"));
    switch (kind) {
    case EntityKind::Album:
        return mapped(m_store.reads().fetch<model::Album>(model::requests::rowsNamed(Entity::Album, text, kSearchLimit)), &albumMap);
    case EntityKind::Artist:
        return mapped(m_store.reads().fetch<model::Artist>(model::requests::rowsNamed(Entity::Artist, text, kSearchLimit)),
                      &artistMap);
    case EntityKind::Playlist:
        return mapped(m_store.reads().fetch<model::Playlist>(model::requests::rowsNamed(Entity::Playlist, text, kSearchLimit)),
                      &playlistMap);
    case EntityKind::Server: {
        QVariantList out;
        for (const auto& server :
             m_store.reads().fetch<model::AlternateServer>(model::requests::rowsNamed(Entity::AlternateServer, text, kSearchLimit)))
            out.push_back(serverMap(server));
        return out;
    }
    // Throwing lets the caller tell a kind that cannot be searched from a search that found
    // nothing.
    case EntityKind::Track: throw notOffered(QCoreApplication::translate("Intents", "Songs can only be looked up by their ids."));
    case EntityKind::Preset:
        throw notOffered(QCoreApplication::translate("Intents", "Presets can only be looked up by their ids or suggested."));
    }
    return {};
}

// Ids that are no UUID are dropped silently and repeats collapse in the set, so the result can be
// shorter than `ids`. It follows the order of the fetch.
std::vector<model::EqualizerPreset> EntityQueries::presets(const QStringList& ids)
{
    QSet<QUuid> wanted;
    for (const QString& id : ids)
        if (const QUuid uuid = QUuid::fromString(id); !uuid.isNull())
            wanted.insert(uuid);
    std::vector<model::EqualizerPreset> out;
    for (auto& preset : m_store.reads().fetch<model::EqualizerPreset>(FetchRequest::of(Entity::EqualizerPreset)))
        if (usable(preset) && wanted.contains(preset.id))
            out.push_back(std::move(preset));
    return out;
}

// Both sides are folded the same way before they are compared. Names need not be unique, so
// several presets can come back; LoadEqualizerPreset refuses that case instead of picking one.
std::vector<model::EqualizerPreset> EntityQueries::presetsNamed(const QString& name)
{
    const QString wanted = model::foldedForMatch(name);
    std::vector<model::EqualizerPreset> out;
    for (auto& preset : m_store.reads().fetch<model::EqualizerPreset>(FetchRequest::of(Entity::EqualizerPreset)))
        if (usable(preset) && model::foldedForMatch(*preset.name) == wanted)
            out.push_back(std::move(preset));
    return out;
}

// Compares built ids instead of parsing the number, so malformed text simply finds nothing. The
// row is returned by value and does not depend on the fetched list.
std::optional<model::AlternateServer> EntityQueries::server(const QString& entityId)
{
    for (auto& server : m_store.reads().alternateServers())
        if (serverEntityId(server.rowId) == entityId)
            return server;
    return std::nullopt;
}

} // namespace sorvel::integration
