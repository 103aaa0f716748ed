#pragma once
// The filter of a track list's search field: from three characters on, the query is a case-insensitive
// regular expression searched anywhere in a row's joined text (name, artist line and album name, with
// no separator, so a match may span two of them). Built once per query change: the query is logged
// then, and an invalid pattern logs "Search error: …" then and filters nothing.

#include <QRegularExpression>
#include <QString>

namespace sorvel::tracks {

class InListFilter {
public:
    InListFilter() = default;
    explicit InListFilter(const QString& query);

    /// The text a row is searched in; the fallbacks ("Untitled", "Unknown artist", "Untitled album")
    /// are searchable too.
    static QString searchText(const QString& name, const QString& artists, const QString& album);

    /// False for short and invalid queries: every row stays.
    bool isActive() const { return m_active; }
    bool matches(const QString& searchText) const { return !m_active || m_expression.match(searchText).hasMatch(); }
    const QString& query() const { return m_query; }

private:
    QString m_query;
    QRegularExpression m_expression;
    bool m_active = false;
};

} // namespace sorvel::tracks
