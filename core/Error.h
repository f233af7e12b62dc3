#pragma once

#include <stdexcept>
#include <string>

namespace tarvik {

/// Base of every typed error the core throws; what() is the Czech message for the user.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace tarvik
