#include "Sorvel/model/LiveQueryModel.h"

#include "SorvelLog/Log.h"

#include <algorithm>

namespace sorvel::model {

LiveQueryModel::LiveQueryModel(PersistenceManager& persistence, FetchRequest request, QObject* parent)
    : QAbstractListModel(parent)
    , m_persistence(persistence)
    , m_request(std::move(request))
    , m_tables(m_request.tables())
{
    connect(&m_persistence, &PersistenceManager::tablesChanged, this, &LiveQueryModel::onTablesChanged);
}

void LiveQueryModel::setRequest(FetchRequest request)
{
    m_request = std::move(request);
    m_tables = m_request.tables();
    beginResetModel();
    clearWindows();
    m_count = 0;
    endResetModel();
    refresh();
}

int LiveQueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant LiveQueryModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (!ensureRow(index.row()))
        return {};
    return windowData(index.row() / kWindowSize, index.row() % kWindowSize, role);
}

bool LiveQueryModel::ensureRow(int row) const
{
    if (row < 0 || row >= m_count)
        return false;
    const int window = row / kWindowSize;
    const auto it = std::find(m_loaded.begin(), m_loaded.end(), window);
    if (it != m_loaded.end()) {
        m_loaded.erase(it);
        m_loaded.push_back(window);
        return true;
    }
    FetchRequest slice = m_request;
    slice.offset = m_request.offset + qint64(window) * kWindowSize;
    slice.limit = kWindowSize;
    try {
        loadWindow(window, m_persistence.store(), slice);
    } catch (const std::exception& e) {
        static const auto log = sorvel::log::logger("LiveQueryModel");
        SLOG(log, error, "loadWindow failed", {{"error", e.what()}});
        return false;
    }
    m_loaded.push_back(window);
    while (m_loaded.size() > kKeptWindows) {
        dropWindow(m_loaded.front());
        m_loaded.pop_front();
    }
    return true;
}

void LiveQueryModel::clearWindows()
{
    for (int window : m_loaded)
        dropWindow(window);
    m_loaded.clear();
}

void LiveQueryModel::refresh()
{
    m_refreshQueued = false;
    int fresh = 0;
    try {
        qint64 total = m_persistence.store().count(m_request);
        total = std::max<qint64>(0, total - m_request.offset);
        if (m_request.limit)
            total = std::min(total, *m_request.limit);
        fresh = static_cast<int>(total);
    } catch (const std::exception& e) {
        static const auto log = sorvel::log::logger("LiveQueryModel");
        SLOG(log, error, "refresh failed", {{"error", e.what()}});
        emit failed(QString::fromUtf8(e.what()));
        fresh = 0;
    }
    if (fresh != m_count) {
        beginResetModel();
        clearWindows();
        m_count = fresh;
        endResetModel();
        emit countChanged();
        return;
    }
    clearWindows();
    if (m_count > 0)
        emit dataChanged(index(0), index(m_count - 1));
}

void LiveQueryModel::onTablesChanged(const StoreChange& change)
{
    if (!change.touches(m_tables))
        return;
    if (change.reset) {
        // Everything went: start over at once, so no view reads rows that are gone.
        beginResetModel();
        clearWindows();
        m_count = 0;
        endResetModel();
        emit countChanged();
    }
    // A burst of commits (a sync writing page after page) re-runs the request once.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, &LiveQueryModel::refresh, Qt::QueuedConnection);
}

} // namespace sorvel::model
