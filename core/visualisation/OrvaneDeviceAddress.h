#pragma once

#include "comm/S7ReadItem.h"
#include "visualisation/OrvaneDevice.h"
#include "visualisation/OrvaneDeviceType.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarvik {

/// A parsed field-device address: a zero-based Modbus offset in one of its four areas, or an S7
/// byte (with its bit) in an area of the controller.
struct OrvaneDeviceAddress {
    /// Valued by the leading digit of the classic reference numbers.
    enum class ModbusArea { coil = 0, discreteInput = 1, inputRegister = 3, holdingRegister = 4 };

    struct Modbus {
        ModbusArea area = ModbusArea::holdingRegister;
        /// 0-65535.
        int offset = 0;
        bool operator==(const Modbus&) const = default;
    };

    struct S7 {
        S7Area area = S7Area::Db;
        /// 0 outside data blocks.
        int db = 0;
        int byte = 0;
        /// 0-7 for a bit address.
        std::optional<int> bit;
        /// 1, 2 or 4 bytes; 1 for a bit.
        int size = 1;
        bool operator==(const S7&) const = default;
    };

    std::variant<Modbus, S7> place;

    bool operator==(const OrvaneDeviceAddress&) const = default;

    const Modbus* modbus() const { return std::get_if<Modbus>(&place); }
    const S7* s7() const { return std::get_if<S7>(&place); }

    /// Upper case, every white-space character dropped: "db1. dbx 0.0" is "DB1.DBX0.0".
    static std::string normalize(std::string_view text);
    /// The address of a text for the driver; throws OrvaneDeviceError with the Czech reason.
    static OrvaneDeviceAddress parse(std::string_view text, OrvaneDevice::Driver driver);
    /// Why the address cannot hold a value of the type; none when it can.
    std::optional<std::string> typeProblem(OrvaneDeviceType type) const;
    /// Coils, holding registers and the S7 outputs, flags and data blocks.
    bool isWritable() const;
};

} // namespace tarvik
