#pragma once
// The real audio behind every track: a small set of files made once with the sox and ffmpeg command-line
// tools and shared by all tracks. Generation is safe when many servers start at once: one process
// generates under a lock file into a temporary folder and renames it into place; the others wait for the
// lock and read the finished set.

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorvel::testserver {

struct MediaFile {
    std::string key;       // "mp3-6s", "m4a-aac-end-15s", ...
    std::string file;      // file name inside the set's folder
    std::string container; // as the server names it: "mp3", "flac", "m4a"
    std::string codec;     // "mp3", "flac", "aac", "alac"
    std::string mimeType;
    int seconds = 0; // nominal length
    int64_t durationTicks = 0;
    int64_t size = 0;
    int64_t bitrate = 0; // bits per second
    int sampleRate = 44100;
    int channels = 2;
    int bitDepth = 0;       // lossless only
    bool moovAtEnd = false; // MPEG-4 with the movie atom after the media data
};

struct Transcode {
    int seconds = 0;
    std::string codec; // "mp3" or "aac"
    int kbps = 0;
    std::string file;
    std::string mimeType;
};

class MediaSet {
public:
    /// Makes (or finds) the set in `baseDir`; `demo` makes the longer, musical demo pieces. Throws
    /// std::runtime_error when the tools fail.
    MediaSet(const QString& baseDir, bool demo);

    const std::vector<MediaFile>& files() const { return m_files; }
    const MediaFile* byKey(const std::string& key) const;
    /// The transcoded variant nearest to `bitsPerSecond` (0: the highest) for a file of that length.
    const Transcode* transcode(int seconds, const std::string& codec, int64_t bitsPerSecond) const;
    QString folder() const { return m_folder; }

    /// The whole content of a file of the set, cached after the first read. Thread-safe.
    std::shared_ptr<const std::string> bytes(const std::string& file) const;

private:
    void load();

    QString m_folder;
    std::vector<MediaFile> m_files;
    std::vector<Transcode> m_transcodes;
    mutable std::mutex m_cacheMutex;
    mutable std::unordered_map<std::string, std::shared_ptr<const std::string>> m_cache;
};

/// The default folder for generated media: $SORVEL_TEST_SERVER_MEDIA_DIR, else beside the executable
/// in the build tree, else $XDG_CACHE_HOME/sorvel-test-server.
QString defaultMediaDir();

} // namespace sorvel::testserver
