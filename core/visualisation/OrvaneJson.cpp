/*
 * Parses, reads and writes JSON under one set of rules. Text passes withinDepth before
 * nlohmann::json builds a value, which bounds the recursion of normalise for parsed values. The
 * readers report a wrong type through an empty optional or a null pointer and not by an exception.
 * Both write overloads and numberValue share normalise, so a number looks the same whether it is
 * converted early or on writing.
 */
#include "visualisation/OrvaneJson.h"

#include <cmath>
#include <limits>

namespace tarvik::OrvaneJson {

namespace {

// Counts brackets outside strings: a text too deep is refused before the parser builds it.
bool withinDepth(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        // Brackets inside a string do not count. A backslash makes the next character skip the
        // tests, so \" does not end the string.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 512th open level is still accepted, the 513th is not.
            if (++depth > maxDepth) {
                return false;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

// Reinterprets the bytes without copying; they must outlive the view.
std::string_view view(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

template <class Json> void normalise(Json& value) {
    if (value.is_number_float()) {
        const double d = value.template get<double>();
        // Up to 2^53 every integral double is exact as an integer and reads back the same.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0) {
            value = static_cast<std::int64_t>(d);
        }
    } else if (value.is_structured()) {
        for (auto& element : value) {
            normalise(element);
        }
    }
}

template <class Json> std::optional<std::string> writeValue(const Json& value) {
    // Normalising changes the value in place, so it works on a copy and the caller's value keeps
    // its floats.
    Json copy = value;
    normalise(copy);
    try {
        return copy.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<nlohmann::json> parse(std::string_view text) {
    if (!withinDepth(text)) {
        return std::nullopt;
    }
    // With exceptions switched off a syntax error comes back as a discarded value, which has to be
    // tested before use.
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

std::optional<nlohmann::json> parse(std::span<const std::uint8_t> bytes) {
    return parse(view(bytes));
}

nlohmann::json object(std::string_view text) {
    std::optional<nlohmann::json> value = parse(text);
    if (!value || !value->is_object()) {
        return nlohmann::json::object();
    }
    return std::move(*value);
}

nlohmann::json object(std::span<const std::uint8_t> bytes) {
    return object(view(bytes));
}

std::optional<std::int64_t> integer(const nlohmann::json& value) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // is_number_integer is true for unsigned numbers as well, so they are excluded here and
    // limited below.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(max) ? max : static_cast<std::int64_t>(v);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d)) {
            return std::nullopt;
        }
        // This is 2^63, one above the largest 64-bit integer, which a double cannot hold. Hence >=
        // at the top, while -2^63 itself fits and is only compared with <.
        constexpr double limit = 9223372036854775808.0;
        return d >= limit ? max : d < -limit ? min : static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::int64_t> truncated(const nlohmann::json& value) {
    if (value.is_number_float()) {
        // -2.7 is cut to -2 and then read as integral; 1e30 saturates, and NaN still gives none.
        return integer(nlohmann::json(std::trunc(value.get<double>())));
    }
    return integer(value);
}

std::optional<double> number(const nlohmann::json& value) {
    if (value.is_boolean()) {
        return value.get<bool>() ? 1.0 : 0.0;
    }
    return strictNumber(value);
}

std::optional<double> strictNumber(const nlohmann::json& value) {
    if (value.is_number()) {
        return value.get<double>();
    }
    return std::nullopt;
}

std::optional<std::string> text(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return std::nullopt;
}

// The pointer leads into the given value, so it is valid only while that value lives and the
// member is not removed.
const nlohmann::json* member(const nlohmann::json& value, std::string_view key) {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

const std::string* textMember(const nlohmann::json& value, std::string_view key) {
    const nlohmann::json* found = member(value, key);
    // Points at the stored string and copies nothing, so it is tied to the value in the same way
    // as member's result.
    return found != nullptr && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

std::optional<double> numberMember(const nlohmann::json& value, std::string_view key) {
    const nlohmann::json* found = member(value, key);
    return found != nullptr ? strictNumber(*found) : std::nullopt;
}

nlohmann::json numberValue(double value) {
    nlohmann::json result = value;
    normalise(result);
    return result;
}

std::optional<std::string> write(const nlohmann::json& value) {
    return writeValue(value);
}

std::optional<std::string> write(const nlohmann::ordered_json& value) {
    return writeValue(value);
}

} // namespace tarvik::OrvaneJson
