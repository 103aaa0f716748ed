#include "Sorvel/shell/TrayMenuModel.h"

#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/shell/CurrentPlayback.h"
#include "SorvelLog/Log.h"
#include "SorvelPlayer/SorvelPlayer.h"

#include <QVariantMap>

namespace sorvel::shell {

using Action = TrayMenuItem::Action;
using playback::PlayerCommand;

TrayMenuModel::TrayMenuModel(CurrentPlayback& playback, QObject* parent)
    : QObject(parent)
    , m_playback(playback)
    , m_log(log::logger("TrayMenuModel"))
{
    for (auto signal : {&CurrentPlayback::trackChanged, &CurrentPlayback::statusChanged, &CurrentPlayback::queueChanged})
        connect(&m_playback, signal, this, &TrayMenuModel::changed);
}

std::vector<TrayMenuItem> TrayMenuModel::items() const
{
    std::vector<TrayMenuItem> menu;
    const auto separator = [&] { menu.push_back({{}, Action::None, false, true}); };
    auto* manager = m_playback.manager();
    if (manager) {
        if (const auto track = manager->currentTrack()) {
            const QString artist = track->artistsText();
            menu.push_back({track->displayName(), Action::None, false, false});
            menu.push_back({artist.isEmpty() ? tr("Unknown artist") : artist, Action::None, false, false});
            menu.push_back({track->albumName(), Action::None, false, false});
            separator();
        }
    }
    if (manager && manager->player().hasPlaybackQueue()) {
        if (manager->playbackStatus() == player::PlaybackStatus::Playing)
            menu.push_back({tr("Pause"), Action::Pause, true, false});
        else
            menu.push_back({tr("Play"), Action::Play, true, false});   // also while loading
        menu.push_back({tr("Next"), Action::Next, true, false});
        menu.push_back({tr("Previous"), Action::Previous, true, false});
    } else {
        menu.push_back({tr("Play"), Action::None, false, false});
        menu.push_back({tr("Next"), Action::None, false, false});
        menu.push_back({tr("Previous"), Action::None, false, false});
    }
    separator();
    menu.push_back({tr("Show Sorvel"), Action::Show, true, false});
    menu.push_back({tr("Quit"), Action::Quit, true, false});
    return menu;
}

QVariantList TrayMenuModel::entries() const
{
    QVariantList list;
    for (const TrayMenuItem& item : items())
        list.append(QVariantMap{{QStringLiteral("text"), item.text},
                                {QStringLiteral("action"), int(item.action)},
                                {QStringLiteral("enabled"), item.enabled},
                                {QStringLiteral("separator"), item.separator}});
    return list;
}

void TrayMenuModel::trigger(int action)
{
    if (action >= int(Action::None) && action <= int(Action::Quit))
        trigger(Action(action));
}

void TrayMenuModel::trigger(Action action)
{
    auto* manager = m_playback.manager();
    const auto send = [&](const char* line, PlayerCommand command) {
        m_log->info(line);
        if (manager)
            manager->yield(std::move(command));
    };
    switch (action) {
    case Action::Play: send("Play", PlayerCommand::play()); break;
    case Action::Pause: send("Pause", PlayerCommand::pause()); break;
    case Action::Next: send("Next", PlayerCommand::skipForward(1)); break;
    case Action::Previous: send("Previous", PlayerCommand::skipBackward()); break;
    case Action::Show: emit showRequested(); break;
    case Action::Quit: emit quitRequested(); break;
    case Action::None: break;
    }
}

} // namespace sorvel::shell
