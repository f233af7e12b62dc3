#pragma once

#include "Error.h"

#include <string>

namespace tarvik {

/// A Wi‑Fi setting that the board has no room for; what() is the Czech sentence for the user.
class BoardSetupError : public Error {
public:
    explicit BoardSetupError(const std::string& message) : Error(message) {}

    std::string message() const { return what(); }
};

} // namespace tarvik
