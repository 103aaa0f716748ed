#include "Sorvel/settings/EqualizerController.h"

#include "Sorvel/model/EqualizerConfiguration.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "Sorvel/settings/Labels.h"
#include "SorvelLog/Log.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <QVariantMap>

namespace sorvel::settings {

EqualizerController::EqualizerController(model::Settings& settings, session::SessionState* session, QObject* parent)
    : EqualizerController{settings,
                          [session = QPointer<session::SessionState>{session}]() -> player::SorvelPlayer* {
                              return session ? &session->playbackManager().player() : nullptr;
                          },
                          parent}
{
}

EqualizerController::EqualizerController(model::Settings& settings, PlayerSource player, QObject* parent)
    : QObject{parent}, m_settings{settings}, m_player{std::move(player)}, m_log{log::logger("EqualizerSettingsWindow")}
{
    const model::EqualizerConfiguration stored = m_settings.value(model::keys::equalizerConfiguration);
    if (auto* live = m_player ? m_player() : nullptr) {
        m_eq = live->equalizer();   // once, when the pane is made: the unit the player plays through
    } else {
        m_eq = player::makeEqualizer();
        stored.apply(m_eq);
    }
    m_enabled = !stored.bypass;
    connect(&m_settings, &model::Settings::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String(model::keys::equalizerConfiguration.name))
            emit bandsChanged();
        else if (key == QLatin1String(model::keys::gainNormalizationEnabled.name))
            emit normalizationEnabledChanged();
    });
}

EqualizerController::~EqualizerController() = default;

bool EqualizerController::normalizationEnabled() const
{
    return m_settings.value(model::keys::gainNormalizationEnabled);
}

void EqualizerController::setNormalizationEnabled(bool enabled)
{
    if (enabled == normalizationEnabled())
        return;
    m_settings.setValue(model::keys::gainNormalizationEnabled, enabled);
    m_log->info("updating gain normalization, {}", enabled ? "true" : "false");
    if (auto* live = m_player ? m_player() : nullptr)
        live->setGainNormalizerBypass(!enabled);
}

void EqualizerController::setEqualizerEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit equalizerEnabledChanged();
    m_eq.setBypass(!enabled);
    pushAndStore();
}

QVariantList EqualizerController::bands() const
{
    QVariantList out;
    const auto& bands = m_eq.bands();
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
    if (band < 0 || band >= int(m_eq.bands().size()) || band >= 6)
        return;
    m_eq.bands()[std::size_t(band)].gain = float(gain);
    pushAndStore();
}

void EqualizerController::reset()
{
    m_settings.setValue(model::keys::equalizerConfiguration, model::EqualizerConfiguration{false, {}});
    m_settings.value(model::keys::equalizerConfiguration).apply(m_eq);
    push();
    if (!m_enabled) {
        m_enabled = true;
        emit equalizerEnabledChanged();
    }
    emit bandsChanged();
}

QString EqualizerController::gainLabel(double gain) const
{
    return formatGain(float(gain));
}

void EqualizerController::push()
{
    if (auto* live = m_player ? m_player() : nullptr)
        live->setEqualizer(m_eq);
}

void EqualizerController::pushAndStore()
{
    push();
    m_settings.setValue(model::keys::equalizerConfiguration, model::EqualizerConfiguration{m_eq});
}

} // namespace sorvel::settings
