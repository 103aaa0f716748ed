#pragma once
// A store that cannot be opened at start: the reason is logged and printed, and a window shows it, since
// an app started from a launcher has no terminal. For a damaged file it offers to set the file aside (kept
// beside it under a new name) and start with a new store, which the next sync fills again.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace sorvel::model {
class PersistenceManager;
class StoreError;
} // namespace sorvel::model

namespace sorvel::app {

/// What the person chose in the window.
enum class StoreChoice { Quit, SetAside };

/// Shows `error` in a window and waits for the choice; the set-aside choice is offered only when
/// `canSetAside`.
StoreChoice askAboutStore(const model::StoreError& error, bool canSetAside);

/// Opens the store at `path`. On a failure asks through `ask` (the window by default) and, when the
/// person chooses so, sets the file aside and opens a new one. None when the person quits or the new
/// store cannot be opened either.
std::unique_ptr<model::PersistenceManager>
openStore(const QString& path, const std::function<StoreChoice(const model::StoreError&, bool)>& ask = askAboutStore);

/// Renames the store file and its "-wal" and "-shm" files beside them to "<name>.damaged-<UTC time>";
/// returns the store file's new path, none when it could not be moved.
std::optional<QString> setStoreAside(const QString& path);

} // namespace sorvel::app
