#pragma once
// The Equalizer pane: the loudness normaliser's switch, the equaliser's switch and its six band gains,
// and "Reset". It shows the stored "equalizerConfiguration" and follows every change of it (a preset
// loaded from the command line too), through a unit laid out as the session player's. An edit changes
// only what it names in the stored configuration, hands the result to the player, which applies it on
// its own thread without the pane waiting, and stores it (read back from the unit); the normaliser's
// switch is stored as "gainNormalizationEnabled". Without a player (no session) changes are only
// stored. Main thread.

#include "Sorvel/model/EqualizerConfiguration.h"
#include "SorvelPlayer/Equalizer.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace spdlog {
class logger;
}
namespace sorvel::model {
class Settings;
}
namespace sorvel::player {
class SorvelPlayer;
}
namespace sorvel::playback {
class Playback;
}

namespace sorvel::settings {

class EqualizerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(bool normalizationEnabled READ normalizationEnabled WRITE setNormalizationEnabled NOTIFY normalizationEnabledChanged)
    Q_PROPERTY(bool equalizerEnabled READ equalizerEnabled WRITE setEqualizerEnabled NOTIFY equalizerEnabledChanged)
    Q_PROPERTY(bool bypassed READ bypassed NOTIFY bandsChanged)
    Q_PROPERTY(QVariantList bands READ bands NOTIFY bandsChanged)
public:
    /// The player to act on, or none (the session ended).
    using PlayerSource = std::function<player::SorvelPlayer*()>;

    /// Acts on the playback's player while a session plays.
    EqualizerController(model::Settings& settings, playback::Playback& playback, QObject* parent = nullptr);
    EqualizerController(model::Settings& settings, const PlayerSource& player, QObject* parent = nullptr);
    ~EqualizerController() override;

    bool normalizationEnabled() const;
    void setNormalizationEnabled(bool enabled);
    /// The "Enabled" toggle: the stored bypass, inverted.
    bool equalizerEnabled() const { return m_enabled; }
    void setEqualizerEnabled(bool enabled);
    /// The unit's own bypass flag: the sliders are disabled while it is set.
    bool bypassed() const { return m_eq.bypass(); }
    /// One entry per band: {"index", "frequency", "gain", "frequencyLabel"}; a new list after every
    /// stored change, so the sliders take their gains again.
    QVariantList bands() const;

    /// A band slider's edit ended with `gain` dB.
    Q_INVOKABLE void setBandGain(int band, double gain);
    /// Six bands at 0 dB, the equaliser on (the toggle too).
    Q_INVOKABLE void reset();
    Q_INVOKABLE QString gainLabel(double gain) const;
    /// A band as a screen reader says it: "60 Hz, plus 3.0 decibels".
    Q_INVOKABLE QString bandSpoken(int band, double gain) const;

    const player::Equalizer& unit() const { return m_eq; }

signals:
    void normalizationEnabledChanged();
    void equalizerEnabledChanged();
    void bandsChanged();

private:
    /// Where edits go while a player plays; a function giving none or doing nothing: no player.
    struct LiveUnit {
        std::function<std::optional<player::Equalizer>()> equalizer; // the unit the player plays through
        std::function<void(const player::Equalizer&)> setEqualizer;
        std::function<void(bool bypass)> setGainNormalizerBypass;
    };
    EqualizerController(model::Settings& settings, LiveUnit live, QObject* parent);

    /// Applies `changed` to the unit, hands it to the player and stores it.
    void pushAndStore(const model::EqualizerConfiguration& changed);
    void push();
    /// Takes the stored configuration again: the toggle, the unit and the sliders.
    void follow();

    model::Settings& m_settings;
    LiveUnit m_live;
    std::shared_ptr<spdlog::logger> m_log;
    player::Equalizer m_eq;
    bool m_enabled = true;
};

} // namespace sorvel::settings
