#pragma once
// The DataReader behind every streamed track: downloads the stream request into a temporary file as
// the bytes arrive and serves random-access reads from that file, waiting for bytes not yet there.
// A transfer that breaks with a recoverable error (or a 5xx answer) is restarted from the first missing
// byte with a range request, at most three times over the stream's life. A disk that is full (or a file
// that cannot grow) never ends the stream: space is reclaimed once (StreamFolder::reclaim()), and when
// the write still fails the rest of the stream is read through a window in memory
// (StreamServices::memoryWindow): the transfer pauses while the window is full ahead of the reads and
// resumes by range as they reach its end (also for a reply without a length, when the server takes
// ranges); a read behind the window, or far beyond it, asks the server again from there. A reply with
// neither a length nor ranges (a live transcode) is asked again from its start, the bytes before the
// window dropped as they come; a read far beyond the window waits for the running transfer to reach it.
// Such a stream is not reported as downloaded, since its file does not hold it.

#include "SorvelLog/UserMessage.h"

#include "DataReader/DataReader.h"
#include "DataReader/NetworkReader.h"

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace sorvel::audio {

struct StreamServices;

/// Why a stream stopped. Every case has the user-facing text "Playback interrupted." and the recovery
/// suggestion "Check your connection to your Jellyfin server and try again.".
class RemoteDataReaderError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    enum class Kind {
        RangeMismatch,            // a 206 answer to a range request did not start at `expected`
        RangeNotSupported,        // a range request was not answered with 206
        MaxRetryAttemptsExceeded, // a recoverable failure after three restarts
        BadStatus,                // the first answer was not audio (not 200, nor 206 from byte 0); see status()
    };

    static RemoteDataReaderError rangeMismatch(std::int64_t expected, std::optional<std::int64_t> received);
    static RemoteDataReaderError rangeNotSupported();
    static RemoteDataReaderError maxRetryAttemptsExceeded();
    static RemoteDataReaderError badStatus(int status);

    Kind kind() const noexcept { return m_kind; }
    std::int64_t expected() const noexcept { return m_expected; }
    std::optional<std::int64_t> received() const noexcept { return m_received; }
    int status() const noexcept { return m_status; } // BadStatus only, e.g. 401 or 403

    static QString errorDescription() { return QStringLiteral("Playback interrupted."); }
    static QString recoverySuggestion() { return QStringLiteral("Check your connection to your Jellyfin server and try again."); }

    friend bool operator==(const RemoteDataReaderError& a, const RemoteDataReaderError& b)
    {
        return a.m_kind == b.m_kind && a.m_expected == b.m_expected && a.m_received == b.m_received && a.m_status == b.m_status;
    }

private:
    RemoteDataReaderError(Kind kind, std::int64_t expected, std::optional<std::int64_t> received, int status);
    Kind m_kind;
    std::int64_t m_expected = 0;
    std::optional<std::int64_t> m_received;
    int m_status = 0;
};

/// Told once the whole stream is on disk.
class RemoteDataReaderDelegate {
public:
    virtual ~RemoteDataReaderDelegate() = default;
    /// Called on the stream network thread after the file's write side is closed; reads that were
    /// waiting resume only after it returns. `fileURL` is a local-file URL of the temporary file, which
    /// the reader removes when it is destroyed: a delegate that wants to keep the file beyond that
    /// moves (renames) or hard-links it. `remoteURL` is the stream request's address.
    virtual void didCompleteDownload(const QUrl& fileURL, const QUrl& remoteURL) = 0;
};

class RemoteDataReader final : public DataReader, private NetworkReaderDelegate {
public:
    /// Creates the temporary file "<uuid>.<pathExtension>" in the private stream folder of `streams`
    /// (see StreamFolder) and starts downloading at once, on its network thread; holds `streams` until
    /// it is destroyed. Throws IoError when the temporary file cannot be created.
    RemoteDataReader(const std::shared_ptr<StreamServices>& streams, QNetworkRequest urlRequest, const QString& pathExtension);
    /// The same, with the temporary file in `directory` (which must exist).
    RemoteDataReader(std::shared_ptr<StreamServices> streams, QNetworkRequest urlRequest, const QString& pathExtension,
                     const QString& directory);

    /// Cancels the download, closes the file and removes it (when it is still there).
    ~RemoteDataReader() override;

    RemoteDataReader(const RemoteDataReader&) = delete;
    RemoteDataReader& operator=(const RemoteDataReader&) = delete;

