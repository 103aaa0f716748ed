#pragma once
// Paths built from values that came from the server (host names, item ids): each component must be a
// plain file name, and the result must stay inside its folder.

#include <QString>
#include <QStringList>

#include <optional>

namespace sorvel::playback {

/// True for a non-empty name that is not "." or "..", and holds no "/", "\\" or NUL.
bool isPlainFileName(const QString& name);

/// `root` followed by `components`, each a plain file name; none when one is not, or when the cleaned
/// path would not lie strictly inside `root`.
std::optional<QString> childPath(const QString& root, const QStringList& components);

} // namespace sorvel::playback
