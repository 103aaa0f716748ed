#pragma once
// Walks a list page by page. An iterator asks for the first page with StartIndex 0 and Limit pageSize,
// and each next page from where the last one ended; the list ends after the first short page, which is
// still delivered (also when empty). A server whose pages hold fewer items than asked for while its
// TotalRecordCount says there are more caps its page size: the iterator goes on from there with the
// server's size. An empty page below the total means the listing was cut short: that throws
// IncompleteListingError, so a caller never takes a truncated listing for the whole library. A failed
// page leaves the iterator where it was; the next call asks for the same page again.
//
// An iterator made with look-ahead asks for the page after the one it is asked for at the same time,
// once the server's total says there is one, so the server makes the next page while this one is
// read. The pages asked for and delivered are the same either way. A page asked for ahead is still
// under way when an iterator stops early (a failed page, a caller that leaves, a page size the server
// capped): settle() lets it end, and must be awaited before the client goes away.
//
// Made by the Client's factory operations. An iterator is used by one task at a time.

#include "server-client/ClientErrors.h"
#include "server-client/ItemQuery.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sorvel::client {

template <class T>
class Paginator {
public:
    /// Fetches one page for a query; it returns the task of the list operation, it is not a coroutine.
    using Fetch = std::function<QCoro::Task<Items<T>>(ItemQueryItems<T>)>;

    /// `itemTypes`: what every page asks for as IncludeItemTypes (none: the item types are not sent).
    Paginator(Fetch fetch, qint64 pageSize, ItemQueryItems<T> query, std::optional<QStringList> itemTypes)
        : m_state{std::make_shared<State>(State{std::move(fetch), pageSize, std::move(query), std::move(itemTypes)})}
    {
    }

    qint64 pageSize() const { return m_state->pageSize; }
    const ItemQueryItems<T>& query() const { return m_state->query; }

    /// The query of page `n`: item types and fields come from the element type, never from query().
    ItemQueryItems<T> pageQuery(qint64 n) const { return pageQuery(n * m_state->pageSize, m_state->pageSize); }
    /// The query of `limit` items from `start` on.
    ItemQueryItems<T> pageQuery(qint64 start, qint64 limit) const
    {
        ItemQueryItems<T> page;
        page.includeItemTypes = m_state->itemTypes;
        page.fields = T::fields();
        page.recursive = m_state->query.recursive;
        page.limit = limit;
        page.startIndex = start;
        page.parentId = m_state->query.parentId;
        page.sortBy = m_state->query.sortBy;
        page.sortOrder = m_state->query.sortOrder;
        page.userId = m_state->query.userId;
        return page;
    }

    class AsyncIterator {
    public:
        /// The next page's items, or none once the list has ended (then nothing is sent).
        QCoro::Task<std::optional<std::vector<T>>> next()
        {
            if (m_isDone)
                co_return std::nullopt;
            const Paginator paginator = m_paginator; // keeps the fetch alive across the suspension
            const qint64 start = m_nextStart;
            const qint64 size = m_pageSize;
            std::optional<QCoro::Task<Items<T>>> fetching;
            if (m_ahead && m_ahead->first == start) {
                fetching.emplace(std::move(m_ahead->second));
                m_ahead.reset();
            } else {
                fetching.emplace(paginator.fetch(start, size));
            }
            // After a failed page the one after it may be under way already; it is kept for later.
            if (m_lookAhead && !m_ahead && m_totalRecordCount && start + size < *m_totalRecordCount)
                m_ahead.emplace(start + size, paginator.fetch(start + size, size));
            Items<T> page = co_await std::move(*fetching);
            const auto count = qint64(page.items.size());
            if (count < size && start + count < page.totalRecordCount) {
                if (count == 0)
                    throw IncompleteListingError{start, page.totalRecordCount};
                // The server's own page size, below the one asked for; a page asked for ahead with
                // the larger one starts at the wrong item.
                m_pageSize = count;
                co_await settle();
            }
            m_totalRecordCount = page.totalRecordCount;
            ++m_currentPage;
            m_nextStart = start + count;
            m_isDone = count < m_pageSize;
            // A list that became shorter since the total was read ends here: the page asked for
            // ahead of its end is not delivered.
            if (m_isDone)
                co_await settle();
            co_return std::move(page.items);
        }

        /// Lets a page asked for ahead end, dropping it and any error of it; the iterator then asks
        /// for that page again when it gets there.
        QCoro::Task<> settle()
        {
            if (!m_ahead)
                co_return;
            QCoro::Task<Items<T>> ahead = std::move(m_ahead->second);
            m_ahead.reset();
            try {
                co_await std::move(ahead);
            } catch (...) {
            }
        }

        /// How many pages were delivered.
        qint64 currentPage() const { return m_currentPage; }
        /// The items asked for per page: the paginator's size, or the smaller one the server gives.
        qint64 pageSize() const { return m_pageSize; }
        bool isDone() const { return m_isDone; }
        /// The server's TotalRecordCount of the last page received; none before the first.
        std::optional<qint64> totalRecordCount() const { return m_totalRecordCount; }

    private:
        friend class Paginator;
        AsyncIterator(Paginator paginator, bool lookAhead)
            : m_paginator{std::move(paginator)}
            , m_lookAhead{lookAhead}
            , m_pageSize{m_paginator.pageSize()}
        {
        }

        Paginator m_paginator;
        bool m_lookAhead;
        qint64 m_pageSize;
        qint64 m_currentPage = 0;
        qint64 m_nextStart = 0;
        bool m_isDone = false;
        std::optional<qint64> m_totalRecordCount;
        std::optional<std::pair<qint64, QCoro::Task<Items<T>>>> m_ahead; // a start index and its request
    };

    /// A fresh iterator at page 0; iterators of one paginator are independent.
    AsyncIterator makeAsyncIterator() const { return AsyncIterator{*this, false}; }
    /// A fresh iterator at page 0 that asks for one page ahead (see above).
    AsyncIterator makeLookAheadIterator() const { return AsyncIterator{*this, true}; }

private:
    QCoro::Task<Items<T>> fetch(qint64 start, qint64 limit) const { return m_state->fetch(pageQuery(start, limit)); }

    struct State {
        Fetch fetch;
        qint64 pageSize;
        ItemQueryItems<T> query;
        std::optional<QStringList> itemTypes;
    };
    std::shared_ptr<const State> m_state;
};

struct ArtistItem;
struct PlaylistItemItem;

using ArtistsPaginator = Paginator<ArtistItem>;
template <class T>
using ItemsPaginator = Paginator<T>;
using PlaylistItemsPaginator = Paginator<PlaylistItemItem>;

} // namespace sorvel::client
