/*
 * Shows the tray menu model as a system tray icon with a QMenu. A change of the model clears the
 * menu and fills it anew from the model's items, and a click on an item or on the icon goes back
 * to the model as an action to trigger.
 */
#include "Sorvel/integration/TrayIcon.h"

#include "Sorvel/shell/TrayMenuModel.h"

namespace sorvel::integration {

TrayIcon::TrayIcon(const QIcon& icon, shell::TrayMenuModel& model, QObject* parent)
    : QObject{parent}
    , m_model{model}
    , m_menu{std::make_unique<QMenu>()}
    , m_icon{icon}
{
    m_icon.setToolTip(QStringLiteral("Sorvel"));
    m_icon.setContextMenu(m_menu.get());
    connect(&m_model, &shell::TrayMenuModel::changed, this, &TrayIcon::rebuild);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_model.trigger(shell::TrayMenuItem::Action::Show);
    });
    rebuild();
    m_icon.show();
}

TrayIcon::~TrayIcon() { m_icon.setContextMenu(nullptr); }

void TrayIcon::rebuild()
{
    // Deletes the actions the menu owns and so their connections, which would otherwise pile up
    // with each rebuild.
    m_menu->clear();
    for (const auto& item : m_model.items()) {
        if (item.separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(item.text);
        action->setEnabled(item.enabled);
        if (item.action != shell::TrayMenuItem::Action::None) {
            const auto what = item.action;
            connect(action, &QAction::triggered, this, [this, what] { m_model.trigger(what); });
        }
    }
}

} // namespace sorvel::integration
