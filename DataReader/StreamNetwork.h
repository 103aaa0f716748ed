#pragma once
// The one thread on which every stream transfer runs, with its QNetworkAccessManager. Started on first
// use; stopped when the process exits.

#include <QObject>

#include <functional>

class QNetworkAccessManager;
class QThread;

namespace sorvel::audio {

class StreamNetwork {
public:
    static StreamNetwork& instance();

    /// Runs `work` on the network thread, soon (never inside the caller). Any thread.
    void post(std::function<void()> work);

    /// Returns once the network thread has finished what it is doing now (a delivery in progress). From
    /// the network thread itself it returns at once. Any thread.
    void waitForIdle();

    /// The network thread's manager; network thread only.
    QNetworkAccessManager& manager();

    ~StreamNetwork();

private:
    StreamNetwork();
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;            // lives on the network thread
    QNetworkAccessManager* m_manager = nullptr;
};

} // namespace sorvel::audio
