// The one row-diff engine, on an item model checked by Qt's own model tester: what a new read turns
// into (removals, a move of the kept rows, insertions, changed rows, or a reset), and that a row's
// persistent index follows it through a move.

#include "Sorvel/model/RowDiff.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QPersistentModelIndex>
#include <QStringList>

using namespace sorvel::model;

namespace {

// Feeds small lists to applyRowsById() and checks which row changes it reports and that the old
// list ends equal to the new one. Rows are matched by id, and full equality then tells whether a
// kept row changed. The list model passes each reported step on to Qt's own begin and end calls
// and logs it as text, so the model tester and persistent indexes see real changes. The last test
// uses plain numbers and a target that only logs.
struct Row {
    QString id;
    QString value;
    bool operator==(const Row&) const = default;
};

/// A list over rows, recording what each read became.
class Rows : public QAbstractListModel, public RowDiffTarget {
public:
    // Public so that a test can set the starting list directly, before a tester is attached and
    // without any signal.
    std::vector<Row> rows;
    QStringList steps;

    // A flat list: a valid parent has no children, as Qt requires of list models.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        return rows[std::size_t(index.row())].id + QLatin1Char('=') + rows[std::size_t(index.row())].value;
    }

    void apply(std::vector<Row> next, EmptySide emptySide)
    {
        steps.clear();
        // The list goes in by reference and is edited in place, between the begin and end calls
        // that reach this object.
        applyRowsById(rows, std::move(next), *this, emptySide);
    }

    void diffBeginReset() override { beginResetModel(); }
    void diffEndReset() override
    {
        endResetModel();
        steps << QStringLiteral("reset");
    }
    void diffBeginRemove(int first, int last) override
    {
        // First and last are both included, as in Qt, so "remove 1-2" stands for two rows.
        beginRemoveRows({}, first, last);
        steps << QStringLiteral("remove %1-%2").arg(first).arg(last);
    }
    void diffEndRemove() override { endRemoveRows(); }
    void diffBeginInsert(int first, int last) override
    {
        beginInsertRows({}, first, last);
        steps << QStringLiteral("insert %1-%2").arg(first).arg(last);
    }
    void diffEndInsert() override { endInsertRows(); }
    void diffChanged(int first, int last) override
    {
        emit dataChanged(index(first), index(last));
        steps << QStringLiteral("change %1-%2").arg(first).arg(last);
    }
    // The hint tells views that only the order of rows changes.
    void diffBeginMove() override { emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint); }
    void diffEndMove(const std::vector<int>& places) override
    {
        // Persistent indexes must be mapped to their new rows before layoutChanged is sent;
        // otherwise a selection would stay on its old row number and show another row.
        const QModelIndexList from = persistentIndexList();
        changePersistentIndexList(from, movedIndexes(*this, from, places));
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        steps << QStringLiteral("move");
    }
};

/// "a b=2 c": rows a, b and c, b with the value 2.
std::vector<Row> rowsOf(const char* text)
{
    std::vector<Row> rows;
    for (const QString& word : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto parts = word.split(QLatin1Char('='));
        // A word without an equals sign gets an empty value, so "a" reads as id a with no value.
        rows.push_back({parts.at(0), parts.size() > 1 ? parts.at(1) : QString{}});
    }
    return rows;
}

TEST(RowDiff, ANewReadBecomesTheFewestRowChanges)
{
    struct Case {
        const char* before;
        const char* after;
        // Decides what happens when one side has no rows: Reset gives a single model reset, Rows
        // gives an ordinary insertion or removal.
        EmptySide emptySide;
        QStringList steps;
    };
    // Row numbers hold at the moment of each step. For "a b c d" to "d x b=2 a", c leaves row 2,
    // the kept a b d are reordered to d b a, x goes in at row 1, and b, now at row 2, is reported
    // as changed.
    const Case cases[] = {
        {"a b c", "a b c", EmptySide::Reset, {}},
        {"a b c", "a b=2 c", EmptySide::Reset, {"change 1-1"}},
        {"a b", "a b c d", EmptySide::Reset, {"insert 2-3"}}, // the rest of a first window
        {"a b c d e", "a d e", EmptySide::Reset, {"remove 1-2"}},
        {"a c", "a b c d", EmptySide::Reset, {"insert 1-1", "insert 3-3"}},
        {"a b c", "c a b", EmptySide::Reset, {"move"}},
        {"a b c d", "d x b=2 a", EmptySide::Reset, {"remove 2-2", "move", "insert 1-1", "change 2-2"}},
        {"", "a b", EmptySide::Reset, {"reset"}},
        {"a b", "", EmptySide::Reset, {"reset"}},
        {"", "a b", EmptySide::Rows, {"insert 0-1"}},
        {"a b", "", EmptySide::Rows, {"remove 0-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string{c.before} + " -> " + c.after);
        Rows model;
        // Set before the tester is attached, since this assignment sends no signals.
        model.rows = rowsOf(c.before);
        QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
        model.apply(rowsOf(c.after), c.emptySide);
        EXPECT_EQ(model.steps, c.steps);
        EXPECT_EQ(model.rows, rowsOf(c.after));
    }
}

TEST(RowDiff, ARowKeepsItsPersistentIndexThroughAMove)
{
    Rows model;
    model.rows = rowsOf("a b c d");
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    const QPersistentModelIndex selected{model.index(1)};
    // The kept rows are first reordered to d c b a, which takes b from row 1 to row 2; x then goes
    // in at row 2 and pushes b to row 3.
    model.apply(rowsOf("d c x b a"), EmptySide::Reset);
    ASSERT_TRUE(selected.isValid());
    EXPECT_EQ(selected.row(), 3);
    EXPECT_EQ(selected.data().toString(), QStringLiteral("b="));
}

TEST(RowDiff, KeysAreRowsOfTheirOwn)
{
    // LiveQueryModel's rows are their keys: nothing changes in place.
    struct Keys final : RowDiffTarget {
        QStringList steps;
        void diffBeginReset() override {}
        void diffEndReset() override { steps << QStringLiteral("reset"); }
        void diffBeginRemove(int first, int last) override { steps << QStringLiteral("remove %1-%2").arg(first).arg(last); }
        void diffEndRemove() override {}
        void diffBeginInsert(int first, int last) override { steps << QStringLiteral("insert %1-%2").arg(first).arg(last); }
        void diffEndInsert() override {}
        void diffChanged(int, int) override { steps << QStringLiteral("change"); }
        void diffBeginMove() override {}
        void diffEndMove(const std::vector<int>&) override { steps << QStringLiteral("move"); }
    } target;
    std::vector<qint64> keys{1, 2, 3, 4};
    // 3 leaves row 2, the kept 1 2 4 become 4 2 1, and 5 goes in at row 2. A number is its own
    // key, so a kept one cannot differ and no change step is logged.
    applyRowsById(keys, std::vector<qint64>{4, 2, 5, 1}, target, EmptySide::Rows);
    EXPECT_EQ(target.steps, (QStringList{"remove 2-2", "move", "insert 2-2"}));
    EXPECT_EQ(keys, (std::vector<qint64>{4, 2, 5, 1}));
}

} // namespace
