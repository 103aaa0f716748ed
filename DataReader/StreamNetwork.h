#pragma once
// The thread on which stream transfers run, with its QNetworkAccessManager and the time-out the
// transfers share. The app's composition root makes one (inside StreamServices) and hands it to every
// stream; it stops its thread when it goes.

#include <QObject>

#include <functional>

class QNetworkAccessManager;
class QThread;

namespace sorvel::audio {

class StreamNetwork {
public:
    static constexpr int kDefaultTransferTimeoutMs = 5000;

    /// Starts the thread. A transfer fails with a time-out after `transferTimeoutMs` without data.
    explicit StreamNetwork(int transferTimeoutMs = kDefaultTransferTimeoutMs);
    ~StreamNetwork();

    StreamNetwork(const StreamNetwork&) = delete;
    StreamNetwork& operator=(const StreamNetwork&) = delete;

    int transferTimeoutMs() const { return m_transferTimeoutMs; }

    /// Runs `work` on the network thread, soon (never inside the caller). Any thread.
    void post(std::function<void()> work);

    /// Returns once the network thread has finished what it is doing now (a delivery in progress). From
    /// the network thread itself it returns at once. Any thread.
    void waitForIdle();

    /// The network thread's manager; network thread only.
    QNetworkAccessManager& manager();

private:
    const int m_transferTimeoutMs;
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr; // lives on the network thread
    QNetworkAccessManager* m_manager = nullptr;
};

} // namespace sorvel::audio
