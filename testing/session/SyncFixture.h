#pragma once
// A signed-in session against the test server over loopback, with a real store file and settings file in
// a temporary folder.

#include "Sorvel/model/Locations.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/Schema.h"
#include "Sorvel/model/Settings.h"
#include "Sorvel/playback/PlaybackManager.h"
#include "Sorvel/session/SessionState.h"
#include "SorvelPlayer/SorvelPlayer.h"
#include "testing/TestServerProcess.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <qcoro/qcorotask.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <memory>

namespace sorvel::session::testing {

/// What the player was handed: the whole list, current item first when nothing is behind it. Pauses
/// and waits for the commands already queued.
inline QStringList handedOver(playback::PlaybackManager& playback)
{
    playback.yield(playback::PlayerCommand::pause());
    playback.waitForCommands();
    auto& player = playback.player();
    QStringList ids;
    for (const auto& item : player.historyItems())
        ids << item.id;
    if (const auto current = player.currentItem())
        ids << current->id;
    for (const auto& item : player.upcomingItems())
        ids << item.id;
    return ids;
}

class SyncFixture : public ::testing::Test {
protected:
    /// Server arguments: a small library by default.
    virtual QStringList serverArguments() const
    {
        return {QStringLiteral("--tracks"),      QStringLiteral("450"), QStringLiteral("--albums"),    QStringLiteral("45"),
                QStringLiteral("--artists"),     QStringLiteral("14"),  QStringLiteral("--playlists"), QStringLiteral("3"),
                QStringLiteral("--collections"), QStringLiteral("2"),   QStringLiteral("--libraries"), QStringLiteral("2")};
    }

    void SetUp() override
    {
        // A home of its own: the download manager keeps its files below the user's data folder, which
        // QStandardPaths' test mode puts below $HOME, one folder for every test process running at once.
        m_previousHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        server = std::make_unique<sorvel::testing::TestServerProcess>(serverArguments());
        ASSERT_TRUE(server->started());
        persistence = std::make_unique<model::PersistenceManager>(dir.filePath(QStringLiteral("store.sqlite")));
        settings = std::make_unique<model::Settings>(dir.filePath(QStringLiteral("settings.conf")));
        const QJsonObject token = server->control(QStringLiteral("/__control/token"));
        userId = token.value(QStringLiteral("UserId")).toString();
        credentials =
            std::make_unique<client::Credentials>(token.value(QStringLiteral("AccessToken")).toString(), server->url(), userId);
        QDir{}.mkpath(downloadsDirectory());
        session = makeSession();
    }

    void TearDown() override
    {
        session.reset();
        qputenv("HOME", m_previousHome);
    }

    /// The folders the app takes for the session: those of the download manager too.
    QString dataDirectory() const { return model::FileManager::userDataDirectory().value_or(QString{}); }
    QString downloadsDirectory() const { return model::FileManager::downloadsDirectory().value_or(QString{}); }

    SessionEnvironment environment()
    {
        SessionEnvironment env;
        env.persistence = persistence.get();
        env.settings = settings.get();
        env.downloads = DownloadFolders{dataDirectory(), downloadsDirectory()};
        env.makeReachability = [] {
            return std::make_unique<client::FixedReachability>(client::Reachability::Status::EthernetOrWiFi);
        };
        env.audioOutput = QStringLiteral("null");
        return env;
    }

    std::unique_ptr<SessionState> makeSession()
    {
        return std::make_unique<SessionState>(*credentials, QUuid::createUuid(), environment());
    }

    SyncManager& sync() { return *session->syncManager(); }
    model::Store& store() { return persistence->store(); }

    /// Runs a full sync and returns how it ended.
    SyncOutcome fullSync(QString* errorText = nullptr)
    {
        SyncOutcome outcome = SyncOutcome::FailedQuietly;
        QString text;
        auto connection = QObject::connect(&sync(), &SyncManager::fullSyncFinished, [&](SyncOutcome o, const QString& t) {
            outcome = o;
            text = t;
        });
        QCoro::waitFor(sync().sync());
        QObject::disconnect(connection);
        if (errorText)
            *errorText = text;
        return outcome;
    }

    qint64 count(model::Entity entity) { return store().reads().count(model::FetchRequest::of(entity)); }
    /// How many of the tracks' secondary indexes (those a first load makes at its end) are missing.
    qint64 missingTrackIndexes()
    {
        qint64 missing = 0;
        for (const model::SecondaryIndex& index : model::trackLoadIndexes()) {
            SQLite::Statement s{store().database(), "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"};
            s.bind(1, index.name);
            s.executeStep();
            missing += 1 - s.getColumn(0).getInt64();
        }
        return missing;
    }

    QJsonObject state() { return server->control(QStringLiteral("/__control/state")); }
    qint64 serverCount(const char* what)
    {
        return state().value(QStringLiteral("counts")).toObject().value(QLatin1String(what)).toInteger();
    }

    QStringList serverIds(const QString& type)
    {
        QStringList ids;
        const auto reply = server->control(QStringLiteral("/__control/items/ids"), {{QStringLiteral("type"), type}});
        for (const auto& id : reply.value(QStringLiteral("Ids")).toArray())
            ids << id.toString();
        return ids;
    }
    QJsonObject serverItem(const QString& id)
    {
        return server->control(QStringLiteral("/__control/items/get"), {{QStringLiteral("id"), id}});
    }
    void fault(QJsonObject rule) { server->control(QStringLiteral("/__control/fault"), rule); }

    /// The paths of the requests received so far, in order.
    QStringList requestPaths()
    {
        QStringList paths;
        for (const auto& request : server->requests())
            paths << request.value(QStringLiteral("path")).toString();
        return paths;
    }
    /// The value of query item `name` of a logged request; none when absent.
    static std::optional<QString> queryValue(const QJsonObject& request, const QString& name)
    {
        for (const auto& pair : request.value(QStringLiteral("query")).toArray()) {
            const auto item = pair.toArray();
            if (item.at(0).toString() == name)
                return item.at(1).toString();
        }
        return std::nullopt;
    }

    QTemporaryDir dir;
    QByteArray m_previousHome;
    std::unique_ptr<sorvel::testing::TestServerProcess> server;
    std::unique_ptr<model::PersistenceManager> persistence;
    std::unique_ptr<model::Settings> settings;
    std::unique_ptr<client::Credentials> credentials;
    QString userId;
    std::unique_ptr<SessionState> session;
};

} // namespace sorvel::session::testing
