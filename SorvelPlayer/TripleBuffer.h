#pragma once
// Hands the latest value from one writer to one reader without locks: the writer fills a spare slot and
// publishes it; the reader picks the newest published slot up when it looks. Used for filter settings that
// the player thread changes and the render thread reads.

#include <array>
#include <atomic>

namespace sorvel::player {

template <typename T>
class TripleBuffer {
public:
    explicit TripleBuffer(const T& initial = T{}) { m_slots.fill(initial); }

    /// Writer side (one thread at a time).
    void publish(const T& value)
    {
        m_slots[m_back] = value;
        const unsigned previous = m_middle.exchange(m_back | kFresh, std::memory_order_acq_rel);
        m_back = previous & kIndex;
    }

    /// Reader side: true when a newer value was picked up; `current()` then holds it.
    bool update() noexcept
    {
        if (!(m_middle.load(std::memory_order_relaxed) & kFresh))
            return false;
        const unsigned previous = m_middle.exchange(m_front, std::memory_order_acq_rel);
        m_front = previous & kIndex;
        return true;
    }

    const T& current() const noexcept { return m_slots[m_front]; }

private:
    static constexpr unsigned kFresh = 4;
    static constexpr unsigned kIndex = 3;
    std::array<T, 3> m_slots;
    unsigned m_front = 0;              // reader's slot
    unsigned m_back = 1;               // writer's slot
    std::atomic<unsigned> m_middle{2}; // the slot in between, with the fresh flag
};

} // namespace sorvel::player
