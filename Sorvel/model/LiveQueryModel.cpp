/*
 * Serves a query as a list model that follows changes in the store while holding only some of its
 * rows. Row ids are kept for the whole list; row contents are read in windows of kWindowSize, on
 * demand or ahead of time, and the least recently used are dropped. After load(), a change to one
 * of the request's tables starts a background read, whose result is posted back to apply(), the
 * place where results enter the model. m_version marks which state a read was started for, and
 * apply() drops results of an older one. Pool threads share just the Link with the model's thread
 * for delivery, and its mutex guards that.
 */
#include "Sorvel/model/LiveQueryModel.h"

#include "SorvelLog/Log.h"
#include "SorvelLog/Handoff.h"

#include <QThreadPool>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace sorvel::model {

namespace {

std::shared_ptr<spdlog::logger> liveLog()
{
    static const auto log = sorvel::log::logger("LiveQueryModel");
    return log;
}

// Every live list reads here, two at a time, so a burst of changes never starves the GUI of cores.
QThreadPool& readingPool()
{
    // Created on first use and never deleted, so no pool destructor runs at program exit.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

} // namespace

// What one read brings back. A Keys result holds all row ids and may carry windows read along with
// them; a Windows result is a prefetch and carries no keys. A null window pointer means the window
// was asked for but not read.
struct LiveQueryModel::Result {
    enum class Kind { Keys, Windows };
    Kind kind = Kind::Keys;
    // The value of m_version when the read was started.
    quint64 version = 0;
    std::vector<qint64> keys;
    std::map<int, std::shared_ptr<const Window>> windows;
    std::optional<QString> error;
    bool fromJob = false; // the background re-read (not refresh())
};

// How background reads reach the model: cleared (under the mutex) before the model goes.
struct LiveQueryModel::Link {
    std::mutex mutex;
    LiveQueryModel* model = nullptr;
};

// Connects to the store's changes but reads nothing yet; rows appear after load() or setRequest(),
// or once one of the tables changes. The tables are taken from m_request because the parameter has
// been moved from.
LiveQueryModel::LiveQueryModel(PersistenceManager& persistence, FetchRequest request, QObject* parent)
    : QAbstractListModel(parent)
    , m_persistence(persistence)
    , m_request(std::move(request))
    , m_tables(m_request.tables())
    , m_link(std::make_shared<Link>())
{
    m_link->model = this;
    connect(&m_persistence, &PersistenceManager::tablesChanged, this, &LiveQueryModel::onTablesChanged);
}

// Background reads hold pointers to this model and to the persistence manager, so they must end
// before the members go.
LiveQueryModel::~LiveQueryModel() { waitForJobs(); }

void LiveQueryModel::waitForJobs()
{
    {
        // The lock is held just for clearing the pointer. A read takes the same mutex when it
        // delivers its result, so waiting below with the lock held would deadlock.
        std::lock_guard lock{m_link->mutex};
        m_link->model = nullptr;
    }
    m_job.waitForFinished();
    for (auto& prefetch : m_prefetches)
        prefetch.waitForFinished();
    m_prefetches.clear();
}

// Runs the work on a pool thread and posts the outcome to apply(). A failure travels as an error
// inside the result, with the version and window names from base intact: apply() must hear of
// failed reads too, or m_jobPending and m_prefetching would stay set and block later reads.
QFuture<void> LiveQueryModel::run(Result base, std::function<void(Store&, Result&)> work) const
{
    return runOn(readingPool(), [link = m_link, persistence = &m_persistence, base = std::move(base), work = std::move(work)] {
        // A copy, because the captured base is const inside the lambda.
        Result result = base;
        try {
            const auto store = persistence->openConnection(); // this thread's own, closed after the read
            work(*store, result);
        } catch (const std::exception& e) {
            result.error = QString::fromUtf8(e.what());
        }
        // Held until the result is posted, so the model cannot be detached between the check and
        // the post.
        std::lock_guard lock{link->mutex};
        if (LiveQueryModel* model = link->model)
            postTo(
                model, [model, result = std::move(result)]() mutable { model->apply(std::move(result)); }, Qt::QueuedConnection);
    });
}

// Cuts the request down to one window. If windows held 100 rows, a request limited to 250 would
// ask for 50 rows from offset 200 in window 2, and for none in window 3, where the clamp stops at
// 0. The request's own offset is added on top.
FetchRequest LiveQueryModel::windowRequest(int window) const
{
    FetchRequest slice = m_request;
    const qint64 start = qint64(window) * kWindowSize;
    slice.offset = m_request.offset + start;
    // A limited request ends inside its last window.
    slice.limit = m_request.limit ? std::clamp<qint64>(*m_request.limit - start, 0, kWindowSize) : kWindowSize;
    return slice;
}

void LiveQueryModel::setRequest(FetchRequest request)
{
    m_request = std::move(request);
    m_tables = m_request.tables();
    // Reads still running belong to the old request; the new version makes apply() drop them.
    ++m_version;
    beginResetModel();
    clearWindows();
    m_keys.clear();
    // Sends the next keys through the first-read branch of apply(), since there are no old keys to
    // compare with.
    m_keysKnown = false;
    m_count = 0;
    endResetModel();
    load();
    emit countChanged();
}

// Counts at once on the calling thread, so a view has its rows before any content is read, then
// leaves the keys to the background. A failed count leaves the list as it is and the job still
// runs.
void LiveQueryModel::load()
{
    int fresh = 0;
    try {
        fresh = static_cast<int>(m_persistence.store().reads().countFetched(m_request));
    } catch (const std::exception& e) {
        SLOG(liveLog(), error, "refresh failed", {{"error", e.what()}});
        emit failed(QString::fromUtf8(e.what()));
    }
    // Rows are announced only into an empty list, so calling this again does not insert them
    // twice.
    if (fresh > 0 && m_count == 0) {
        beginInsertRows({}, 0, fresh - 1);
        m_count = fresh;
        endInsertRows();
        emit countChanged();
    }
    startJob();
}

int LiveQueryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_count; }

