#pragma once
// Blocking wait for a task in a test. QCoro 0.8's awaitTask() never returns when the task throws (its
// helper coroutine swallows the exception and never quits the event loop), so this wrapper catches
// inside the coroutine and rethrows after the wait.

#include <qcoro/qcorotask.h>

#include <exception>
#include <type_traits>
#include <optional>

namespace sorvel::testing {

namespace detail {

// QCoro's task keeps a variant with an exception_ptr of its own, so the outcome is wrapped.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};
struct VoidOutcome {
    std::exception_ptr error;
};

template <class T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

inline QCoro::Task<VoidOutcome> captureVoid(QCoro::Task<> task)
{
    VoidOutcome outcome;
    try {
        co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

} // namespace detail

template <class T>
T awaitTask(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        const detail::VoidOutcome outcome = QCoro::waitFor(detail::captureVoid(std::move(task)));
        if (outcome.error)
            std::rethrow_exception(outcome.error);
    } else {
        auto outcome = QCoro::waitFor(detail::capture(std::move(task)));
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        return std::move(*outcome.value);
    }
}

} // namespace sorvel::testing