    /// Decode threads. Waits until bytes [from, from+size) are on disk, the download has ended or failed,
    /// or reads are interrupted. While the download runs a read returns exactly `size` bytes; after it
    /// completed, the bytes up to the end, and none at or beyond the end. After a failure every read
    /// throws the failure (RemoteDataReaderError, NetworkError, NetworkReaderError, IoError), even for
    /// bytes on disk. Throws CancelledError when interrupted while waiting. Past the disk's end (once it
    /// refused bytes) a read waits for the bytes in the window, and ends at the announced length.
    std::optional<QByteArray> read(std::uint64_t from, std::int64_t size) override;
    void interruptReads() override;
    void resumeReads() override;
    QString description() const override;
    /// The stream's length once it has been downloaded completely.
    std::optional<std::uint64_t> knownSize() const override;

    /// Not owned; set right after construction (any thread). Setting it to null waits for a completion
    /// call in flight, so after it returns the old delegate is never called again.
    void setDelegate(RemoteDataReaderDelegate* delegate);

    /// The temporary file's path.
    QString filePath() const;
    /// The furthest byte received so far (on disk, then through memory once the disk refused bytes).
    /// Any thread.
    std::int64_t totalBytesWritten() const;
    /// Whether the disk refused bytes, so that the rest of the stream is held in memory. Any thread.
    bool isHeldInMemory() const;
    /// The most bytes held in memory at once so far. Any thread.
    std::int64_t peakBytesInMemory() const;
    /// Whether the download has ended (successfully or not). Any thread.
    bool isComplete() const;
    /// Restarts made so far (0 to 3).
    int retryCount() const;

    static constexpr int kMaxRetryAttempts = 3;

private:
    /// A transfer of the stream from `fromOffset` on; its request starts `overlap` bytes earlier, and
    /// those are dropped.
    void startDownload(std::int64_t fromOffset, std::int64_t overlap = 0);
    void fail(std::exception_ptr error);
    bool isRecoverable(const std::exception_ptr& error);
    void handleFailure(const std::exception_ptr& error);
    /// Writes at `offset`; gives the bytes written and the error that stopped it (0 for none).
    std::pair<qsizetype, int> writeToFile(const QByteArray& data, qsizetype from, std::int64_t offset);
    /// Bytes [from, from+count) of the file, fewer where it ends.
    QByteArray readFile(std::int64_t from, std::int64_t count);
    /// read() of bytes past the file's end once the disk refused them; `lock` holds m_mutex.
    std::optional<QByteArray> readHeld(std::unique_lock<std::mutex>& lock, std::int64_t start, std::int64_t end);
    /// Drops the window and asks the server for the stream from `offset` on; `lock` holds m_mutex.
    void refetchFrom(std::unique_lock<std::mutex>& lock, std::int64_t offset);
    /// Lets the paused transfer go on from the window's end; `lock` holds m_mutex.
    void resumeFetch(std::unique_lock<std::mutex>& lock);
    /// The stream's length when known (announced, or where it ended).
    std::optional<std::int64_t> knownLengthLocked() const;
    /// Neither a length nor ranges were announced (a live transcode): a transfer can only start at
    /// byte 0.
    bool restartsFromStartLocked() const;

    // NetworkReaderDelegate, on the network thread.
    void didReceive(const NetworkResponse& response, std::int64_t requestedOffset) override;
    void didReceive(const QByteArray& data) override;
    void didComplete(std::exception_ptr error) override;
    void didComplete() override;

    const std::shared_ptr<StreamServices> m_streams;
    const QNetworkRequest m_urlRequest;
    QString m_path;
    int m_writeFd = -1;
    int m_readFd = -1;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::int64_t m_written = 0;     // the furthest byte received
    std::int64_t m_fetchAt = 0;     // where the current transfer's next byte goes
    bool m_fetching = false;        // a transfer runs (not paused, not ended)
    std::int64_t m_diskEnd = -1;    // once the disk refused bytes: where the file ends
    std::int64_t m_memoryStart = 0; // where m_memory begins (at m_diskEnd or later)
    QByteArray m_memory;            // the window: bytes from m_memoryStart to m_fetchAt
    std::int64_t m_peakMemory = 0;
    std::int64_t m_wantedEnd = 0; // the end of the bytes a waiting read needs: no pause before it
    std::int64_t m_skipTo = 0;    // bytes the transfer brings before this are not kept
    bool m_closing = false;       // being destroyed: no new transfer
    bool m_complete = false;
    bool m_completionAnnounced = false; // waiting reads pass only after the delegate was told
    std::exception_ptr m_error;
    int m_retryCount = 0;
    std::optional<std::int64_t> m_expectedLength; // the resource's length as the server announced it
    bool m_acceptsRanges = false;                 // the first answer said it serves byte ranges
    std::int64_t m_overlap = 0;                   // bytes of the current transfer to drop first
    bool m_interrupted = false;
    std::shared_ptr<NetworkReader> m_networkReader;

    std::mutex m_delegateMutex; // held around the completion call
    RemoteDataReaderDelegate* m_delegate = nullptr;
    bool m_completionUnreported = false; // the download ended while no delegate was set
};

} // namespace sorvel::audio
