#pragma once

#include "Error.h"

#include <string>

namespace tarvik {

/// The one error of every call to the online service: the HTTP status (0 without an answer),
/// a machine-readable code and the Czech message, which is also what().
class TarvikIDError : public Error {
public:
    TarvikIDError(int status, std::string code, std::string message);

    /// No answer arrived: no connection, a time-out, a TLS failure or a cancelled call.
    static TarvikIDError offline();
    /// The answer grew beyond what the call accepts; the rest was not read.
    static TarvikIDError tooLarge();
    /// An error answer without a readable error body.
    static TarvikIDError httpStatus(int status);

    int status;
    std::string code;
    std::string message;

    bool isUnauthorized() const { return status == 401; }
    bool operator==(const TarvikIDError& other) const {
        return status == other.status && code == other.code && message == other.message;
    }
};

/// A successful answer whose body does not fit the record asked for.
class TarvikIDDecodingError : public Error {
public:
    TarvikIDDecodingError() : Error("Odpověď serveru Tarvik ID nejde přečíst.") {}
};

/// A request body that cannot be written as JSON (text that is not UTF-8); nothing is sent.
class TarvikIDEncodingError : public Error {
public:
    TarvikIDEncodingError() : Error("Požadavek pro server Tarvik ID nejde sestavit.") {}
};

} // namespace tarvik
