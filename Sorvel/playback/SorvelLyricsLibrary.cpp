/*
 * Keeps up to two small files per item in a folder named after the server's host: one ending in
 * .json with the lyrics, one ending in .none with the track version for which the server had no
 * lyrics. Queued ids go from enqueue() through push() into drain(), a coroutine that skips what
 * these files already answer, awaits the client for the rest and writes the result. The flag
 * m_draining keeps a second drain from starting while one is suspended.
 */
#include "Sorvel/playback/SorvelLyricsLibrary.h"

#include "Sorvel/playback/SafePath.h"
#include "Sorvel/model/Locations.h"
#include "server-client/Addresses.h"
#include "server-client/Client.h"
#include "server-client/ClientErrors.h"
#include "SorvelLog/Log.h"
#include "SorvelLog/Handoff.h"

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

SorvelLyricsLibrary::SorvelLyricsLibrary(client::Client& client, QObject* parent) : QObject(parent), m_client(client)
{
    if (const auto folder = lyricsDirectory())
        QDir().mkpath(*folder);
}

std::optional<QString> SorvelLyricsLibrary::lyricsDirectory() const
{
    const auto root = model::FileManager::lyricsDirectory();
    if (!root)
        return std::nullopt;
    // Read anew at each call, so another server address leads to another folder; the constructor
    // creates the folder just for the address in use at that time.
    const QString host = m_client.credentials().serverUrl.host(QUrl::FullyDecoded);
    return childPath(*root, {host});
}

std::optional<QString> SorvelLyricsLibrary::fileOf(const QString& itemId, const QString& suffix) const
{
    // The id becomes part of a file name, so a text that does not look like a server id is refused
    // before a path is built.
    if (!client::looksLikeServerId(itemId))
        return std::nullopt;
    const auto folder = lyricsDirectory();
    if (!folder)
        return std::nullopt;
    return childPath(*folder, {itemId + suffix});
}

std::optional<QString> SorvelLyricsLibrary::lyricsFileUrl(const QString& itemId) const
{
    return fileOf(itemId, QStringLiteral(".json"));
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

bool SorvelLyricsLibrary::hasNoLyrics(const QString& itemId, const QString& version) const
{
    const auto path = fileOf(itemId, QStringLiteral(".none"));
    if (!path)
        return false;
    QFile file(*path);
    // A record written for another version does not match, so drain() asks the server again.
    return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()) == version;
}

void SorvelLyricsLibrary::rememberNoLyrics(const QString& itemId, const QString& version)
{
    const auto path = fileOf(itemId, QStringLiteral(".none"));
    if (!path)
        return;
    QSaveFile file(*path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(version.toUtf8());
        file.commit();
    }
}

void SorvelLyricsLibrary::enqueue(const QString& itemId, const QString& version)
{
    postTo(
        this,
        [this, itemId, version] {
            push({itemId, version});
        },
        Qt::QueuedConnection);
}

void SorvelLyricsLibrary::push(Queued item)
{
    m_queue.push_back(std::move(item));
    // A suspended drain finds the new item in the queue when it resumes; starting a second one
    // would fetch two at a time.
    if (!m_draining)
        drain();
}

QCoro::Task<> SorvelLyricsLibrary::drain()
{
    // The library can be destroyed while a fetch is awaited; this pointer then turns null, and the
    // coroutine ends before touching a member.
    QPointer self{this};
    m_draining = true;
    while (!m_queue.empty()) {
        const Queued item = m_queue.front();
        m_queue.pop_front();
        if (cachedLyrics(item.itemId) || !lyricsFileUrl(item.itemId) || hasNoLyrics(item.itemId, item.version))
            continue;
        std::optional<client::TrackLyricsItem> fetched;
        bool none = false;
        try {
            fetched = co_await m_client.lyrics(item.itemId);
        } catch (const client::ClientError& e) {
            // Other statuses, such as 500, leave no record, so a later enqueue() asks again.
            none = e.statusCode() == 404; // the server has none for it
        } catch (const std::exception&) {
            // No connection, a reply that does not decode: nothing to cache, asked again next time.
        }
        if (!self)
            co_return;
        if (fetched)
            store(*fetched, item.itemId);
        else if (none)
            rememberNoLyrics(item.itemId, item.version);
    }
    // Cleared before the signal, so a directly connected slot reads a pendingCount() of 0.
    m_draining = false;
    emit drained();
}

} // namespace sorvel::playback
