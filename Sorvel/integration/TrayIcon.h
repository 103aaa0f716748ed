#pragma once
// The tray icon (StatusNotifierItem) with its menu, made from the tray menu model: the now-playing lines
// and transport items, then "Show Sorvel" and "Quit". The menu is rebuilt whenever the model changes
// (track, status or queue), since not every tray asks before it shows the menu. Main thread.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

namespace sorvel::shell {
class TrayMenuModel;
}

namespace sorvel::integration {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(const QIcon& icon, shell::TrayMenuModel& model, QObject* parent = nullptr);
    ~TrayIcon() override;

    /// Whether the desktop shows tray icons at all.
    static bool available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

    /// Rebuilds the menu from the model.
    void rebuild();
    QMenu& menu() { return *m_menu; }

private:
    shell::TrayMenuModel& m_model;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon m_icon;
};

} // namespace sorvel::integration
