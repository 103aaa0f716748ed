#include "DataReader/StreamNetwork.h"

#include "SorvelLog/Handoff.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QThread>

namespace sorvel::audio {

StreamNetwork::StreamNetwork(int transferTimeoutMs) : m_transferTimeoutMs(transferTimeoutMs)
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("sorvel-stream-network"));
    m_context = new QObject;
    m_context->moveToThread(m_thread);
    m_thread->start();
}

StreamNetwork::~StreamNetwork()
{
    // The manager and the context must go on their own thread, before it stops.
    const auto release = [this] {
        delete m_manager;
        m_manager = nullptr;
        m_context->deleteLater();
    };
    if (QThread::currentThread() == m_thread) {
        // The last stream let go on the network thread itself: stop the thread from here; its object
        // goes once the thread has finished.
        release();
        m_thread->quit();
        QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        return;
    }
    postTo(m_context, release, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait(5000);
    delete m_thread;
}

void StreamNetwork::post(std::function<void()> work) { postTo(m_context, std::move(work), Qt::QueuedConnection); }

void StreamNetwork::waitForIdle()
{
    if (QThread::currentThread() == m_thread)
        return;
    postTo(
        m_context, [] {}, Qt::BlockingQueuedConnection);
}

QNetworkAccessManager& StreamNetwork::manager()
{
    Q_ASSERT(QThread::currentThread() == m_thread);
    if (!m_manager) {
        m_manager = new QNetworkAccessManager;
        // Streams are one-off transfers of large bodies; no cache, no cookies kept for them.
        m_manager->setAutoDeleteReplies(false);
    }
    return *m_manager;
}

} // namespace sorvel::audio
