#pragma once

#include "Error.h"

#include <string>

namespace tarvik {

/// Failure of an S7 exchange; what() and message() are the Czech text.
class S7Error : public Error {
public:
    explicit S7Error(const std::string& message) : Error(message) {}

    std::string message() const { return what(); }
    bool operator==(const S7Error& other) const { return message() == other.message(); }
};

} // namespace tarvik
