// The reply parser: what it accepts, what it refuses, and how its strings and numbers read back.
#include "server-client/JsonReader.h"

#include <gtest/gtest.h>

using namespace sorvel::client;
using Kind = DecodingError::Kind;

namespace {

// Turns the outcome of a parse into a value a table can compare: nullopt when the body is
// accepted, otherwise the kind of the DecodingError. An exception of another type is not caught
// and fails the calling test.
std::optional<Kind> failureOf(const QByteArray& body)
{
    try {
        JsonReader::parse(body);
        return std::nullopt;
    } catch (const DecodingError& e) {
        return e.kind();
    }
}

} // namespace

TEST(JsonDocument, RefusesWhatIsNotOneJsonObject)
{
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<Kind> failure;
    };
    // The last two bodies are well-formed JSON with the wrong value at the top, so they fail by
    // type instead of as corrupt data. The 100000 open brackets need a bound on nesting: a parser
    // that called itself once per bracket could run out of stack before it could report anything.
    const Case cases[] = {
        {"object", R"( {"a" : [1, -2.5e3, true, false, null, {"b":"c"}]} )", std::nullopt},
        {"empty", "", Kind::DataCorrupted},
        {"unclosed", R"({"a":1)", Kind::DataCorrupted},
        {"missing value", R"({"a":})", Kind::DataCorrupted},
        {"trailing comma in array", R"({"a":[1,]})", Kind::DataCorrupted},
        {"trailing comma in object", R"({"a":1,})", Kind::DataCorrupted},
        {"leading zero", R"({"a":01})", Kind::DataCorrupted},
        {"bare fraction point", R"({"a":1.})", Kind::DataCorrupted},
        {"lone minus", R"({"a":-})", Kind::DataCorrupted},
        {"control character", QByteArray("{\"a\":\"x\x01y\"}"), Kind::DataCorrupted},
        {"bad escape", R"({"a":"\x"})", Kind::DataCorrupted},
        {"short unicode escape", R"({"a":"\u12"})", Kind::DataCorrupted},
        {"text after the value", R"({} x)", Kind::DataCorrupted},
        {"single quotes", R"({'a':1})", Kind::DataCorrupted},
        {"truncated literal", R"({"a":nul})", Kind::DataCorrupted},
        {"unterminated string", R"({"a":"abc)", Kind::DataCorrupted},
        {"deep nesting", QByteArray(100000, '['), Kind::DataCorrupted},
        {"array at the top", "[]", Kind::TypeMismatch},
        {"string at the top", R"("x")", Kind::TypeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.body), c.failure);
    }
}

TEST(JsonDocument, StringsAndNumbersReadBack)
{
    const JsonReader reader = JsonReader::parse(
        R"({"esc":"q\" b\\ s\/ \b\f\n\r\t \u00e4 \ud83d\ude00","utf8":"Ärger ☺","I\u0064":"escaped key",
            "max":9223372036854775807,"over":9223372036854775808,"exp":1e3,"whole":2.0,"half":2.5,
            "huge":1e400,"neg":-42,"gain":-6.25})");
    EXPECT_EQ(reader.string("esc"), QStringLiteral("q\" b\\ s/ \b\f\n\r\t \u00e4 \U0001F600"));
    EXPECT_EQ(reader.string("utf8"), QStringLiteral("Ärger ☺"));
    EXPECT_EQ(reader.string("Id"), QStringLiteral("escaped key"));
    EXPECT_EQ(reader.int64("max"), std::numeric_limits<qint64>::max());
    // A number counts as whole by its value and not by its spelling: 1e3 reads as 1000 and 2.0 as
    // 2.
    EXPECT_EQ(reader.int64("exp"), 1000);
    EXPECT_EQ(reader.int64("whole"), 2);
    EXPECT_EQ(reader.int64("neg"), -42);
    EXPECT_EQ(reader.optionalFloat("gain"), -6.25f);
    // These parse without complaint and fail only when read as an integer: "over" is 2^63, one
    // above the qint64 maximum, "half" has a fraction, and "huge" is beyond the range of a double.
    for (const char* key : {"over", "half", "huge"}) {
        SCOPED_TRACE(key);
        try {
            reader.int64(key);
            ADD_FAILURE();
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), Kind::DataCorrupted);
        }
    }
    // Unlike parse(), this takes a bare value at the top, with spaces around it, and refuses an
    // object.
    EXPECT_TRUE(JsonReader::parseBoolean(" true "));
    EXPECT_FALSE(JsonReader::parseBoolean("false"));
    EXPECT_THROW(JsonReader::parseBoolean("{}"), DecodingError);
    EXPECT_THROW(JsonReader::parseBoolean(""), DecodingError);
}

TEST(JsonDocument, LookupsFindEveryKeyInAnyOrder)
{
    // The reader starts each lookup after the member found last; reading in reverse and repeating a key
    // must still find everything.
    const JsonReader reader = JsonReader::parse(R"({"a":"1","b":"2","c":"3","d":"4"})");
    // "d" is the last member, so the search for "c" has to wrap round to the front. Reading "a"
    // twice makes the second search go a full turn: b, c, d, then a.
    EXPECT_EQ(reader.string("d"), "4");
    EXPECT_EQ(reader.string("c"), "3");
    EXPECT_EQ(reader.string("a"), "1");
    EXPECT_EQ(reader.string("a"), "1");
    EXPECT_EQ(reader.string("b"), "2");
    EXPECT_FALSE(reader.has("e"));
    EXPECT_EQ(reader.string("d"), "4");

    // The empty key is a key like any other.
    const JsonReader empty = JsonReader::parse(R"({"x":"1","":"empty"})");
    EXPECT_EQ(empty.string(""), "empty");
    EXPECT_FALSE(JsonReader::parse(R"({"x":"1"})").has(""));
}

TEST(JsonDocument, RepeatedTextsReadBackFromTheirOwnDocument)
{
    // Short texts are shared between the strings of a document; one document's never stand in for
    // another's, also where the other holds a different text at the same place.
    for (const char* text : {"flac", "mp3", "flac"}) {
        // The text starts at byte 6 of the body in each round, so anything remembered by position
        // from the round before would show up here as the wrong word.
        SCOPED_TRACE(text);
        const QByteArray body = QByteArray(R"({"a":")") + text + R"(","b":[")" + text + R"(","x"]})";
        const JsonReader reader = JsonReader::parse(body);
        EXPECT_EQ(reader.string("a"), QLatin1String(text));
        EXPECT_EQ(reader.stringArray("b"), QStringList({QLatin1String(text), QStringLiteral("x")}));
    }
}
