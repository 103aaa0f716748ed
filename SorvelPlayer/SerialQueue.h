#pragma once
// A serial executor: one thread that runs posted jobs one at a time, in the order they were posted.
// It stands in for the named serial queues of the player (its own thread, the delegate dispatcher).

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sorvel::player {

class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue(); // runs what is still queued, then joins (detaches when called on its own thread)

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    /// Queues `job` to run after every job posted before it. Any thread; never blocks on running jobs.
    void post(std::function<void()> job);

    /// Runs `job` on the queue and waits for it (on the queue's own thread: runs it at once).
    void sync(const std::function<void()>& job);

    /// Waits until every job posted before this call has run. Not from the queue's own thread.
    void drain()
    {
        sync([] {});
    }

    bool isCurrent() const { return std::this_thread::get_id() == m_threadId; }
    const std::string& label() const { return m_label; }

private:
    // Shared with the thread, so that a queue released by one of its own jobs stays valid until the thread ends.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        bool stopping = false;
    };
    static void run(std::shared_ptr<State> state, const std::string& name);

    std::string m_label;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
    std::thread::id m_threadId;
};

} // namespace sorvel::player
