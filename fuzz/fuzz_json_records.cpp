// Feeds arbitrary bytes to the reply parser and the record decoders: parsing either builds a document or
// throws DecodingError, every node of a document can be read, and each decoder either returns a record
// or throws DecodingError (or the mixed listing's UnhandledTypeError). Nothing may crash, hang or read
// outside the body, whatever the nesting, escapes or numbers say.

#include "server-client/AlbumItem.h"
#include "server-client/ClientErrors.h"
#include "server-client/ClientVersion.h"
#include "server-client/Credentials.h"
#include "server-client/ItemQuery.h"
#include "server-client/JellyfinItem.h"
#include "server-client/JsonDocument.h"
#include "server-client/JsonReader.h"
#include "server-client/LibraryRecords.h"
#include "server-client/QuickConnectStatus.h"
#include "server-client/ServerRecords.h"
#include "server-client/TrackItem.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace sorvel::client;

namespace {

// Visits node `index` and its subtree; returns the node after it. Aborts when the links of the flat
// node array do not describe a tree.
std::uint32_t walk(const json::Document& doc, std::uint32_t index, std::uint32_t end)
{
    const json::Node& node = doc.node(index);
    if (node.next <= index || node.next > end)
        std::abort();
    switch (node.type) {
    case json::Type::String: {
        // A string shared from an earlier one of the same text is that text.
        const QString text = doc.string(index);
        if (const auto bytes = doc.plainBytes(index); bytes && text != QString::fromUtf8(*bytes))
            std::abort();
        break;
    }
    case json::Type::Number:
        (void)doc.wholeNumber(index);
        (void)doc.number(index);
        (void)doc.text(index);
        break;
    case json::Type::Array: {
        std::uint32_t child = index + 1;
        for (std::uint32_t i = 0; i < node.count(); ++i)
            child = walk(doc, child, node.next);
        if (child != node.next)
            std::abort();
        break;
    }
    case json::Type::Object: {
        std::uint32_t child = index + 1;
        json::Document::MemberHint hint;
        for (std::uint32_t i = 0; i < node.count(); ++i) {
            if (doc.node(child).type != json::Type::String)
                std::abort();
            const QString key = doc.string(child);
            // Every key of the kind decoders ask for (ASCII, no NUL) is found again, with and without the
            // hint of the lookups before it.
            const bool plain = std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() > 0 && c.unicode() < 0x80; });
            if (plain && (!doc.member(index, key.toLatin1().constData()) || !doc.member(index, key.toLatin1().constData(), &hint)))
                std::abort();
            child = walk(doc, child + 1, node.next);
        }
        if (child != node.next)
            std::abort();
        break;
    }
    case json::Type::Null:
    case json::Type::Bool: break;
    }
    return node.next;
}

template <class Decode>
void decodeOrRefuse(const JsonReader& reader, Decode&& decode)
{
    try {
        (void)decode(reader);
    } catch (const DecodingError&) {
    } catch (const UnhandledTypeError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    try {
        const json::Document doc{bytes};
        std::uint32_t end = doc.node(doc.root()).next;
        if (walk(doc, doc.root(), end) != end)
            std::abort();
    } catch (const DecodingError&) {
    }

    try {
        (void)JsonReader::parseBoolean(bytes);
    } catch (const DecodingError&) {
    }

    std::optional<JsonReader> reader;
    try {
        reader.emplace(JsonReader::parse(bytes));
    } catch (const DecodingError&) {
        return 0;
    }
    decodeOrRefuse(*reader, [](const JsonReader& r) { return Items<TrackItem>::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return Items<AlbumItem>::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return Items<ArtistItem>::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return Items<JellyfinItem>::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return Items<Playlist>::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return Items<PlaylistItemItem>::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return TrackItem::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return AlbumItem::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return CollectionItems::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return SystemInfoPublicResponse::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return User::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return TrackLyricsItem::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return AuthenticateByNameResponse::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return QuickConnectStatus::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return Credentials::decode(r); });
    decodeOrRefuse(*reader, [](const JsonReader& r) { return ClientVersion::decode(r); });
    return 0;
}
