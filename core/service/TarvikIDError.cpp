/*
 * Builds the service errors with their Czech messages: failures without a usable answer get status
 * 0, and httpStatus keeps the service's own.
 */
#include "service/TarvikIDError.h"

namespace tarvik {

// The base class copies message before the member takes it by move; bases are initialised first,
// so what() keeps its text.
TarvikIDError::TarvikIDError(int status, std::string code, std::string message)
    : Error(message), status(status), code(std::move(code)), message(std::move(message)) {}

TarvikIDError TarvikIDError::offline() {
    return {0, "offline", "Server Tarvik ID je nedostupný. Zkontroluj připojení k internetu."};
}

TarvikIDError TarvikIDError::tooLarge() {
    return {0, "too_large", "Odpověď serveru Tarvik ID je příliš velká."};
}

TarvikIDError TarvikIDError::httpStatus(int status) {
    // Status 503 gives the code "http_503".
    const std::string digits = std::to_string(status);
    return {status, "http_" + digits, "Server odpověděl chybou " + digits + "."};
}

} // namespace tarvik
