#pragma once
// Where the app keeps its files and the extended-attribute reader.
// The folder accessors only compute paths; each writer creates its folder before writing.

#include <QString>
#include <QStringList>
#include <QByteArray>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace sorvel::model {

namespace FileManager {
/// The user's data folder (XDG data home), the parent of the app folder and the base of download paths.
std::optional<QString> userDataDirectory();
/// <data>/Sorvel
std::optional<QString> applicationDirectory();
/// <data>/Sorvel/Downloads
std::optional<QString> downloadsDirectory();
/// <data>/Sorvel/Images
std::optional<QString> imagesDirectory();
/// <data>/Sorvel/Lyrics
std::optional<QString> lyricsDirectory();
/// <cache>/Sorvel/SorvelCache: finished streams kept for replay.
std::optional<QString> cacheDirectory();
/// <data>/Sorvel/Sorvel.sqlite: the store file.
std::optional<QString> storeFile();
/// <state>/Sorvel (XDG state home, ~/.local/state by default): the log.
std::optional<QString> stateDirectory();
/// The app's own folders: <data>/Sorvel, <config>/Sorvel, <cache>/Sorvel and the state folder.
QStringList privateFolders();
/// Keeps what the app writes to its owner alone: files made from now on are 0600 and folders 0700
/// (the process's umask), and what earlier versions left in the app's folders loses its group and
/// other permissions. Call first thing in a process that writes there.
void keepFilesPrivate();
/// The size of the file at `path` in bytes (0 for an empty file). Throws std::system_error when the
/// file's attributes cannot be read.
std::optional<std::int64_t> fileSize(const QString& path);
} // namespace FileManager

/// A failed extended-attribute call, with the errno of the system call.
class XAttrError : public std::runtime_error {
public:
    enum class Kind { GetError, SetError, RemoveError };
    XAttrError(Kind kind, int error);
    Kind kind() const noexcept { return m_kind; }
    int errorNumber() const noexcept { return m_error; }

private:
    Kind m_kind;
    int m_error;
};

/// The image cache's tag attribute on cached artwork.
inline constexpr const char* kImageTagAttribute = "user.dev.vanto.Sorvel.ImageTagAttr";

/// Reads the extended attribute `name` of the file at `path` (symbolic links followed) and returns the
/// bytes actually read. Throws XAttrError(GetError) for a missing file or attribute, or a file system
/// without extended attributes.
QByteArray extendedAttribute(const QString& path, const QString& name);
/// The image cache's tag of a cached file; none when there is none, including on a file system that
/// keeps no extended attributes.
std::optional<QByteArray> imageTagAttribute(const QString& path);
/// Writes the extended attribute; throws XAttrError(SetError).
void setExtendedAttribute(const QString& path, const QString& name, const QByteArray& value);
/// Removes the extended attribute; throws XAttrError(RemoveError).
void removeExtendedAttribute(const QString& path, const QString& name);

} // namespace sorvel::model
