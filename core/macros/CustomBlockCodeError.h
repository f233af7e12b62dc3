#pragma once

#include "Error.h"

#include <string>

namespace tarvik::CustomBlock {

/// The one error the custom-block lexer and parser throw: a Czech message and its 1-based line.
class CodeError : public Error {
public:
    CodeError(const std::string& message, int line) : Error(message), m_line(line) {}

    std::string message() const { return what(); }
    int line() const { return m_line; }

private:
    int m_line;
};

} // namespace tarvik::CustomBlock
