#pragma once
// Where the main window was and how its panes were laid out, kept across starts in the settings: its
// size and position, the sidebar's width and whether the up-next pane showed. The window reads it once
// as it is made and writes each change back. Main thread.

#include <QObject>
#include <QRect>
#include <QtQml/qqmlregistration.h>

namespace sorvel::model {
class Settings;
}

namespace sorvel::shell {

class WindowPlacement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")
    /// The window's last geometry; empty before the first start.
    Q_PROPERTY(QRect geometry READ geometry WRITE setGeometry NOTIFY changed)
    /// The sidebar's last width; 0 before the first change.
    Q_PROPERTY(int sidebarWidth READ sidebarWidth WRITE setSidebarWidth NOTIFY changed)
    Q_PROPERTY(bool queueShown READ queueShown WRITE setQueueShown NOTIFY changed)
public:
    explicit WindowPlacement(model::Settings& settings, QObject* parent = nullptr);

    QRect geometry() const;
    void setGeometry(const QRect& geometry);
    int sidebarWidth() const;
    void setSidebarWidth(int width);
    bool queueShown() const;
    void setQueueShown(bool shown);

signals:
    void changed();

private:
    model::Settings& m_settings;
};

} // namespace sorvel::shell
