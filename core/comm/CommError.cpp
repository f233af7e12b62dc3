/*
 * Builds connection errors through named factories: each pairs a kind for code to branch on with
 * the bare path, host or text as detail, and wraps that same value in a Czech sentence for what().
 */
#include "comm/CommError.h"

#include <utility>

namespace tarvik {

CommError::CommError(Kind kind, std::string detail, const std::string& message)
    : Error(message), m_kind(kind), m_detail(std::move(detail)) {}

CommError CommError::portOpen(const std::string& path) {
    return {Kind::PortOpen, path,
            "Port " + path + " nejde otevřít (je připojený? nepoužívá ho jiný program?)"};
}

CommError CommError::portSetup(const std::string& path) {
    return {Kind::PortSetup, path, "Port " + path + " nejde nastavit"};
}

CommError CommError::socket(const std::string& text) {
    return {Kind::Socket, text, "Síťová chyba: " + text};
}

CommError CommError::host(const std::string& host) {
    return {Kind::Host, host, "Adresa " + host + " nejde najít"};
}

} // namespace tarvik
