#pragma once
// The tray icon (StatusNotifierItem) with its menu: the playback lines and items, then "Show Sorvel" and
// "Quit". The menu is rebuilt when the track, the status or the queue change, since not every tray asks
// before it shows the menu. Main thread.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

namespace sorvel::integration {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> show;
        std::function<void()> quit;
    };

    TrayIcon(const QIcon& icon, Actions actions, QObject* parent = nullptr);
    ~TrayIcon() override;

    /// Whether the desktop shows tray icons at all.
    static bool available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

    /// Rebuilds the menu.
    void rebuild();
    QMenu& menu() { return *m_menu; }

private:
    Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon m_icon;
};

} // namespace sorvel::integration
