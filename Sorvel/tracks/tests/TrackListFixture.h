/*
 * Fills a store with five pieces by Bach, inserted out of album order so that a list has to sort
 * them, and taps a logger so that a test can count its lines. The constructor inserts and flushes;
 * a test then hands the store's persistence to a model and finds tracks by the numbers passed to
 * part().
 */
#pragma once
// The songs store plus an album on two discs whose tracks name their works ("Suite 1: Prelude"), and a
// way to watch what a logger writes.

#include "testing/model/SongsFixture.h"
#include "SorvelLog/Log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>

namespace sorvel::tracks::testing {

// Tests find the track again as hexId(n), so `n` has to be unique within a store.
inline model::TrackUpsert part(int n, const char* name, qint64 disc, qint64 index, qint64 seconds)
{
    model::TrackUpsert t = song(n, name, "Bach", "", seconds, at(n));
    t.albumId = hexId(0xa3);
    t.discNumber = disc;
    t.indexNumber = index;
    t.artistNames = {QStringLiteral("Bach")};
    return t;
}

struct TrackListStore : SongsStore {
    TrackListStore()
    {
        model::AlbumUpsert suites;
        suites.id = hexId(0xa3);
        suites.name = QStringLiteral("Suites");
        suites.sortName = QStringLiteral("suites");
        suites.albumArtist = QStringLiteral("Bach");
        store().syncWrites().upsertAlbums(QStringLiteral("lib"), {suites}, at());
        // Play order is 0x34, 0x33, 0x35, 0x31, 0x32 (positions 0 to 4), 600 seconds together. The
        // jump to number 12 gives the number column a second digit.
        store().syncWrites().upsertTracks(QStringLiteral("lib"),
                                          {part(0x31, "Suite 2: Prelude", 2, 1, 120), part(0x32, "Suite 2: Allemande", 2, 2, 180),
                                           part(0x33, "Suite 1: Courante", 1, 2, 150), part(0x34, "Suite 1: Prelude", 1, 1, 90),
                                           part(0x35, "Suite 3: Gigue", 1, 12, 60)},
                                          at());
        persistence->flushChanges(); // see SongsStore
    }
};

/// Collects what the logger `name` writes while it lives.
class LogCapture {
public:
    explicit LogCapture(std::string name) : m_name(std::move(name))
    {
        m_sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
        // Message text only, with an empty line end, so count() can compare from the first
        // character.
        m_sink->set_formatter(std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, ""));
        log::logger(m_name)->sinks().push_back(m_sink);
    }
    ~LogCapture()
    {
        auto& sinks = log::logger(m_name)->sinks();
        // Takes out this sink alone, found by pointer; the logger keeps its other sinks.
        sinks.erase(std::remove(sinks.begin(), sinks.end(), m_sink), sinks.end());
    }
    std::vector<std::string> lines() const { return m_sink->last_formatted(); }
    /// Lines that start with `prefix`.
    int count(const std::string& prefix) const
    {
        const auto all = lines();
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

private:
    std::string m_name;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> m_sink;
};

} // namespace sorvel::tracks::testing
