#pragma once

#include "Error.h"

#include <string>

namespace tarvik {

/// Failure of opening a serial port, a socket or an address; what() is the Czech text.
class CommError : public Error {
public:
    enum class Kind { PortOpen, PortSetup, Socket, Host };

    static CommError portOpen(const std::string& path);
    static CommError portSetup(const std::string& path);
    static CommError socket(const std::string& text);
    static CommError host(const std::string& host);

    Kind kind() const { return m_kind; }
    /// The path, host or network text the error carries.
    const std::string& detail() const { return m_detail; }

private:
    CommError(Kind kind, std::string detail, const std::string& message);

    Kind m_kind;
    std::string m_detail;
};

} // namespace tarvik
