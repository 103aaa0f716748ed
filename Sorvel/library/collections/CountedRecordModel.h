#pragma once
// A live list of records that also shows, for each record, what other requests find for it: how many
// rows (a playlist's entries, a collection's albums), their length and the first covers of a mosaic.
// They are read with the records' window, off the GUI thread, so they change with the rows they come
// from like any other value of the row.

#include "Sorvel/model/LiveQueryModel.h"

#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sorvel::library {

/// What is read for one record besides the record itself.
struct RowFacts {
    /// The rows counted for it (a playlist's entries, a collection's or a genre's albums).
    qint64 count = 0;
    /// The tracks they hold (a genre's), and their length.
    qint64 tracks = 0;
    qint64 seconds = 0;
    /// The mosaic's covers, [{source, blurhash}] (see tracks::mosaicSources).
    QVariantList covers;
};

template <class T>
class CountedRecordModel : public model::LiveQueryModel {
public:
    /// Reads the facts of one record on the reader's connection.
    using FactsOf = std::function<RowFacts(model::Store& store, const T&)>;
    using Mapper = std::function<QVariant(const T&, const RowFacts& facts, int role)>;

    CountedRecordModel(model::PersistenceManager& persistence, model::FetchRequest request, FactsOf factsOf,
                       QHash<int, QByteArray> roles, Mapper map, QObject* parent = nullptr)
        : LiveQueryModel(persistence, std::move(request), parent)
        , m_factsOf(std::move(factsOf))
        , m_roles(std::move(roles))
        , m_map(std::move(map))
    {
        load();
    }
    ~CountedRecordModel() override { waitForJobs(); }

    QHash<int, QByteArray> roleNames() const override { return m_roles; }

    /// The record at `row` with its facts, reading its window when needed.
    std::optional<std::pair<T, RowFacts>> record(int row) const
    {
        const auto [found, offset] = locate(row);
        const auto* window = static_cast<const Rows*>(found);
        if (!window || offset < 0 || static_cast<std::size_t>(offset) >= window->rows.size())
            return std::nullopt;
        const auto at = static_cast<std::size_t>(offset);
        return std::pair{window->rows[at], window->facts[at]};
    }

protected:
    struct Rows : Window {
        std::vector<T> rows;
        std::vector<RowFacts> facts;
    };

    std::shared_ptr<const Window> readWindow(model::Store& store, const model::FetchRequest& request) const override
    {
        auto window = std::make_shared<Rows>();
        window->rows = store.reads().fetch<T>(request);
        window->facts.reserve(window->rows.size());
        for (const T& row : window->rows)
            window->facts.push_back(m_factsOf(store, row));
        return window;
    }
    QVariant windowData(const Window& window, int offsetInWindow, int role) const override
    {
        const auto& rows = static_cast<const Rows&>(window);
        if (offsetInWindow < 0 || offsetInWindow >= static_cast<int>(rows.rows.size()))
            return {};
        const auto at = static_cast<std::size_t>(offsetInWindow);
        return m_map(rows.rows[at], rows.facts[at], role);
    }

private:
    FactsOf m_factsOf;
    QHash<int, QByteArray> m_roles;
    Mapper m_map;
};

} // namespace sorvel::library
