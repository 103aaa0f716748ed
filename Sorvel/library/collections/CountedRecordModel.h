#pragma once
// A live list of records that also shows, for each record, how many rows another request finds for it
// (a playlist's entries, a collection's albums). The counts are read with the records' window, off the
// GUI thread, so a count changes with the rows it counts like any other value of the row.

#include "Sorvel/model/LiveQueryModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sorvel::library {

template <class T>
class CountedRecordModel : public model::LiveQueryModel {
public:
    /// The request whose rows are counted for one record.
    using CountOf = std::function<model::FetchRequest(const T&)>;
    using Mapper = std::function<QVariant(const T&, qint64 count, int role)>;

    CountedRecordModel(model::PersistenceManager& persistence, model::FetchRequest request, CountOf countOf,
                       QHash<int, QByteArray> roles, Mapper map, QObject* parent = nullptr)
        : LiveQueryModel(persistence, std::move(request), parent)
        , m_countOf(std::move(countOf))
        , m_roles(std::move(roles))
        , m_map(std::move(map))
    {
        load();
    }
    ~CountedRecordModel() override { waitForJobs(); }

    QHash<int, QByteArray> roleNames() const override { return m_roles; }

    /// The record at `row` with its count, reading its window when needed.
    std::optional<std::pair<T, qint64>> record(int row) const
    {
        const auto [found, offset] = locate(row);
        const auto* window = static_cast<const Rows*>(found);
        if (!window || offset < 0 || static_cast<std::size_t>(offset) >= window->rows.size())
            return std::nullopt;
        const auto at = static_cast<std::size_t>(offset);
        return std::pair{window->rows[at], window->counts[at]};
    }

protected:
    struct Rows : Window {
        std::vector<T> rows;
        std::vector<qint64> counts;
    };

    std::shared_ptr<const Window> readWindow(model::Store& store, const model::FetchRequest& request) const override
    {
        auto window = std::make_shared<Rows>();
        window->rows = store.reads().fetch<T>(request);
        window->counts.reserve(window->rows.size());
        for (const T& row : window->rows)
            window->counts.push_back(store.reads().count(m_countOf(row)));
        return window;
    }
    QVariant windowData(const Window& window, int offsetInWindow, int role) const override
    {
        const auto& rows = static_cast<const Rows&>(window);
        if (offsetInWindow < 0 || offsetInWindow >= static_cast<int>(rows.rows.size()))
            return {};
        const auto at = static_cast<std::size_t>(offsetInWindow);
        return m_map(rows.rows[at], rows.counts[at], role);
    }

private:
    CountOf m_countOf;
    QHash<int, QByteArray> m_roles;
    Mapper m_map;
};

} // namespace sorvel::library
