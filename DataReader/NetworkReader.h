#pragma once
// One HTTP GET of a stream request, from the start or from a byte offset, whose response, data and end
// reach one delegate in order. The transfer runs on the thread of the StreamNetwork it is given
// (QNetworkAccessManager); the network reader takes no decision about the content and never retries.

#include "SorvelLog/UserMessage.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace sorvel::audio {

class StreamNetwork;

/// The status line and headers of one HTTP response.
struct NetworkResponse {
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;

    /// The value of header `name`, compared without regard to case; none when absent.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

/// The transfer ended with status 404. `path` is the request's percent-encoded path, or "-".
class NetworkReaderError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    enum class Kind { UrlNotFound };
    explicit NetworkReaderError(QString path);
    Kind kind() const noexcept { return Kind::UrlNotFound; }
    const QString& path() const noexcept { return m_path; }

private:
    QString m_path;
};

/// A transport failure of one transfer (connection lost, time-out, host not found, ...). `code` is
/// Qt's classification; the text never holds the request's query (tokens live there).
class NetworkError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    NetworkError(QNetworkReply::NetworkError code, const QString& text);
    QNetworkReply::NetworkError code() const noexcept { return m_code; }

private:
    QNetworkReply::NetworkError m_code;
};

/// Receives the events of one NetworkReader. Every operation is called on the stream network thread,
/// one at a time, in event order; the response always comes before any data of its transfer.
class NetworkReaderDelegate {
public:
    virtual ~NetworkReaderDelegate() = default;
    virtual void didReceive(const NetworkResponse& response, std::int64_t requestedOffset) = 0;
    virtual void didReceive(const QByteArray& data) = 0;
    /// The transfer failed: a NetworkError, or NetworkReaderError for a 404.
    virtual void didComplete(std::exception_ptr error) = 0;
    /// The transfer ended normally (any status but 404).
    virtual void didComplete() = 0;
};

class NetworkReader : public std::enable_shared_from_this<NetworkReader> {
public:
    /// Keeps `request` (without a range header). No network activity yet. `network` must outlive every
    /// call of this reader (its owner, the remote reader, holds it).
    static std::shared_ptr<NetworkReader> make(StreamNetwork& network, QNetworkRequest request);
    ~NetworkReader();

    NetworkReader(const NetworkReader&) = delete;
    NetworkReader& operator=(const NetworkReader&) = delete;

    /// Not owned; set before startRequest(). Any thread.
    void setDelegate(NetworkReaderDelegate* delegate);

    /// Starts the one request of this reader: a plain GET at offset 0 or below, else with the header
    /// "Range: bytes=<offset>-". Any thread; returns at once. Each reader serves one request.
    void startRequest(std::int64_t fromOffset);

    /// Stops the transfer. Any thread, also from inside one of this reader's own delegate calls. When it
    /// returns, no delegate call of this reader is running (except the caller's own) or will start.
    void cancel();

    /// The request as sent by the current transfer (with its range header).
    QNetworkRequest request() const;

    /// The most bytes one data event carries, so that a delegate that cancels takes in at most so much
    /// more than it wanted.
    static constexpr qint64 kMaxDelivery = 64 << 10;

private:
    NetworkReader(StreamNetwork& network, QNetworkRequest request);
    void deliver(const std::function<void(NetworkReaderDelegate&)>& call);
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void deliverData(QNetworkReply* reply);
    void handleResponseOnce();
    void failTransfer(QNetworkReply::NetworkError code, const QString& text);

    friend class NetworkReaderTransfer;

    StreamNetwork& m_network;
    const QNetworkRequest m_request;
    QNetworkRequest m_sentRequest;
    std::int64_t m_requestedOffset = 0;
    std::atomic<bool> m_cancelled{false};
    bool m_responseDelivered = false;
    std::int64_t m_bytesDelivered = 0;    // network thread only
    std::recursive_mutex m_deliveryMutex; // held around every delegate call
    NetworkReaderDelegate* m_delegate = nullptr;
    QNetworkReply* m_reply = nullptr; // network thread only
    mutable std::mutex m_requestMutex;
};

} // namespace sorvel::audio