QVariant LiveQueryModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto [window, offset] = locate(index.row());
    if (!window)
        return {};
    return windowData(*window, offset, role);
}

// Normally the row number gives the window and the place in it. While apply() moves rows,
// positions and windows do not match, so the row is found through its key. A row not found that
// way is added to the asked range, which apply() reports as changed once the rows have settled.
std::pair<const LiveQueryModel::Window*, int> LiveQueryModel::locate(int row) const
{
    if (m_applying) {
        if (row >= 0 && std::size_t(row) < m_keys.size()) {
            if (const auto it = m_byKey.find(m_keys[std::size_t(row)]); it != m_byKey.end())
                return {it->second.first.get(), it->second.second};
        }
        m_askedFirst = m_askedFirst < 0 ? row : std::min(m_askedFirst, row);
        m_askedLast = std::max(m_askedLast, row);
        return {nullptr, 0};
    }
    return {windowFor(row), row % kWindowSize};
}

// Returns the window from memory or reads it on the calling thread. The pointer is owned by
// m_windows and holds only until the window is evicted or cleared, so callers use it at once and
// do not keep it.
const LiveQueryModel::Window* LiveQueryModel::windowFor(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    const int window = row / kWindowSize;
    if (const auto it = m_windows.find(window); it != m_windows.end()) {
        const Window* found = it->second.get();
        touch(window);
        prefetchAround(window);
        return found;
    }
    if (m_applying)
        return nullptr; // rows are moving: see locate()
    std::shared_ptr<const Window> read;
    try {
        read = readWindow(m_persistence.store(), windowRequest(window));
    } catch (const std::exception& e) {
        SLOG(liveLog(), error, "loadWindow failed", {{"error", e.what()}});
        // Nothing is stored on failure, so the next request for the row tries again.
        return nullptr;
    }
    ++m_foregroundReads;
    install({{window, read}});
    prefetchAround(window);
    return read.get();
}

// Keeps m_loaded in order of use, the latest at the back. The early return serves the common case
// of many rows read from the same window in a row.
void LiveQueryModel::touch(int window) const
{
    const auto it = std::find(m_loaded.begin(), m_loaded.end(), window);
    if (it != m_loaded.end()) {
        if (std::next(it) == m_loaded.end())
            return;
        m_loaded.erase(it);
    }
    m_loaded.push_back(window);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): its rows are moved from, through the binding.
