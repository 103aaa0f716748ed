#pragma once
// The on-disk layer of the app's image loading: item artwork of the server, stored per server host,
// image type and item, with the server's image tag in an extended attribute of the file. Keys are image
// addresses as the client builds them ("/Items/{id}/Images/{type}?tag=…"); any other address is not
// stored. Stored bytes are handed out only for a request whose tag matches the stored one (or that
// names no tag), so changed artwork on the server is fetched again.
//
// Threads: the class keeps no mutable state; every call works on the file system only and may come
// from any thread. A store replaces the file in one step, so a concurrent read never sees part of it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace sorvel::playback {

/// A cached image file that could not be removed; what() names the path.
class ImageCacheError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SorvelImageLibrary {
public:
    /// The parsed form of a key text.
    struct Key {
        QString hostname; // as written in the address (percent-encoded), without port
        QString itemId;
        QString imageType; // one of imageTypes(), exact
        std::optional<QString> tag;

        /// None for a text that is no address, has no host, names no item image, or names an unknown type.
        static std::optional<Key> fromString(const QString& text);
        bool operator==(const Key&) const = default;
    };

    /// The server's thirteen image kinds, by raw value.
    static const QStringList& imageTypes();

    // Operations on a key text; none reports a failure.
    std::optional<QByteArray> imageData(const QString& key) const;
    bool containsImageData(const QString& key) const;
    void storeImageData(const QByteArray& data, const QString& key) const;
    void removeImageData(const QString& key) const;
    /// Logs and removes nothing: stored artwork outlives sessions.
    void removeAll() const;

    // Operations on a parsed key.
    /// <images>/<host>/<type>/<item>; creates the folder. None without an images folder or when the
    /// path would leave it.
    std::optional<QString> fileUrl(const Key& key) const;
    /// The stored bytes when the stored tag matches the key's tag, or the key has none.
    std::optional<QByteArray> fileData(const Key& key) const;
    /// True when a file is stored and its tag equals the key's (both absent counting as equal).
    bool containsFile(const Key& key) const;
    void storeFile(const QByteArray& data, const Key& key) const;
    /// Removes the file when containsFile(key); throws ImageCacheError when that removal fails.
    void removeFile(const Key& key) const;
    /// Writes the tag attribute when there is a tag; a failure is ignored.
    static void setTag(const std::optional<QString>& tag, const QString& path);
    /// The tag attribute of the file; none when missing, unreadable or not UTF-8 (or no xattr support).
    static std::optional<QString> storedTag(const QString& path);
};

} // namespace sorvel::playback
