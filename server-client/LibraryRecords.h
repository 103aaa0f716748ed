#pragma once
// Small library records: media types, the user's views, collections (box sets), playlists with their
// entries and creation body, and the identifier a create request returns.

#include "server-client/Blurhash.h"
#include "server-client/JsonReader.h"

#include <QDateTime>
#include <QJsonObject>

#include <optional>
#include <vector>

namespace sorvel::client {

/// A server item's media type: "Audio", or any other text kept as received.
class MediaType {
public:
    static MediaType audio() { return MediaType{true, QStringLiteral("Audio")}; }
    static MediaType unknown(QString text) { return MediaType{false, std::move(text)}; }

    /// Any string decodes; a text other than "Audio" and "Unknown" is logged as unhandled.
    static MediaType decode(const JsonReader& reader, const char* key);

    bool isAudio() const noexcept { return m_audio; }
    /// "Audio", or the kept text.
    const QString& text() const noexcept { return m_text; }

    friend bool operator==(const MediaType&, const MediaType&) = default;

private:
    MediaType(bool audio, QString text) : m_audio{audio}, m_text{std::move(text)} {}
    bool m_audio;
    QString m_text;
};

/// One of the user's views; only music libraries survive decoding of CollectionItems.
struct CollectionFolder {
    enum class CollectionType { Music };

    QString id;
    QString name;
    QString sortName;
    CollectionType collectionType = CollectionType::Music;

    static CollectionFolder decode(const JsonReader& reader);
};

/// "music" only (exact); none for any other text.
std::optional<CollectionFolder::CollectionType> collectionTypeFromRaw(const QString& raw);

/// The user-views reply. Elements that are not music folders are dropped, not failed;
/// totalRecordCount stays as the server sent it.
struct CollectionItems {
    qint64 totalRecordCount = 0;
    qint64 startIndex = 0;
    std::vector<CollectionFolder> items;

    static CollectionItems decode(const JsonReader& reader);
};

/// A collection (the server's box set).
struct BoxsetItem {
    QString id;
    std::optional<QString> name;
    std::optional<QString> sortName;
    MediaType mediaType = MediaType::audio();

    static BoxsetItem decode(const JsonReader& reader);
    QString displayName() const { return name.value_or(QStringLiteral("Untitled collection")); }

    QString itemId() const { return id; }
    static QStringList includeItemTypes() { return {QStringLiteral("Boxset")}; }
    static QStringList fields() { return {}; }

    friend bool operator==(const BoxsetItem&, const BoxsetItem&) = default;
};

/// The identifier of an item that a create request made.
struct IdResponse {
    QString id;

    static IdResponse decode(const JsonReader& reader) { return IdResponse{reader.string("Id")}; }
    QJsonObject toJson() const { return QJsonObject{{QStringLiteral("Id"), id}}; }
};

struct Playlist {
    /// The body that creates a playlist: always all four members.
    struct CreatePayload {
        QString name;
        QString userId;
        MediaType mediaType = MediaType::audio();
        bool isPublic = false;

        QJsonObject toJson() const;
    };

    QString id;
    std::optional<QString> name;
    QString sortName;
    std::optional<QDateTime> dateAdded; // a "DateCreated" that is no server date is dropped
    StringMap imageTags;
    std::optional<Blurhash> blurhash;

    static Playlist decode(const JsonReader& reader);

    std::optional<QString> primaryImageTag() const { return primaryTag(imageTags); }
    std::optional<QString> primaryBlurhash() const;
    QString displayName() const { return name.value_or(QStringLiteral("Untitled playlist")); }

    QString itemId() const { return id; }
    static QStringList includeItemTypes() { return {QStringLiteral("Playlist")}; }
    static QStringList fields() { return {QStringLiteral("SortName"), QStringLiteral("DateCreated")}; }

    friend bool operator==(const Playlist&, const Playlist&) = default;
};

/// One entry of a playlist: the track and this occurrence's entry identifier.
struct PlaylistItemItem {
    QString trackId;        // "Id"
    QString playlistItemId; // "PlaylistItemId"

    static PlaylistItemItem decode(const JsonReader& reader);

    QString itemId() const { return playlistItemId; }
    static QStringList includeItemTypes() { return {QStringLiteral("PlaylistItem")}; }
    static QStringList fields() { return {}; }

    friend bool operator==(const PlaylistItemItem&, const PlaylistItemItem&) = default;
};

} // namespace sorvel::client