void LiveQueryModel::install(std::map<int, std::shared_ptr<const Window>> windows) const
{
    for (auto& [window, rows] : windows) {
        // A window that was not read must not replace one already held.
        if (!rows)
            continue;
        m_windows[window] = std::move(rows);
        touch(window);
    }
    // Drops the least recently used windows from both containers, which must name the same set.
    while (m_loaded.size() > kKeptWindows) {
        m_windows.erase(m_loaded.front());
        m_loaded.pop_front();
    }
}

void LiveQueryModel::clearWindows() const
{
    m_windows.clear();
    m_loaded.clear();
}

// Reads the windows on either side before a view reaches them. A neighbour is skipped when it lies
// outside the list, is held already or is being read; m_prefetching remembers the last case until
// apply() hears back.
void LiveQueryModel::prefetchAround(int window) const
{
    // Finished reads are forgotten so the list does not grow; the others are kept for
    // waitForJobs().
    std::erase_if(m_prefetches, [](const QFuture<void>& f) { return f.isFinished(); });
    for (const int next : {window + 1, window - 1}) {
        if (next < 0 || qint64(next) * kWindowSize >= m_count || m_windows.contains(next) || m_prefetching.contains(next))
            continue;
        m_prefetching.insert(next);
        // Built here because it reads m_request, which the model's thread may replace while the
        // pool thread works.
        const FetchRequest slice = windowRequest(next);
        const quint64 version = m_version;
        Result base;
        base.kind = Result::Kind::Windows;
        base.version = version;
        base.windows[next] = nullptr; // names the window even when the read fails
        m_prefetches.push_back(run(
            std::move(base), [this, next, slice](Store& store, Result& result) { result.windows[next] = readWindow(store, slice); }));
    }
}

// Allows one key read at a time. Changes that arrive during it set m_dirty, so a burst of them
// leads to one further read rather than one each.
void LiveQueryModel::startJob()
{
    if (m_jobPending) {
        m_dirty = true; // read again once this read is applied
        return;
    }
    m_jobPending = true;
    m_dirty = false;
    // The windows in use are read with the keys, so the view's rows never wait for the GUI thread.
    std::map<int, FetchRequest> windows;
    for (const int window : m_loaded)
        windows.emplace(window, windowRequest(window));
    Result base;
    base.version = m_version;
    base.fromJob = true;
    // The request and the window slices are copied into the job, so setRequest() cannot alter them
    // midway. The keys are read first, and windows that now start past the end are not read.
    m_job = run(std::move(base), [this, request = m_request, windows](Store& store, Result& result) {
        result.keys = store.reads().rowIds(request);
        for (const auto& [window, slice] : windows)
            if (qint64(window) * kWindowSize < qint64(result.keys.size()))
                result.windows[window] = readWindow(store, slice);
    });
}

// Reads the keys at once on the calling thread and applies them before returning. It brings no
// windows, so apply() has the views ask again for the rows in use.
void LiveQueryModel::refresh()
{
    Result result;
    result.version = ++m_version; // a background read started earlier is older than this one
    try {
        result.keys = m_persistence.store().reads().rowIds(m_request);
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
    }
    apply(std::move(result));
}

// Leaves m_keys alone: callers clear it first, so that keys and count agree.
void LiveQueryModel::resetTo(int count)
{
    beginResetModel();
    clearWindows();
    m_count = count;
    endResetModel();
    emit countChanged();
}

