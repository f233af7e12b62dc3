#include "simulator/SimValue.h"

#include "simulator/NumberText.h"

#include <cmath>
#include <limits>

namespace tarvik {

namespace {

constexpr double int64Limit = 9.223372036854775e18;

std::string_view trimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::int64_t floatToInteger(float value) {
    return saturatingInt(roundHalfEven(value));
}

} // namespace

double roundHalfEven(double value) {
    const double rounded = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5) {
        return 2.0 * std::round(value / 2.0);
    }
    return rounded;
}

std::int64_t saturatingInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= int64Limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -int64Limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

SimValue SimValue::zero(PinDataType type) {
    switch (type) {
    case PinDataType::boolean:
        return SimValue(false);
    case PinDataType::longInt:
        return SimValue(std::int32_t{0});
    case PinDataType::floating:
        return SimValue(0.0f);
    case PinDataType::integer:
    case PinDataType::any:
        break;
    }
    return SimValue(std::int16_t{0});
}

SimValue SimValue::fromText(const std::optional<std::string>& text, PinDataType type) {
    std::string normalized(trimBlanks(text ? std::string_view(*text) : std::string_view("0")));
    for (char& c : normalized) {
        if (c == ',') {
            c = '.';
        }
    }
    const double number = NumberText::parse(normalized).value_or(0.0);
    switch (type) {
    case PinDataType::boolean:
        return SimValue(number != 0.0);
    case PinDataType::floating:
        return SimValue(static_cast<float>(number));
    case PinDataType::longInt:
        return SimValue(static_cast<std::int32_t>(saturatingInt(std::round(number))));
    case PinDataType::integer:
    case PinDataType::any:
        break;
    }
    return SimValue(static_cast<std::int16_t>(saturatingInt(std::round(number))));
}

bool SimValue::truth() const {
    switch (m_type) {
    case PinDataType::boolean:
        return m_bool;
    case PinDataType::integer:
        return m_int != 0;
    case PinDataType::longInt:
        return m_long != 0;
    case PinDataType::floating:
    case PinDataType::any:
        break;
    }
    return m_float != 0.0f;
}

std::int16_t SimValue::intValue() const {
    switch (m_type) {
    case PinDataType::boolean:
        return m_bool ? 1 : 0;
    case PinDataType::integer:
        return m_int;
    case PinDataType::longInt:
        return static_cast<std::int16_t>(m_long);
    case PinDataType::floating:
    case PinDataType::any:
        break;
    }
    return static_cast<std::int16_t>(floatToInteger(m_float));
}

std::int32_t SimValue::longValue() const {
    switch (m_type) {
    case PinDataType::boolean:
        return m_bool ? 1 : 0;
    case PinDataType::integer:
        return m_int;
    case PinDataType::longInt:
        return m_long;
    case PinDataType::floating:
    case PinDataType::any:
        break;
    }
    return static_cast<std::int32_t>(floatToInteger(m_float));
}

float SimValue::floatValue() const {
    switch (m_type) {
    case PinDataType::boolean:
        return m_bool ? 1.0f : 0.0f;
    case PinDataType::integer:
        return static_cast<float>(m_int);
    case PinDataType::longInt:
        return static_cast<float>(m_long);
    case PinDataType::floating:
    case PinDataType::any:
        break;
    }
    return m_float;
}

SimValue SimValue::converted(PinDataType type) const {
    switch (type) {
    case PinDataType::boolean:
        return SimValue(truth());
    case PinDataType::longInt:
        return SimValue(longValue());
    case PinDataType::floating:
        return SimValue(floatValue());
    case PinDataType::integer:
    case PinDataType::any:
        break;
    }
    return SimValue(intValue());
}

std::string SimValue::description() const {
    switch (m_type) {
    case PinDataType::boolean:
        return m_bool ? "1" : "0";
    case PinDataType::integer:
        return std::to_string(m_int);
    case PinDataType::longInt:
        return std::to_string(m_long);
    case PinDataType::floating:
    case PinDataType::any:
        break;
    }
    const double value = m_float;
    if (value == std::round(value) && std::fabs(value) < 10000000.0) {
        return NumberText::fixed(value, 0);
    }
    return NumberText::general(value);
}

bool SimValue::operator==(const SimValue& other) const {
    if (m_type != other.m_type) {
        return false;
    }
    switch (m_type) {
    case PinDataType::boolean:
        return m_bool == other.m_bool;
    case PinDataType::integer:
        return m_int == other.m_int;
    case PinDataType::longInt:
        return m_long == other.m_long;
    case PinDataType::floating:
    case PinDataType::any:
        break;
    }
    return m_float == other.m_float;
}

} // namespace tarvik
