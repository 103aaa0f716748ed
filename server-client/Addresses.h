#pragma once
// How the client forms the addresses it sends to: the server address with its last path component's
// extension removed, a path whose identifiers are each one percent-encoded segment, and a query whose
// values survive "+", "&", "=", "#", "%", blanks and non-ASCII text.

#include "server-client/ItemQuery.h"

#include <QUrl>

#include <optional>

namespace sorvel::client {

/// True when `address` carries a user name or a password ("http://user:pw@host"). Such an address is
/// refused wherever one enters the program: its password would end up in logs, settings and the store.
bool hasUserInfo(const QUrl& address);

/// Throws UserInfoInAddressError when `address` carries a user name or a password.
void refuseUserInfo(const QUrl& address);

/// The server address that every path is appended to: an address whose path ends in "/music.app" is
/// asked below "/music"; a last component without a dot, or no path, is unchanged.
QUrl baseAddress(const QUrl& serverUrl);

/// `identifier` as one percent-encoded path segment. Throws InvalidIdentifierError for "", "." and "..",
/// which no encoding keeps from being read as a step in the path.
QString pathSegment(const QString& identifier);

/// True for the identifiers the server gives its items: 32 hexadecimal digits, or a UUID with dashes.
/// Identifiers from outside the program (drag data, the command line, D-Bus) are checked with it.
bool looksLikeServerId(const QString& identifier);

/// The query text: items in order, names and values percent-encoded except that "," and ":" stay
/// readable; an item without a value is its name alone.
QString encodeQuery(const QueryItems& items);

/// The base address of `serverUrl`, then `encodedPath` (already made of encoded segments, beginning with
/// "/"), then the query when there is one. Without query items the address has no "?". Throws
/// UserInfoInAddressError for a `serverUrl` with user info, so no request carries it.
QUrl makeAddress(const QUrl& serverUrl, const QString& encodedPath, const std::optional<QueryItems>& query);

} // namespace sorvel::client
