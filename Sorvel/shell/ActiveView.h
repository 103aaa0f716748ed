#pragma once
// Navigation by value: a destination that a section's stack holds, and the sidebar section that is
// selected. Both compare by value, so a stack may hold one destination twice.

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace sorvel::shell {

/// The kinds of destination, in declaration order (the order feeds the hash). QML: `Destination.Album`.
namespace Destination {
Q_NAMESPACE
QML_ELEMENT
enum Kind {
    Home,
    Library,
    Artists,
    Albums,
    Songs,
    Playlists,
    Collections,
    Genres,
    Downloads,
    Artist,
    Playlist,
    Genre,
    Album,
    FavoriteAlbums,
    FavoriteTracks,
    Collection,
};
Q_ENUM_NS(Kind)
} // namespace Destination

/// The sidebar sections. QML: `Section.Collection`.
namespace Section {
Q_NAMESPACE
QML_ELEMENT
enum Kind { Home, Library, Artists, Albums, Songs, Genres, Downloads, Collections, Collection, Playlists, Playlist };
Q_ENUM_NS(Kind)
} // namespace Section

/// One destination. `id` is the payload of the one-value cases (an artist's, playlist's or collection's
/// server id, a genre's name) and the album's id; `artistId` and `highlightedTrackId` belong to albums only.
class ActiveView {
    Q_GADGET
    QML_VALUE_TYPE(activeView)
    Q_PROPERTY(sorvel::shell::Destination::Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString kindName READ kindName CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QVariant artistId READ artistIdValue CONSTANT)
    Q_PROPERTY(QVariant highlightedTrackId READ highlightedTrackIdValue CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    using Kind = Destination::Kind;

    ActiveView() = default; // home

    static ActiveView of(Kind kind) { return ActiveView{kind, {}, {}, {}}; }
    static ActiveView artist(QString id) { return ActiveView{Destination::Artist, std::move(id), {}, {}}; }
    static ActiveView playlist(QString id) { return ActiveView{Destination::Playlist, std::move(id), {}, {}}; }
    static ActiveView genre(QString name) { return ActiveView{Destination::Genre, std::move(name), {}, {}}; }
    static ActiveView collection(QString id) { return ActiveView{Destination::Collection, std::move(id), {}, {}}; }
    static ActiveView album(std::optional<QString> artistId, QString albumId, std::optional<QString> highlightedTrackId)
    {
        return ActiveView{Destination::Album, std::move(albumId), std::move(artistId), std::move(highlightedTrackId)};
    }
    /// An album with neither: its optionals start empty rather than moved from empty arguments.
    static ActiveView album(std::nullopt_t, QString albumId, std::nullopt_t)
    {
        return ActiveView{Destination::Album, std::move(albumId), {}, {}};
    }
    /// Builds any case from loose parts (QML): the payloads a case does not carry are dropped; an
    /// undefined or null optional is absent.
    static ActiveView make(Kind kind, const QString& id, const QVariant& artistId, const QVariant& highlightedTrackId);

    Kind kind() const { return m_kind; }
    /// The case's name as written in code: "album", "favoriteTracks".
    QString kindName() const;
    QString id() const { return m_id; }
    const std::optional<QString>& artistId() const { return m_artistId; }
    const std::optional<QString>& highlightedTrackId() const { return m_highlightedTrackId; }
    QVariant artistIdValue() const { return m_artistId ? QVariant{*m_artistId} : QVariant{}; }
    QVariant highlightedTrackIdValue() const { return m_highlightedTrackId ? QVariant{*m_highlightedTrackId} : QVariant{}; }

    /// The navigation title a pushed page carries; empty where the page sets its own.
    QString title() const;
    /// The case name with its payload in parentheses: "artist(a1)", "album(nil, al, t3)", "home".
    Q_INVOKABLE QString toString() const;

    friend bool operator==(const ActiveView&, const ActiveView&) = default;

private:
    ActiveView(Kind kind, QString id, std::optional<QString> artistId, std::optional<QString> highlighted)
        : m_kind(kind)
        , m_id(std::move(id))
        , m_artistId(std::move(artistId))
        , m_highlightedTrackId(std::move(highlighted))
    {
    }

    Kind m_kind = Destination::Home;
    QString m_id;
    std::optional<QString> m_artistId;
    std::optional<QString> m_highlightedTrackId;
};

/// The case's position, then each payload in order, an optional one after its presence flag (0 or 1).
size_t qHash(const ActiveView& view, size_t seed = 0) noexcept;

/// The selected sidebar section: a kind, and for one collection or playlist its server id.
class SectionValue {
    Q_GADGET
    Q_PROPERTY(sorvel::shell::Section::Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
public:
    using Kind = Section::Kind;

    SectionValue() = default; // home
    static SectionValue of(Kind kind) { return SectionValue{kind, {}}; }
    static SectionValue collection(QString id) { return SectionValue{Section::Collection, std::move(id)}; }
    static SectionValue playlist(QString id) { return SectionValue{Section::Playlist, std::move(id)}; }
    /// `id` counts only for Collection and Playlist.
    static SectionValue make(Kind kind, const QString& id);

    Kind kind() const { return m_kind; }
    QString id() const { return m_id; }
    /// "home", "collection(A)".
    Q_INVOKABLE QString toString() const;

    friend bool operator==(const SectionValue&, const SectionValue&) = default;

private:
    SectionValue(Kind kind, QString id) : m_kind(kind), m_id(std::move(id)) {}
    Kind m_kind = Section::Home;
    QString m_id;
};

size_t qHash(const SectionValue& section, size_t seed = 0) noexcept;

} // namespace sorvel::shell

template <>
struct std::hash<sorvel::shell::ActiveView> {
    size_t operator()(const sorvel::shell::ActiveView& v) const noexcept { return sorvel::shell::qHash(v, 0); }
};
template <>
struct std::hash<sorvel::shell::SectionValue> {
    size_t operator()(const sorvel::shell::SectionValue& v) const noexcept { return sorvel::shell::qHash(v, 0); }
};
