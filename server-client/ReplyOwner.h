#pragma once
// Owns a QNetworkReply that a coroutine awaits. The coroutine resumes inside the reply's finished()
// signal, and an aborted reply (a cancel, or its transfer timeout) is still used by Qt after that signal
// returns: the reply must not be deleted before control is back in the event loop.

#include <QNetworkReply>

#include <memory>

namespace sorvel::client {

struct DeleteReplyLater {
    void operator()(QNetworkReply* reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};

using ReplyOwner = std::unique_ptr<QNetworkReply, DeleteReplyLater>;

} // namespace sorvel::client
