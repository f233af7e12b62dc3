#pragma once

#include "Error.h"

#include <string>

namespace tarvik {

/// A field-device address, device or value that cannot be used; what() is the Czech text the
/// device test shows.
class OrvaneDeviceError : public Error {
public:
    explicit OrvaneDeviceError(const std::string& message) : Error(message) {}

    std::string message() const { return what(); }
};

} // namespace tarvik
