/*
 * Feeds libavformat from a DataReader through two static callbacks that find their object in the
 * opaque pointer. seek() only sets m_position, and readPacket() reads there and advances it. An
 * exception from a read is parked in m_failure and blocks further reads until rethrowIfFailed()
 * takes it out, so the owner has to call that after FFmpeg returns.
 */
#include "AudioReader/DataReaderIo.h"

#include <cstring>
#include <new>

namespace sorvel::audio {

DataReaderIo::DataReaderIo(std::shared_ptr<DataReader> reader, int bufferSize) : m_reader(std::move(reader))
{
    auto* buffer = static_cast<std::uint8_t*>(ffmpeg::api().av_malloc(std::size_t(bufferSize)));
    if (!buffer)
        throw std::bad_alloc();
    m_context = ffmpeg::api().avio_alloc_context(buffer, bufferSize, 0, this, &DataReaderIo::readPacket, nullptr, &DataReaderIo::seek);
    if (!m_context) {
        // The context would have taken the buffer over; without one it is still ours to free.
        ffmpeg::api().av_free(buffer);
        throw std::bad_alloc();
    }
    // Any position may be read at any time; only the total size is unknown.
    m_context->seekable = AVIO_SEEKABLE_NORMAL;
}

DataReaderIo::~DataReaderIo()
{
    if (m_context) {
        // Freed through the context because libavformat may have replaced the buffer given at
        // construction, and avio_context_free() does not release it.
        ffmpeg::api().av_freep(&m_context->buffer);
        ffmpeg::api().avio_context_free(&m_context);
    }
}

void DataReaderIo::rethrowIfFailed()
{
    // The exchange empties m_failure, which lets later reads reach the reader again.
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

int DataReaderIo::readPacket(void* opaque, std::uint8_t* buffer, int size)
{
    auto* self = static_cast<DataReaderIo*>(opaque);
    if (self->m_failure)
        return AVERROR_EXTERNAL; // keep failing until the owner has seen the failure
    try {
        const auto bytes = self->m_reader->read(self->m_position, size);
        if (!bytes || bytes->isEmpty())
            return AVERROR_EOF;
        // Bounds the copy by FFmpeg's buffer: 5000 bytes returned for a size of 4096 copy 4096 and
        // advance the position by as much.
        const int count = int(std::min<qsizetype>(bytes->size(), size));
        std::memcpy(buffer, bytes->constData(), std::size_t(count));
        self->m_position += std::uint64_t(count);
        return count;
    } catch (...) {
        self->m_failure = std::current_exception();
        return AVERROR_EXTERNAL;
    }
}

std::int64_t DataReaderIo::seek(void* opaque, std::int64_t offset, int whence)
{
    auto* self = static_cast<DataReaderIo*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: offset += std::int64_t(self->m_position); break;
    case AVSEEK_SIZE:
        if (const auto size = self->m_reader->knownSize())
            return std::int64_t(*size);
        return AVERROR(ENOSYS); // a stream's length is not known before it has ended
    case SEEK_END:
        if (const auto size = self->m_reader->knownSize()) {
            // With a size of 1000, an offset of -100 becomes 900.
            offset += std::int64_t(*size);
            break;
        }
        return AVERROR(ENOSYS);
    default: return AVERROR(EINVAL);
    }
    // A refused seek leaves m_position alone. A target past the end is accepted, and the next read
    // settles what is there.
    if (offset < 0)
        return AVERROR(EINVAL);
    self->m_position = std::uint64_t(offset);
    return offset;
}

} // namespace sorvel::audio
