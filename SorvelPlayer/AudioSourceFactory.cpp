/*
 * Wraps the decoding library's audio source as a PlayerSource, so that the player meets its own
 * buffer and interruption types, and sorts the library's errors for it. The factory prefers a
 * local file to a stream; the adapter then forwards the player's calls and, for streams, hands the
 * finished download back to the player. Without SORVEL_PLAYER_WITH_AUDIO the same functions exist,
 * but opening a source throws and both error tests answer false.
 */
#include "SorvelPlayer/AudioSourceFactory.h"

#ifdef SORVEL_PLAYER_WITH_AUDIO
#include "AudioReader/AudioReaderErrors.h"
#include "AudioReader/AudioSource.h"
#include "DataReader/DataReaderErrors.h"
#include "DataReader/NetworkReader.h"
#include "DataReader/RemoteDataReader.h"
#endif

#include <stdexcept>

namespace sorvel::player {

#ifdef SORVEL_PLAYER_WITH_AUDIO

namespace {

class AudioSourceAdapter final : public PlayerSource, private audio::AudioSourceDelegate {
public:
    AudioSourceAdapter(std::unique_ptr<audio::AudioSource> source, SorvelPlayer* cacheOwner, QString description)
        : m_source(std::move(source))
        , m_cacheOwner(cacheOwner)
        , m_description(std::move(description))
    {
        // Only streams pass an owner, so a file's source gets no delegate and
        // didCompleteRemoteDownload() can use the pointer unchecked.
        if (m_cacheOwner)
            m_source->setDelegate(this);
    }
    // Detaches first, while m_source still exists, so that it holds no pointer to a delegate being
    // destroyed.
    ~AudioSourceAdapter() override { m_source->setDelegate(nullptr); }

    QString itemId() const override { return m_source->itemId(); }

    PcmBufferPtr nextBuffer() override
    {
        std::optional<audio::PcmBuffer> b;
        try {
            b = m_source->nextBuffer();
        } catch (const audio::CancelledError&) {
            // Only cancellation is translated; other errors pass through with their type intact,
            // which isTranscodingError() and isTransferError() depend on.
            throw SourceInterrupted{};
        }
        if (!b)
            return nullptr;
        return std::make_unique<PcmBuffer>(std::move(*b));
    }

    double seek(double seconds) override
    {
        try {
            return m_source->seek(seconds);
        } catch (const audio::CancelledError&) {
            throw SourceInterrupted{};
        }
    }
    double elapsedTime() const override { return m_source->elapsedTime(); }
    void cancel() override { m_source->cancel(); }
    void interrupt() override { m_source->interrupt(); }
    QString description() const override { return m_description; }

private:
    void didCompleteRemoteDownload(const QString& itemId, const QUrl& fileURL, const QUrl& remoteURL) override
    {
        m_cacheOwner->didCompleteRemoteDownload(itemId, fileURL, remoteURL);
    }

    std::unique_ptr<audio::AudioSource> m_source;
    // Not owned, null for files; for streams the player must outlive its use here.
    SorvelPlayer* m_cacheOwner;
    QString m_description;
};

} // namespace

SorvelPlayer::SourceFactory defaultSourceFactory(const std::shared_ptr<audio::StreamServices>& streams)
{
    // The captured shared_ptr keeps the stream services alive as long as the factory function is.
    return [streams](const QString& itemId, const std::optional<QUrl>& file, const std::optional<QNetworkRequest>& stream,
                     Format format, SorvelPlayer& player) -> std::shared_ptr<PlayerSource> {
        const auto audioFormat = audio::AudioFormat::forFormat(format);
        if (file)
            return std::make_shared<AudioSourceAdapter>(std::make_unique<audio::AudioSource>(itemId, *file, audioFormat), nullptr,
                                                        QStringLiteral("AudioSource(file %1)").arg(file->fileName()));
        // Checked after the file case, so local files open without stream services.
        if (!streams)
            throw std::logic_error("no stream services to open a stream with");
        // With no file, the caller must supply a request: it is dereferenced here.
        return std::make_shared<AudioSourceAdapter>(
            std::make_unique<audio::AudioSource>(itemId, streams, *stream, audioFormat, toRaw(format)), &player,
            QStringLiteral("AudioSource(stream %1)").arg(stream->url().path()));
    };
}

bool isTranscodingError(const std::exception_ptr& error)
{
    // An exception_ptr reveals its type only by being rethrown and caught; a null one throws
    // nothing and gives false.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const audio::AudioSourceError&) {
        return true;
    } catch (...) {
    }
    return false;
}

bool isTransferError(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const audio::RemoteDataReaderError&) {
        return true;
    } catch (const audio::NetworkError&) {
        return true;
    } catch (const audio::NetworkReaderError&) {
        return true;
    } catch (...) {
    }
    return false;
}

#else

SorvelPlayer::SourceFactory defaultSourceFactory(std::shared_ptr<audio::StreamServices>)
{
    return [](const QString&, const std::optional<QUrl>&, const std::optional<QNetworkRequest>&, Format,
              SorvelPlayer&) -> std::shared_ptr<PlayerSource> { throw std::runtime_error("this build has no decoder"); };
}

bool isTranscodingError(const std::exception_ptr&) { return false; }
bool isTransferError(const std::exception_ptr&) { return false; }

#endif

} // namespace sorvel::player
