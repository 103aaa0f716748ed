/*
 * Shows one album drawn at random from the scope and kept here as a copy. A pick counts the pool,
 * asks the generator for a position and reads the single row there. The properties, Play and the
 * page link all work from that copy, so they agree until the next shuffle replaces it and emits
 * one signal for all of them. Without an album the texts and links are empty and Play does
 * nothing.
 */
#include "Sorvel/library/home/RandomAlbum.h"

#include "BlurhashImage/ArtworkSource.h"
#include "Sorvel/library/home/HomeQueries.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/session/AppState.h"
#include "SorvelLog/Log.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <memory>

namespace sorvel::library::home {

RandomAlbum::Generator RandomAlbum::systemGenerator()
{
    return [](qint64 bound) { return QRandomGenerator::system()->bounded(bound); };
}

RandomAlbum::Generator RandomAlbum::seededGenerator(quint32 seed)
{
    // Copies of a std::function copy what it holds; the shared pointer lets them all go on with
    // one sequence instead of each starting over.
    return [random = std::make_shared<QRandomGenerator>(seed)](qint64 bound) { return random->bounded(bound); };
}

RandomAlbum::RandomAlbum(model::PersistenceManager& persistence, session::AppState* appState, const QStringList& libraryIds,
                         Generator generator, QObject* parent)
    : QObject(parent)
    , m_persistence(persistence)
    , m_appState(appState)
    , m_pool(albumPool(libraryIds))
    , m_generator(std::move(generator))
{
    // Needs the pool and the generator, which the initialisers above have set.
    m_album = pick();
}

std::optional<model::Album> RandomAlbum::pick()
{
    try {
        model::Store& store = m_persistence.store();
        const qint64 count = store.reads().count(m_pool);
        // The generator requires a bound above zero.
        if (count <= 0)
            return std::nullopt;
        model::FetchRequest one = m_pool;
        // Guards against a supplied generator that leaves its range: with 5 albums the offsets are
        // 0 to 4, and a draw of 5 becomes 4.
        one.offset = std::clamp<qint64>(m_generator(count), 0, count - 1);
        one.limit = 1;
        const auto found = store.reads().fetch<model::Album>(one);
        // The count and this read are separate, so the pool may have shrunk in between.
        if (found.empty())
            return std::nullopt;
        return found.front();
    } catch (const std::exception& e) {
        static const auto log = sorvel::log::logger("RandomAlbum");
        SLOG(log, error, "could not pick an album", {{"error", e.what()}});
        return std::nullopt;
    }
}

QString RandomAlbum::albumId() const { return m_album ? m_album->id.value_or(QString{}) : QString{}; }

QString RandomAlbum::title() const
{
    // An album without a name gets the placeholder, while having no album gives an empty string.
    return m_album ? m_album->name.value_or(QCoreApplication::translate("Library", "Untitled album")) : QString{};
}

QString RandomAlbum::artistName() const { return m_album ? m_album->artistName() : QString{}; }

QUrl RandomAlbum::artwork() const { return m_album ? blurhashimage::artworkSource(m_album->id, m_album->primaryImageTag) : QUrl{}; }

QString RandomAlbum::blurhash() const { return m_album ? m_album->primaryImageBlurhash.value_or(QString{}) : QString{}; }

void RandomAlbum::shuffle()
{
    m_album = pick();
    // Emitted even if the same album or none came up.
    emit changed();
}

void RandomAlbum::play()
{
    if (m_album && m_appState)
        m_appState->play(*m_album, 0);
}

shell::ActiveView RandomAlbum::destination() const
{
    if (!m_album || !m_album->id)
        return {};
    return shell::ActiveView::album(std::nullopt, *m_album->id, std::nullopt);
}

} // namespace sorvel::library::home
