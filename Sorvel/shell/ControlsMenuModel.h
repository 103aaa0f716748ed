#pragma once
// The "Controls" menu of the menu bar: play or pause, next and previous track, volume up and down, and
// the shuffle and repeat pickers. Titles and enabled flags follow the playback (never the position);
// transport goes through its commands, the volume steps start from the stored setting. Main thread.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvel::model {
class Settings;
}
namespace sorvel::playback {
class Playback;
}

namespace sorvel::shell {

class ControlsMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(QString playPauseTitle READ playPauseTitle NOTIFY changed)
    Q_PROPERTY(bool playPauseEnabled READ hasTrack NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ hasTrack NOTIFY changed)
    Q_PROPERTY(int shuffleMode READ shuffleMode NOTIFY changed) // 0 "Off", 1 "On"
    Q_PROPERTY(int repeatMode READ repeatMode NOTIFY changed)   // 0 "Off", 1 "All", 2 "One"
public:
    /// The step of "Increase volume" and "Decrease volume".
    static constexpr float kVolumeStep = 0.1f;

    ControlsMenuModel(playback::Playback& playback, model::Settings& settings, QObject* parent = nullptr);

    /// "Pause" while playing or loading, "Play" while paused.
    QString playPauseTitle() const;
    bool hasTrack() const;
    bool nextEnabled() const;
    int shuffleMode() const;
    int repeatMode() const;

    /// "Pause" yields pause, "Play" yields play; nothing without a current track.
    Q_INVOKABLE void playPause();
    /// Nothing unless the player has a next item.
    Q_INVOKABLE void nextTrack();
    /// Nothing without a current track.
    Q_INVOKABLE void previousTrack();
    Q_INVOKABLE void increaseVolume();
    Q_INVOKABLE void decreaseVolume();
    Q_INVOKABLE void setShuffleMode(int mode);
    Q_INVOKABLE void setRepeatMode(int mode);

    /// One step from `stored`: the single-precision sum limited to 0 to 1 (not a number becomes 0).
    static float steppedVolume(float stored, float step);

signals:
    void changed();

private:
    void stepVolume(float step);

    playback::Playback& m_playback;
    model::Settings& m_settings;
};

} // namespace sorvel::shell
