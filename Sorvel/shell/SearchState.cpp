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

int SearchState::graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder{QTextBoundaryFinder::Grapheme, text};
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace sorvel::shell
