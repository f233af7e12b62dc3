#pragma once

#include "Error.h"

#include <string>

namespace tarvik {

/// Form text that cannot be read: what the reader expected and the 1-based line it stood on.
class DfmError : public Error {
public:
    DfmError(std::string expected, int line);

    const std::string& expected() const { return m_expected; }
    int line() const { return m_line; }
    /// The error as the import reports it: unexpected("end", line: 3).
    std::string describe() const;

    bool operator==(const DfmError& other) const {
        return m_expected == other.m_expected && m_line == other.m_line;
    }

protected:
    /// An error with a message of its own.
    DfmError(const std::string& message, std::string expected, int line);

private:
    std::string m_expected;
    int m_line;
};

} // namespace tarvik
