// The tray menu is the tray menu model's items, and its actions reach the model.

#include "Sorvel/integration/TrayIcon.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/playback/Playback.h"
#include "Sorvel/shell/TrayMenuModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace sorvel;

namespace {

QStringList shown(QMenu& menu)
{
    // A separator has no useful text of its own, so it becomes "--"; comparing two lists then
    // checks the order and the places of the separators as well as the labels.
    QStringList texts;
    for (QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

TEST(TrayIcon, TheMenuIsTheModelsItemsAndItsActionsReachTheModel)
{
    // Each object below is built from earlier ones, and locals are destroyed in reverse order, so
    // the tray goes before the model it was given.
    QTemporaryDir folder;
    model::Settings settings{folder.filePath(QStringLiteral("settings.ini"))};
    playback::Playback playback{settings};
    shell::TrayMenuModel model{playback};
    integration::TrayIcon tray{QIcon{}, model};
    QStringList expected;
    for (const auto& item : model.items())
        expected << (item.separator ? QStringLiteral("--") : item.text);
    EXPECT_EQ(shown(tray.menu()), expected);
    EXPECT_TRUE(expected.contains(QStringLiteral("Show Sorvel")));
    EXPECT_EQ(expected.back(), QStringLiteral("Quit"));

    // A change of the model rebuilds the menu rather than adding to it.
    emit model.changed();
    EXPECT_EQ(shown(tray.menu()), expected);

    // The spies have to exist before the actions are triggered, since a spy records only what is
    // emitted after its construction.
    QSignalSpy show{&model, &shell::TrayMenuModel::showRequested};
    QSignalSpy quit{&model, &shell::TrayMenuModel::quitRequested};
    for (QAction* action : tray.menu().actions()) {
        if (action->text() == QLatin1String("Show Sorvel") || action->text() == QLatin1String("Quit"))
            action->trigger();
    }
    // The menu was rebuilt above, so exactly one signal also shows that the rebuild did not leave
    // an action reaching the model twice.
    EXPECT_EQ(show.size(), 1);
    EXPECT_EQ(quit.size(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the default must be set
    // first; a platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app{argc, argv}; // the menu is a widget
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
