/*
 * Holds the process-wide response observer behind a mutex.
 */
#include "server-client/ResponseObserver.h"

#include <memory>
#include <mutex>

namespace sorvel::client {

namespace {

std::mutex g_mutex;
std::shared_ptr<const ResponseObserver> g_observer;

} // namespace

void setResponseObserver(ResponseObserver observer)
{
    auto next = observer ? std::make_shared<const ResponseObserver>(std::move(observer)) : nullptr;
    std::lock_guard lock{g_mutex};
    g_observer = std::move(next);
}

void notifyResponse(const ResponseRecord& record)
{
    std::shared_ptr<const ResponseObserver> observer;
    {
        std::lock_guard lock{g_mutex};
        // Copied under the lock but called outside it: the observer may call setResponseObserver()
        // itself, and a replaced one lives until its running call ends.
        observer = g_observer;
    }
    if (observer)
        (*observer)(record);
}

} // namespace sorvel::client
