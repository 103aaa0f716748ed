#include "server-client/ClientVersion.h"
#include "server-client/JsonReader.h"

#include <gtest/gtest.h>

using sorvel::client::ClientVersion;

TEST(ClientVersion, ParsesVersionTexts)
{
    struct Case {
        const char* text;
        std::optional<ClientVersion> expected;
    };
    const Case cases[] = {
        {"10.9.11", ClientVersion{10, 9, 11}},
        {"10.10.3", ClientVersion{10, 10, 3}},
        {"10.9", std::nullopt},
        {"10.9.11.2", std::nullopt},
        {"10.9.11-rc1", std::nullopt},
        {"v10.9.11", std::nullopt},
        {"10.9.11.beta", ClientVersion{10, 9, 11}},
        {"10..9.11", ClientVersion{10, 9, 11}},
        {".10.9.11.", ClientVersion{10, 9, 11}},
        {"+10.9.11", ClientVersion{10, 9, 11}},
        {"", std::nullopt},
        {"99999999999999999999.1.2.3", ClientVersion{1, 2, 3}}, // the overflowing piece is dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ClientVersion::fromText(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(ClientVersion, OrdersAndDescribes)
{
    const ClientVersion v{10, 9, 0};
    EXPECT_LT(v, (ClientVersion{10, 10, 0}));
    EXPECT_GT(v, (ClientVersion{10, 8, 99}));
    EXPECT_EQ(v, (ClientVersion{10, 9, 0}));
    EXPECT_EQ((ClientVersion{10, -9, 11}).description(), QStringLiteral("10.-9.11"));
}

TEST(ClientVersion, JsonRoundTripNeedsAllParts)
{
    const ClientVersion v{10, 9, 11};
    EXPECT_EQ(ClientVersion::fromJson(v.toJson()), v);
    QJsonObject noPatch = v.toJson();
    noPatch.remove(QStringLiteral("patch"));
    EXPECT_EQ(ClientVersion::fromJson(noPatch), std::nullopt);
    QJsonObject wrongType = v.toJson();
    wrongType[QStringLiteral("minor")] = QStringLiteral("9");
    EXPECT_EQ(ClientVersion::fromJson(wrongType), std::nullopt);
}

TEST(ClientVersion, StrictDecoderNamesTheMember)
{
    EXPECT_EQ(ClientVersion::decode(sorvel::client::JsonReader{ClientVersion{10, 9, 11}.toJson()}), (ClientVersion{10, 9, 11}));
    try {
        ClientVersion::decode(sorvel::client::JsonReader{QJsonObject{{"major", 10}, {"minor", 9}}});
        ADD_FAILURE();
    } catch (const sorvel::client::DecodingError& e) {
        EXPECT_EQ(e.kind(), sorvel::client::DecodingError::Kind::KeyNotFound);
        EXPECT_EQ(e.codingPath(), QStringList{"patch"});
    }
}
