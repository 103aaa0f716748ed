#pragma once
// A private home folder (the image cache lives below it), a test server with a token, and the artwork
// loader over a real image pipeline.

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/playback/ImagePipeline.h"
#include "Sorvel/playback/SorvelImageLibrary.h"
#include "testing/TestServerProcess.h"
#include "server-client/Client.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace blurhashimage::testing {

/// Addresses from a client that a test can take away (signed out).
class TestAddresses : public ArtworkAddressSource {
public:
    std::shared_ptr<sorvel::client::Client> client;
    std::optional<QUrl> imageUrl(const ArtworkSource& source) const override
    {
        return ClientArtworkAddresses([this] { return client; }).imageUrl(source);
    }
};

class ArtworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_previousHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path())); // QStandardPaths' test mode lives below $HOME
        server = std::make_unique<sorvel::testing::TestServerProcess>(QStringList{"--tracks", "40"});
        ASSERT_TRUE(server->started());
        const QJsonObject token = server->control(QStringLiteral("/__control/token"));
        addresses = std::make_shared<TestAddresses>();
        addresses->client = std::make_shared<sorvel::client::Client>(
            sorvel::client::Credentials(token.value("AccessToken").toString(), server->url(), token.value("UserId").toString()),
            QUuid::createUuid());
        const QJsonArray ids = server->control(QStringLiteral("/__control/items/ids"), {{"type", "Album"}}).value("Ids").toArray();
        for (const auto& id : ids)
            albumIds.append(id.toString());
        ASSERT_GE(albumIds.size(), 4);
        pipeline = std::make_unique<sorvel::playback::ImagePipeline>(library);
    }

    void TearDown() override { qputenv("HOME", m_previousHome); }

    /// Requests the server received for the primary image of `albumId`.
    int imageRequests(const QString& albumId) const
    {
        return int(server->requests(QStringLiteral("/Items/%1/Images/Primary").arg(albumId)).size());
    }

    std::unique_ptr<sorvel::testing::TestServerProcess> server;
    std::shared_ptr<TestAddresses> addresses;
    QStringList albumIds;
    sorvel::playback::SorvelImageLibrary library;
    std::unique_ptr<sorvel::playback::ImagePipeline> pipeline;

private:
    QTemporaryDir m_home;
    QByteArray m_previousHome;
};

} // namespace blurhashimage::testing
