#include "AudioReader/AudioSource.h"

#include "AudioReader/AudioReaderErrors.h"
#include "AudioReader/CoreAudioBufferReader.h"
#include "DataReader/DataReaderErrors.h"
#include "DataReader/LocalDataReader.h"
#include "DataReader/RemoteDataReader.h"
#include "M4AReader/M4AReader.h"
#include "SorvelLog/Log.h"

namespace sorvel::audio {

// Passes a finished download on with the item's id; the remote reader holds it, not the source.
class AudioSource::RemoteForwarder final : public RemoteDataReaderDelegate {
public:
    explicit RemoteForwarder(AudioSource& source) : m_source(source) {}
    void didCompleteDownload(const QUrl& fileURL, const QUrl& remoteURL) override
    {
        std::lock_guard lock{m_source.m_delegateMutex};
        if (m_source.m_delegate)
            m_source.m_delegate->didCompleteRemoteDownload(m_source.m_itemId, fileURL, remoteURL);
        else
            m_source.m_unreported = std::pair{fileURL, remoteURL};
    }

private:
    AudioSource& m_source;
};

AudioSource::AudioSource(std::shared_ptr<DataReader> reader, QString itemId, AudioFormat format)
    : m_itemId(std::move(itemId))
    , m_format(format)
{
    SLOG(sorvel::log::logger("AudioSource"), debug, "init: dataReader=" + reader->description().toStdString(),
         {{"itemId", m_itemId.toStdString()}});
    // MPEG-4 goes through the re-layout reader, so the demuxer always meets the index first.
    m_reader = format.isMpeg4() ? std::make_shared<M4AReader>(std::move(reader)) : std::move(reader);
    auto packetReader = std::make_unique<CoreAudioPacketReader>(m_reader, format.isMpeg4() ? kAudioFileM4AType : format.fileType,
                                                                format.formatId, m_itemId);
    m_bufferReader = std::make_unique<CoreAudioBufferReader>(std::move(packetReader), m_itemId, PcmBuffer::kDefaultCapacity);
}

AudioSource::AudioSource(QString itemId, const QUrl& url, AudioFormat format)
    : AudioSource(std::make_shared<LocalDataReader>(url.isLocalFile() ? url.toLocalFile() : url.toString()), std::move(itemId), format)
{
}

AudioSource::AudioSource(QString itemId, const std::shared_ptr<StreamServices>& streams, QNetworkRequest urlRequest,
                         AudioFormat format, const QString& pathExtension)
    : AudioSource(std::make_shared<RemoteDataReader>(streams, std::move(urlRequest), pathExtension), std::move(itemId), format)
{
}

AudioSource::AudioSource(std::shared_ptr<RemoteDataReader> remote, QString itemId, AudioFormat format)
    : AudioSource(std::shared_ptr<DataReader>(remote), std::move(itemId), format)
{
    m_remote = std::move(remote);
    m_forwarder = std::make_unique<RemoteForwarder>(*this);
    m_remote->setDelegate(m_forwarder.get());
}

AudioSource::~AudioSource()
{
    if (m_remote)
        m_remote->setDelegate(nullptr); // waits for a completion call in flight
    m_bufferReader.reset();
}

void AudioSource::setDelegate(AudioSourceDelegate* delegate)
{
    std::lock_guard lock{m_delegateMutex};
    m_delegate = delegate;
    // A small stream can be complete before its creator sets the delegate: it is told now.
    if (m_delegate && m_unreported) {
        const auto [file, remote] = *std::exchange(m_unreported, std::nullopt);
        m_delegate->didCompleteRemoteDownload(m_itemId, file, remote);
    }
}

double AudioSource::elapsedTime() const
{
    std::lock_guard lock{m_stateMutex};
    return m_elapsedTime;
}

void AudioSource::interrupt() { m_reader->interruptReads(); }

void AudioSource::cancel()
{
    {
        std::lock_guard lock{m_stateMutex};
        if (!m_started)
            return; // nothing is parsed yet: there is nothing to stop
        m_cancelled = true;
    }
    m_reader->interruptReads();
}

std::optional<PcmBuffer> AudioSource::nextBuffer()
{
    std::lock_guard operation{m_operationMutex};
    // Clear an interruption meant for an earlier call before looking at the cancel flag: cancel() sets
    // the flag first and interrupts second, so neither can be lost.
    m_reader->resumeReads();
    {
        std::lock_guard lock{m_stateMutex};
        if (m_cancelled)
            return std::nullopt;
        m_started = true;
    }
    std::optional<PcmBuffer> buffer;
    try {
        buffer = m_bufferReader->next();
    } catch (const CoreAudioPacketReaderError& e) {
        throw AudioSourceError(e.expected(), e.got());
    } catch (const CancelledError&) {
        std::lock_guard lock{m_stateMutex};
        if (m_cancelled)
            return std::nullopt;
        throw;
    }
    if (buffer) {
        std::lock_guard lock{m_stateMutex};
        m_elapsedTime += double(buffer->frameLength()) / buffer->sampleRate();
    }
    return buffer;
}

double AudioSource::seek(double seconds)
{
    interrupt(); // a nextBuffer() waiting for stream bytes gives way at once
    std::lock_guard operation{m_operationMutex};
    m_reader->resumeReads();
    {
        std::lock_guard lock{m_stateMutex};
        if (m_cancelled)
            throw CancelledError{};
        m_started = true;
    }
    double position = 0.0;
    try {
        position = m_bufferReader->seek(seconds);
    } catch (const CoreAudioPacketReaderError& e) {
        throw AudioSourceError(e.expected(), e.got());
    }
    std::lock_guard lock{m_stateMutex};
    m_elapsedTime = position;
    return position;
}

} // namespace sorvel::audio
