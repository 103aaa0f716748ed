#pragma once
// One process-wide observer of the HTTP responses the client receives (the crash reporter's failed-request
// events). Only the address, the method and the status are passed: never headers or bodies.

#include <QByteArray>
#include <QUrl>

#include <functional>

namespace sorvel::client {

struct ResponseRecord {
    QUrl url;
    QByteArray method;
    int status = 0;
};

using ResponseObserver = std::function<void(const ResponseRecord&)>;

/// Replaces the observer; an empty one removes it. Any thread. The observer is called on the thread that
/// received the response and must not block.
void setResponseObserver(ResponseObserver observer);
/// Tells the observer, if any, of a response. Any thread.
void notifyResponse(const ResponseRecord& record);

} // namespace sorvel::client
