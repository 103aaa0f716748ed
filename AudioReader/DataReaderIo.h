#pragma once
// An AVIOContext whose read and seek callbacks call a DataReader, so libavformat demuxes any byte
// source. No exception crosses FFmpeg's frames: a reader failure is stored, the callback returns an
// FFmpeg error, and rethrowIfFailed() raises it again once FFmpeg has returned.

#include "AudioReader/Ffmpeg.h"
#include "DataReader/DataReader.h"

#include <cstdint>
#include <exception>
#include <memory>

namespace sorvel::audio {

class DataReaderIo {
public:
    /// `bufferSize` bytes are asked of the reader per refill.
    DataReaderIo(std::shared_ptr<DataReader> reader, int bufferSize);
    ~DataReaderIo();

    DataReaderIo(const DataReaderIo&) = delete;
    DataReaderIo& operator=(const DataReaderIo&) = delete;

    AVIOContext* context() const noexcept { return m_context; }

    /// Rethrows, once, the reader failure that made the last FFmpeg call fail.
    void rethrowIfFailed();
    bool failed() const noexcept { return bool(m_failure); }

private:
    static int readPacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    std::shared_ptr<DataReader> m_reader;
    AVIOContext* m_context = nullptr;
    std::uint64_t m_position = 0;
    std::exception_ptr m_failure;
};

} // namespace sorvel::audio
