#pragma once
// Errors of the store and of the stored value types.

#include "SorvelLog/UserMessage.h"

#include <stdexcept>
#include <string>

namespace sorvel::model {

/// A store that cannot be opened or migrated, or a statement that failed. what() is the reason.
class StoreError : public std::runtime_error, public UserFacingError {
public:
    /// What a person can do about it differs: free space, or set a damaged file aside.
    enum class Reason { Other, DiskFull, Damaged };

    using std::runtime_error::runtime_error;
    /// `cause` is the database's own error; its result code gives the reason.
    StoreError(const std::string& what, const std::exception& cause);
    QString userMessage() const override;
    Reason reason() const noexcept { return m_reason; }

private:
    Reason m_reason = Reason::Other;
};

/// A stored or exchanged JSON value that does not decode; what() is the decoder's description.
class DecodingError : public std::runtime_error, public UserFacingError {
public:
    using std::runtime_error::runtime_error;
    QString userMessage() const override;
};

} // namespace sorvel::model
