/*
 * Sets up Qt's icon lookup: Breeze as the fallback theme, the system's icon folders as further
 * search paths, and Breeze as the theme itself where none is named.
 */
#include "BlurhashImage/ThemeIcons.h"

#include <QIcon>
#include <QStandardPaths>
#include <QStringList>

namespace blurhashimage {

void installIconTheme()
{
    const QString breeze = QStringLiteral("breeze");
    QIcon::setFallbackThemeName(breeze);
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList dataFolders =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    bool added = false;
    for (const QString& folder : dataFolders + QStringList{QStringLiteral("/usr/share/icons")}) {
        // New folders go to the end, so paths Qt already had keep their precedence.
        if (!paths.contains(folder)) {
            paths.append(folder);
            added = true;
        }
    }
    if (added)
        QIcon::setThemeSearchPaths(paths);
    // Without a theme name Qt consults no theme at all, not even the fallback.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(breeze);
}

} // namespace blurhashimage
