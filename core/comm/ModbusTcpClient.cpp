/*
 * Performs Modbus reads and writes over a stream connection that is opened on first use and kept
 * for later calls. The public operations build a PDU with ModbusFrame and pass it to transact,
 * which holds the lock, opens the transport when there is none and lets exchangeOnce send and
 * receive. A failed exchange may be repeated once on a new connection. Reads then decode the
 * checked reply.
 */
#include "comm/ModbusTcpClient.h"

#include "comm/CommError.h"
#include "comm/ModbusFrame.h"
#include "comm/TcpSocket.h"

#include <cassert>
#include <utility>

namespace tarvik {

// The opener captures copies, because it runs during later requests when the constructor's
// arguments may be gone.
ModbusTcpClient::ModbusTcpClient(const std::string& host, std::uint16_t port, std::uint8_t unit,
                                 int timeoutMs)
    : ModbusTcpClient(unit, [host, port, timeoutMs]() -> std::unique_ptr<StreamTransport> {
          return std::make_unique<TcpSocket>(host, port, timeoutMs);
      }) {}

ModbusTcpClient::ModbusTcpClient(std::uint8_t unit, Opener open)
    : m_unit(unit), m_open(std::move(open)) {}

ModbusTcpClient::~ModbusTcpClient() {
    close();
}

// The caller must hold m_lock, except that none is taken here: std::mutex is not recursive, and
// both close and transact already own it.
void ModbusTcpClient::dropTransport() {
    if (m_transport) {
        m_transport->close();
        m_transport.reset();
    }
}

// Waits for a running request, including its retry, since transact keeps the lock throughout. A
// later request opens a new connection.
void ModbusTcpClient::close() {
    const std::lock_guard<std::mutex> guard(m_lock);
    dropTransport();
}

std::vector<std::uint8_t> ModbusTcpClient::exchangeOnce(const std::vector<std::uint8_t>& pdu) {
    // Each attempt takes a new number, a retry included, and the reply must carry the same one.
    const std::uint16_t transaction = ++m_transaction;
    m_transport->send(ModbusFrame::request(transaction, m_unit, pdu));
    // The header is read alone first, because its length field tells how many PDU bytes follow.
    const auto [answered, length] =
        ModbusFrame::parseHeader(m_transport->receive(ModbusFrame::headerSize));
    const std::vector<std::uint8_t> reply = m_transport->receive(length);
    if (answered != transaction) {
        throw ModbusError("odpověď na jiný požadavek");
    }
    return ModbusFrame::checkResponse(reply, pdu[0]);
}

std::vector<std::uint8_t> ModbusTcpClient::transact(const std::vector<std::uint8_t>& pdu) {
    assert(!pdu.empty() && "a Modbus request starts with its function code");
    const std::lock_guard<std::mutex> guard(m_lock);
    // At most two passes: the first failure drops the transport and the second pass opens another.
    // A write whose reply was lost is therefore sent again.
    for (bool retried = false;; retried = true) {
        if (!m_transport) {
            // Stands outside the try block, so a failure to connect reaches the caller at once
            // without a retry.
            m_transport = m_open();
        }
        try {
            return exchangeOnce(pdu);
        } catch (const ModbusError& error) {
            // The device answered with an exception: it is alive, keep the connection.
            if (error.exception()) {
                throw;
            }
            // Without an exception code the reply was malformed or belonged to another request, so
            // the stream's position can no longer be relied on.
            dropTransport();
            if (retried) {
                throw;
            }
        } catch (const CommError&) {
            dropTransport();
            if (retried) {
                throw;
            }
        }
    }
}

std::vector<bool> ModbusTcpClient::readCoils(std::uint16_t start, std::uint16_t count) {
    // The same count goes into the request and the decoder, so a reply of another size is refused.
    return ModbusFrame::bits(
        transact(ModbusFrame::readRequest(ModbusFrame::readCoils, start, count)), count);
}

std::vector<bool> ModbusTcpClient::readDiscreteInputs(std::uint16_t start, std::uint16_t count) {
    return ModbusFrame::bits(
        transact(ModbusFrame::readRequest(ModbusFrame::readDiscreteInputs, start, count)), count);
}

std::vector<std::uint16_t> ModbusTcpClient::readHoldingRegisters(std::uint16_t start,
                                                                 std::uint16_t count) {
    return ModbusFrame::registers(
        transact(ModbusFrame::readRequest(ModbusFrame::readHoldingRegisters, start, count)), count);
}

std::vector<std::uint16_t> ModbusTcpClient::readInputRegisters(std::uint16_t start,
                                                               std::uint16_t count) {
    return ModbusFrame::registers(
        transact(ModbusFrame::readRequest(ModbusFrame::readInputRegisters, start, count)), count);
}

void ModbusTcpClient::writeCoil(std::uint16_t address, bool on) {
    // The reply's content is not used: a write has succeeded when transact returns without
    // throwing.
    transact(ModbusFrame::writeSingleCoil(address, on));
}

void ModbusTcpClient::writeRegister(std::uint16_t address, std::uint16_t value) {
    transact(ModbusFrame::writeSingleRegister(address, value));
}

void ModbusTcpClient::writeRegisters(std::uint16_t start,
                                     const std::vector<std::uint16_t>& values) {
    // The builder allows at most 127 values; longer lists must be split by the caller.
    transact(ModbusFrame::writeMultipleRegisters(start, values));
}

} // namespace tarvik
