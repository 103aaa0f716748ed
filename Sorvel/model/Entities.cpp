/*
 * Holds the rules for reading stored rows: which entity and table names belong to an enum value,
 * which placeholder stands in for an absent text, and which value wins when two could serve. The
 * track getters first ask isStored(), so a track with row id 0 gives fixed defaults or nothing,
 * whatever its other fields hold. Download rows are turned into a checked file path, a player
 * format and a hash of their address. Apart from the file lookup and its logging, results depend
 * on the value's own fields and the app's translations.
 */
#include "Sorvel/model/Entities.h"

#include "Sorvel/model/Locations.h"
#include "SorvelLog/Log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace sorvel::model {

// The switch has no default, so a compiler can point out an enumerator added without a name. A
// number outside the enum falls through to the empty string.
QString entityName(Entity entity)
{
    switch (entity) {
    case Entity::Library: return QStringLiteral("Library");
    case Entity::Artist: return QStringLiteral("Artist");
    case Entity::Album: return QStringLiteral("Album");
    case Entity::Track: return QStringLiteral("Track");
    case Entity::Genre: return QStringLiteral("Genre");
    case Entity::Playlist: return QStringLiteral("Playlist");
    case Entity::PlaylistItem: return QStringLiteral("PlaylistItem");
    case Entity::Collection: return QStringLiteral("Collection");
    case Entity::CollectionAlbum: return QStringLiteral("CollectionAlbum");
    case Entity::TrackDownload: return QStringLiteral("TrackDownload");
    case Entity::PlaybackHistory: return QStringLiteral("PlaybackHistory");
    case Entity::RemoteEvent: return QStringLiteral("RemoteEvent");
    case Entity::EqualizerPreset: return QStringLiteral("EqualizerPreset");
    case Entity::AlternateServer: return QStringLiteral("AlternateServer");
    }
    return {};
}

QString tableName(Entity entity)
{
    switch (entity) {
    case Entity::Library: return QStringLiteral("libraries");
    case Entity::Artist: return QStringLiteral("artists");
    case Entity::Album: return QStringLiteral("albums");
    case Entity::Track: return QStringLiteral("tracks");
    case Entity::Genre: return QStringLiteral("genres");
    case Entity::Playlist: return QStringLiteral("playlists");
    case Entity::PlaylistItem: return QStringLiteral("playlist_items");
    case Entity::Collection: return QStringLiteral("collections");
    case Entity::CollectionAlbum: return QStringLiteral("collection_albums");
    case Entity::TrackDownload: return QStringLiteral("track_downloads");
    case Entity::PlaybackHistory: return QStringLiteral("playback_history");
    case Entity::RemoteEvent: return QStringLiteral("remote_events");
    case Entity::EqualizerPreset: return QStringLiteral("equalizer_presets");
    case Entity::AlternateServer: return QStringLiteral("alternate_servers");
    }
    return {};
}

// A play without a source uses the parent entity's plain name; the other kinds append their source
// to it.
QString PlaybackHistory::entityName(Kind kind)
{
    switch (kind) {
    case Kind::None: return QStringLiteral("PlaybackHistory");
    case Kind::Album: return QStringLiteral("PlaybackHistoryAlbum");
    case Kind::Artist: return QStringLiteral("PlaybackHistoryArtist");
    case Kind::Genre: return QStringLiteral("PlaybackHistoryGenre");
    case Kind::Playlist: return QStringLiteral("PlaybackHistoryPlaylist");
    case Kind::Favorite: return QStringLiteral("PlaybackHistoryFavorite");
    case Kind::Download: return QStringLiteral("PlaybackHistoryDownload");
    }
    return {};
}

// Unlike the play history, no kind here gives the bare parent name "RemoteEvent".
QString RemoteEvent::entityName(Kind kind)
{
    switch (kind) {
    case Kind::MarkAlbumFavorite: return QStringLiteral("RemoteEventMarkAlbumFavorite");
    case Kind::UnmarkAlbumFavorite: return QStringLiteral("RemoteEventUnmarkAlbumFavorite");
    case Kind::MarkTrackFavorite: return QStringLiteral("RemoteEventMarkTrackFavorite");
    case Kind::UnmarkTrackFavorite: return QStringLiteral("RemoteEventUnmarkTrackFavorite");
    case Kind::TrackPlayed: return QStringLiteral("RemoteEventTrackPlayed");
    case Kind::MovePlaylistItem: return QStringLiteral("RemoteEventMovePlaylistItem");
    }
    return {};
}

// ---- Album

QString Album::artistName() const
{
    // The link decides, not the name: an album linked to an unnamed artist row reads "Untitled
    // artist", and albumArtist is consulted only when there is no linked row.
    if (artistRowId)
        return artistRowName.value_or(QCoreApplication::translate("Placeholders", "Untitled artist"));
    return albumArtist.value_or(QCoreApplication::translate("Placeholders", "Untitled artist"));
}

std::optional<qint64> Album::releaseYear() const
{
    if (releaseYear_ == 0)
        return std::nullopt;
    return releaseYear_;
}

// ---- Track

QString Track::displayName() const
{
    // The row id is tested before the name, so a track with row id 0 reads "Untitled" even when
    // its name is set.
    if (!isStored())
        return QCoreApplication::translate("Placeholders", "Untitled");
    return name.value_or(QCoreApplication::translate("Placeholders", "Untitled"));
}

