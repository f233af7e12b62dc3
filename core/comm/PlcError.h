#pragma once

#include "Error.h"

#include <string>
#include <utility>

namespace tarvik {

/// Failure of an upload or a verification; what() is the Czech text the upload sheet shows.
class PlcError : public Error {
public:
    enum class Kind { NoResponse, WriteFailed, NotStopped, NotStarted };

    /// The board did not answer `what` ("stav", "program, řádek 8" ...).
    static PlcError noResponse(const std::string& what) {
        return {Kind::NoResponse, what, "PLC neodpovídá (" + what + ")"};
    }
    /// The board refused the write of `what` ("stop", "start", "konstanty 501" ...).
    static PlcError writeFailed(const std::string& what) {
        return {Kind::WriteFailed, what, "Zápis do PLC selhal (" + what + ")"};
    }
    static PlcError notStopped() { return {Kind::NotStopped, "", "PLC se nepodařilo zastavit"}; }
    static PlcError notStarted() {
        return {Kind::NotStarted, "",
                "Program se v PLC nespustil – nejspíš se nevešel do jeho paměti (Arduino UNO R4 "
                "zvládne zhruba 35 bloků), zmenši projekt"};
    }

    Kind kind() const { return m_kind; }
    /// What was asked or written; empty for the stop and start checks.
    const std::string& detail() const { return m_detail; }

private:
    PlcError(Kind kind, std::string detail, const std::string& message)
        : Error(message), m_kind(kind), m_detail(std::move(detail)) {}

    Kind m_kind;
    std::string m_detail;
};

} // namespace tarvik
