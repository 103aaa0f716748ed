#pragma once
// A finished file on disk (a download, or a cached copy of an earlier stream) as a DataReader.

#include "DataReader/DataReader.h"

#include <cstdint>

namespace sorvel::audio {

class LocalDataReader final : public DataReader {
public:
    /// Opens `path` for reading and takes its size. Throws IoError (nothing stays open) when the
    /// file cannot be opened or is not a regular file.
    explicit LocalDataReader(const QString& path);
    ~LocalDataReader() override; // closes the file

    LocalDataReader(const LocalDataReader&) = delete;
    LocalDataReader& operator=(const LocalDataReader&) = delete;

    /// Never blocks on anything but the disk; reads may run concurrently from any thread (each read is
    /// one positioned read, there is no shared file offset). Throws IoError when the read fails.
    std::optional<QByteArray> read(std::uint64_t from, std::int64_t size) override;
    QString description() const override;
    std::optional<std::uint64_t> knownSize() const override { return m_size; }

    /// The file's length when it was opened.
    std::uint64_t size() const noexcept { return m_size; }
    const QString& path() const noexcept { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

} // namespace sorvel::audio
