/*
 * Joins names onto a root folder, refusing a name that could climb out of it or add a level.
 */
#include "Sorvel/playback/SafePath.h"

#include <QDir>

namespace sorvel::playback {

bool isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(u'\0'));
}

std::optional<QString> childPath(const QString& root, const QStringList& components)
{
    const QString base = QDir::cleanPath(root);
    QString path = base;
    for (const QString& component : components) {
        if (!isPlainFileName(component))
            return std::nullopt;
        path += QLatin1Char('/') + component;
    }
    path = QDir::cleanPath(path);
    // The added slash compares whole folder names: for base /a/img, /a/img2/x is refused, and so
    // is /a/img itself, the result of empty components.
    if (!path.startsWith(base + QLatin1Char('/')))
        return std::nullopt;
    return path;
}

} // namespace sorvel::playback
