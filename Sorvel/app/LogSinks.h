#pragma once
// Where the app's log lines go: a rotating file under the XDG state folder, the systemd journal when
// one is running, and standard error, all with the app's line format.

#include <QString>

namespace sorvel::app {

/// Installs the sinks on every logger. Returns the log file's path (empty when no file could be opened).
QString installLogSinks();

} // namespace sorvel::app
