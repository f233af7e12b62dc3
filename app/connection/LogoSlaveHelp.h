#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// What the user sets on the LOGO!'s own panel so that the program can drive it: the steps of
/// slave mode, with this computer's address as the LOGO!'s master.
class LogoSlaveHelp {
public:
    /// This computer's IPv4 addresses in the system's order, loopback and link-local ones left
    /// out; empty when the interfaces cannot be read.
    static std::vector<std::string> localIPv4Addresses();
    /// The addresses worth naming to the LOGO!: every text but those of loopback (127.) and of
    /// self-assigned link-local addresses (169.254.), in order.
    static std::vector<std::string> usableAddresses(const std::vector<std::string>& addresses);
    /// The first 192.168. address, else the first one; none for an empty list.
    static std::optional<std::string> preferredAddress(const std::vector<std::string>& addresses);
    /// The four steps, the third naming the preferred address and the others.
    static std::vector<std::string> steps(const std::vector<std::string>& addresses);

    static const char* const title;
    static const char* const leadIn;
    static const char* const closingNote;
};

} // namespace tarvik
