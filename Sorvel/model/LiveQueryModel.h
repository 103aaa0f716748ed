#pragma once
// A list model over one fetch request that stays current: when a committed write touches a table the
// request reads, the request is read again off the GUI thread (the rows' keys, and the windows in view)
// and the new result is applied as removed, moved, inserted and changed rows, never as a reset while rows
// stay, so a view keeps its scroll position, selection and current row through a background sync. Rows
// are read a window of kWindowSize rows at a time; only a few windows are kept, and the ones next to
// those in use are read ahead in the background. Main thread.

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/RowDiff.h"

#include <QAbstractListModel>
#include <QFuture>
#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sorvel::model {

class LiveQueryModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    static constexpr int kWindowSize = 100;
    static constexpr std::size_t kKeptWindows = 6;

    LiveQueryModel(PersistenceManager& persistence, FetchRequest request, QObject* parent = nullptr);
    /// Waits for its background reads (they are short).
    ~LiveQueryModel() override;

    /// Replaces the request and re-runs it (a new sort order, a new set of enabled libraries): a reset.
    void setRequest(FetchRequest request);
    const FetchRequest& request() const { return m_request; }

    int count() const { return m_count; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    /// Re-runs the request now, on this thread, and applies the difference as row changes.
    void refresh();

    /// Windows read on the GUI thread because rows were asked for that no background read had brought
    /// (the first rows, a jump); for tests and figures.
    int foregroundReads() const { return m_foregroundReads; }
    /// True while a background re-read is running or queued.
    bool refreshing() const { return m_jobPending || m_dirty; }

signals:
    void countChanged();
    /// The request failed; the list is then empty. `reason` is the store's error.
    void failed(const QString& reason);
    /// A re-read of the request has been applied.
    void refreshed();

protected:
    /// One window's rows, as a subclass keeps them.
    struct Window {
        virtual ~Window() = default;
    };
    /// Reads the rows of `request` (its offset and limit set to one window). Called on any thread, with a
    /// connection of that thread; must not touch the model.
    virtual std::shared_ptr<const Window> readWindow(Store& store, const FetchRequest& request) const = 0;
    virtual QVariant windowData(const Window& window, int offsetInWindow, int role) const = 0;
    /// The window holding `row`, read now when it is not loaded; none when it cannot be read.
    const Window* windowFor(int row) const;
    /// Where the row's record is: its window and its offset there. While rows are being moved the row is
    /// found by its key among the rows read before and by the re-read, so observers of the row signals
    /// read the right record; none when it cannot be had.
    std::pair<const Window*, int> locate(int row) const;
    /// Makes sure the window holding `row` is loaded; false when it cannot be read.
    bool ensureRow(int row) const { return windowFor(row) != nullptr; }
    /// Counts the rows and reads their keys in the background: the first load of a subclass.
    void load();
    /// Waits for the background reads; a subclass's destructor calls it, since they call readWindow().
    void waitForJobs();

private:
    struct Result;
    struct Link;

    FetchRequest windowRequest(int window) const;
    void onTablesChanged(const StoreChange& change);
    void startJob();
    void apply(Result result);
    void applyKeys(std::vector<qint64> next);
    // A key is its row, so a diff of keys reports no changed rows: values change in the windows.
    friend class RowDiffNotifier<LiveQueryModel>;
    RowDiffNotifier<LiveQueryModel> m_diff{*this};
    void diffRowsSettled() { m_count = int(m_keys.size()); }
    void install(std::map<int, std::shared_ptr<const Window>> windows) const;
    void clearWindows() const;
    void touch(int window) const;
    void prefetchAround(int window) const;
    void resetTo(int count);
    /// Runs `work` on the reading pool with a connection of its own, filling a copy of `base` (a failure
    /// sets its error); apply() gets it on this thread unless the model went first.
    QFuture<void> run(Result base, std::function<void(Store&, Result&)> work) const;

    PersistenceManager& m_persistence;
    FetchRequest m_request;
    QSet<QString> m_tables;
    int m_count = 0;
    std::vector<qint64> m_keys;    // the rows' primary keys, in order
    bool m_keysKnown = false;      // false until the first background read gave them
    quint64 m_version = 0;         // counts structural changes; results of an older version are dropped
    QFuture<void> m_job;           // the re-read of the request, at most one at a time
    bool m_jobPending = false;     // from its start until its result is applied
    bool m_dirty = false;          // a change arrived while the job ran
    bool m_applying = false;       // rows are being moved: no reads on the GUI thread meanwhile
    mutable int m_askedFirst = -1; // rows asked for while applying
    mutable int m_askedLast = -1;
    mutable int m_foregroundReads = 0;
    mutable std::map<int, std::shared_ptr<const Window>> m_windows;
    // While applying: each known key's record, from the windows read before and the fresh ones.
    std::unordered_map<qint64, std::pair<std::shared_ptr<const Window>, int>> m_byKey;
    mutable std::deque<int> m_loaded; // loaded windows, most recently used last
    mutable std::set<int> m_prefetching;
    mutable std::vector<QFuture<void>> m_prefetches;
    std::shared_ptr<Link> m_link;
};

/// A live list of records of type T; `map` turns a record and a role into the value a view shows.
template <class T>
class RecordListModel : public LiveQueryModel {
public:
    using Mapper = std::function<QVariant(const T&, int role)>;

    RecordListModel(PersistenceManager& persistence, FetchRequest request, QHash<int, QByteArray> roles, Mapper map,
                    QObject* parent = nullptr)
        : LiveQueryModel(persistence, std::move(request), parent)
        , m_roles(std::move(roles))
        , m_map(std::move(map))
    {
        load();
    }
    ~RecordListModel() override { waitForJobs(); }

    QHash<int, QByteArray> roleNames() const override { return m_roles; }

    /// The record at `row`, reading its window when needed.
    std::optional<T> record(int row) const
    {
        const auto [found, offset] = locate(row);
        const auto* window = static_cast<const Rows*>(found);
        if (!window)
            return std::nullopt;
        const std::size_t at = static_cast<std::size_t>(offset);
        if (at >= window->rows.size())
            return std::nullopt;
        return window->rows[at];
    }

protected:
    struct Rows : Window {
        std::vector<T> rows;
    };

    std::shared_ptr<const Window> readWindow(Store& store, const FetchRequest& request) const override
    {
        auto window = std::make_shared<Rows>();
        window->rows = store.reads().fetch<T>(request);
        return window;
    }
    QVariant windowData(const Window& window, int offsetInWindow, int role) const override
    {
        const auto& rows = static_cast<const Rows&>(window).rows;
        if (offsetInWindow >= static_cast<int>(rows.size()))
            return {};
        return m_map(rows[static_cast<std::size_t>(offsetInWindow)], role);
    }

private:
    QHash<int, QByteArray> m_roles;
    Mapper m_map;
};

} // namespace sorvel::model
