#pragma once
// The requests of the genre page, the genres list and the Library page. Values are bound; a genre is
// found by equality that ignores letter case and accents, never by a pattern.

#include "Sorvel/model/FetchRequest.h"
#include "Sorvel/model/SorvelQuery.h"

#include <QString>

namespace sorvel::library {

/// The albums the Library page shows, newest first.
inline constexpr qint64 kRecentAlbumsLimit = 60;

/// The genre rows named `name`, ignoring case and accents, by name (the first one is played).
model::FetchRequest genreRequest(const QString& name);
/// The genre's albums in the enabled libraries, by sort name as code points (a missing one first),
/// ties in store order.
model::FetchRequest genreAlbumsRequest(const model::SorvelQuery& query, const QString& name);
/// The most recently added albums of the enabled libraries, at most kRecentAlbumsLimit.
model::FetchRequest recentAlbumsRequest(const model::SorvelQuery& query);

} // namespace sorvel::library
