#include "Sorvel/nowplaying/LanguageDetector.h"

#include <cld2/public/compact_lang_det.h>

#include <QStringList>

namespace sorvel::nowplaying {

std::optional<QString> LanguageDetector::detect(const std::vector<QString>& lines)
{
    QStringList parts;
    parts.reserve(qsizetype(lines.size()));
    for (const QString& line : lines)
        parts << line;
    // QString's UTF-8 is valid UTF-8, which is what the unchecked call requires.
    const QByteArray text = parts.join(QLatin1Char('\n')).toUtf8();
    if (text.trimmed().isEmpty())
        return std::nullopt;
    bool reliable = false;
    const CLD2::Language language = CLD2::DetectLanguage(text.constData(), int(text.size()), true, &reliable);
    if (!reliable || language == CLD2::UNKNOWN_LANGUAGE)
        return std::nullopt;
    QString code = QString::fromLatin1(CLD2::LanguageCode(language));
    // CLD2 keeps a few withdrawn codes and regional suffixes; the translators know the current base codes.
    code = code.section(QLatin1Char('-'), 0, 0).toLower();
    if (code == QLatin1String("iw"))
        code = QStringLiteral("he");
    else if (code == QLatin1String("in"))
        code = QStringLiteral("id");
    else if (code == QLatin1String("jw"))
        code = QStringLiteral("jv");
    if (code.size() != 2)
        return std::nullopt;
    return code;
}

} // namespace sorvel::nowplaying
