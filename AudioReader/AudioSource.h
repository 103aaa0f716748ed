#pragma once
// The decoder of one playable item: reads a local file or a ranged HTTP stream, demuxes it (MPEG-4
// through the re-layout reader, so the index always comes first), decodes it and hands out 44.1 kHz
// stereo float PCM buffers of 4096 frames, one at a time; keeps the item's elapsed time; seeks exactly
// to packet boundaries; and passes a finished stream download on to its delegate.
//
// Threads: every member may be called from any thread. nextBuffer() and seek() block (on the disk, or
// until a stream has delivered the bytes they need) and are mutually exclusive: a call waits for the
// one running. seek(), interrupt() and cancel() first interrupt a nextBuffer()/seek() that is blocked
// waiting for stream bytes, so they never wait behind a stalled download.
//
// Ownership: the creator owns the source (only the owner holds it; it holds no reference back). The
// source owns its byte source; destroying the source cancels its download, closes its files and removes
// a stream's temporary file. The delegate is not owned.

#include "AudioReader/AudioFormat.h"
#include "AudioReader/PcmBuffer.h"
#include "DataReader/DataReader.h"

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

namespace sorvel::audio {

class CoreAudioBufferReader;
class RemoteDataReader;
struct StreamServices;

class AudioSourceDelegate {
public:
    virtual ~AudioSourceDelegate() = default;
    /// The stream of item `itemId` is completely in the local file `fileURL` (a file URL); it came
    /// from `remoteURL`. Called on the stream network thread; the stream's reads that were waiting
    /// resume after it returns, so return quickly. The file is removed when the source is destroyed:
    /// to keep it (the stream cache), move or hard-link it before returning. Must not destroy the source.
    virtual void didCompleteRemoteDownload(const QString& itemId, const QUrl& fileURL, const QUrl& remoteURL) = 0;
};

class AudioSource {
public:
    /// Over any byte source. MPEG-4 formats are read through an M4AReader wrapped around `reader`.
    /// Parses nothing yet. Throws CoreAudioBufferReaderError(FailedToCreatePCMBuffer) if the output
    /// cannot be set up.
    AudioSource(std::shared_ptr<DataReader> reader, QString itemId, AudioFormat format);

    /// Over a local file (`url` is a file URL). Throws IoError when the file cannot be opened.
    AudioSource(QString itemId, const QUrl& url, AudioFormat format);

    /// Over a stream: starts downloading `urlRequest` at once, through `streams`, into a temporary file
    /// named with `pathExtension` ("mp3", "flac", "aac", "alac"). Throws IoError when the temporary file
    /// cannot be created.
    AudioSource(QString itemId, const std::shared_ptr<StreamServices>& streams, QNetworkRequest urlRequest, AudioFormat format,
                const QString& pathExtension);

    /// Cancels a stream's download and removes its temporary file. No other thread may be inside
    /// nextBuffer() or seek() (call interrupt() and let them return first).
    ~AudioSource();

    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    /// The item's identifier. Never changes; no locking.
    const QString& itemId() const noexcept { return m_itemId; }

    /// The receiver of a finished stream download; not owned. A download that ended before a delegate
    /// was set is reported to the first one set, from this call. Setting it to null waits for a delegate
    /// call in flight; afterwards the old delegate is never called.
    void setDelegate(AudioSourceDelegate* delegate);

    /// The next buffer of 4096 frames (fewer only for the item's last buffer), or none once the item
    /// has been read to its end (and after cancel()). Blocks. Adds the buffer's duration to
    /// elapsedTime(). Throws AudioSourceError (the data is in another codec), CoreAudioPacketParserError
    /// (empty, garbage or unreadable data: never a hang), CoreAudioBufferReaderError (the decoder
    /// cannot be created or fails), the byte source's errors (IoError, RemoteDataReaderError,
    /// NetworkError, NetworkReaderError), and CancelledError when interrupted by seek(), interrupt()
    /// or cancel() while it waited for stream bytes. An error about the data's format is sticky: every
    /// later call throws it again.
    std::optional<PcmBuffer> nextBuffer();

    /// Moves to the first packet boundary at or after `seconds` (0 for 0 or less; the item's total
    /// duration beyond its end) and returns that position, which also becomes elapsedTime(). Audio of
    /// the old position never comes out afterwards. Blocks (a seek into a stream waits for its bytes).
    /// Throws what nextBuffer() throws; CancelledError after cancel(). elapsedTime() keeps its value
    /// on failure.
    double seek(double seconds);

    /// Stops the item: a blocked call is interrupted, and from then on nextBuffer() gives none. Before
    /// the first nextBuffer() or seek() it has no effect. Does not stop a stream's download (the
    /// finished file can still be cached). Never blocks.
    void cancel();

    /// Makes a nextBuffer() or seek() that is running now and waits for stream bytes throw
    /// CancelledError; later calls work as usual. Never blocks.
    void interrupt();

    /// Seconds of audio handed out since the last positioning (0 at creation, the reached position
    /// after seek()).
    double elapsedTime() const;

    /// The format the source was built for.
    AudioFormat format() const noexcept { return m_format; }

    /// The stream reader behind a stream source, else null (tests and the stream cache).
    RemoteDataReader* remoteDataReader() const noexcept { return m_remote.get(); }

private:
    class RemoteForwarder;
    AudioSource(std::shared_ptr<RemoteDataReader> remote, QString itemId, AudioFormat format);

    const QString m_itemId;
    const AudioFormat m_format;
    std::shared_ptr<RemoteDataReader> m_remote;
    std::unique_ptr<RemoteForwarder> m_forwarder;
    std::shared_ptr<DataReader> m_reader; // what the decoder reads (an M4AReader for MPEG-4)
    std::unique_ptr<CoreAudioBufferReader> m_bufferReader;

    std::mutex m_operationMutex; // nextBuffer() and seek()
    mutable std::mutex m_stateMutex;
    double m_elapsedTime = 0.0;
    bool m_started = false;
    bool m_cancelled = false;

    std::mutex m_delegateMutex;
    AudioSourceDelegate* m_delegate = nullptr;
    std::optional<std::pair<QUrl, QUrl>> m_unreported; // a download that ended while no delegate was set
};

} // namespace sorvel::audio
