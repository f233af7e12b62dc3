#pragma once

#include "comm/SerialPort.h"

#include <filesystem>
#include <vector>

namespace tarvik {

/// Finds the serial devices under a device and a sysfs root (a test passes fake ones).
class SerialPortList {
public:
    explicit SerialPortList(std::filesystem::path devRoot = "/dev",
                            std::filesystem::path sysRoot = "/sys");

    /// USB adapters (by-id links, ttyUSB*, ttyACM*) and the built-in ttyS ports that have
    /// hardware behind them; each device once, USB first, then by name.
    std::vector<SerialPort::Info> list() const;

private:
    bool hasHardware(const std::string& name) const;

    std::filesystem::path m_devRoot;
    std::filesystem::path m_sysRoot;
};

} // namespace tarvik
