/*
 * Turns the player's state into menu rows, and a chosen row back into a player call or a signal.
 * Rows are built afresh on each read and nothing is cached, so the player's signals need only be
 * passed on as changed(). The action number that entries() puts in a row comes back through
 * trigger(int). The player is held by reference and must outlive the model.
 */
#include "Sorvel/shell/TrayMenuModel.h"

#include "Sorvel/playback/Playback.h"
#include "SorvelLog/Log.h"

#include <QVariantMap>

namespace sorvel::shell {

using Action = TrayMenuItem::Action;

TrayMenuModel::TrayMenuModel(playback::Playback& playback, QObject* parent)
    : QObject(parent)
    , m_playback(playback)
    , m_log(log::logger("TrayMenuModel"))
{
    using playback::Playback;
    // The list compiles only while the three signals share one signature; a signal with other
    // arguments needs its own connect.
    for (auto signal : {&Playback::trackChanged, &Playback::statusChanged, &Playback::queueChanged})
        connect(&m_playback, signal, this, &TrayMenuModel::changed);
}

std::vector<TrayMenuItem> TrayMenuModel::items() const
{
    std::vector<TrayMenuItem> menu;
    const auto separator = [&] { menu.push_back({{}, Action::None, false, true}); };
    // With no current track the separator is left out too, so the menu does not open with a line.
    // A track and a queue give 4 + 3 + 1 + 2 = 10 rows; neither gives 6.
    if (const auto& track = m_playback.track()) {
        const QString artist = track->artistsText();
        menu.push_back({track->displayName(), Action::None, false, false});
        menu.push_back({artist.isEmpty() ? tr("Unknown artist") : artist, Action::None, false, false});
        menu.push_back({track->albumName(), Action::None, false, false});
        separator();
    }
    if (m_playback.hasQueue()) {
        if (m_playback.status() == player::PlaybackStatus::Playing)
            menu.push_back({tr("Pause"), Action::Pause, true, false});
        else
            menu.push_back({tr("Play"), Action::Play, true, false}); // also while loading
        menu.push_back({tr("Next"), Action::Next, true, false});
        menu.push_back({tr("Previous"), Action::Previous, true, false});
    } else {
        // The labels stay in place without a queue, but disabled and with no action, so the rows
        // below keep their positions.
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
    // The number comes from QML and may be anything: 0 to 6 pass, while -1 or 7 is ignored. This
    // relies on None staying first and Quit last in the enum.
    if (action >= int(Action::None) && action <= int(Action::Quit))
        trigger(Action(action));
}

void TrayMenuModel::trigger(Action action)
{
    switch (action) {
    case Action::Play:
        m_log->info("Play");
        m_playback.play();
        break;
    case Action::Pause:
        m_log->info("Pause");
        m_playback.pause();
        break;
    case Action::Next:
        m_log->info("Next");
        m_playback.skipForward(1);
        break;
    case Action::Previous:
        m_log->info("Previous");
        m_playback.skipBackward();
        break;
    case Action::Show: emit showRequested(); break;
    case Action::Quit: emit quitRequested(); break;
    // Track lines, separators and disabled transport rows carry None, so triggering them does
    // nothing.
    case Action::None: break;
    }
}

} // namespace sorvel::shell
