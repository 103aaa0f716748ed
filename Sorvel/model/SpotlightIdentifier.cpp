/*
 * Turns index items into colon-joined text and back, keeping no state. Writing takes the kind word
 * from toText, while parsing compares against its own copies of the four words, so both must
 * change together. Ids are not escaped: an album id "a:b" is written as "album:a:b", which parsing
 * rejects with TooManyComponents.
 */
#include "Sorvel/model/SpotlightIdentifier.h"

#include <QStringList>

namespace sorvel::model::spotlight {

QString toText(SearchType type)
{
    switch (type) {
    case SearchType::Album: return QStringLiteral("album");
    case SearchType::Artist: return QStringLiteral("artist");
    case SearchType::Track: return QStringLiteral("track");
    case SearchType::Playlist: return QStringLiteral("playlist");
    }
    return {};
}

// The base is built before the members, so the message reads `type` before it is moved from.
DecodingError::DecodingError(Kind kind, QString type)
    : std::runtime_error(kind == Kind::UnknownType         ? "unknownType(" + type.toStdString() + ")"
                         : kind == Kind::MissingComponents ? "missingComponents"
                                                           : "tooManyComponents")
    , m_kind(kind)
    , m_type(std::move(type))
{
}

SearchResult SearchResult::fromUniqueIdentifier(const QString& uniqueIdentifier)
{
    // Even empty text splits into one piece, so first() is valid; it then fails as UnknownType.
    const QStringList pieces = uniqueIdentifier.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    const QString& word = pieces.first();
    Kind kind;
    if (word == QLatin1String("album"))
        kind = Kind::Album;
    else if (word == QLatin1String("track"))
        kind = Kind::Track;
    else if (word == QLatin1String("artist"))
        kind = Kind::Artist;
    else if (word == QLatin1String("playlist"))
        kind = Kind::Playlist;
    else
        throw DecodingError(DecodingError::Kind::UnknownType, word);

    const qsizetype most = kind == Kind::Track ? 3 : 2;
    // Checked after the word: "foo" alone is UnknownType, "album" alone MissingComponents, but
    // "album:" passes with an empty id.
    if (pieces.size() < 2)
        throw DecodingError(DecodingError::Kind::MissingComponents);
    if (pieces.size() > most)
        throw DecodingError(DecodingError::Kind::TooManyComponents);
    SearchResult result{kind, pieces[1], std::nullopt};
    // "track:t1:" and "track:t1" both leave albumId unset.
    if (kind == Kind::Track && pieces.size() == 3 && !pieces[2].isEmpty())
        result.albumId = pieces[2];
    return result;
}

QString SearchResult::uniqueIdentifier(SearchType type, const QString& id, const std::optional<QString>& albumId)
{
    QString text = toText(type) + QLatin1Char(':') + id;
    if (type == SearchType::Track)
        text += QLatin1Char(':') + albumId.value_or(QString{});
    return text;
}

} // namespace sorvel::model::spotlight
