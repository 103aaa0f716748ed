/*
 * Compiles a search query into the expression that decides which rows of a track list stay.
 */
#include "Sorvel/tracks/InListFilter.h"

#include "SorvelLog/Log.h"

namespace sorvel::tracks {

namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("TrackList");
    return logger;
}

} // namespace

InListFilter::InListFilter(const QString& query) : m_query(query)
{
    // m_query is already set here, so query() returns a short text such as "ab" although it
    // filters nothing.
    if (query.size() < 3)
        return;
    log()->info("search query: {}", query.toStdString());
    m_expression = QRegularExpression{query, QRegularExpression::CaseInsensitiveOption};
    if (!m_expression.isValid()) {
        log()->error("Search error: {} at offset {}", m_expression.errorString().toStdString(), m_expression.patternErrorOffset());
        return;
    }
    m_expression.optimize();
    // Set last, so both early returns leave matches() accepting every row.
    m_active = true;
}

QString InListFilter::searchText(const QString& name, const QString& artists, const QString& album) { return name + artists + album; }

} // namespace sorvel::tracks
