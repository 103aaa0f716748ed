// Compiled into every target that links sorvel_style_qml, so that the static Sorvel.Style plugin is
// registered wherever a QML file may import it.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Sorvel_StylePlugin)
