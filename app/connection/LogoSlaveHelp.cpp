/*
 * Gathers this computer's IPv4 addresses and words the slave-mode instructions around them. The
 * system's list is turned into numeric text and filtered by usableAddresses; the caller passes the
 * result to steps, which picks one address through preferredAddress and mentions the rest. Nothing
 * is kept between calls.
 */
#include "connection/LogoSlaveHelp.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <sys/socket.h>

namespace tarvik {

const char* const LogoSlaveHelp::title = "Řídit LOGO!: LOGO! v režimu Slave";
const char* const LogoSlaveHelp::leadIn =
    "Program běží v Tarviku, LOGO! dává vstupy I1–I8 a spíná výstupy Q1–Q4. Nastavíš to jen "
    "na panelu LOGO!:";
const char* const LogoSlaveHelp::closingNote =
    "Vlastní program LOGO! v režimu Slave neběží. LOGO! drží jen jedno spojení naráz a když "
    "Tarvik zmizí (zastavení, počítač, síť), výstupy samo vypne. Zpátky: Network ▸ Set M/S "
    "Mode ▸ Master.";

std::vector<std::string> LogoSlaveHelp::localIPv4Addresses() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0 || list == nullptr) {
        return {};
    }
    std::vector<std::string> found;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface may have no address at all, so the null check has to come before the family
        // is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        char host[1025];
        // NI_NUMERICHOST gives the address as digits without a name lookup, so no name server is
        // waited for. An entry that cannot be converted is left out.
        if (getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof(host), nullptr, 0,
                        NI_NUMERICHOST) == 0) {
            found.emplace_back(host);
        }
    }
    freeifaddrs(list);
    return usableAddresses(found);
}

std::vector<std::string> LogoSlaveHelp::usableAddresses(const std::vector<std::string>& addresses) {
    std::vector<std::string> usable;
    for (const std::string& address : addresses) {
        if (!address.starts_with("127.") && !address.starts_with("169.254.")) {
            usable.push_back(address);
        }
    }
    return usable;
}

std::optional<std::string>
LogoSlaveHelp::preferredAddress(const std::vector<std::string>& addresses) {
    for (const std::string& address : addresses) {
        if (address.starts_with("192.168.")) {
            return address;
        }
    }
    if (addresses.empty()) {
        return std::nullopt;
    }
    return addresses.front();
}

std::vector<std::string> LogoSlaveHelp::steps(const std::vector<std::string>& addresses) {
    std::string master = "IP mastera = IP tohoto počítače";
    if (const std::optional<std::string> preferred = preferredAddress(addresses)) {
        master += ": " + *preferred;
        std::string others;
        for (const std::string& address : addresses) {
            if (address != *preferred) {
                others += (others.empty() ? "" : ", ") + address;
            }
        }
        // The same address carried by two interfaces names nothing more.
        if (!others.empty()) {
            master += " (počítač má i " + others + ")";
        }
    }
    master += ".";
    return {
        "Esc ▸ Stop (když LOGO! běží).",
        "Network ▸ Set M/S Mode ▸ Slave (heslo administrátora je z výroby KWTR).",
        master,
        "V Tarviku: Nastavení jednotky ▸ LAN – Siemens LOGO! (S7), IP adresa LOGO!, a pak Řídit "
        "LOGO!.",
    };
}

} // namespace tarvik
