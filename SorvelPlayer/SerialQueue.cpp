#include "SorvelPlayer/SerialQueue.h"

#include <future>

#include <pthread.h>

namespace sorvel::player {

SerialQueue::SerialQueue(std::string label) : m_label(std::move(label)), m_state(std::make_shared<State>())
{
    // Thread names are at most 15 characters; the tail of the label is the telling part.
    std::string name = m_label.size() > 15 ? m_label.substr(m_label.size() - 15) : m_label;
    m_thread = std::thread(&SerialQueue::run, m_state, std::move(name));
    m_threadId = m_thread.get_id();
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock{m_state->mutex};
        m_state->stopping = true;
    }
    m_state->wake.notify_all();
    if (isCurrent())
        m_thread.detach(); // released by one of its own jobs: the thread finishes the queue and ends
    else
        m_thread.join();
}

void SerialQueue::post(std::function<void()> job)
{
    {
        std::lock_guard lock{m_state->mutex};
        m_state->jobs.push_back(std::move(job));
    }
    m_state->wake.notify_one();
}

void SerialQueue::sync(const std::function<void()>& job)
{
    if (isCurrent()) { // already on the queue: waiting for ourselves would never end
        job();
        return;
    }
    std::promise<void> done;
    post([&] {
        try {
            job();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    done.get_future().get();
}

void SerialQueue::run(std::shared_ptr<State> state, const std::string& name)
{
    pthread_setname_np(pthread_self(), name.c_str());
    std::unique_lock lock{state->mutex};
    for (;;) {
        state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
        if (state->jobs.empty())
            return;
        auto job = std::move(state->jobs.front());
        state->jobs.pop_front();
        lock.unlock();
        job();
        job = nullptr; // a job may hold the last reference to something heavy: release it outside the lock
        lock.lock();
    }
}

} // namespace sorvel::player
