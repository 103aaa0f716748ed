// The Account menu's lines and enabled flags, over a real settings file and store.

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/shell/AccountMenuModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace sorvel;
using namespace sorvel::shell;
namespace keys = sorvel::model::keys;

namespace {

// Builds the menu over a real application state that is never signed in, so the tests drive it
// through the settings alone.
class AccountMenuModelTest : public ::testing::Test {
protected:
    AccountMenuModelTest()
    {
        session::AppStateEnvironment environment;
        // The environment takes plain pointers to the fixture's members. They are already built
        // here, since members are initialised before the constructor body runs.
        environment.session.persistence = &persistence;
        environment.session.settings = &settings;
        environment.keychainService = QStringLiteral("dev.vanto.Sorvel.tests.unused");
        app = std::make_unique<session::AppState>(environment);
        menu = std::make_unique<AccountMenuModel>(*app);
    }

    // The order of these members matters: they are destroyed in reverse, so the menu goes before
    // the state it refers to, the state before the store and settings, and the directory last,
    // once its files are no longer in use.
    QTemporaryDir dir;
    model::PersistenceManager persistence{dir.filePath(QStringLiteral("store.sqlite"))};
    model::Settings settings{dir.filePath(QStringLiteral("settings.conf"))};
    std::unique_ptr<session::AppState> app;
    std::unique_ptr<AccountMenuModel> menu;
};

TEST_F(AccountMenuModelTest, ABlankUserNameIsHiddenAndAnotherIsShownAsStored)
{
    const struct {
        const char* stored;
        // " demo" must be visible and keep its leading space: blankness is judged without the
        // white space, but the name is shown untrimmed.
        bool visible;
    } cases[] = {{"", false}, {"   ", false}, {" \n\t", false}, {"demo", true}, {" demo", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        settings.setValue(keys::username, QString::fromUtf8(c.stored));
        EXPECT_EQ(menu->userNameVisible(), c.visible);
        // What userName() returns for a hidden name is left open.
        if (c.visible) {
            EXPECT_EQ(menu->userName(), QString::fromUtf8(c.stored));
        }
    }
}

TEST_F(AccountMenuModelTest, TheVersionLineFollowsTheStoredServerVersion)
{
    EXPECT_FALSE(menu->versionVisible());
    // Attached before the write, so the count of one covers exactly that change: the menu must
    // follow the settings by itself and signal once.
    QSignalSpy changed{menu.get(), &AccountMenuModel::changed};
    settings.setValue(keys::serverVersion, std::optional{client::ClientVersion{10, 9, 11}});
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(menu->versionVisible());
    EXPECT_EQ(menu->versionText(), QStringLiteral("Jellyfin v10.9.11"));
    // Removing the key must hide the line again, not leave the last version standing.
    settings.remove(keys::serverVersion);
    EXPECT_FALSE(menu->versionVisible());
}

TEST_F(AccountMenuModelTest, RefreshAndSyncAreDisabledWhileAStepRuns)
{
    // The rows share one settings file and run in order, so the last shows that both flags recover
    // once the step is cleared, which the first row alone could not.
    const struct {
        const char* name;
        std::optional<model::SyncType> step;
        bool enabled;
    } cases[] = {
        {"idle", std::nullopt, true},
        {"a full sync step", model::SyncType{model::SyncType::Kind::Artists, {}}, false},
        {"idle again", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setValue(keys::syncType, c.step);
        EXPECT_EQ(menu->refreshEnabled(), c.enabled);
        EXPECT_EQ(menu->syncEnabled(), c.enabled);
    }
    // Without a session the actions do nothing (and do not fail).
    menu->refresh();
    // Reaching the next line is the check for these two calls; the empty address then confirms
    // that there is no server to talk to.
    menu->sync();
    EXPECT_TRUE(menu->serverAddress().isEmpty());
}

} // namespace
