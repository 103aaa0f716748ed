// The first-sync gate against the test server: only a full sync of this run that completed opens it.

#include "ShellFixture.h"

#include "Sorvel/model/Settings.h"
#include "Sorvel/session/SessionKeys.h"
#include "Sorvel/shell/FirstSyncController.h"

#include <qcoro/qcorosignal.h>

using namespace sorvel;
using namespace sorvel::shell;

namespace {

// Runs FirstSyncController against the test server with a signed-in app and judges each attempt by
// the gate's own flags, the two stored dates and the number of full syncs the server saw. SetUp
// signs in before it hands the app to the gate. The tests start appearances and retries through
// attempt(), which returns once the gate has reported the end, so the checks after it see a
// settled state.
class FirstSyncControllerTest : public sorvel::shell::testing::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        signIn();
        gate.setAppState(app.get());
    }

    /// Starts what `start` starts and waits for the attempt to end.
    template <class Start>
    void attempt(Start start)
    {
        // The wait is created before start() runs. An attempt that ended inside start() would
        // otherwise signal before anyone listened, and waitFor() would not return.
        auto finished = qCoro(&gate, &FirstSyncController::attemptFinished);
        start();
        QCoro::waitFor(std::move(finished));
    }

    qsizetype fullSyncsSeen() { return server->requests(QStringLiteral("/System/Info/Public")).size(); }

    FirstSyncController gate;
};

TEST_F(FirstSyncControllerTest, ACompletedFullSyncOpensTheGateAndStoresTheDate)
{
    EXPECT_FALSE(gate.completed());
    attempt([&] { gate.appear(); });
    EXPECT_FALSE(gate.failed());
    EXPECT_TRUE(gate.completed());
    EXPECT_TRUE(settings->value(session::keys::initialSyncCompletedAt));
    EXPECT_TRUE(settings->value(model::keys::lastSyncCompletedAt));
    // Open: a later appearance starts nothing.
    const auto seen = fullSyncsSeen();
    gate.appear();
    EXPECT_FALSE(gate.running());
    EXPECT_EQ(fullSyncsSeen(), seen);
}

TEST_F(FirstSyncControllerTest, AServerFailureMidSyncShowsTheAlertAndRetryRunsOneNewAttempt)
{
    auto log = captureLog("InitialSyncView");
    // Nothing lifts this fault before retry(), yet the retry is expected to succeed, so the fault
    // must be spent by the first attempt.
    fault({{QStringLiteral("path"), QStringLiteral("^/Artists")}, {QStringLiteral("status"), 503}});
    attempt([&] { gate.appear(); });
    EXPECT_TRUE(gate.failed());
    EXPECT_FALSE(gate.completed());
    EXPECT_FALSE(settings->value(session::keys::initialSyncCompletedAt)) << "a partial library never opens the main view";
    EXPECT_FALSE(gate.errorTitle().isEmpty());
    EXPECT_NE(gate.errorTitle(), QStringLiteral("Unknown error")) << "titled with the run's error";
    ASSERT_EQ(log->last_formatted().size(), 1u);
    // rfind() with position 0 can match at the very start only, so this is a prefix check that
    // leaves the error's own text open.
    EXPECT_EQ(log->last_formatted().front().rfind("runSync error=", 0), 0u);

    const auto seen = fullSyncsSeen();
    attempt([&] { gate.retry(); });
    EXPECT_EQ(fullSyncsSeen(), seen + 1) << "one new attempt";
    EXPECT_FALSE(gate.failed());
    EXPECT_TRUE(gate.completed());
}

TEST_F(FirstSyncControllerTest, ANewAppearanceJoinsTheRunningSync)
{
    attempt([&] {
        gate.appear();
        ASSERT_TRUE(gate.running());
        // The window was closed and opened again: a second screen's controller joins the same sync.
        FirstSyncController again;
        again.setAppState(app.get());
        // This controller is destroyed when the lambda returns, before the attempt is awaited, so
        // the sync has to outlive a screen that joined it.
        again.appear();
        gate.appear();
    });
    EXPECT_EQ(fullSyncsSeen(), 1);
    EXPECT_TRUE(gate.completed());
}

TEST_F(FirstSyncControllerTest, WithoutASessionTheAttemptFailsWithUnknownError)
{
    // SetUp has signed in, so the session is ended and awaited first; otherwise appear() would
    // start an ordinary sync.
    sorvel::testing::awaitTask(app->signOut());
    attempt([&] { gate.appear(); });
    EXPECT_TRUE(gate.failed());
    EXPECT_EQ(gate.errorTitle(), QStringLiteral("Unknown error"));
}

} // namespace
