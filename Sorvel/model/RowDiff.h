#pragma once
// Applies a new read of a model's rows as row changes keyed by id, so a view keeps its scroll position,
// selection and current row: rows that went are removed in runs, rows kept that changed places move in
// one layout change that carries every persistent index along, new rows are inserted in runs at their
// places and changed ones reported. The one mechanism of every live list and table.

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace sorvel::model {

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
    /// The rows kept take new places (a layout change); `places[i]` is the new place of the row at i.
    virtual void diffBeginMove() = 0;
    virtual void diffEndMove(const std::vector<int>& places) = 0;

protected:
    ~RowDiffTarget() = default;
};

/// The persistent indexes `from` at the new places of their rows (see RowDiffTarget::diffEndMove).
inline QModelIndexList movedIndexes(const QAbstractItemModel& model, const QModelIndexList& from, const std::vector<int>& places)
{
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from)
        to.append(model.index(places[std::size_t(old.row())], old.column(), old.parent()));
    return to;
}

/// The one RowDiffTarget of the item models: each step of applyRowsById() becomes `Model`'s own
/// notification; a changed row redraws all its cells and a move carries every persistent index along.
/// `Model` (a list or table model) holds one, passes it to applyRowsById() and befriends it; a model
/// that counts its rows has `diffRowsSettled()` called just before the views hear of a reset, removal
/// or insertion.
template <class Model>
class RowDiffNotifier final : public RowDiffTarget {
public:
    explicit RowDiffNotifier(Model& model) : m_model{model} {}

    void diffBeginReset() override { m_model.beginResetModel(); }
    void diffEndReset() override
    {
        settled();
        m_model.endResetModel();
    }
    void diffBeginRemove(int first, int last) override { m_model.beginRemoveRows({}, first, last); }
    void diffEndRemove() override
    {
        settled();
        m_model.endRemoveRows();
    }
    void diffBeginInsert(int first, int last) override { m_model.beginInsertRows({}, first, last); }
    void diffEndInsert() override
    {
        settled();
        m_model.endInsertRows();
    }
    void diffChanged(int first, int last) override
    {
        const int lastColumn = item().columnCount({}) - 1;
        emit item().dataChanged(item().index(first, 0), item().index(last, lastColumn));
    }
    void diffBeginMove() override { emit item().layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint); }
    void diffEndMove(const std::vector<int>& places) override
    {
        const QModelIndexList from = m_model.persistentIndexList();
        m_model.changePersistentIndexList(from, movedIndexes(m_model, from, places));
        emit item().layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    // Through the base: a list model keeps its one column private, and a model may name a signal of
    // its own like the base's (layoutChanged).
    QAbstractItemModel& item() { return m_model; }

    void settled()
    {
        if constexpr (requires { m_model.diffRowsSettled(); })
            m_model.diffRowsSettled();
    }

    Model& m_model;
};

/// A row's id: a key itself, or its `id` member.
inline qint64 rowDiffId(qint64 key) { return key; }
template <class Row>
const QString& rowDiffId(const Row& row)
{
    return row.id;
}

enum class EmptySide {
    Reset, // a read with no rows, or the first rows, reset the model (rows shown at once)
    Rows,  // they are removed or inserted as rows like any other
};

/// `Row` has an id (see rowDiffId), unique among the rows, and `operator==`.
template <class Row>
void applyRowsById(std::vector<Row>& rows, std::vector<Row> next, RowDiffTarget& target, EmptySide emptySide = EmptySide::Reset)
{
    using Id = std::decay_t<decltype(rowDiffId(rows.front()))>;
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
    if (emptySide == EmptySide::Reset && (rows.empty() || next.empty())) {
        reset();
        return;
    }
    // The rows shown begin the new list (the rest of a list whose first window came first): the new
    // rows go at the end in one run, with no lookup by id.
    if (next.size() >= rows.size() && std::equal(rows.begin(), rows.end(), next.begin(), [](const Row& a, const Row& b) {
            return rowDiffId(a) == rowDiffId(b);
        })) {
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
    QSet<Id> inNext;
    inNext.reserve(static_cast<qsizetype>(next.size()));
    for (const auto& row : next)
        inNext.insert(rowDiffId(row));
    // Rows that went, in runs from the end so the earlier positions hold.
    for (int end = static_cast<int>(rows.size()) - 1; end >= 0;) {
        if (inNext.contains(rowDiffId(rows[static_cast<std::size_t>(end)]))) {
            --end;
            continue;
        }
        int first = end;
        while (first > 0 && !inNext.contains(rowDiffId(rows[static_cast<std::size_t>(first - 1)])))
            --first;
        target.diffBeginRemove(first, end);
        rows.erase(rows.begin() + first, rows.begin() + end + 1);
        target.diffEndRemove();
        end = first - 1;
    }
    // The rows kept, in the new order: where it differs, they move in one layout change.
    QHash<Id, int> place;
    place.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows)
        place.insert(rowDiffId(row), -1);
    bool inOrder = true;
    int at = 0;
    for (const auto& row : next) {
        const auto found = place.find(rowDiffId(row));
        if (found == place.end())
            continue;
        if (rowDiffId(rows[std::size_t(at)]) != rowDiffId(row))
            inOrder = false;
        *found = at++;
    }
    if (!inOrder) {
        std::vector<int> places(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            places[i] = place.value(rowDiffId(rows[i]));
        target.diffBeginMove();
        std::vector<Row> moved(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            moved[std::size_t(places[i])] = std::move(rows[i]);
        rows = std::move(moved);
        target.diffEndMove(places);
    }
    // New rows, in runs at their places.
    for (std::size_t i = 0; i < next.size();) {
        if (place.contains(rowDiffId(next[i]))) {
            ++i;
            continue;
        }
        std::size_t last = i;
        while (last + 1 < next.size() && !place.contains(rowDiffId(next[last + 1])))
            ++last;
        target.diffBeginInsert(static_cast<int>(i), static_cast<int>(last));
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(i), next.begin() + static_cast<std::ptrdiff_t>(i),
                    next.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        target.diffEndInsert();
        i = last + 1;
    }
    changed(next.size());
}

} // namespace sorvel::model