void LiveQueryModel::apply(Result result)
{
    if (result.kind == Result::Kind::Windows) {
        // Cleared for stale and failed reads as well, so the window can be asked for again.
        for (const auto& entry : result.windows)
            m_prefetching.erase(entry.first);
        if (result.version == m_version && !result.error)
            install(std::move(result.windows));
        return;
    }
    // Must come before the version check; otherwise a stale read would leave the flag set and no
    // later job could start.
    if (result.fromJob)
        m_jobPending = false;
    // The result describes an older state and is dropped. A new read starts if a change or a new
    // request came in meanwhile.
    if (result.version != m_version) {
        if (m_dirty)
            startJob();
        return;
    }
    if (result.error) {
        SLOG(liveLog(), error, "refresh failed", {{"error", result.error->toStdString()}});
        // A failed read empties the list. The keys count as known, so the next good read is
        // applied as insertions into an empty list.
        m_keys.clear();
        m_keysKnown = true;
        if (m_count != 0)
            resetTo(0);
        emit failed(*result.error);
    } else if (!m_keysKnown) {
        // The first keys: the rows counted at the start, unless a write came in between.
        m_keysKnown = true;
        if (int(result.keys.size()) == m_count) {
            // Windows read meanwhile stay; a write since then is followed by a read of its own.
            m_keys = std::move(result.keys);
            // Passed as a copy, since the loop below still walks result.windows.
            install(result.windows);
            for (const auto& entry : result.windows) {
                const int first = entry.first * kWindowSize;
                emit dataChanged(index(first), index(std::min(m_count, first + kWindowSize) - 1));
            }
        } else {
            // The rows announced by load() do not fit the keys and there are no old keys to
            // compare, so the list is reset.
            beginResetModel();
            clearWindows();
            m_keys = std::move(result.keys);
            m_count = int(m_keys.size());
            install(std::move(result.windows));
            endResetModel();
            emit countChanged();
        }
    } else {
        const int before = m_count;
        // Copied because clearWindows() empties m_loaded before the list is needed again.
        const std::deque<int> shown = m_loaded;
        ++m_version; // positions change: reads in flight are for the old rows
        // Records by key for the row signals' observers: the rows read before, then the fresh ones.
        m_byKey.clear();
        const auto byKey = [this](const std::vector<qint64>& keys, int window, const std::shared_ptr<const Window>& rows) {
            if (!rows)
                return;
            for (int offset = 0; offset < kWindowSize; ++offset) {
                const std::size_t row = std::size_t(window) * kWindowSize + std::size_t(offset);
                if (row >= keys.size())
                    break;
                m_byKey[keys[row]] = {rows, offset};
            }
        };
        // Old rows go in first and fresh ones after, so a key found in both ends up with its fresh
        // record. The shared pointers keep the old windows alive once they are cleared.
        for (const auto& [window, rows] : m_windows)
            byKey(m_keys, window, rows);
        for (const auto& [window, rows] : result.windows)
            byKey(result.keys, window, rows);
        clearWindows();
        // From here until it is cleared, locate() answers by key, so views that read during the
        // row signals get the record that belongs to the row.
        m_applying = true;
        applyKeys(std::move(result.keys));
        m_applying = false;
        m_byKey.clear();
        install(result.windows);
        // Rows in view are shown again from the fresh windows; rows asked for meanwhile are read now.
        for (const auto& entry : result.windows) {
            const int first = entry.first * kWindowSize;
            // If windows held 50 rows and 120 remained, window 2 would cover rows 100 to 119, and
            // window 3 would start past the end and be skipped.
            const int last = std::min(m_count, first + kWindowSize) - 1;
            if (first <= last)
                emit dataChanged(index(first), index(last));
        }
        // Windows in use that the read did not bring (it started before they were read) are read again
        // when a view asks.
        for (const int window : shown) {
            const int first = window * kWindowSize;
            const int last = std::min(m_count, first + kWindowSize) - 1;
            if (!result.windows.contains(window) && first <= last)
                emit dataChanged(index(first), index(last));
        }
        // The asked rows may lie beyond the new end, so the range is cut to the present count. -1
        // means that nothing was asked.
        if (m_askedFirst >= 0 && m_askedFirst < m_count)
            emit dataChanged(index(m_askedFirst), index(std::min(m_askedLast, m_count - 1)));
        m_askedFirst = m_askedLast = -1;
        if (m_count != before)
            emit countChanged();
    }
    // Sent after a failed read as well, but not for prefetched windows or stale results.
    emit refreshed();
    // A change arrived while this read was under way, so its keys may already be old.
    if (m_dirty)
        startJob();
}

void LiveQueryModel::applyKeys(std::vector<qint64> next) { applyRowsById(m_keys, std::move(next), m_diff, EmptySide::Rows); }

void LiveQueryModel::onTablesChanged(const StoreChange& change)
{
    if (!change.touches(m_tables))
        return;
    if (change.reset) {
        // Everything went: start over at once, so no view reads rows that are gone.
        ++m_version;
        // The version was raised, so a running job's result is dropped. With the keys empty but
        // known, the next read comes in as insertions.
        m_keys.clear();
        m_keysKnown = true;
        resetTo(0);
    }
    // If a job is already running, this only marks the model dirty, and apply() starts the new
    // read when that job reports back.
    startJob();
}

} // namespace sorvel::model
