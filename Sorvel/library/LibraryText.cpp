#include "Sorvel/library/LibraryText.h"

#include "Sorvel/model/DurationFormatStyle.h"

#include <QStringView>
#include <QTextBoundaryFinder>

namespace sorvel::library {

namespace {

bool continuesWord(QStringView grapheme)
{
    const QChar first = grapheme.front();
    return first.isLetterOrNumber() || first == QLatin1Char('\'') || first == QChar(0x2019);
}

} // namespace

QString capitalizeWords(const QString& text)
{
    // By grapheme, so a letter with combining marks stays one unit and case maps that change the
    // length ("ß" upper-cased) are taken whole.
    QString result;
    result.reserve(text.size());
    QTextBoundaryFinder graphemes{QTextBoundaryFinder::Grapheme, text};
    bool inWord = false;
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const QString grapheme = text.mid(start, end - start);
        start = end;
        if (!continuesWord(grapheme)) {
            inWord = false;
            result += grapheme;
            continue;
        }
        result += inWord ? grapheme.toLower() : grapheme.toUpper();
        inWord = true;
    }
    return result;
}

QString durationText(qint64 seconds) { return model::DurationFormatStyle{}.format(std::chrono::seconds{seconds}); }

} // namespace sorvel::library
