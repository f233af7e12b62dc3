#pragma once

#include "comm/ModbusTcpClient.h"
#include "visualisation/DeviceLink.h"

namespace tarvik {

/// A device link to a Modbus TCP server: adjacent tags of one area are read by one request.
class ModbusLink : public DeviceLink {
public:
    /// How long a connect or an answer may take.
    static constexpr int timeoutMs = 2000;

    explicit ModbusLink(const OrvaneDevice& device);

    Values poll(std::span<const Tag> tags) override;
    void write(const OrvaneDeviceAddress& address, OrvaneDeviceType type, bool swap,
               double value) override;
    void close() override;

private:
    ModbusTcpClient m_client;
};

} // namespace tarvik
