#pragma once
// Errors of the store and of the stored value types.

#include "SorvelLog/UserMessage.h"

#include <stdexcept>
#include <string>

namespace sorvel::model {

/// A store that cannot be opened or migrated, or a statement that failed. what() is the reason.
class StoreError : public std::runtime_error, public UserFacingError {
public:
    using std::runtime_error::runtime_error;
    QString userMessage() const override;
};

/// A stored or exchanged JSON value that does not decode; what() is the decoder's description.
class DecodingError : public std::runtime_error, public UserFacingError {
public:
    using std::runtime_error::runtime_error;
    QString userMessage() const override;
};

} // namespace sorvel::model
