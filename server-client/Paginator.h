#pragma once
// Walks a list page by page. An iterator asks for page n with StartIndex n × pageSize and Limit
// pageSize; the list ends after the first short page, which is still delivered (also when empty). A
// short page that stops below the server's TotalRecordCount means the listing was cut short: that throws
// IncompleteListingError, so a caller never takes a truncated listing for the whole library. A failed
// page leaves the iterator where it was; the next call asks for the same page again.
//
// An iterator made with look-ahead asks for the page after the one it is asked for at the same time,
// once the server's total says there is one, so the server makes the next page while this one is
// read. The pages asked for and delivered are the same either way. A page asked for ahead is still
// under way when an iterator stops early (a failed page, a caller that leaves): settle() lets it end,
// and must be awaited before the client goes away.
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
    ItemQueryItems<T> pageQuery(qint64 n) const
    {
        ItemQueryItems<T> page;
        page.includeItemTypes = m_state->itemTypes;
        page.fields = T::fields();
        page.recursive = m_state->query.recursive;
        page.limit = m_state->pageSize;
        page.startIndex = n * m_state->pageSize;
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
            const Paginator paginator = m_paginator;   // keeps the fetch alive across the suspension
            const qint64 number = m_currentPage;
            const qint64 start = number * paginator.pageSize();
            std::optional<QCoro::Task<Items<T>>> fetching;
            if (m_ahead && m_ahead->first == number) {
                fetching.emplace(std::move(m_ahead->second));
                m_ahead.reset();
            } else {
                fetching.emplace(paginator.fetch(number));
            }
            // After a failed page the one after it may be under way already; it is kept for later.
            if (m_lookAhead && !m_ahead && m_totalRecordCount && start + paginator.pageSize() < *m_totalRecordCount)
                m_ahead.emplace(number + 1, paginator.fetch(number + 1));
            Items<T> page = co_await std::move(*fetching);
            const auto count = qint64(page.items.size());
            const bool isShort = count < paginator.pageSize();
            if (isShort && start + count < page.totalRecordCount)
                throw IncompleteListingError{start + count, page.totalRecordCount};
            m_totalRecordCount = page.totalRecordCount;
            ++m_currentPage;
            m_isDone = isShort;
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

        qint64 currentPage() const { return m_currentPage; }
        bool isDone() const { return m_isDone; }
        /// The server's TotalRecordCount of the last page received; none before the first.
        std::optional<qint64> totalRecordCount() const { return m_totalRecordCount; }

    private:
        friend class Paginator;
        AsyncIterator(Paginator paginator, bool lookAhead) : m_paginator{std::move(paginator)}, m_lookAhead{lookAhead} {}

        Paginator m_paginator;
        bool m_lookAhead;
        qint64 m_currentPage = 0;
        bool m_isDone = false;
        std::optional<qint64> m_totalRecordCount;
        std::optional<std::pair<qint64, QCoro::Task<Items<T>>>> m_ahead;   // a page number and its request
    };

    /// A fresh iterator at page 0; iterators of one paginator are independent.
    AsyncIterator makeAsyncIterator() const { return AsyncIterator{*this, false}; }
    /// A fresh iterator at page 0 that asks for one page ahead (see above).
    AsyncIterator makeLookAheadIterator() const { return AsyncIterator{*this, true}; }

private:
    QCoro::Task<Items<T>> fetch(qint64 n) const { return m_state->fetch(pageQuery(n)); }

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
