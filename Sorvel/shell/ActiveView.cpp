/*
 * Builds, names and hashes the navigation values. The make() functions reduce loose parts to the
 * payload that the kind carries, and toString() and qHash() switch on the same kinds. A kind that
 * gains a payload therefore needs a change in each of them.
 */
#include "Sorvel/shell/ActiveView.h"

#include <QCoreApplication>
#include <QMetaEnum>

namespace sorvel::shell {

namespace {

QString lowerFirst(const char* key)
{
    // An enum value without a key gives a null pointer here, which becomes an empty string, hence
    // the check before the first character is touched. "FavoriteTracks" becomes "favoriteTracks".
    QString name = QString::fromLatin1(key);
    if (!name.isEmpty())
        name[0] = name[0].toLower();
    return name;
}

std::optional<QString> optionalText(const QVariant& value)
{
    // Only undefined and null count as absent; an empty string stays a present, empty value.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QString orNil(const std::optional<QString>& text) { return text ? *text : QStringLiteral("nil"); }

} // namespace

ActiveView ActiveView::make(Kind kind, const QString& id, const QVariant& artistId, const QVariant& highlightedTrackId)
{
    switch (kind) {
    case Destination::Artist:
    case Destination::Playlist:
    case Destination::Genre:
    case Destination::Collection: return ActiveView{kind, id, {}, {}};
    // album() takes the artist first and the album's own id second, unlike the parameters here.
    case Destination::Album: return album(optionalText(artistId), id, optionalText(highlightedTrackId));
    default: return of(kind);
    }
}

QString ActiveView::kindName() const { return lowerFirst(QMetaEnum::fromType<Destination::Kind>().valueToKey(m_kind)); }

QString ActiveView::toString() const
{
    switch (m_kind) {
    case Destination::Artist:
    case Destination::Playlist:
    case Destination::Genre:
    case Destination::Collection: return kindName() + u'(' + m_id + u')';
    case Destination::Album:
        return kindName() + u'(' + orNil(m_artistId) + QStringLiteral(", ") + m_id + QStringLiteral(", ") + orNil(m_highlightedTrackId)
               + u')';
    default: return kindName();
    }
}

QString ActiveView::title() const
{
    switch (m_kind) {
    case Destination::Home: return QCoreApplication::translate("ActiveView", "Home");
    case Destination::Library: return QCoreApplication::translate("ActiveView", "Library");
    case Destination::Artists: return QCoreApplication::translate("ActiveView", "Artists");
    case Destination::Albums: return QCoreApplication::translate("ActiveView", "Albums");
    case Destination::Songs: return QCoreApplication::translate("ActiveView", "Songs");
    case Destination::Playlists: return QCoreApplication::translate("ActiveView", "Playlists");
    case Destination::Collections: return QCoreApplication::translate("ActiveView", "Collections");
    case Destination::FavoriteAlbums: return QCoreApplication::translate("ActiveView", "Favorite albums");
    // Kinds that end up here, such as Genres, Downloads and Album, give an empty title.
    default: return {};
    }
}

size_t qHash(const ActiveView& view, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, static_cast<int>(view.kind()));
    const auto optional = [&](const std::optional<QString>& text) {
        // The flag keeps an absent text apart from a present but empty one. For album(nil, al, t3)
        // the sequence mixed in is 12, 0, "al", 1, "t3".
        seed = combine(seed, text ? 1 : 0);
        if (text)
            seed = combine(seed, *text);
    };
    switch (view.kind()) {
    case Destination::Album:
        optional(view.artistId());
        seed = combine(seed, view.id());
        optional(view.highlightedTrackId());
        break;
    case Destination::Artist:
    case Destination::Playlist:
    case Destination::Genre:
    case Destination::Collection: seed = combine(seed, view.id()); break;
    // Leaving out an id here cannot break lookups: equal views still hash alike.
    default: break;
    }
    return seed;
}

SectionValue SectionValue::make(Kind kind, const QString& id)
{
    if (kind == Section::Collection || kind == Section::Playlist)
        return SectionValue{kind, id};
    // Dropping the id makes two values of such a kind equal whatever id the caller passed.
    return of(kind);
}

QString SectionValue::toString() const
{
    QString name = lowerFirst(QMetaEnum::fromType<Section::Kind>().valueToKey(m_kind));
    if (m_kind == Section::Collection || m_kind == Section::Playlist)
        return name + u'(' + m_id + u')';
    return name;
}

size_t qHash(const SectionValue& section, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    // Section and Destination number their kinds differently: 5 is Genres here but Playlists
    // there, so a number must not be carried from one to the other.
    seed = combine(seed, static_cast<int>(section.kind()));
    if (section.kind() == Section::Collection || section.kind() == Section::Playlist)
        seed = combine(seed, section.id());
    return seed;
}

} // namespace sorvel::shell
