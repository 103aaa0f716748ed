#pragma once
// What the player plays and in which order: history, the current item, the up-next list and the rest of the
// list being played from, with shuffle and repeat modes. Every change of the lists happens under one mutex
// (callers wait for it); every event reaches the delegate later, in order, on the queue's event executor.
// The queue knows nothing of audio or time and never wraps around by itself.

#include "SorvelPlayer/PlayerTypes.h"
#include "SorvelPlayer/SerialQueue.h"
#include "SorvelLog/Log.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace sorvel::player {

/// The queue's seven events; none carries a value, the receiver reads what it needs when it runs.
class PlaybackQueueDelegate {
public:
    virtual ~PlaybackQueueDelegate() = default;
    virtual void didPlayToEnd() = 0;         // never sent by the queue
    virtual void didPlayQueueToTheEnd() = 0; // never sent by the queue
    virtual void currentWillChange() = 0;
    virtual void currentDidChange() = 0;
    virtual void queueShuffleModeDidChange() = 0;
    virtual void queueRepeatModeDidChange() = 0;
    virtual void queueListsDidChange() = 0;
};

template <typename Item>
class PlaybackQueue : public std::enable_shared_from_this<PlaybackQueue<Item>> {
public:
    struct Entry {
        int offset; // position in the creation order
        Item element;
    };

    /// Where a played item came from, so that backward() can return it to its list with its offset.
    struct HistoryItem {
        enum class Kind { PlayingFrom, UpNext };
        Kind kind;
        int offset; // meaningful for PlayingFrom only
        Item element;

        static HistoryItem playingFrom(const Entry& e) { return {Kind::PlayingFrom, e.offset, e.element}; }
        static HistoryItem upNext(const Item& item) { return {Kind::UpNext, 0, item}; }
    };

    /// A list started at `startIndex` (clamped into 0...items.size() with a warning), with up-next items carried
    /// over. Events go to `events` (a queue of its own when none is given). Sends nothing.
    static std::shared_ptr<PlaybackQueue> make(std::vector<Item> items, std::vector<Item> upNext, int startIndex,
                                               std::shared_ptr<SerialQueue> events = {})
    {
        return std::shared_ptr<PlaybackQueue>(new PlaybackQueue(std::move(items), std::move(upNext), startIndex, std::move(events)));
    }

    /// The list in a uniformly random order (Fisher–Yates with `rng`); its first item is current. Sends nothing.
    template <typename Rng>
    static std::shared_ptr<PlaybackQueue> makeShuffled(std::vector<Item> items, Rng& rng, std::shared_ptr<SerialQueue> events = {})
    {
        auto q = std::shared_ptr<PlaybackQueue>(new PlaybackQueue(std::move(items), {}, 0, std::move(events)));
        std::vector<Entry> pairs(q->m_initialItems.begin(), q->m_initialItems.end());
        shuffle(pairs, rng);
        q->m_history.clear();
        q->m_playingFrom.clear();
        q->m_current.reset();
        if (!pairs.empty()) {
            q->m_current = HistoryItem::playingFrom(pairs.front());
            q->m_playingFrom.assign(pairs.begin() + 1, pairs.end());
        }
        q->m_shuffleMode = ShuffleMode::Items;
        return q;
    }

    /// The receiver of the events; not owned (the player outlives its queues' events).
    void setDelegate(PlaybackQueueDelegate* delegate)
    {
        std::lock_guard lock{m_slot->mutex};
        m_slot->delegate = delegate;
    }

    // --- Moving -----------------------------------------------------------------------------------------

