#include "Sorvel/integration/TrayIcon.h"

namespace sorvel::integration {

TrayIcon::TrayIcon(const QIcon& icon, Actions actions, QObject* parent)
    : QObject{parent}, m_actions{std::move(actions)}, m_menu{std::make_unique<QMenu>()}, m_icon{icon}
{
    m_icon.setToolTip(QStringLiteral("Sorvel"));
    m_icon.setContextMenu(m_menu.get());
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_actions.show)
            m_actions.show();
    });
    rebuild();
    m_icon.show();
}

TrayIcon::~TrayIcon()
{
    m_icon.setContextMenu(nullptr);
}

void TrayIcon::rebuild()
{
    m_menu->clear();
    m_menu->addAction(tr("Show Sorvel"), this, [this] {
        if (m_actions.show)
            m_actions.show();
    });
    m_menu->addSeparator();
    m_menu->addAction(tr("Quit"), this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });
}

} // namespace sorvel::integration
