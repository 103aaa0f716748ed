/*
 * Computes the app's folders from the XDG base locations, closes those folders to other users, and
 * wraps the system calls for file sizes and extended attributes. The path accessors build on one
 * another through under(), so a base that is none passes down as none. keepFilesPrivate() takes
 * its list from privateFolders() and hands each entry to tightenTree(). The attribute functions
 * report a failed call as XAttrError, except imageTagAttribute(), which turns that error into
 * none.
 */
#include "Sorvel/model/Locations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace sorvel::model {
namespace {

// Joins `name` to `base`; cleanPath drops doubled slashes, so "/home/u/" and "Sorvel" give
// "/home/u/Sorvel". Only a base of none gives none: an empty string counts as a base and yields
// "/Sorvel".
std::optional<QString> under(const std::optional<QString>& base, const QString& name)
{
    if (!base)
        return std::nullopt;
    return QDir::cleanPath(*base + QLatin1Char('/') + name);
}

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

// Drops the group and other bits of `path` and, for a folder, of everything in it. Links are left alone
// (what they point to is not ours).
void tightenTree(const QByteArray& path)
{
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it out of the tree. A folder that
    // does not exist yet also ends here.
    if (::lstat(path.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return;
    // The mask clears the group and other bits and leaves the owner's as they were: 0644 becomes
    // 0600, 0755 becomes 0700.
    if ((info.st_mode & 077) != 0)
        ::chmod(path.constData(), info.st_mode & 07700);
    if (!S_ISDIR(info.st_mode))
        return;
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name{entry->d_name};
        // "." would recurse without end and ".." would climb out of the app's folder.
        if (name != "." && name != "..")
            tightenTree(path + '/' + QByteArray{entry->d_name});
    }
    ::closedir(dir);
}

} // namespace

namespace FileManager {

std::optional<QString> userDataDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Qt returns an empty string when it can't determine the location; as none it stops the
    // accessors built on this one from naming a folder under the root.
    if (dir.isEmpty())
        return std::nullopt;
    return dir;
}

std::optional<QString> applicationDirectory() { return under(userDataDirectory(), QStringLiteral("Sorvel")); }
std::optional<QString> downloadsDirectory() { return under(applicationDirectory(), QStringLiteral("Downloads")); }
std::optional<QString> imagesDirectory() { return under(applicationDirectory(), QStringLiteral("Images")); }
std::optional<QString> lyricsDirectory() { return under(applicationDirectory(), QStringLiteral("Lyrics")); }
std::optional<QString> storeFile() { return under(applicationDirectory(), QStringLiteral("Sorvel.sqlite")); }

std::optional<QString> stateDirectory()
{
    // Qt 6.4 knows no state location; the XDG rule by hand.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset variable and an empty one both read as empty here, and both take the default.
    if (state.isEmpty() && !QDir::homePath().isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    if (state.isEmpty())
        return std::nullopt;
    return under(state, QStringLiteral("Sorvel"));
}

QStringList privateFolders()
{
    QStringList folders;
    // The config and cache bases come straight from Qt and may be empty, which under() turns into
    // "/Sorvel"; the prefix test keeps such a path from being walked.
    for (const auto& folder :
         {applicationDirectory(),
          under(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), QStringLiteral("Sorvel")),
          under(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation), QStringLiteral("Sorvel")), stateDirectory()})
        if (folder && !folder->startsWith(QLatin1String("/Sorvel"))) // an empty base names no folder of ours
            folders << *folder;
    return folders;
}

// The umask is set before the walk, so files created while it runs are already private.
void keepFilesPrivate()
{
    ::umask(077);
    for (const QString& folder : privateFolders())
        tightenTree(nativePath(folder));
}

std::optional<QString> cacheDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (dir.isEmpty())
        return std::nullopt;
    return under(dir, QStringLiteral("Sorvel/SorvelCache"));
}

std::optional<std::int64_t> fileSize(const QString& path)
{
    // stat follows symbolic links, so a link gives its target's size. The result always holds a
    // value, since failure throws.
    struct stat info {};
    if (::stat(nativePath(path).constData(), &info) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot read the attributes of " + path.toStdString());
    return static_cast<std::int64_t>(info.st_size);
}

} // namespace FileManager

// The message joins the kind and the errno: GetError with 61 reads "getError(61)".
XAttrError::XAttrError(Kind kind, int error)
    : std::runtime_error(std::string{kind == Kind::GetError   ? "getError"
                                     : kind == Kind::SetError ? "setError"
                                                              : "removeError"}
                         + "(" + std::to_string(error) + ")")
    , m_kind(kind)
    , m_error(error)
{
}

QByteArray extendedAttribute(const QString& path, const QString& name)
{
    const QByteArray file = nativePath(path);
    const QByteArray attr = name.toUtf8();
    // A size of 0 asks only for the value's length. An attribute that is present but empty gives 0
    // and returns an empty array, not an error.
    const ssize_t size = ::getxattr(file.constData(), attr.constData(), nullptr, 0);
    if (size < 0)
        throw XAttrError(XAttrError::Kind::GetError, errno);
    QByteArray value(size, '\0');
    // If a non-empty value grew since the first call, the buffer is too small and the call fails
    // with ERANGE, which is thrown like other errors.
    const ssize_t read = ::getxattr(file.constData(), attr.constData(), value.data(), value.size());
    if (read < 0)
        throw XAttrError(XAttrError::Kind::GetError, errno);
    // The attribute may have shrunk between the two calls: keep only what was read.
    value.truncate(read);
    return value;
}

std::optional<QByteArray> imageTagAttribute(const QString& path)
{
    try {
        return extendedAttribute(path, QString::fromLatin1(kImageTagAttribute));
    } catch (const XAttrError&) {
        return std::nullopt;
    }
}

void setExtendedAttribute(const QString& path, const QString& name, const QByteArray& value)
{
    // Flags of 0 create the attribute or replace an existing one.
    if (::setxattr(nativePath(path).constData(), name.toUtf8().constData(), value.constData(), value.size(), 0) != 0)
        throw XAttrError(XAttrError::Kind::SetError, errno);
}

void removeExtendedAttribute(const QString& path, const QString& name)
{
    if (::removexattr(nativePath(path).constData(), name.toUtf8().constData()) != 0)
        throw XAttrError(XAttrError::Kind::RemoveError, errno);
}

} // namespace sorvel::model
