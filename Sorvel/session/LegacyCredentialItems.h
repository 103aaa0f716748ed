#pragma once
// The three keychain items ("serverUrl", "userId", "accessToken") in which earlier versions kept the
// account before the one "credentials" item existed. Read when "credentials" is missing, removed at sign-out.

#include "server-client/Credentials.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace sorvel::session {

class LegacyCredentialItems {
public:
    explicit LegacyCredentialItems(QString service) : m_service{std::move(service)} {}

    /// The account of the three items; none when any of them is missing or unreadable, or the address is
    /// not a valid URL. Main thread.
    QCoro::Task<std::optional<client::Credentials>> load() const;
    /// Removes the three items, each on its own. Returns false when a removal failed (a missing item is
    /// no failure). Main thread.
    QCoro::Task<bool> remove() const;

private:
    QCoro::Task<std::optional<QString>> read(QString key) const;
    QString m_service;
};

} // namespace sorvel::session
