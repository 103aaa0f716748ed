/*
 * Tracks one search field: setText stores the text with its grapheme count, and setScope swaps the
 * text when another section comes on screen.
 */
#include "Sorvel/shell/SearchState.h"

#include <QTextBoundaryFinder>

namespace sorvel::shell {

void SearchState::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_graphemes = graphemeCount(text);
    emit textChanged();
}

void SearchState::setScope(const QString& scope)
{
    if (scope == m_scope)
        return;
    // Stored under the old scope, so this must run before m_scope changes.
    if (m_text.isEmpty())
        m_texts.remove(m_scope);
    else
        m_texts.insert(m_scope, m_text);
    m_scope = scope;
    emit scopeChanged();
    setText(m_texts.value(scope));
}

int SearchState::graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder{QTextBoundaryFinder::Grapheme, text};
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace sorvel::shell
