/*
 * Signs in to a newly started test server and copies its audio items into a local store, so that
 * trackIds() and the stored rows describe the same tracks. The constructor's steps each build on
 * earlier ones: server, sign-in, client, store and settings, ids, then rows.
 */
#include "testing/playback/ServerLibrary.h"

#include "server-client/TrackItem.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QJsonArray>

namespace sorvel::playback::testing {

ServerLibrary::ServerLibrary(const QString& folder, QStringList arguments)
    : m_server(std::make_unique<sorvel::testing::TestServerProcess>(std::move(arguments)))
{
    // The client, store and settings stay null here, so their accessors must not be used while
    // ready() is false.
    if (!m_server->started())
        return;
    // Sign-in and the client share this one device id.
    const QUuid deviceId = QUuid::createUuid();
    const auto signIn =
        QCoro::waitFor(client::Client::authenticateByName(m_server->url(), QStringLiteral("demo"), QStringLiteral("demo"), deviceId));
    m_client = std::make_unique<client::Client>(client::Credentials(signIn, m_server->url()), deviceId);
    m_persistence = std::make_unique<model::PersistenceManager>(folder + QStringLiteral("/Sorvel.sqlite"));
    m_settings = std::make_unique<model::Settings>(folder + QStringLiteral("/Sorvel.conf"));

    // If the answer holds no ids, the array is empty, no track is stored and ready() stays false.
    const QJsonArray ids =
        m_server->control(QStringLiteral("/__control/items/ids"), {{"type", "Audio"}}).value(QStringLiteral("Ids")).toArray();
    std::vector<model::TrackUpsert> page;
    for (const auto& value : ids) {
        const QString id = value.toString();
        m_trackIds.append(id);
        // One control request per track: 500 tracks take 500 requests, besides the one for the
        // ids.
        const auto track = client::TrackItem::fromJson(item(id));
        model::TrackUpsert row;
        row.id = track.id;
        row.name = track.name;
        row.durationInSeconds = track.durationInSeconds();
        row.indexNumber = track.track.value_or(0);
        row.artistNames = track.artists;
        row.codec = track.codec();
        row.container = track.container();
        row.bitrate = track.bitrate().value_or(0);
        row.primaryImageTag = track.primaryImageTag();
        row.normalizationGain = track.normalizationGain;
        row.hasLyrics = track.hasLyrics;
        page.push_back(row);
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    store().syncWrites().upsertLibraries({{QStringLiteral("library1"), QStringLiteral("Music"), std::nullopt}}, now);
    // The rows go in as one batch, under the library written just before and with the same
    // timestamp.
    store().syncWrites().upsertTracks(QStringLiteral("library1"), page, now);
    m_ready = !m_trackIds.isEmpty();
}

QJsonObject ServerLibrary::item(const QString& id) { return m_server->control(QStringLiteral("/__control/items/get"), {{"id", id}}); }

// Reads the log again on each call, so the count includes requests logged since the last one.
int ServerLibrary::requestCount(const QString& path) const { return int(m_server->requests(path).size()); }

} // namespace sorvel::playback::testing
