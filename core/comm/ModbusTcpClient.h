#pragma once

#include "comm/StreamTransport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarvik {

/// A Modbus TCP client of one device: one exchange at a time, one reconnect per failed
/// exchange; throws ModbusError or CommError.
class ModbusTcpClient {
public:
    using Opener = std::function<std::unique_ptr<StreamTransport>()>;

    /// No connection is made until the first exchange.
    ModbusTcpClient(const std::string& host, std::uint16_t port, std::uint8_t unit, int timeoutMs);
    /// A client whose connections come from `open` (a test hands in its own peer).
    ModbusTcpClient(std::uint8_t unit, Opener open);
    ~ModbusTcpClient();
    ModbusTcpClient(const ModbusTcpClient&) = delete;
    ModbusTcpClient& operator=(const ModbusTcpClient&) = delete;

    /// Sends a request PDU and returns the reply PDU that answers it without exception.
    std::vector<std::uint8_t> transact(const std::vector<std::uint8_t>& pdu);
    /// Drops the connection, after a running exchange has finished; the next one reconnects.
    void close();

    std::vector<bool> readCoils(std::uint16_t start, std::uint16_t count);
    std::vector<bool> readDiscreteInputs(std::uint16_t start, std::uint16_t count);
    std::vector<std::uint16_t> readHoldingRegisters(std::uint16_t start, std::uint16_t count);
    std::vector<std::uint16_t> readInputRegisters(std::uint16_t start, std::uint16_t count);
    void writeCoil(std::uint16_t address, bool on);
    void writeRegister(std::uint16_t address, std::uint16_t value);
    void writeRegisters(std::uint16_t start, const std::vector<std::uint16_t>& values);

private:
    std::vector<std::uint8_t> exchangeOnce(const std::vector<std::uint8_t>& pdu);
    void dropTransport();

    std::uint8_t m_unit;
    Opener m_open;
    std::unique_ptr<StreamTransport> m_transport;
    std::mutex m_lock;
    std::uint16_t m_transaction = 0;
};

} // namespace tarvik