    /// Files the current item in history and makes the item `count` places ahead current (up-next items
    /// first); the items passed over go to history. A count beyond what is left is clamped to it.
    void forward(int count = 1)
    {
        {
            std::lock_guard lock{m_mutex};
            const int left = int(m_upNext.size() + m_playingFrom.size());
            if (count < 0 || (left > 0 && count > left)) {
                const int clamped = std::clamp(count, 0, left);
                SLOG(m_log, warn, "forward: count out of range, clamped",
                     {{"count", std::to_string(count)}, {"clamped", std::to_string(clamped)}});
                count = clamped;
            }
            if (m_current)
                m_history.push_back(*m_current);
            std::optional<HistoryItem> candidate;
            for (int i = 0; i < count; ++i) {
                if (candidate)
                    m_history.push_back(*candidate);
                candidate.reset();
                if (!m_upNext.empty()) {
                    candidate = HistoryItem::upNext(m_upNext.front());
                    m_upNext.pop_front();
                } else if (!m_playingFrom.empty()) {
                    candidate = HistoryItem::playingFrom(m_playingFrom.front());
                    m_playingFrom.pop_front();
                }
            }
            notify(&PlaybackQueueDelegate::currentWillChange);
            m_current = candidate;
            notify(&PlaybackQueueDelegate::currentDidChange);
        }
        notifyLists();
    }

    /// Returns the current item to the front of the list it came from and makes the last history item
    /// current. With an empty history nothing changes; the list event is sent in every case.
    void backward()
    {
        {
            std::lock_guard lock{m_mutex};
            if (!m_history.empty()) {
                if (m_current) {
                    if (m_current->kind == HistoryItem::Kind::UpNext)
                        m_upNext.push_front(m_current->element);
                    else
                        m_playingFrom.push_front(Entry{m_current->offset, m_current->element});
                }
                notify(&PlaybackQueueDelegate::currentWillChange);
                m_current = m_history.back();
                m_history.pop_back();
                notify(&PlaybackQueueDelegate::currentDidChange);
            }
        }
        notifyLists();
    }

    // --- Editing ----------------------------------------------------------------------------------------

    void playNext(const Item& item)
    {
        edit([&] { m_upNext.push_front(item); });
    }
    void playLater(const Item& item)
    {
        edit([&] { m_upNext.push_back(item); });
    }

    /// Appends to the list being played from with offsets after the largest one there (1 when it is empty).
    void append(const std::vector<Item>& items)
    {
        edit([&] {
            int base = 1;
            if (!m_playingFrom.empty()) {
                int largest = m_playingFrom.front().offset;
                for (const auto& e : m_playingFrom)
                    largest = std::max(largest, e.offset);
                base = largest + 1;
            }
            for (std::size_t k = 0; k < items.size(); ++k)
                m_playingFrom.push_back(Entry{base + int(k), items[k]});
        });
    }

    /// Removes the up-next item at `index`; when `expected` is given, only if that item stands there.
    /// Gives whether an item was removed; an index out of range is refused with a warning.
    bool removeUpNextItem(int index, const std::optional<Item>& expected = std::nullopt)
    {
        bool removed = false;
        edit([&] {
            removed = removeAt(
                m_upNext, index, expected, [](const Item& i) -> const Item& { return i; }, "removeUpNextItem");
        });
        return removed;
    }

    /// Removes the upcoming item at `index` of the list being played from; as removeUpNextItem().
    bool removeUpcomingItem(int index, const std::optional<Item>& expected = std::nullopt)
    {
        bool removed = false;
        edit([&] {
            removed = removeAt(
                m_playingFrom, index, expected, [](const Entry& e) -> const Item& { return e.element; }, "removeUpcomingItem");
        });
        return removed;
    }

    void clearUpNext()
    {
        edit([&] { m_upNext.clear(); });
    }

