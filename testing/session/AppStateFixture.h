#pragma once
// A sync fixture whose test drives an app state of its own in place of the fixture's session, its
// secrets under a keychain service of its own that is emptied when the test ends.

#include "testing/session/SyncFixture.h"

#include "Sorvel/session/AppState.h"
#include "server-client/CredentialStore.h"

#include <qcoro/qcorotask.h>

#include <QUuid>

#include <functional>
#include <memory>

namespace sorvel::session::testing {

class AppStateFixture : public SyncFixture {
protected:
    /// Makes `app`, signed out, over this fixture's server and store; `cacheDirectory` empty: no cache;
    /// `adjust` changes the session's environment first. Called again, it ends the app state and makes
    /// it anew over the same secrets, as a restart does.
    void makeAppState(const QString& cacheDirectory = {}, const std::function<void(SessionEnvironment&)>& adjust = {})
    {
        app.reset();
        session.reset(); // the app state makes its own
        if (service.isEmpty())
            service = QStringLiteral("dev.vanto.Sorvel.tests.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        AppStateEnvironment env;
        env.session = environment();
        if (adjust)
            adjust(env.session);
        env.keychainService = service;
        env.cacheDirectory = cacheDirectory;
        app = std::make_unique<AppState>(env);
    }

    void TearDown() override
    {
        app.reset();
        if (!service.isEmpty())
            QCoro::waitFor(client::CredentialStore{service}.remove());
        SyncFixture::TearDown();
    }

    QString service;
    std::unique_ptr<AppState> app;
};

} // namespace sorvel::session::testing
