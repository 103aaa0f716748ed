#pragma once
// A bounded single-producer single-consumer ring of trivially copyable values. Neither side locks or
// allocates, so the render thread can use it at either end.

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

namespace sorvel::player {

template <typename T, std::size_t Capacity>
class SpscRing {
    static_assert((Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    /// Producer side. Gives false when the ring is full.
    bool push(const T& value) noexcept
    {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head - m_tail.load(std::memory_order_acquire) == Capacity)
            return false;
        m_slots[head & (Capacity - 1)] = value;
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

    /// Consumer side.
    std::optional<T> pop() noexcept
    {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire))
            return std::nullopt;
        T value = m_slots[tail & (Capacity - 1)];
        m_tail.store(tail + 1, std::memory_order_release);
        return value;
    }

    /// Consumer side: the next value without taking it.
    std::optional<T> peek() const noexcept
    {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire))
            return std::nullopt;
        return m_slots[tail & (Capacity - 1)];
    }

    bool empty() const noexcept { return m_tail.load(std::memory_order_acquire) == m_head.load(std::memory_order_acquire); }

private:
    std::array<T, Capacity> m_slots{};
    alignas(64) std::atomic<std::size_t> m_head{0};
    alignas(64) std::atomic<std::size_t> m_tail{0};
};

} // namespace sorvel::player
