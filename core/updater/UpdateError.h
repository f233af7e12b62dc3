#pragma once

#include "Error.h"

namespace tarvik {

/// A failed update step whose Czech message the user is shown unchanged. Every other failure
/// of an update (network, file system) is a plain Error that describes its cause.
class UpdateError : public Error {
public:
    explicit UpdateError(const std::string& message) : Error(message) {}
    std::string message() const { return what(); }
};

} // namespace tarvik
