// The creation sheets' controller: its states, the typed name as sent, and failures, first with a
// creation of the test's own, then through the application state against the test server.

#include "Sorvel/library/collections/CreateFormController.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/session/AppState.h"
#include "testing/session/AppStateFixture.h"
#include "server-client/CredentialStore.h"

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

#include <QSignalSpy>

#include <stdexcept>

namespace sorvel::library {
namespace {

using Kind = CreateFormController::Kind;
using State = CreateFormController::State;

/// What a creation of the test's own waits for. Not a signal of Qt's: most carry Qt's private tag,
/// which an awaited signal arriving queued passes on as a reference to null.
class Gate : public QObject {
    Q_OBJECT
signals:
    // Emitted by the test to let a suspended creation finish. Until then the form stays in
    // Working, so what is checked in that state doesn't depend on timing.
    void opened();
};

/// Waits until the controller is no longer working.
bool waitForResult(CreateFormController& form)
{
    // The spy is connected before working() is first read. A creation that has already ended
    // returns true without running the event loop. The state is read again after each signal, as a
    // change need not be the one that ends the work. Each wait has its own 30 seconds, and a
    // timeout gives false, so callers have to check the result.
    QSignalSpy spy{&form, &CreateFormController::stateChanged};
    while (form.working())
        if (!spy.wait(30000))
            return false;
    return true;
}

TEST(CreateForm, GoesFromIdleThroughWorkingToClosedSendingTheNameAsTyped)
{
    for (const Kind kind : {Kind::Collection, Kind::Playlist}) {
        SCOPED_TRACE(static_cast<int>(kind));
        CreateFormController form;
        form.setKind(kind);
        Gate gate;
        QStringList sent;
        std::vector<bool> publics;
        // A QCoro task starts running at once, so the name and the switch are recorded before the
        // first suspension and can be checked while the form is still Working. The captures live
        // in the closure, not in the coroutine's frame, so nothing captured is touched after the
        // co_await.
        form.setCreator([&](QString name, bool isPublic) -> QCoro::Task<> {
            sent << name;
            publics.push_back(isPublic);
            co_await qCoro(&gate, &Gate::opened);
        });
        QSignalSpy closed{&form, &CreateFormController::closeRequested};

        EXPECT_EQ(form.state(), State::Idle);
        EXPECT_FALSE(form.canCreate()) << "an empty name cannot be submitted";
        // Called although canCreate() is false: create() itself has to refuse an empty name, not
        // just the button bound to it.
        form.create();
        EXPECT_TRUE(sent.isEmpty());

        form.setName(QStringLiteral(" "));
        // Set for both kinds on purpose. The collection pass must still send false, so publics
        // ends as {false} for a collection and {true} for a playlist.
        form.setPublic(true);
        EXPECT_TRUE(form.canCreate()) << "a name of spaces is a name";
        form.create();
        EXPECT_EQ(form.state(), State::Working);
        EXPECT_FALSE(form.canCreate());
        form.create(); // a second press while working sends nothing
        form.cancel(); // and Cancel cannot be used
        // Checked before the gate opens: a second creation would make this list two names long,
        // and a working Cancel would raise the close count to 1.
        EXPECT_EQ(sent, QStringList{" "});
        EXPECT_EQ(closed.count(), 0);

        // Resumes the creator. Whether it ends inside this emit or later from the event loop,
        // waitForResult covers both.
        emit gate.opened();
        ASSERT_TRUE(waitForResult(form));
        EXPECT_EQ(form.state(), State::Closed);
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(form.errorShown());
        // Only a playlist has the public switch.
        EXPECT_EQ(publics, std::vector<bool>{kind == Kind::Playlist});
    }
}

TEST(CreateForm, AFailureKeepsTheSheetOpenShowsTheErrorAndIsWrittenToStandardOutput)
{
    struct Case {
        Kind kind;
        const char* title;
        // The whole standard output of one failure, newline included. It is compared for equality,
        // so anything else printed during the capture fails the test.
        const char* line;
    };
    const Case cases[] = {
        {Kind::Collection, "Could not create collection", "failed to create collection The server said no\n"},
        {Kind::Playlist, "Could not create playlist", "failed to create playlist The server said no\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CreateFormController form;
        form.setKind(c.kind);
        int calls = 0;
        // The co_return is never reached, but it makes the lambda a coroutine. Without it the
        // throw would leave the call itself, instead of being kept in the task and rethrown where
        // the task is awaited.
        form.setCreator([&](QString, bool) -> QCoro::Task<> {
            ++calls;
            throw std::runtime_error("The server said no");
            co_return;
        });
        QSignalSpy closed{&form, &CreateFormController::closeRequested};
        form.setName(QStringLiteral("Mixes"));
        ::testing::internal::CaptureStdout();
        form.create();
        ASSERT_TRUE(waitForResult(form));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
        // Idle, not Closed: the form is back where a new create() is accepted, with the typed name
        // kept.
        EXPECT_EQ(form.state(), State::Idle);
        EXPECT_EQ(closed.count(), 0);
        EXPECT_TRUE(form.errorShown());
        EXPECT_EQ(form.errorTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(form.errorText(), QStringLiteral("The server said no"));
        EXPECT_EQ(form.name(), QStringLiteral("Mixes"));

        form.dismissError();
        EXPECT_FALSE(form.errorShown());
        EXPECT_TRUE(form.canCreate()) << "the same name can be sent again";
        ::testing::internal::CaptureStdout();
        // The output of the second attempt is captured just to keep it out of the test log. What
        // counts is calls reaching 2, which shows the retry went to the creator again.
        form.create();
        ASSERT_TRUE(waitForResult(form));
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(calls, 2);

        // The second failure hasn't been dismissed, so reset() has to clear the error as well as
        // the name.
        form.reset();
        EXPECT_EQ(form.name(), QString{});
        EXPECT_FALSE(form.isPublic());
        EXPECT_FALSE(form.errorShown());
    }
}

// Drives the controller through AppState. No creator is set here, so requests and failures come
// from the session and the test server.
class CreateFormAgainstServer : public session::testing::AppStateFixture {
protected:
    void SetUp() override
    {
        // Nobody is signed in here. Tests that need a session call signIn themselves, and the one
        // without a session relies on this.
        AppStateFixture::SetUp();
        makeAppState(dir.filePath(QStringLiteral("cache/SorvelCache")));
    }

    /// Types `name`, sets the switch and presses Create; true when the sheet closed.
    bool submit(CreateFormController& form, const QString& name, bool isPublic = false)
    {
        form.setAppState(app.get());
        form.setName(name);
        form.setPublic(isPublic);
        // Made anew for each call, so only this submission's close is counted and one form can be
        // submitted twice.
        QSignalSpy closed{&form, &CreateFormController::closeRequested};
        form.create();
        EXPECT_TRUE(waitForResult(form));
        return closed.count() == 1;
    }
};

TEST_F(CreateFormAgainstServer, WithoutASessionNothingIsMadeAndTheSheetSaysSo)
{
    for (const Kind kind : {Kind::Collection, Kind::Playlist}) {
        CreateFormController form;
        form.setKind(kind);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(submit(form, QStringLiteral("Mixes"))) << "never closes as if the item was made";
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, kind == Kind::Collection ? "failed to create collection Not signed in\n"
                                                : "failed to create playlist Not signed in\n");
        EXPECT_TRUE(form.errorShown());
        EXPECT_EQ(form.errorText(), QStringLiteral("Not signed in"));
    }
    // Counts the requests of both passes: the refusal comes before anything is sent.
    EXPECT_EQ(server->requests().size(), 0u);
}

TEST_F(CreateFormAgainstServer, TheNameReachesTheServerByteForByteAndTheNewItemIsStored)
{
    QCoro::waitFor(app->signIn(*credentials));
    ASSERT_NE(app->sessionState(), nullptr);
    // Each sign here means something in a URL: & separates parameters, + can be read as a space, %
    // starts an escape and # starts the fragment. Sent unescaped, the name would be cut to "Rock "
    // at the &.
    const QString name = QStringLiteral("Rock & Roll + 50% #1");

    CreateFormController collection;
    collection.setKind(Kind::Collection);
    ASSERT_TRUE(submit(collection, name));
    const auto sent = server->requests(QStringLiteral("/Collections"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(queryValue(sent.front(), QStringLiteral("name")), name);
    // Read straight after the sheet closed, with no wait between, so the new item must be in the
    // store before closeRequested is emitted.
    const auto stored = store().reads().fetch<model::Collection>(model::FetchRequest::of(model::Entity::Collection));
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [&](const auto& c) { return c.name == name; }))
        << "synced back after the creation";

    struct Case {
        QString name;
        bool isPublic;
    };
    const Case cases[] = {{name, true}, {QStringLiteral(" "), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        CreateFormController playlist;
        playlist.setKind(Kind::Playlist);
        ASSERT_TRUE(submit(playlist, c.name, c.isPublic));
        const auto posted = server->requests(QStringLiteral("/Playlists"));
        ASSERT_FALSE(posted.empty());
        // The server's list of requests grows over the cases, so the last one belongs to this
        // pass. A playlist's name travels in the JSON body, a collection's in the query.
        const QJsonObject body = posted.back().value(QStringLiteral("body")).toObject();
        EXPECT_EQ(body.value(QStringLiteral("Name")).toString(), c.name);
        // The fallback is the opposite of the expected value, so a missing or non-boolean field
        // fails. For a public playlist a missing IsPublic would read as false.
        EXPECT_EQ(body.value(QStringLiteral("IsPublic")).toBool(!c.isPublic), c.isPublic);
        const auto playlists = store().reads().fetch<model::Playlist>(model::FetchRequest::of(model::Entity::Playlist));
        EXPECT_TRUE(std::any_of(playlists.begin(), playlists.end(), [&](const auto& p) { return p.name == c.name; }));
    }
}

TEST_F(CreateFormAgainstServer, ARefusalIsShownAndTheSameNameCanBeSentAgain)
{
    QCoro::waitFor(app->signIn(*credentials));
    // The anchored path and the method limit the fault to the creation itself; reading collections
    // with GET is still answered.
    fault({{QStringLiteral("path"), QStringLiteral("^/Collections$")},
           {QStringLiteral("method"), QStringLiteral("POST")},
           {QStringLiteral("status"), 403}});
    CreateFormController form;
    form.setKind(Kind::Collection);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(submit(form, QStringLiteral("Box")));
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match at the start only, so this is a prefix test.
    // The rest of the line, the reason for the refusal, is left open.
    EXPECT_EQ(out.rfind("failed to create collection ", 0), 0u) << out;
    EXPECT_TRUE(form.errorShown());
    EXPECT_FALSE(form.errorText().isEmpty());

    form.dismissError();
    ASSERT_TRUE(form.canCreate());
    EXPECT_TRUE(submit(form, QStringLiteral("Box"))) << "the fault held for one request";
}

} // namespace
} // namespace sorvel::library

#include "CreateFormTests.moc"
