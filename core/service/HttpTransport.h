#pragma once

#include "service/HttpRequest.h"

#include <stop_token>
#include <variant>

namespace tarvik {

/// Why a transfer brought no answer.
enum class TransferFailure {
    /// No connection could be made: the server refused it or could not be reached.
    noConnection,
    /// The server's name did not resolve.
    hostNotFound,
    /// The connection or the answer took too long, or no byte moved for too long.
    timedOut,
    /// The secure connection failed: a handshake error or a certificate that did not verify.
    tls,
    /// The answer broke off before its end, or was no valid HTTP answer.
    cutOff,
    /// The caller's stop token asked the transfer to end.
    stopped,
    /// The answer's body was larger than the request allows.
    tooLarge,
    /// The request could not be sent at all (no URL, an unsupported address).
    invalidRequest,
};

/// The answer of a transfer, whatever its status, or why none came. Reads like an optional
/// answer: true when there is one.
class HttpResult {
public:
    HttpResult(HttpResponse response) : m_value(std::move(response)) {}
    HttpResult(TransferFailure failure) : m_value(failure) {}

    bool hasResponse() const { return std::holds_alternative<HttpResponse>(m_value); }
    explicit operator bool() const { return hasResponse(); }
    HttpResponse& operator*() { return std::get<HttpResponse>(m_value); }
    const HttpResponse& operator*() const { return std::get<HttpResponse>(m_value); }
    HttpResponse* operator->() { return &**this; }
    const HttpResponse* operator->() const { return &**this; }
    /// Only without an answer.
    TransferFailure failure() const { return std::get<TransferFailure>(m_value); }

private:
    std::variant<HttpResponse, TransferFailure> m_value;
};

/// Performs one HTTP transfer; the seam between the service clients and the network.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    /// Blocks until the answer is complete or the transfer has failed; a stop request ends it
    /// soon, as stopped. The request's progress callback runs on the calling thread.
    virtual HttpResult perform(const HttpRequest& request, std::stop_token stop) const = 0;
};

} // namespace tarvik
