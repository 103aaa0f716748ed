#pragma once
// Applies a new read of a model's rows as row changes keyed by id, so a view keeps its scroll position,
// selection and current row: rows that went are removed, new ones inserted at their places, changed
// ones reported; only a new order of the rows kept (or an empty side) resets. One mechanism for every
// list and table of the tracks module.

#include <QHash>
#include <QSet>
#include <QString>

#include <cstddef>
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
    if (rows.empty() || next.empty()) {
        reset();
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
    // Changed values, in runs.
    for (std::size_t i = 0; i < next.size();) {
        if (rows[i] == next[i]) {
            ++i;
            continue;
        }
        std::size_t last = i;
        while (last + 1 < next.size() && !(rows[last + 1] == next[last + 1]))
            ++last;
        for (std::size_t j = i; j <= last; ++j)
            rows[j] = std::move(next[j]);
        target.diffChanged(static_cast<int>(i), static_cast<int>(last));
        i = last + 1;
    }
}

} // namespace sorvel::tracks
