#pragma once
// Calls handed to another thread: to the thread of an object (QMetaObject::invokeMethod with a functor)
// or to a thread pool (QThreadPool::start, or QtConcurrent::run with a future for what it returns), and
// in a ThreadSanitizer build the hand-off made visible to it. Qt queues the call under locks of its own
// that ThreadSanitizer cannot see (Qt is not instrumented), so without the annotation every value the
// functor captured looks written by one thread and read, then destroyed, by another with nothing
// between. The functor releases its own address once it sits where Qt keeps it (its last move is into
// Qt's slot object or runnable) and again once it has run, and acquires it before it runs and before it
// goes; a blocking call hands back the same way, and a future's value as PoolResult says.

#include <QFuture>
#include <QFutureInterface>
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <exception>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define SORVEL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SORVEL_THREAD_SANITIZER 1
#endif
#endif

#ifdef SORVEL_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace sorvel {

#ifdef SORVEL_THREAD_SANITIZER
namespace handoff {

// Released last, after the functor itself is gone: what a blocking caller acquires once Qt returns.
struct HandBack {
    void* address = nullptr;
    HandBack() = default;
    explicit HandBack(void* to) : address(to) {}
    HandBack(HandBack&& other) noexcept : address(std::exchange(other.address, nullptr)) {}
    HandBack(const HandBack& other) : address(other.address) {}
    ~HandBack()
    {
        if (address)
            __tsan_release(address);
    }
};

template <typename F>
struct Handed : HandBack {
    F work;

    Handed(F&& f, void* handBack) : HandBack(handBack), work(std::move(f)) { __tsan_release(this); }
    Handed(Handed&& other) noexcept : HandBack(std::move(other)), work(std::move(other.work)) { __tsan_release(this); }
    Handed(const Handed& other) : HandBack(other), work(other.work) { __tsan_release(this); }
    Handed& operator=(const Handed&) = delete;
    Handed& operator=(Handed&&) = delete;
    ~Handed() { __tsan_acquire(this); }

    void operator()()
    {
        __tsan_acquire(this);
        work();
        // Qt counts its references to the call: the thread that posted it may be the one that frees it.
        __tsan_release(this);
        if (address)
            __tsan_release(address);
    }
};

} // namespace handoff
#endif

/// Runs `work` on `context`'s thread, as QMetaObject::invokeMethod(context, work, type) does; false when
/// Qt refuses the call.
template <typename F>
bool postTo(QObject* context, F&& work, Qt::ConnectionType type = Qt::QueuedConnection)
{
    using Work = std::decay_t<F>;
#ifdef SORVEL_THREAD_SANITIZER
    int handBack = 0;
    const bool blocking = type == Qt::BlockingQueuedConnection;
    const bool posted =
        QMetaObject::invokeMethod(context, handoff::Handed<Work>(Work(std::forward<F>(work)), blocking ? &handBack : nullptr), type);
    if (blocking)
        __tsan_acquire(&handBack);
    return posted;
#else
    return QMetaObject::invokeMethod(context, Work(std::forward<F>(work)), type);
#endif
}

/// Runs `work` on a thread of `pool`, as pool.start(work) does.
template <typename F>
void startOn(QThreadPool& pool, F&& work)
{
    using Work = std::decay_t<F>;
#ifdef SORVEL_THREAD_SANITIZER
    pool.start(handoff::Handed<Work>(Work(std::forward<F>(work)), nullptr));
#else
    pool.start(Work(std::forward<F>(work)));
#endif
}

/// `work` as a slot for QObject::connect, where Qt may free the connection, and with it `work`, on
/// another thread than the one that made it (the thread that ends an emission frees the connections
/// removed meanwhile): in a ThreadSanitizer build what it captured is handed over as a queued call's is.
template <typename F>
auto slotFor(F&& work)
{
    using Work = std::decay_t<F>;
#ifdef SORVEL_THREAD_SANITIZER
    return handoff::Handed<Work>(Work(std::forward<F>(work)), nullptr);
#else
    return Work(std::forward<F>(work));
#endif
}

/// What a task of runOn returns, as its future holds it. Qt stores it and hands it out under a lock of
/// its own, so in a ThreadSanitizer build each one releases its own address once made, and each copy or
/// move made from it, on whatever thread reads the future (QFuture::result(), a watcher, co_await),
/// acquires the address of the one it is made from before and releases it after: the thread that
/// drops the future's last reference, which destroys the stored one, may be either.
template <typename T>
struct PoolResult {
    T value;

#ifdef SORVEL_THREAD_SANITIZER
    explicit PoolResult(T made) : value(std::move(made)) { __tsan_release(this); }
    PoolResult(const PoolResult& other) : value(received(other).value)
    {
        handedOn(other);
        __tsan_release(this);
    }
    PoolResult(PoolResult&& other) noexcept(std::is_nothrow_move_constructible_v<T>) : value(std::move(received(other).value))
    {
        handedOn(other);
        __tsan_release(this);
    }
    PoolResult& operator=(const PoolResult& other)
    {
        __tsan_acquire(this);
        value = received(other).value;
        handedOn(other);
        __tsan_release(this);
        return *this;
    }
    PoolResult& operator=(PoolResult&& other) noexcept(std::is_nothrow_move_assignable_v<T>)
    {
        __tsan_acquire(this);
        value = std::move(received(other).value);
        handedOn(other);
        __tsan_release(this);
        return *this;
    }
    ~PoolResult() { __tsan_acquire(this); }

private:
    template <typename Self>
    static Self& received(Self& other)
    {
        __tsan_acquire(const_cast<PoolResult*>(&other));
        return other;
    }
    static void handedOn(const PoolResult& other) { __tsan_release(const_cast<PoolResult*>(&other)); }
#endif
};

/// Runs `work` on a thread of `pool`, as QtConcurrent::run(&pool, work) does, with the hand-off of
/// startOn: the future has a PoolResult of what `work` returns (none for void), or the exception it
/// threw. The future is running from the start; cancelling it does not keep `work` from running.
template <typename F>
auto runOn(QThreadPool& pool, F&& work)
{
    using Work = std::decay_t<F>;
    using Made = std::invoke_result_t<Work&>;
    using Value = std::conditional_t<std::is_void_v<Made>, void, PoolResult<Made>>;
    QFutureInterface<Value> promise;
    promise.reportStarted();
    QFuture<Value> future = promise.future();
    startOn(pool, [promise, work = Work(std::forward<F>(work))]() mutable {
        try {
            // What `work` holds goes before the future finishes, as with QtConcurrent::run: whoever
            // waits for it finds what it held released (a connection's page cache, for one).
            Work running = std::move(work);
            if constexpr (std::is_void_v<Made>)
                running();
            else
                promise.reportResult(Value{running()});
        } catch (...) {
            promise.reportException(std::current_exception());
        }
        promise.reportFinished();
    });
    return future;
}

} // namespace sorvel
