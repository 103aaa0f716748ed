#pragma once
// The signed-in account's credentials in the Secret Service (QtKeychain), as the JSON text of
// Credentials under the key "credentials". Never falls back to a plain-text file.

#include "server-client/Credentials.h"
#include "SorvelLog/UserMessage.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>
#include <stdexcept>

namespace sorvel::client {

/// The Secret Service refused or failed (locked collection, no service on the bus, …).
class KeychainError : public std::runtime_error, public UserFacingError {
public:
    QString userMessage() const override;
    KeychainError(int code, const QString& message);
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

class CredentialStore {
public:
    static constexpr const char* kDefaultService = "dev.vanto.Sorvel";
    static constexpr const char* kKey = "credentials";

    explicit CredentialStore(QString service = QString::fromLatin1(kDefaultService));

    /// None when nothing is stored. Throws KeychainError, or DecodingError for stored text that is
    /// not credentials (the caller decides whether to try older items).
    QCoro::Task<std::optional<Credentials>> load() const;
    /// Throws KeychainError, or UserInfoInAddressError for an address with a user name or password
    /// (nothing is stored then).
    QCoro::Task<> save(Credentials credentials) const;
    /// Removing what is not there succeeds. Throws KeychainError.
    QCoro::Task<> remove() const;

private:
    QString m_service;
};

} // namespace sorvel::client
