/*
 * Turns the saved id lists into a plan: each list is trimmed, all are looked up in one call, and
 * tracks outside the enabled libraries are dropped. The found tracks sit in a hash, which has no
 * order, so the saved lists alone decide order and repeats.
 */
#include "Sorvel/playback/QueueRestore.h"

#include "Sorvel/model/Store.h"

#include <QHash>
#include <QSet>

#include <chrono>

namespace sorvel::playback {
namespace {

constexpr int kRestoreLimit = 100;

std::vector<model::Track> inOrder(const QStringList& ids, const QHash<QString, model::Track>& found)
{
    std::vector<model::Track> tracks;
    for (const QString& id : ids)
        if (auto it = found.find(id); it != found.end())
            tracks.push_back(*it);
    return tracks;
}

} // namespace

std::optional<QueueRestorePlan> planQueueRestore(model::Store& store, const model::PlaybackQueueSnapshot& snapshot)
{
    // The history is cut from its front, since its latest plays stand last: of 130 ids, mid(30)
    // keeps the last 100.
    const QStringList history = snapshot.history.mid(std::max<qsizetype>(0, snapshot.history.size() - kRestoreLimit));
    const QStringList upcoming = snapshot.upcoming.mid(0, kRestoreLimit);
    const QStringList upNext = snapshot.upNext.value_or(QStringList{}).mid(0, kRestoreLimit);

    const QStringList enabledIds = store.reads().enabledLibraryIds();
    const QSet<QString> enabled(enabledIds.cbegin(), enabledIds.cend());
    QHash<QString, model::Track> found;
    for (const auto& track : store.reads().tracks(history + upcoming + upNext))
        if (track.id && track.libraryId && enabled.contains(*track.libraryId))
            found.insert(*track.id, track);

    QueueRestorePlan plan;
    plan.items = inOrder(history, found);
    // Taken before the upcoming tracks are appended: if 3 of 5 history ids are found, index 3 is
    // the first surviving upcoming track.
    plan.index = int(plan.items.size());
    const auto rest = inOrder(upcoming, found);
    plan.items.insert(plan.items.end(), rest.begin(), rest.end());
    plan.upNext = inOrder(upNext, found);
    // The position belongs to the saved current track only.
    const bool currentSurvived = !upcoming.isEmpty() && found.contains(upcoming.front());
    plan.positionSeconds = currentSurvived ? std::chrono::duration<double>(snapshot.currentDuration).count() : 0.0;
    if (plan.items.empty() && plan.upNext.empty())
        return std::nullopt;
    return plan;
}

} // namespace sorvel::playback
