/*
 * Keeps the pane's own equaliser unit in step with the stored configuration and with the player.
 * An edit builds a changed configuration, applies it to that unit, hands the unit to the player
 * and stores what the unit then holds. The settings' change signal leads to follow(), which
 * applies the stored values again and tells the views; the toggle's state is updated there, not in
 * the setter. The player is reached only through the three functions of LiveUnit.
 */
#include "Sorvel/settings/EqualizerController.h"

#include "Sorvel/model/EqualizerConfiguration.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/playback/EqualizerSettings.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/settings/Labels.h"
#include "SorvelLog/Log.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <QLocale>
#include <QVariantMap>

#include <cmath>

namespace sorvel::settings {

// The three functions hold `playback` by reference, so it must outlive this controller, as must
// `settings`.
EqualizerController::EqualizerController(model::Settings& settings, playback::Playback& playback, QObject* parent)
    : EqualizerController{settings,
                          LiveUnit{[&playback] { return playback.equalizer(); },
                                   [&playback](const player::Equalizer& eq) { playback.setEqualizer(eq); },
                                   [&playback](bool bypass) { playback.setGainNormalizerBypass(bypass); }},
                          parent}
{
}

EqualizerController::EqualizerController(model::Settings& settings, const PlayerSource& player, QObject* parent)
    : EqualizerController{settings,
                          LiveUnit{[player]() -> std::optional<player::Equalizer> {
                                       // The player is looked up afresh for each call, so no
                                       // pointer to it is kept between edits. The first test is
                                       // for an empty function, which would throw when called.
                                       auto* live = player ? player() : nullptr;
                                       return live ? std::optional{live->equalizer()} : std::nullopt;
                                   },
                                   [player](const player::Equalizer& eq) {
                                       if (auto* live = player ? player() : nullptr)
                                           live->setEqualizer(eq);
                                   },
                                   [player](bool bypass) {
                                       if (auto* live = player ? player() : nullptr)
                                           live->setGainNormalizerBypass(bypass);
                                   }},
                          parent}
{
}

EqualizerController::EqualizerController(model::Settings& settings, LiveUnit live, QObject* parent)
    : QObject{parent}
    , m_settings{settings}
    , m_live{std::move(live)}
    , m_log{log::logger("EqualizerSettingsWindow")}
{
    const model::EqualizerConfiguration stored = m_settings.value(model::keys::equalizerConfiguration);
    if (auto unit = m_live.equalizer()) {
        m_eq = *unit; // once, when the pane is made: the unit the player plays through
    } else {
        // With nothing playing, a fresh unit is filled from the stored values, so the pane still
        // has bands to show and edit.
        m_eq = player::makeEqualizer();
        playback::applyEqualizerConfiguration(stored, m_eq);
    }
    m_enabled = !stored.bypass;
    // The stored configuration is the one truth: a preset loaded from the command line or another
    // pane's edit shows here at once, and the next band edit starts from it.
    connect(&m_settings, &model::Settings::equalizerConfigurationChanged, this, &EqualizerController::follow);
    connect(&m_settings, &model::Settings::gainNormalizationEnabledChanged, this, [this] { emit normalizationEnabledChanged(); });
}

EqualizerController::~EqualizerController() = default;

bool EqualizerController::normalizationEnabled() const { return m_settings.value(model::keys::gainNormalizationEnabled); }

void EqualizerController::setNormalizationEnabled(bool enabled)
{
    if (enabled == normalizationEnabled())
        return;
    m_settings.setValue(model::keys::gainNormalizationEnabled, enabled);
    m_log->info("updating gain normalization, {}", enabled ? "true" : "false");
    // The player's flag means bypass, so switching normalisation on sends false.
    m_live.setGainNormalizerBypass(!enabled);
}

void EqualizerController::setEqualizerEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    // Starting from the stored configuration keeps its band gains; only the bypass flag differs.
    model::EqualizerConfiguration changed = m_settings.value(model::keys::equalizerConfiguration);
    changed.bypass = !enabled;
    pushAndStore(changed);
}

QVariantList EqualizerController::bands() const
{
    QVariantList out;
    const auto& bands = m_eq.bands();
    // At most six bands are listed, and the labels at index 0 and 5 carry the unit: 60 at index 0
    // reads "60 Hz", 1000 at index 2 reads "1K".
    for (std::size_t i = 0; i < bands.size() && i < 6; ++i) {
        out.append(QVariantMap{
            {QStringLiteral("index"), int(i)},
            {QStringLiteral("frequency"), double(bands[i].frequency)},
            {QStringLiteral("gain"), double(bands[i].gain)},
            {QStringLiteral("frequencyLabel"), formatFrequency(bands[i].frequency, i == 0 || i == 5)},
        });
    }
    return out;
}

void EqualizerController::setBandGain(int band, double gain)
{
    // Checked before the cast below: -1 as a size_t would index far outside the gains.
    if (band < 0 || band >= int(m_eq.bands().size()) || band >= 6)
        return;
    // Only the band moved: the others keep what is stored now, not what the pane showed before.
    model::EqualizerConfiguration changed = m_settings.value(model::keys::equalizerConfiguration);
    changed.setting.custom[std::size_t(band)] = float(gain);
    pushAndStore(changed);
}

void EqualizerController::reset() { pushAndStore(model::EqualizerConfiguration{false, {}}); }

QString EqualizerController::gainLabel(double gain) const { return formatGain(float(gain)); }

QString EqualizerController::bandSpoken(int band, double gain) const
{
    const auto& bands = m_eq.bands();
    if (band < 0 || band >= int(bands.size()))
        return {};
    const QString frequency = formatFrequency(bands[std::size_t(band)].frequency, true);
    const QString amount = QLocale{}.toString(std::abs(gain), 'f', 1);
    // Rounding to tenths makes the sign word agree with the number spoken: 0.04 rounds to 0 and is
    // said as "0.0" without a plus, while -0.06 rounds to -1 and is said as "minus 0.1".
    if (std::round(gain * 10) > 0)
        return tr("%1, plus %2 decibels").arg(frequency, amount);
    if (std::round(gain * 10) < 0)
        return tr("%1, minus %2 decibels").arg(frequency, amount);
    return tr("%1, %2 decibels").arg(frequency, amount);
}

void EqualizerController::push() { m_live.setEqualizer(m_eq); }

void EqualizerController::pushAndStore(const model::EqualizerConfiguration& changed)
{
    // The unit must take the change first: push() sends m_eq, and the stored value is read from
    // it.
    playback::applyEqualizerConfiguration(changed, m_eq);
    push();
    // Stored as read back from the unit; the change it raises brings the toggle and the sliders along.
    m_settings.setValue(model::keys::equalizerConfiguration, playback::equalizerConfiguration(m_eq));
}

void EqualizerController::follow()
{
    const model::EqualizerConfiguration stored = m_settings.value(model::keys::equalizerConfiguration);
    playback::applyEqualizerConfiguration(stored, m_eq);
    // A band edit that leaves the bypass flag alone does not signal the toggle.
    if (m_enabled != !stored.bypass) {
        m_enabled = !stored.bypass;
        emit equalizerEnabledChanged();
    }
    // This also notifies `bypassed`, so it comes after the unit has taken the stored values.
    emit bandsChanged();
}

} // namespace sorvel::settings
