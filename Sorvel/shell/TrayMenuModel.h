#pragma once
// The tray icon's menu: the now-playing lines (title, artist, album) while a track is current, the
// transport items while the player has a queue, then "Show Sorvel" and "Quit". The tray rebuilds its
// menu on changed(), since not every tray asks before it shows the menu. Main thread.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace spdlog {
class logger;
}
namespace sorvel::playback {
class Playback;
}

namespace sorvel::shell {

struct TrayMenuItem {
    enum class Action { None, Play, Pause, Next, Previous, Show, Quit };
    QString text; // empty for a separator
    Action action = Action::None;
    bool enabled = false;
    bool separator = false;
    bool operator==(const TrayMenuItem&) const = default;
};

class TrayMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
public:
    explicit TrayMenuModel(playback::Playback& playback, QObject* parent = nullptr);

    /// The menu as it stands now, top to bottom.
    std::vector<TrayMenuItem> items() const;
    /// The same for QML: maps of "text", "action" (its number), "enabled", "separator".
    QVariantList entries() const;

    /// Logs the action's line and does it: transport goes to the command stream (nothing while signed
    /// out), Show and Quit are signalled.
    Q_INVOKABLE void trigger(int action);
    void trigger(TrayMenuItem::Action action);

signals:
    void changed();
    void showRequested();
    void quitRequested();

private:
    playback::Playback& m_playback;
    std::shared_ptr<spdlog::logger> m_log;
};

} // namespace sorvel::shell
