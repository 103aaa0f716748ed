#pragma once
// Applies a new read of a model's rows as row changes keyed by id, so a view keeps its scroll position,
// selection and current row: rows that went are removed, new ones inserted at their places, changed
// ones reported; only a new order of the rows kept (or an empty side) resets. One mechanism for every
// list and table of the tracks module.

#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace sorvel::tracks {

/// What a model does while its rows change; each call maps onto the item model's own notifications.
class RowDiffTarget {
public:
    virtual void diffBeginReset() = 0;
    virtual void diffEndReset() = 0;
    virtual void diffBeginRemove(int first, int last) = 0;
    virtual void diffEndRemove() = 0;
    virtual void diffBeginInsert(int first, int last) = 0;
    virtual void diffEndInsert() = 0;
    virtual void diffChanged(int first, int last) = 0;

protected:
    ~RowDiffTarget() = default;
};

/// `Row` has a QString `id`, unique among the rows, and `operator==`.
template <class Row>
void applyRowsById(std::vector<Row>& rows, std::vector<Row> next, RowDiffTarget& target)
{
    const auto reset = [&] {
        target.diffBeginReset();
        rows = std::move(next);
        target.diffEndReset();
    };
    // Changed values among the first `count` rows (at the same places in both), in runs.
    const auto changed = [&](std::size_t count) {
        for (std::size_t i = 0; i < count;) {
            if (rows[i] == next[i]) {
                ++i;
                continue;
            }
            std::size_t last = i;
            while (last + 1 < count && !(rows[last + 1] == next[last + 1]))
                ++last;
            for (std::size_t j = i; j <= last; ++j)
                rows[j] = std::move(next[j]);
            target.diffChanged(static_cast<int>(i), static_cast<int>(last));
            i = last + 1;
        }
    };
    if (rows.empty() || next.empty()) {
        reset();
        return;
    }
    // The rows shown begin the new list (the rest of a list whose first window came first): the new
    // rows go at the end in one run, with no lookup by id.
    if (next.size() >= rows.size()
        && std::equal(rows.begin(), rows.end(), next.begin(), [](const Row& a, const Row& b) { return a.id == b.id; })) {
        const std::size_t shown = rows.size();
        changed(shown);
        if (next.size() > shown) {
            target.diffBeginInsert(static_cast<int>(shown), static_cast<int>(next.size()) - 1);
            rows.insert(rows.end(), std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(shown)),
                        std::make_move_iterator(next.end()));
            target.diffEndInsert();
        }
        return;
    }
    QHash<QString, int> inNext;
    inNext.reserve(static_cast<int>(next.size()));
    for (std::size_t i = 0; i < next.size(); ++i)
        inNext.insert(next[i].id, static_cast<int>(i));
    // Rows that went, in runs from the end so the earlier positions hold.
    for (int end = static_cast<int>(rows.size()) - 1; end >= 0;) {
        if (inNext.contains(rows[static_cast<std::size_t>(end)].id)) {
            --end;
            continue;
        }
        int first = end;
        while (first > 0 && !inNext.contains(rows[static_cast<std::size_t>(first - 1)].id))
            --first;
        target.diffBeginRemove(first, end);
        rows.erase(rows.begin() + first, rows.begin() + end + 1);
        target.diffEndRemove();
        end = first - 1;
    }
    // The rows kept must be in the new order; a move is read as a new list.
    QSet<QString> kept;
    kept.reserve(static_cast<int>(rows.size()));
    for (const auto& row : rows)
        kept.insert(row.id);
    std::size_t at = 0;
    for (const auto& row : next) {
        if (!kept.contains(row.id))
            continue;
        if (at >= rows.size() || rows[at].id != row.id) {
            reset();
            return;
        }
        ++at;
    }
    // New rows, in runs at their places.
    for (std::size_t i = 0; i < next.size();) {
        if (kept.contains(next[i].id)) {
            ++i;
            continue;
        }
        std::size_t last = i;
        while (last + 1 < next.size() && !kept.contains(next[last + 1].id))
            ++last;
        target.diffBeginInsert(static_cast<int>(i), static_cast<int>(last));
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(i), next.begin() + static_cast<std::ptrdiff_t>(i),
                    next.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        target.diffEndInsert();
        i = last + 1;
    }
    changed(next.size());
}

} // namespace sorvel::tracks
