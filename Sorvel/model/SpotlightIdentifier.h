#pragma once
// The text form of search-index item identifiers: the kind word and the ids joined with ":"
// ("album:a1", "track:t1:a1", "track:t1:" for a track without an album), and its parsing.

#include <QString>

#include <optional>
#include <stdexcept>

namespace sorvel::model::spotlight {

enum class SearchType { Album, Artist, Track, Playlist };
QString toText(SearchType type); // "album", "artist", "track", "playlist"

/// Why an identifier did not parse.
class DecodingError : public std::runtime_error {
public:
    enum class Kind { UnknownType, MissingComponents, TooManyComponents };
    DecodingError(Kind kind, QString type = {});
    Kind kind() const noexcept { return m_kind; }
    const QString& type() const noexcept { return m_type; } // UnknownType: the first piece as found
    friend bool operator==(const DecodingError& a, const DecodingError& b)
    {
        return a.m_kind == b.m_kind && (a.m_kind != Kind::UnknownType || a.m_type == b.m_type);
    }

private:
    Kind m_kind;
    QString m_type;
};

struct SearchResult {
    enum class Kind { Album, Track, Artist, Playlist };
    Kind kind = Kind::Album;
    QString id;
    std::optional<QString> albumId; // tracks only

    /// Parses an identifier; throws DecodingError. Pieces are taken as they are (no trimming, exact case).
    static SearchResult fromUniqueIdentifier(const QString& uniqueIdentifier);
    /// The identifier the indexer writes for an item.
    static QString uniqueIdentifier(SearchType type, const QString& id, const std::optional<QString>& albumId = {});

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

} // namespace sorvel::model::spotlight
