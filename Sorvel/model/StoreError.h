#pragma once
// Errors of the store and of the stored value types.

#include <stdexcept>
#include <string>

namespace sorvel::model {

/// A store that cannot be opened or migrated, or a statement that failed. what() is the reason.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A stored or exchanged JSON value that does not decode; what() is the decoder's description.
class DecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace sorvel::model
