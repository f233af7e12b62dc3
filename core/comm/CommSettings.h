#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

class QvnProject;

/// The narrower reading of the COMMUNICATION section that the settings-based masters use.
struct CommSettings {
    int type = 0;
    std::string host;
    std::uint16_t port = 59;
    std::uint16_t pcPort = 59;
    std::uint32_t password = 0;
    std::uint8_t plcAddress = 1;
    std::uint8_t pcAddress = 31;
    int timeoutMs = 5000;

    /// Reads the section (appended empty when missing); missing or unreadable values take the
    /// defaults, addresses keep their low 8 bits.
    explicit CommSettings(QvnProject& project);
};

} // namespace tarvik
