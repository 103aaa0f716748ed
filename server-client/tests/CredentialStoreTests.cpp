// Credentials in the real Secret Service of the test session bus, and the reachability choice.
#include "server-client/ClientErrors.h"
#include "server-client/CredentialStore.h"
#include "server-client/Reachability.h"

#include <gtest/gtest.h>

#include "testing/AwaitTask.h"

using namespace sorvel::client;
using sorvel::testing::awaitTask;

TEST(CredentialStore, SavesLoadsAndRemoves)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs the session bus and Secret Service of scripts/with-test-services.sh";
    const CredentialStore store{QStringLiteral("dev.vanto.Sorvel.tests")};
    awaitTask(store.remove());
    EXPECT_EQ(awaitTask(store.load()), std::nullopt);

    const Credentials credentials{QStringLiteral("0123456789abcdef0123456789abcdef"), QUrl{"https://music.example:8920/jf"},
                                  QStringLiteral("u1")};
    awaitTask(store.save(credentials));
    const auto loaded = awaitTask(store.load());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->accessToken, credentials.accessToken);
    EXPECT_EQ(loaded->serverUrl, credentials.serverUrl);
    EXPECT_EQ(loaded->userId, credentials.userId);

    awaitTask(store.save(Credentials{QStringLiteral("other"), credentials.serverUrl, QStringLiteral("u2")}));
    EXPECT_EQ(awaitTask(store.load())->userId, QStringLiteral("u2")); // replaced, not added

    awaitTask(store.remove());
    EXPECT_EQ(awaitTask(store.load()), std::nullopt);
    awaitTask(store.remove()); // removing nothing is fine
}

TEST(CredentialStore, StoresNoAddressWithUserInfo)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs the session bus and Secret Service of scripts/with-test-services.sh";
    const CredentialStore store{QStringLiteral("dev.vanto.Sorvel.tests.userinfo")};
    awaitTask(store.remove());
    for (const char* address : {"https://demo:Pw-Secret@music.example", "https://demo@music.example/jf"}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(
            awaitTask(store.save(Credentials{QStringLiteral("tok"), QUrl{QString::fromLatin1(address)}, QStringLiteral("u1")})),
            UserInfoInAddressError);
        EXPECT_EQ(awaitTask(store.load()), std::nullopt);
    }
}

TEST(Reachability, ChoosesTheQualitySetting)
{
    using S = Reachability::Status;
    EXPECT_EQ(streamQualitySetting(S::EthernetOrWiFi), StreamQualitySetting::Regular);
    EXPECT_EQ(streamQualitySetting(S::Unknown), StreamQualitySetting::Regular);
    EXPECT_EQ(streamQualitySetting(S::Cellular), StreamQualitySetting::Cellular);
    EXPECT_EQ(streamQualitySetting(S::NotReachable), StreamQualitySetting::Cellular);

    FixedReachability fixed;
    EXPECT_EQ(fixed.status(), S::Unknown);
    fixed.setStatus(S::Cellular);
    EXPECT_EQ(fixed.status(), S::Cellular);
}
