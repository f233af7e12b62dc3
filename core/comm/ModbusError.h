#pragma once

#include "Error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvik {

/// Failure of a Modbus exchange; what() is the Czech text, exception() the device's exception
/// code when the device answered with one.
class ModbusError : public Error {
public:
    explicit ModbusError(const std::string& message,
                         std::optional<std::uint8_t> exception = std::nullopt)
        : Error(message), m_exception(exception) {}

    std::string message() const { return what(); }
    std::optional<std::uint8_t> exception() const { return m_exception; }
    bool operator==(const ModbusError& other) const {
        return message() == other.message() && m_exception == other.m_exception;
    }

private:
    std::optional<std::uint8_t> m_exception;
};

} // namespace tarvik