    /// Completes a queue made of the one item `items[index]` with the list that item was started
    /// from, as if the queue had been made from that list at `index`: the items before it go to
    /// history, the items after it ahead of anything appended meanwhile, and the list becomes the
    /// creation list. The current item stays as it is; with shuffle on, what is ahead is shuffled.
    /// Changes nothing and gives false when the queue is no longer such a queue (it was completed,
    /// or its current item moved).
    bool completeFrom(const std::vector<Item>& items, int index)
    {
        {
            std::lock_guard lock{m_mutex};
            if (index < 0 || index >= int(items.size()) || m_initialItems.size() != 1 || !m_history.empty() || !m_current
                || m_current->kind != HistoryItem::Kind::PlayingFrom || m_current->offset != 0
                || !(m_current->element == items[std::size_t(index)]))
                return false;
            std::vector<Entry> initial;
            initial.reserve(items.size());
            for (std::size_t i = 0; i < items.size(); ++i)
                initial.push_back(Entry{int(i), items[i]});
            std::vector<Entry> ahead(initial.begin() + index + 1, initial.end());
            // Appended items were numbered after the one item; they now follow the whole list.
            for (Entry e : m_playingFrom) {
                e.offset += int(items.size()) - 1;
                ahead.push_back(std::move(e));
            }
            if (m_shuffleMode == ShuffleMode::Items) {
                std::random_device device;
                std::mt19937_64 rng{(uint64_t(device()) << 32) ^ device()};
                shuffle(ahead, rng);
            }
            m_history.clear();
            m_history.reserve(std::size_t(index));
            for (int i = 0; i < index; ++i)
                m_history.push_back(HistoryItem::playingFrom(initial[std::size_t(i)]));
            m_current->offset = index;
            m_playingFrom.assign(ahead.begin(), ahead.end());
            m_initialItems = std::move(initial);
        }
        notifyLists();
        return true;
    }

