#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// Side of a block a pin sits on, in the order the element stores its pin groups.
enum class PinKind { input, parameter, output };

/// Value type of a pin: 16-bit int, 32-bit long, 32-bit float; `any` adapts to its wire.
enum class PinDataType { boolean, integer, longInt, floating, any };

/// One pin of a block definition, in block order.
struct PinDef {
    std::string abbr;
    PinKind kind = PinKind::input;
    PinDataType type = PinDataType::integer;
    std::string name;
    std::string help;
    std::string defaultValue;
    /// Stands for a variable-size group of pins.
    bool variable = false;
    std::optional<int> defaultCount;

    /// The trimmed default when it reads as a number, else "0".
    std::string initialValue() const;
};

/// How a block is written into the program image: operand order and header flags.
struct CodeLayout {
    struct Pin {
        std::string io;  ///< "in", "var", "param" or "out"
        std::string dt;  ///< "Bool", "Long", "Float"; anything else is int
        int flag = 0;    ///< header bits meaning "omitted, take the default"
        int defaultValue = 0;
        std::string name;
        std::optional<bool> hidden;
    };

    std::optional<int> functionId;
    bool hasEnable = false;
    bool invertable = false;
    std::vector<Pin> pins;
    std::optional<std::vector<std::string>> texts;
};

/// One block type of the catalog.
struct BlockDef {
    std::string guid;
    std::string type;
    std::string title;
    std::string description;
    std::string category;
    std::optional<int> functionId;
    std::vector<PinDef> pins;
    std::optional<std::vector<int>> typicalCounts;
    std::optional<CodeLayout> code;
    std::optional<std::string> addon;
    /// Attributes a newly placed block of this type starts with, in order.
    std::vector<std::pair<std::string, std::string>> attributes;
};

} // namespace tarvik
