#pragma once
// Settings this subsystem keeps beside the app-wide keys: the first-sync date that the shell's first-sync
// screen reads, and the refresh's cut-off.

#include "Sorvel/model/Settings.h"

#include <QDateTime>

#include <optional>

namespace sorvel::session::keys {

/// When the first full sync of the signed-in account succeeded; cleared at sign-out.
inline const model::SettingKey<std::optional<QDateTime>> initialSyncCompletedAt{
    "initialSyncCompletedAt", [] { return std::optional<QDateTime>{}; }, model::codec::encodeDate, model::codec::decodeDate,
    &model::Settings::initialSyncCompletedAtChanged};

/// When the last full sync that completed had started: the refresh asks for what was created after it,
/// so that items the server created while that sync ran are not missed.
inline const model::SettingKey<std::optional<QDateTime>> lastFullSyncStartedAt{
    "lastFullSyncStartedAt", [] { return std::optional<QDateTime>{}; }, model::codec::encodeDate, model::codec::decodeDate,
    &model::Settings::lastFullSyncStartedAtChanged};

} // namespace sorvel::session::keys
