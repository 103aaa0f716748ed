#pragma once
// Signs a benchmark's private home in to a test server through the app state (credentials in the
// Secret Service) and runs the full sync the first-sync screen would run, once.

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/model/Store.h"
#include "Sorvel/session/AppState.h"
#include "Sorvel/session/SessionKeys.h"
#include "Sorvel/session/SessionState.h"
#include "server-client/Client.h"

#include <qcoro/qcorotask.h>

#include <QUrl>

#include <cstdio>

namespace sorvel::bench {

/// Signs in and runs the full sync the first-sync screen would run; false when it failed.
inline bool syncLibrary(const QUrl& server)
{
    model::PersistenceManager persistence{model::PersistenceManager::defaultPath()};
    model::Settings settings{model::Settings::defaultPath()};
    auto environment = session::AppStateEnvironment::standard(persistence, settings);
    environment.session.publishMpris = false;
    environment.session.audioOutput = QStringLiteral("null");
    session::AppState appState{environment};
    const auto reply = QCoro::waitFor(client::Client::authenticateByName(server, QStringLiteral("demo"), QStringLiteral("demo"),
                                                                         settings.value(model::keys::deviceId)));
    QCoro::waitFor(appState.signIn(client::Credentials{reply, server}));
    if (!appState.sessionState())
        return false;
    QCoro::waitFor(appState.sessionState()->syncManager()->sync());
    const qint64 tracks = persistence.store().reads().count(model::FetchRequest::of(model::Entity::Track));
    std::fprintf(stderr, "tracks stored: %lld\n", static_cast<long long>(tracks));
    if (!settings.value(model::keys::lastSyncCompletedAt) || tracks != 100000)
        return false;
    settings.setValue(session::keys::initialSyncCompletedAt, std::optional{QDateTime::currentDateTimeUtc()});
    settings.sync();
    persistence.flushChanges();
    return true;
}

} // namespace sorvel::bench