    /// Shuffles what is left of the list being played from, or puts it back in creation order (stable by offset).
    void toggleShuffleMode()
    {
        {
            std::lock_guard lock{m_mutex};
            if (m_shuffleMode != ShuffleMode::Off) {
                std::stable_sort(m_playingFrom.begin(), m_playingFrom.end(),
                                 [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
                m_shuffleMode = ShuffleMode::Off;
            } else {
                std::vector<Entry> pairs(m_playingFrom.begin(), m_playingFrom.end());
                std::random_device device;
                std::mt19937_64 rng{(uint64_t(device()) << 32) ^ device()};
                shuffle(pairs, rng);
                m_playingFrom.assign(pairs.begin(), pairs.end());
                m_shuffleMode = ShuffleMode::Items;
            }
            notify(&PlaybackQueueDelegate::queueShuffleModeDidChange);
        }
        notifyLists();
    }

    /// Back to the start of the creation list (reshuffled when shuffle is on); drops up-next items, appended
    /// items and history; resets the modes to none and off. Events: W, D, R, S, L.
    void restart()
    {
        {
            std::lock_guard lock{m_mutex};
            // Read under the lock: completeFrom() replaces the creation list.
            std::vector<Entry> pairs(m_initialItems.begin(), m_initialItems.end());
            if (m_shuffleMode == ShuffleMode::Items) {
                std::random_device device;
                std::mt19937_64 rng{(uint64_t(device()) << 32) ^ device()};
                shuffle(pairs, rng);
            }
            notify(&PlaybackQueueDelegate::currentWillChange);
            m_current.reset();
            if (!pairs.empty())
                m_current = HistoryItem::playingFrom(pairs.front());
            notify(&PlaybackQueueDelegate::currentDidChange);
            m_history.clear();
            m_upNext.clear();
            m_playingFrom.clear();
            if (!pairs.empty())
                m_playingFrom.assign(pairs.begin() + 1, pairs.end());
            m_repeatMode = RepeatMode::None;
            notify(&PlaybackQueueDelegate::queueRepeatModeDidChange);
            m_shuffleMode = ShuffleMode::Off;
            notify(&PlaybackQueueDelegate::queueShuffleModeDidChange);
        }
        notifyLists();
    }

    // --- Modes and reads --------------------------------------------------------------------------------

    /// Every assignment notifies, also of an unchanged value.
    void setRepeatMode(RepeatMode mode)
    {
        std::lock_guard lock{m_mutex};
        m_repeatMode = mode;
        notify(&PlaybackQueueDelegate::queueRepeatModeDidChange);
    }
    RepeatMode repeatMode() const
    {
        std::lock_guard lock{m_mutex};
        return m_repeatMode;
    }
    ShuffleMode shuffleMode() const
    {
        std::lock_guard lock{m_mutex};
        return m_shuffleMode;
    }

    std::optional<HistoryItem> currentRecord() const
    {
        std::lock_guard lock{m_mutex};
        return m_current;
    }
    std::optional<Item> currentItem() const
    {
        std::lock_guard lock{m_mutex};
        return m_current ? std::optional<Item>(m_current->element) : std::nullopt;
    }

    /// Under repeat one the current item; otherwise followingItem().
    std::optional<Item> nextItem() const
    {
        std::lock_guard lock{m_mutex};
        if (m_repeatMode == RepeatMode::One)
            return m_current ? std::optional<Item>(m_current->element) : std::nullopt;
        return following();
    }

    /// The item forward(1) makes current, whatever the repeat mode: the first up-next item, else the first
    /// upcoming one.
    std::optional<Item> followingItem() const
    {
        std::lock_guard lock{m_mutex};
        return following();
    }

    std::optional<Item> previousItem() const
    {
        std::lock_guard lock{m_mutex};
        return m_history.empty() ? std::nullopt : std::optional<Item>(m_history.back().element);
    }

    std::vector<Item> upNextItems() const
    {
        std::lock_guard lock{m_mutex};
        return {m_upNext.begin(), m_upNext.end()};
    }
    std::vector<Item> upcomingItems() const
    {
        std::lock_guard lock{m_mutex};
        std::vector<Item> out;
        out.reserve(m_playingFrom.size());
        for (const auto& e : m_playingFrom)
            out.push_back(e.element);
        return out;
    }
    /// At most the first `count` upcoming items: a library-sized list is not copied for a few of them.
    std::vector<Item> firstUpcomingItems(std::size_t count) const
    {
        std::lock_guard lock{m_mutex};
        std::vector<Item> out;
        out.reserve(std::min(count, m_playingFrom.size()));
        for (std::size_t i = 0; i < m_playingFrom.size() && i < count; ++i)
            out.push_back(m_playingFrom[i].element);
        return out;
    }
    /// At most the last `count` history items, oldest first.
    std::vector<Item> lastHistoryItems(std::size_t count) const
    {
        std::lock_guard lock{m_mutex};
        std::vector<Item> out;
        const std::size_t begin = m_history.size() - std::min(count, m_history.size());
        out.reserve(m_history.size() - begin);
        for (std::size_t i = begin; i < m_history.size(); ++i)
            out.push_back(m_history[i].element);
        return out;
    }
    std::vector<Entry> upcomingEntries() const
    {
        std::lock_guard lock{m_mutex};
        return {m_playingFrom.begin(), m_playingFrom.end()};
    }
    std::vector<Item> historyItems() const
    {
        std::lock_guard lock{m_mutex};
        std::vector<Item> out;
        out.reserve(m_history.size());
        for (const auto& h : m_history)
            out.push_back(h.element);
        return out;
    }
    std::vector<HistoryItem> historyRecords() const
    {
        std::lock_guard lock{m_mutex};
        return m_history;
    }
    /// Items still ahead: up-next plus upcoming.
    int itemsAhead() const
    {
        std::lock_guard lock{m_mutex};
        return int(m_upNext.size() + m_playingFrom.size());
    }

    /// Posts currentDidChange() the way the queue's own changes do (the player asks for it on installation).
    void postCurrentDidChange() { notify(&PlaybackQueueDelegate::currentDidChange); }

private:
    PlaybackQueue(std::vector<Item> items, std::vector<Item> upNext, int startIndex, std::shared_ptr<SerialQueue> events)
        : m_log(sorvel::log::logger("SorvelPlayer.PlaybackQueue"))
        , m_events(events ? std::move(events) : std::make_shared<SerialQueue>("dev.vanto.SorvelPlayer.PlaybackQueue.delegateQueue"))
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            m_initialItems.push_back(Entry{int(i), items[i]});
        const int size = int(items.size());
        if (startIndex < 0 || startIndex > size) {
            const int clamped = std::clamp(startIndex, 0, size);
            SLOG(m_log, warn, "init: startIndex out of range, clamped",
                 {{"startIndex", std::to_string(startIndex)}, {"clamped", std::to_string(clamped)}});
            startIndex = clamped;
        }
        if (startIndex < size)
            m_current = HistoryItem::playingFrom(m_initialItems[std::size_t(startIndex)]);
        for (int i = startIndex + 1; i < size; ++i)
            m_playingFrom.push_back(m_initialItems[std::size_t(i)]);
        m_upNext.assign(upNext.begin(), upNext.end());
        for (int i = 0; i < startIndex; ++i)
            m_history.push_back(HistoryItem::playingFrom(m_initialItems[std::size_t(i)]));
    }

    std::optional<Item> following() const
    {
        if (!m_upNext.empty())
            return m_upNext.front();
        if (!m_playingFrom.empty())
            return m_playingFrom.front().element;
        return std::nullopt;
    }

    template <typename Rng>
    static void shuffle(std::vector<Entry>& pairs, Rng& rng)
    {
        for (std::size_t i = pairs.size(); i > 1; --i) {
            std::uniform_int_distribution<std::size_t> pick(0, i - 1);
            std::swap(pairs[i - 1], pairs[pick(rng)]);
        }
    }

    template <typename Fn>
    void edit(Fn&& change)
    {
        {
            std::lock_guard lock{m_mutex};
            change();
        }
        notifyLists();
    }

    template <typename Container, typename Element>
    bool removeAt(Container& list, int index, const std::optional<Item>& expected, Element element, const char* what)
    {
        if (index < 0 || index >= int(list.size())) {
            SLOG(m_log, warn, std::string(what) + ": index out of range, nothing removed",
                 {{"index", std::to_string(index)}, {"count", std::to_string(list.size())}});
            return false;
        }
        if (expected && !(element(list[std::size_t(index)]) == *expected)) {
            SLOG(m_log, warn, std::string(what) + ": the item at the index is another one, nothing removed",
                 {{"index", std::to_string(index)}});
            return false;
        }
        list.erase(list.begin() + index);
        return true;
    }

    struct DelegateSlot {
        std::mutex mutex;
        PlaybackQueueDelegate* delegate = nullptr;
        PlaybackQueueDelegate* get()
        {
            std::lock_guard lock{mutex};
            return delegate;
        }
    };

    // W, D, S and R hold the queue weakly: a queue released before they run delivers none of them.
    void notify(void (PlaybackQueueDelegate::*event)())
    {
        std::weak_ptr<PlaybackQueue> weak = this->weak_from_this();
        m_events->post([weak, event] {
            if (auto self = weak.lock())
                if (auto* d = self->m_slot->get())
                    (d->*event)();
        });
    }

    // L holds the delegate slot strongly, so the list change is delivered even when the queue was dropped meanwhile.
    void notifyLists()
    {
        m_events->post([slot = m_slot] {
            if (auto* d = slot->get())
                d->queueListsDidChange();
        });
    }

    std::shared_ptr<spdlog::logger> m_log;
    std::vector<Entry> m_initialItems;
    std::shared_ptr<SerialQueue> m_events;
    std::shared_ptr<DelegateSlot> m_slot = std::make_shared<DelegateSlot>();
    mutable std::mutex m_mutex; // guards everything below
    std::deque<Item> m_upNext;
    std::deque<Entry> m_playingFrom;
    std::vector<HistoryItem> m_history;
    std::optional<HistoryItem> m_current;
    ShuffleMode m_shuffleMode = ShuffleMode::Off;
    RepeatMode m_repeatMode = RepeatMode::None;
};

} // namespace sorvel::player
