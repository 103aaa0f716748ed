#include "Translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace sorvel::translations {

QStringList install(const QLocale& locale)
{
    QStringList installed;
    const auto load = [&installed](const QLocale& language) {
        auto* translator = new QTranslator{QCoreApplication::instance()};
        // Tries sorvel_de_AT, then sorvel_de, for each of the locale's UI languages.
        if (translator->load(language, QStringLiteral("sorvel"), QStringLiteral("_"), QStringLiteral(":/i18n"))
            && QCoreApplication::installTranslator(translator)) {
            installed << translator->language();
            return;
        }
        delete translator;
    };
    // The English catalogue is installed first, so that the locale's catalogue is searched before it.
    load(QLocale{QLocale::English});
    if (locale.language() != QLocale::English && locale.language() != QLocale::C)
        load(locale);
    return installed;
}

} // namespace sorvel::translations
