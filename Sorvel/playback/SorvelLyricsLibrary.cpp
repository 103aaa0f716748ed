#include "Sorvel/playback/SorvelLyricsLibrary.h"

#include "Sorvel/playback/SafePath.h"
#include "Sorvel/model/Locations.h"
#include "server-client/Addresses.h"
#include "server-client/Client.h"
#include "SorvelLog/Log.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>

namespace sorvel::playback {
namespace {

const auto& log()
{
    static const auto logger = sorvel::log::logger("SorvelLyricsLibrary");
    return logger;
}

} // namespace

SorvelLyricsLibrary::SorvelLyricsLibrary(client::Client& client, QObject* parent)
    : QObject(parent)
    , m_client(client)
{
    if (const auto folder = lyricsDirectory())
        QDir().mkpath(*folder);
}

std::optional<QString> SorvelLyricsLibrary::lyricsDirectory() const
{
    const auto root = model::FileManager::lyricsDirectory();
    if (!root)
        return std::nullopt;
    const QString host = m_client.credentials().serverUrl.host(QUrl::FullyDecoded);
    return childPath(*root, {host});
}

std::optional<QString> SorvelLyricsLibrary::lyricsFileUrl(const QString& itemId) const
{
    if (!client::looksLikeServerId(itemId))
        return std::nullopt;
    const auto folder = lyricsDirectory();
    if (!folder)
        return std::nullopt;
    return childPath(*folder, {itemId + QStringLiteral(".json")});
}

std::optional<client::TrackLyricsItem> SorvelLyricsLibrary::cachedLyrics(const QString& itemId) const
{
    const auto path = lyricsFileUrl(itemId);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        return client::TrackLyricsItem::decode(client::JsonReader::parse(file.readAll()));
    } catch (const std::exception&) {
        // An unreadable file counts as missing; the next fetch replaces it.
        return std::nullopt;
    }
}

void SorvelLyricsLibrary::store(const client::TrackLyricsItem& lyrics, const QString& itemId)
{
    const auto path = lyricsFileUrl(itemId);
    if (!path)
        return;
    QSaveFile file(*path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(lyrics.toJson()).toJson(QJsonDocument::Compact));
        file.commit();
    }
    SLOG(log(), debug, "stored lyrics in cache for itemId=" + itemId.toStdString(), {});
}

void SorvelLyricsLibrary::enqueue(const QString& itemId)
{
    QMetaObject::invokeMethod(this, [this, itemId] { push(itemId); }, Qt::QueuedConnection);
}

void SorvelLyricsLibrary::push(const QString& itemId)
{
    m_queue.push_back(itemId);
    if (!m_draining)
        drain();
}

QCoro::Task<> SorvelLyricsLibrary::drain()
{
    QPointer self{this};
    m_draining = true;
    while (!m_queue.empty()) {
        const QString itemId = m_queue.front();
        m_queue.pop_front();
        if (cachedLyrics(itemId) || !lyricsFileUrl(itemId))
            continue;
        std::optional<client::TrackLyricsItem> fetched;
        try {
            fetched = co_await m_client.lyrics(itemId);
        } catch (const std::exception&) {
            // No lyrics on the server, no connection, a reply that does not decode: nothing to cache.
        }
        if (!self)
            co_return;
        if (fetched)
            store(*fetched, itemId);
    }
    m_draining = false;
    emit drained();
}

} // namespace sorvel::playback
