#include "SystemErrorText.h"

#include <cerrno>

namespace tarvik {

std::string systemErrorText(int error) {
    switch (error) {
    case ENOENT:
        return "soubor nebo složka neexistuje";
    case EACCES:
        return "přístup odepřen";
    case EPERM:
        return "operace není povolena";
    case EISDIR:
        return "je to složka, ne soubor";
    case ENOTDIR:
        return "část cesty není složka";
    case ENOSPC:
        return "na disku není místo";
    case EROFS:
        return "disk je jen pro čtení";
    case EEXIST:
        return "soubor už existuje";
    case ECONNREFUSED:
        return "spojení odmítnuto";
    case ETIMEDOUT:
        return "vypršel čas na odpověď";
    case EHOSTUNREACH:
        return "počítač není dostupný";
    case ENETUNREACH:
        return "síť není dostupná";
    case EADDRINUSE:
        return "adresa se už používá";
    case EADDRNOTAVAIL:
        return "adresa není k dispozici";
    default:
        return std::generic_category().message(error);
    }
}

std::string systemErrorText(const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        return systemErrorText(error.value());
    }
    return error.message();
}

} // namespace tarvik
