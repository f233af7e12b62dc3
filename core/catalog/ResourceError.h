#pragma once

#include "Error.h"

#include <string>

namespace tarvik {

/// A shipped resource (block catalog, board profiles) that is missing or cannot be read; the
/// message names the file and, where known, the line.
class ResourceError : public Error {
public:
    explicit ResourceError(const std::string& message) : Error(message) {}

    /// "Soubor prostředků <file> je poškozený (řádek <line>): <detail>".
    static ResourceError damaged(const std::string& file, int line, const std::string& detail) {
        return ResourceError("Soubor prostředků " + file + " je poškozený (řádek " +
                             std::to_string(line) + "): " + detail);
    }
    /// "Soubor prostředků <file> je poškozený: <detail>", for faults of no single line.
    static ResourceError damaged(const std::string& file, const std::string& detail) {
        return ResourceError("Soubor prostředků " + file + " je poškozený: " + detail);
    }
    /// "Soubor prostředků <file> chybí nebo nejde přečíst.".
    static ResourceError missing(const std::string& file) {
        return ResourceError("Soubor prostředků " + file + " chybí nebo nejde přečíst.");
    }
};

} // namespace tarvik
