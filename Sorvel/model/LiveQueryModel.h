#pragma once
// A list model over one fetch request that stays current: it re-runs when a committed write touches a
// table the request reads. Rows are read lazily, a window of kWindowSize rows at a time, and only a few
// windows are kept, so a list of 100,000 rows costs one count and the windows on screen. Main thread.

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/PersistenceManager.h"

#include <QAbstractListModel>
#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace sorvel::model {

class LiveQueryModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    static constexpr int kWindowSize = 100;
    static constexpr std::size_t kKeptWindows = 6;

    LiveQueryModel(PersistenceManager& persistence, FetchRequest request, QObject* parent = nullptr);

    /// Replaces the request and re-runs it (a new sort order, a new set of enabled libraries).
    void setRequest(FetchRequest request);
    const FetchRequest& request() const { return m_request; }

    int count() const { return m_count; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    /// Re-runs the request now: a reset when the number of rows changed, else a change of every row.
    void refresh();

signals:
    void countChanged();
    /// The request failed; the list is then empty. `reason` is the store's error.
    void failed(const QString& reason);

protected:
    /// Reads the rows of `request` (its offset and limit set to one window) into window `window`.
    virtual void loadWindow(int window, Store& store, const FetchRequest& request) const = 0;
    virtual QVariant windowData(int window, int offsetInWindow, int role) const = 0;
    virtual void dropWindow(int window) const = 0;
    /// Makes sure the window holding `row` is loaded; false when it cannot be read.
    bool ensureRow(int row) const;

private:
    void onTablesChanged(const StoreChange& change);
    void clearWindows();

    PersistenceManager& m_persistence;
    FetchRequest m_request;
    QSet<QString> m_tables;
    int m_count = 0;
    bool m_refreshQueued = false;
    mutable std::deque<int> m_loaded;   // loaded windows, most recently used last
};

/// A live list of records of type T; `map` turns a record and a role into the value a view shows.
template <class T>
class RecordListModel : public LiveQueryModel {
public:
    using Mapper = std::function<QVariant(const T&, int role)>;

    RecordListModel(PersistenceManager& persistence, FetchRequest request, QHash<int, QByteArray> roles, Mapper map,
                    QObject* parent = nullptr)
        : LiveQueryModel(persistence, std::move(request), parent), m_roles(std::move(roles)), m_map(std::move(map))
    {
        refresh();
    }

    QHash<int, QByteArray> roleNames() const override { return m_roles; }

    /// The record at `row`, reading its window when needed.
    std::optional<T> record(int row) const
    {
        if (!ensureRow(row))
            return std::nullopt;
        const auto& rows = m_windows.at(row / kWindowSize);
        const std::size_t at = static_cast<std::size_t>(row % kWindowSize);
        if (at >= rows.size())
            return std::nullopt;
        return rows[at];
    }

protected:
    void loadWindow(int window, Store& store, const FetchRequest& request) const override
    {
        m_windows[window] = store.fetch<T>(request);
    }
    QVariant windowData(int window, int offsetInWindow, int role) const override
    {
        const auto& rows = m_windows.at(window);
        if (offsetInWindow >= static_cast<int>(rows.size()))
            return {};
        return m_map(rows[static_cast<std::size_t>(offsetInWindow)], role);
    }
    void dropWindow(int window) const override { m_windows.erase(window); }

private:
    QHash<int, QByteArray> m_roles;
    Mapper m_map;
    mutable std::map<int, std::vector<T>> m_windows;
};

} // namespace sorvel::model