QString Track::artistsText() const
{
    if (!isStored())
        return QCoreApplication::translate("Placeholders", "Unknown artist");
    // A present list wins even when it is empty, and then gives an empty line; the linked rows are
    // used only when the list is absent.
    if (artistNames)
        return artistNames->join(QStringLiteral(", "));
    // A stored track always has its (possibly empty) list of artist rows.
    return artistRowNames.join(QStringLiteral(", "));
}

QString Track::albumName() const
{
    // The order of the tests matters: album must be known to be present before its name is read.
    if (!isStored() || !album || !album->name)
        return QCoreApplication::translate("Placeholders", "Untitled album");
    return *album->name;
}

std::chrono::seconds Track::duration() const { return isStored() ? std::chrono::seconds{durationInSeconds} : std::chrono::seconds{0}; }

// Takes the text before the first colon as the work: "Symphony No. 5: I. Allegro" gives "Symphony
// No. 5". The name is read as displayName() reads it, so a placeholder goes through the same colon
// test.
std::optional<QString> Track::workTitle() const
{
    const QString text = isStored() ? name.value_or(QCoreApplication::translate("Placeholders", "Untitled"))
                                    : QCoreApplication::translate("Placeholders", "Untitled");
    if (!text.contains(QLatin1Char(':')))
        return std::nullopt;
    // Empty pieces are dropped, so a leading colon does not hide the text: ":Suite: Air" gives
    // "Suite". A name made only of colons leaves no piece, and first() may not be called on an
    // empty list.
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    // Only spaces and tabs are blanks here; line breaks stay.
    QString first = pieces.first();
    qsizetype start = 0;
    qsizetype end = first.size();
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // Both loops compare start with end before indexing, so a piece of nothing but blanks stops at
    // its edge instead of reading outside the string.
    while (start < end && isBlank(first[start]))
        ++start;
    while (end > start && isBlank(first[end - 1]))
        --end;
    return first.mid(start, end - start);
}

std::optional<float> Track::normalizationGain() const
{
    if (!isStored() || !normalizationGain_)
        return std::nullopt;
    return static_cast<float>(*normalizationGain_);
}

std::optional<player::Format> Track::playerFormat() const
{
    if (!isStored() || !codec)
        return std::nullopt;
    // The codec is lower-cased for the lookup, so "FLAC" and "flac" give the same answer. A
    // download's format is passed on as it stands.
    return player::formatFromRaw(codec->toLower());
}

OptText Track::imageItemId() const
{
    if (!isStored())
        return std::nullopt;
    // The album's id is preferred, so tracks of one album share one artwork item; a track without
    // an album, or whose album has no id, uses its own.
    if (album && album->id)
        return album->id;
    return id;
}

OptText Track::imageTag() const
{
    if (!isStored())
        return std::nullopt;
    if (album && album->primaryImageTag)
        return album->primaryImageTag;
    return primaryImageTag;
}

OptText Track::imageBlurhash() const
{
    if (!isStored())
        return std::nullopt;
    if (album && album->primaryImageBlurhash)
        return album->primaryImageBlurhash;
    return primaryImageBlurhash;
}

// ---- TrackDownload

std::optional<TrackDownload::Status> TrackDownload::statusFromRaw(qint64 raw)
{
    // The number is matched case by case instead of cast, so a stored 3 gives none and not a
    // Status without a name.
    switch (raw) {
    case 0: return Status::Pending;
    case 1: return Status::Done;
    case 2: return Status::Error;
    default: return std::nullopt;
    }
}

std::optional<QString> TrackDownload::path() const
{
    if (!relativePath)
        return std::nullopt;
    const auto base = FileManager::userDataDirectory();
    if (!base)
        return std::nullopt;
    // The stored path is relative to the data folder; one that climbs out of it is never followed.
    const QString root = QDir::cleanPath(*base);
    // Cleaning resolves ".." in the text before the test below: with root "/data", "a/../b.mp3"
    // becomes "/data/b.mp3" and passes, while "../b.mp3" becomes "/b.mp3" and is refused.
    const QString full = QDir::cleanPath(root + QLatin1Char('/') + *relativePath);
    static const auto log = sorvel::log::logger("TrackDownload");
    // The slash belongs to the prefix: without it, a neighbour such as "/data2/x" would pass for a
    // path inside "/data".
    if (!full.startsWith(root + QLatin1Char('/'))) {
        SLOG(log, error, "Download path leaves the data folder", {{"relativePath", relativePath->toStdString()}});
        return std::nullopt;
    }
    // A directory at this path does not count as a file; it is logged and refused like a missing
    // one.
    if (QFileInfo{full}.isFile())
        return full;
    log->error("File does not exist at path: {}", full.toStdString());
    return std::nullopt;
}

std::optional<player::Format> TrackDownload::playerFormat() const
{
    if (!format)
        return std::nullopt;
    return player::formatFromRaw(*format);
}

QString TrackDownload::urlHashFor(const QUrl& url)
{
    // The hash covers the encoded text byte for byte, so another encoding option here would give
    // different hashes for the same address and no longer match those stored earlier.
    const QByteArray text = url.toString(QUrl::FullyEncoded).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

} // namespace sorvel::model
